// TForm1's File menu: open, new, save the picture, save the coordinates,
// and exit.
#include "ui/Unit1.h"

#include "document/PictureFile.h"
#include "registration/CoordinateFile.h"
#include "ui/Memo.h"
#include "ui/ErrorBox.h"
#include "ui/OpenPictureDialog.h"
#include "ui/SpinEdit.h"
#include "work/RecentFiles.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>

namespace {

// The three filters of old first; the kinds read beyond BMP and JPEG after them.
const QString OpenFilter = QStringLiteral(
    "Bitmaps BMP, JPG|*.BMP;*.JPG|BMP-bestanden|*.BMP|JPG-bestanden|*.JPG"
    "|Alle afbeeldingen|*.BMP;*.JPG;*.JPEG;*.JPE;*.PNG;*.GIF;*.TIF;*.TIFF;*.WEBP"
    "|PNG-bestanden|*.PNG|GIF-bestanden|*.GIF|TIFF-bestanden|*.TIF;*.TIFF|WebP-bestanden|*.WEBP");
const QString SaveFilter = QStringLiteral(
    "Alle bestanden|*.*|BMP-bestanden|*.BMP|TXT-bestanden|*.TXT|PAS-bestanden|*.PAS|PNG-bestanden|*.PNG");

// Filters are numbered from 1, as the commands name them.
void SelectFilter(QFileDialog& dialog, int number)
{
    const QStringList filters = dialog.nameFilters();
    if (number >= 1 && number <= filters.size())
        dialog.selectNameFilter(filters[number - 1]);
}

} // namespace

QString TForm1::startFolder() const
{
    // Where the user works: the work in use, else its picture, else where
    // a dialog was last left (in an earlier run too).
    if (!m_workFile.isEmpty())
        return QFileInfo(m_workFile).absolutePath();
    const QString picture = m_session->document().fileName();
    if (!state().BlankBitmap && !picture.isEmpty())
        return QFileInfo(picture).absolutePath();
    return TRecentFiles::LastFolder();
}

void TForm1::startInFolder(QFileDialog& dialog) const
{
    const QString folder = startFolder();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        dialog.setDirectory(folder);
}

void TForm1::noteRecentFile(const QString& fileName, bool work)
{
    TRecentFiles recent = TRecentFiles::Load();
    recent.add(fileName, work ? TRecentFiles::TKind::Work : TRecentFiles::TKind::Picture);
    recent.save();
}

void TForm1::createRecentFiles()
{
    // After everything else in Bestand: the files opened lately, the
    // missing ones shown but disabled. Made anew each time it opens, so
    // that another window's files are there too.
    Bestand1->addSeparator();
    Recentebestanden1 = Bestand1->addMenu(QStringLiteral("Recente bestanden"));
    Recentebestanden1->setObjectName(QStringLiteral("Recentebestanden1"));
    Recentebestanden1->menuAction()->setObjectName(QStringLiteral("Recentebestanden1Action"));
    connect(Recentebestanden1, &QMenu::aboutToShow, this, &TForm1::showRecentFiles);
    showRecentFiles();
}

void TForm1::showRecentFiles()
{
    Recentebestanden1->clear();
    const TRecentFiles recent = TRecentFiles::Load();
    for (const TRecentFiles::TEntry& entry : recent.entries()) {
        const QFileInfo info(entry.path);
        const QString text = QStringLiteral("%1 \u2014 %2")
                                 .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
        QAction* action = Recentebestanden1->addAction(text);
        action->setEnabled(info.isFile());
        action->setToolTip(entry.kind == TRecentFiles::TKind::Work ? QStringLiteral("Werk") : QStringLiteral("Bitmap"));
        const QString path = entry.path;
        const bool work = entry.kind == TRecentFiles::TKind::Work;
        connect(action, &QAction::triggered, this, [this, path, work] {
            RunGuarded([&] {
                if (work)
                    OpenWorkFile(path);
                else
                    LoadPictureFile(path);
            });
        });
    }
    if (recent.entries().isEmpty())
        Recentebestanden1->addAction(QStringLiteral("(geen)"))->setEnabled(false);
}

QString TForm1::askOpenPicture()
{
    TOpenPictureDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
    dialog.setWindowTitle(QStringLiteral("Bitmap openen"));
    dialog.setNameFilters(NameFilters(OpenFilter));
    if (!m_openFilter.isEmpty())
        dialog.selectNameFilter(m_openFilter);
    startInFolder(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    TRecentFiles::SetLastFolder(dialog.directory().absolutePath());
    m_openFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

QString TForm1::askOpenFile(const char* objectName, const QString& title, const QString& filter)
{
    QFileDialog dialog(this);
    dialog.setObjectName(QLatin1String(objectName));
    dialog.setWindowTitle(title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(filter));
    startInFolder(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    TRecentFiles::SetLastFolder(dialog.directory().absolutePath());
    return dialog.selectedFiles().constFirst();
}

QString TForm1::askSaveName(const QString& title, int filterNumber, const QString& filter, QString* chosenFilter,
                            TExtraField extra)
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setWindowTitle(title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Any name is taken as typed: no extension added, nothing asked before
    // an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(filter.isEmpty() ? SaveFilter : filter));
    SelectFilter(dialog, filterNumber);
    startInFolder(dialog);
    if (extra.field) {
        // Below the file type, as the dialog lays its own fields out.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            const int row = grid->rowCount();
            grid->addWidget(new QLabel(extra.label, &dialog), row, 0);
            grid->addWidget(extra.field, row, 1);
        }
        extra.field->setParent(&dialog);
        extra.field->setProperty("chosen", extra.field->currentData());
        connect(extra.field, &QComboBox::currentIndexChanged, &dialog,
                [field = extra.field] { field->setProperty("chosen", field->currentData()); });
    }
    const auto keep = [&] {
        // The field goes with the dialog; its choice is kept where the caller looks.
        if (extra.field)
            extra.field->setParent(nullptr);
    };
    const int answer = dialog.exec();
    keep();
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    TRecentFiles::SetLastFolder(dialog.directory().absolutePath());
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

void TForm1::SpeedButton_OpenenClick()
{
    const QString fileName = askOpenPicture();
    if (!fileName.isEmpty())
        LoadPictureFile(fileName);
}

void TForm1::Bitmapopenen1Click()
{
    SpeedButton_OpenenClick();
}

void TForm1::LoadPictureFile(const QString& FileName)
{
    // Nothing is reset before the file has been read whole: a file that
    // fails leaves picture, lists, state and modes as they were.
    TBitmap picture = ::LoadPictureFile(FileName);
    keepReplacedWork();
    leaveEditMode();
    leaveEdgeFollow();
    leaveCutout();
    refresh(m_session->openPicture(std::move(picture), FileName));
    startNewWork();
    noteRecentFile(FileName, false);
}

void TForm1::SpeedButton_NieuwClick()
{
    // A size typed beyond the range and not yet corrected (the field still
    // has the focus) is brought to the nearest limit, and shown so.
    SpinEdit1->setValue(SpinEdit1->value());
    SpinEdit2->setValue(SpinEdit2->value());
    keepReplacedWork();
    leaveEditMode();
    leaveEdgeFollow();
    leaveCutout();
    refresh(m_session->newBitmap(SpinEdit1->value(), SpinEdit2->value()));
    startNewWork();
}

void TForm1::Nieuwebitmap1Click()
{
    SpeedButton_NieuwClick();
}

void TForm1::SpeedButton_BitmapOpslaanClick()
{
    QString filter;
    QString fileName = askSaveName(QStringLiteral("Bitmap opslaan"), 2, QString(), &filter);
    if (fileName.isEmpty())
        return;
    // With the PNG filter chosen, a name typed without an extension means
    // a PNG file: it gets its extension, as the file is then written as
    // PNG. The other filters add nothing, as always.
    if (filter.contains(QLatin1String("*.PNG"), Qt::CaseInsensitive) && PictureExtension(fileName).isEmpty())
        fileName += QLatin1String(".png");
    m_session->document().save(fileName);
}

void TForm1::Bitmapopslaanals1Click()
{
    SpeedButton_BitmapOpslaanClick();
}

void TForm1::SpeedButton_CoordOpslaanClick()
{
    const bool commaList = PageControl1->currentIndex() == 0;
    const QString fileName = askSaveName(QStringLiteral("Coördinaten opslaan"), commaList ? 3 : 4);
    if (!fileName.isEmpty())
        SaveCoordinateFile(commaList ? Memo1->text() : Memo2->text(), fileName);
}

void TForm1::Cordinatenopslaanals1Click()
{
    SpeedButton_CoordOpslaanClick();
}

void TForm1::Afsluiten1Click()
{
    close();
}
