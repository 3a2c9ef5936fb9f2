#include "ui/OpenPictureDialog.h"

#include "document/JpegFile.h"
#include "document/PictureFile.h"
#include "document/ZavikError.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QPixmap>

namespace {
constexpr int PreviewSize = 160;
}

QStringList NameFilters(const QString& pipeSeparated)
{
    const QStringList parts = pipeSeparated.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QLatin1String(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return filters;
}

TOpenPictureDialog::TOpenPictureDialog(QWidget* parent) : QFileDialog(parent)
{
    // The preview needs the toolkit's own dialog; a platform dialog has no
    // room for it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    // A name of a file that does not exist is taken too; opening it then
    // fails with the program's own message.
    setFileMode(QFileDialog::AnyFile);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setFixedSize(PreviewSize, PreviewSize);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_preview->setWordWrap(true);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_preview, 1, grid->columnCount(), 1, 1, Qt::AlignTop);
    // The selection changes by a click in the list, by the keyboard and by
    // typing a name; the name field follows all three.
    connect(this, &QFileDialog::currentChanged, this, &TOpenPictureDialog::previewSelection);
    if (auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(nameField, &QLineEdit::textChanged, this, &TOpenPictureDialog::previewSelection);
}

void TOpenPictureDialog::previewSelection()
{
    // Asked once the dialog has settled its selection for this change.
    QTimer::singleShot(0, this, [this] {
        const QString selected = selectedFiles().value(0);
        if (selected != m_previewed)
            showPreview(selected);
    });
}

QString TOpenPictureDialog::previewText() const
{
    return m_preview->text();
}

bool TOpenPictureDialog::previewShowsPicture() const
{
    return !m_preview->pixmap().isNull();
}

void TOpenPictureDialog::showPreview(const QString& fileName)
{
    m_previewed = fileName;
    m_preview->clear();
    m_preview->setToolTip(QString());
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    try {
        QImage image;
        if (PictureKindOf(fileName) == TPictureKind::Jpeg) {
            // A photo is scaled down in the decoder: quick even for a big file.
            TJpegOptions options;
            options.scaleDenominator = 8;
            image = LoadJpegFile(fileName, options).image();
        } else {
            image = LoadPictureFile(fileName).image();
        }
        const QSize room(PreviewSize - 4, PreviewSize - 4);
        const QImage shown = image.width() > room.width() || image.height() > room.height()
            ? image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : image;
        m_preview->setPixmap(QPixmap::fromImage(shown));
        m_preview->setToolTip(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
    } catch (const ZavikError& error) {
        m_preview->setText(error.message());
    }
}
