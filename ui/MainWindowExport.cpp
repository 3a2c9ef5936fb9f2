// Beyond the two lists: the outline exported and copied in other
// languages, the region previewed as a window, the pixel grid, and
// pictures handed over on the command line or dropped on the window.
#include "ui/Unit1.h"

#include "outline/RegionFold.h"
#include "registration/CoordinateFile.h"
#include "ui/ErrorBox.h"
#include "ui/Memo.h"
#include "ui/PictureView.h"
#include "ui/ShapePreview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIODevice>
#include <QMenu>
#include <QMimeData>
#include <QSettings>

namespace {
const char* GridSetting = "weergave/pixelraster";
}

void TForm1::createBeyondMenus()
{
    Bestand1->addSeparator();
    Exporterenals1 = Bestand1->addMenu(QStringLiteral("Exporteren als"));
    Exporterenals1->setObjectName(QStringLiteral("Exporterenals1"));
    Bewerken1->addSeparator();
    Kopirenals1 = Bewerken1->addMenu(QStringLiteral("Kopiëren als"));
    Kopirenals1->setObjectName(QStringLiteral("Kopirenals1"));
    for (const TOutlineFormatInfo& info : OutlineFormats()) {
        const TOutlineFormat format = info.format;
        QAction* save = Exporterenals1->addAction(QLatin1String(info.caption) + QLatin1String(" ..."));
        save->setObjectName(QStringLiteral("Exporteren_%1").arg(QLatin1String(info.name)));
        connect(save, &QAction::triggered, this, [this, format] { RunGuarded([&] { exportOutline(format); }); });
        QAction* copy = Kopirenals1->addAction(QLatin1String(info.caption));
        copy->setObjectName(QStringLiteral("Kopieren_%1").arg(QLatin1String(info.name)));
        connect(copy, &QAction::triggered, this, [this, format] { RunGuarded([&] { copyOutline(format); }); });
    }

    Opties1->addSeparator();
    Vormbekijken1 = Opties1->addAction(QStringLiteral("Vorm bekijken"));
    Vormbekijken1->setObjectName(QStringLiteral("Vormbekijken1"));
    connect(Vormbekijken1, &QAction::triggered, this, [this] { RunGuarded([this] { VormBekijkenClick(); }); });
    Pixelraster1 = Opties1->addAction(QStringLiteral("Pixelraster"));
    Pixelraster1->setObjectName(QStringLiteral("Pixelraster1"));
    Pixelraster1->setCheckable(true);
    Pixelraster1->setChecked(QSettings().value(QLatin1String(GridSetting), false).toBool());
    Image1->setGrid(Pixelraster1->isChecked());
    connect(Pixelraster1, &QAction::triggered, this, [this] { RunGuarded([this] { PixelrasterClick(); }); });

    setAcceptDrops(true);
}

namespace {

// Every outline as the exports take it: its comma list as the user sees it
// (typed edits included), its name and role. A bad line stops here, before
// any dialog, and nothing is written.
QList<TNamedOutline> OutlinesToWrite(const TRegistrationSession& session)
{
    QList<TNamedOutline> outlines;
    for (int o = 0; o < session.outlineCount(); ++o)
        outlines.append(TNamedOutline{session.outlineAt(o).name(), session.outlineAt(o).hole(),
                                      ParseCommaList(session.commaListOf(o).text())});
    return outlines;
}

} // namespace

void TForm1::exportOutline(TOutlineFormat format)
{
    const QString text = WriteOutlines(format, OutlinesToWrite(*m_session), QSize(state().BitmapWidth, state().BitmapHeight));
    const TOutlineFormatInfo& info = OutlineFormatInfo(format);
    const QString fileName = askSaveName(QStringLiteral("Exporteren als %1").arg(QLatin1String(info.caption)), 1,
                                         QLatin1String(info.filter) + QLatin1String("|Alle bestanden|*.*"));
    if (fileName.isEmpty())
        return;
    // Written as the lists are: UTF-8, through a temporary file.
    SaveCoordinateFile(text, fileName);
}

void TForm1::copyOutline(TOutlineFormat format)
{
    QApplication::clipboard()->setText(
        WriteOutlines(format, OutlinesToWrite(*m_session), QSize(state().BitmapWidth, state().BitmapHeight)));
}

namespace {

// The region every outline makes, folded in order (a shape added, a hole
// cut out), as the preview window's shape.
TSpanRegion RegionOf(const TRegistrationSession& session)
{
    QList<TRegionPart> parts;
    for (int o = 0; o < session.outlineCount(); ++o)
        parts.append(TRegionPart{session.outlineAt(o).points(), session.outlineAt(o).hole()});
    return FoldRegion(parts, QRect(0, 0, session.picture().width(), session.picture().height()));
}

} // namespace

void TForm1::VormBekijkenClick()
{
    const TSpanRegion region = RegionOf(*m_session);
    if (region.isEmpty())
        return;
    if (!ShapePreview) {
        ShapePreview = new TShapePreview(this);
        connect(ShapePreview, &TShapePreview::closed, this, [this] { updateActions(); });
    }
    ShapePreview->setRegion(region, &m_session->picture().image());
    if (!ShapePreview->isVisible()) {
        // Beside the picture's corner, where the user looks.
        ShapePreview->move(ScrollBox1->viewport()->mapToGlobal(QPoint(24, 24)));
        ShapePreview->show();
    }
    ShapePreview->raise();
    ShapePreview->activateWindow();
}

void TForm1::refreshPreview()
{
    if (!ShapePreview || !ShapePreview->isVisible())
        return;
    // It follows the points; with no region left there is nothing to show.
    const TSpanRegion region = RegionOf(*m_session);
    if (region.isEmpty()) {
        ShapePreview->close();
        return;
    }
    ShapePreview->setRegion(region, &m_session->picture().image());
}

void TForm1::PixelrasterClick()
{
    Image1->setGrid(Pixelraster1->isChecked());
    QSettings().setValue(QLatin1String(GridSetting), Pixelraster1->isChecked());
}

void TForm1::OpenHandedFile(const QString& fileName)
{
    // A work file by its name; everything else is a picture.
    RunGuarded([&] {
        if (fileName.endsWith(QLatin1String(".zavik"), Qt::CaseInsensitive))
            OpenWorkFile(fileName);
        else
            LoadPictureFile(fileName);
    });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.front().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile())
        return;
    event->acceptProposedAction();
    OpenHandedFile(urls.front().toLocalFile());
}
