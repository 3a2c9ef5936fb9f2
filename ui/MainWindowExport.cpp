// Beyond the two lists: the outline exported and copied in other
// languages, the region previewed as a window, the pixel grid, and
// pictures handed over on the command line or dropped on the window.
#include "ui/Unit1.h"

#include "exchange/Interchange.h"
#include "outline/RegionFold.h"
#include "document/ZavikError.h"
#include "registration/CoordinateFile.h"
#include "ui/ErrorBox.h"
#include "ui/Memo.h"
#include "ui/QuestionBox.h"
#include "ui/PictureView.h"
#include "ui/ShapePreview.h"
#include "ui/StatusBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QIODevice>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

namespace {
const char* GridSetting = "weergave/pixelraster";
}

void TForm1::createBeyondMenus()
{
    Bestand1->addSeparator();
    Exporterenals1 = Bestand1->addMenu(QStringLiteral("Exporteren als"));
    Exporterenals1->setObjectName(QStringLiteral("Exporterenals1"));
    Importeren1 = Bestand1->addAction(QStringLiteral("Importeren..."));
    Importeren1->setObjectName(QStringLiteral("Importeren1"));
    Importeren1->setToolTip(QStringLiteral("Omtrekken uit COCO, YOLO, GeoJSON, labelme, JSON of een kommalijst"));
    connect(Importeren1, &QAction::triggered, this, [this] { RunGuarded([this] { ImporterenClick(); }); });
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
                                      ParseCommaList(session.commaListOf(o).text()), false, session.outlineAt(o).label(),
                                      session.outlineAt(o).cornerPoints()});
    return outlines;
}

} // namespace

void TForm1::exportOutline(TOutlineFormat format)
{
    // A bad line stops the export here, before the dialog.
    const QList<TNamedOutline> outlines = OutlinesToWrite(*m_session);
    const TOutlineFormatInfo& info = OutlineFormatInfo(format);
    // The formats with fractions: the dialog also asks whether a point is
    // written as its pixel's corner or its centre.
    std::unique_ptr<QComboBox> pixel;
    if (IsInterchangeFormat(format)) {
        pixel = std::make_unique<QComboBox>();
        pixel->setObjectName(QStringLiteral("ComboBox_Pixel"));
        // By default each outline as its points name them (a clicked one's
        // pixels, a traced one's corners), so that the format's own reader
        // fills what "Vorm bekijken" shows; the others override that.
        pixel->addItem(QStringLiteral("zoals elke omtrek ze noemt (pixel of hoek)"), -1);
        pixel->addItem(QStringLiteral("hoek van de pixel (x, y)"), int(TPixelConvention::Corner));
        pixel->addItem(QStringLiteral("midden van de pixel (x + 0,5, y + 0,5)"), int(TPixelConvention::Centre));
        pixel->setCurrentIndex(0);
    }
    const QString fileName = askSaveName(QStringLiteral("Exporteren als %1").arg(QLatin1String(info.caption)), 1,
                                         QLatin1String(info.filter) + QLatin1String("|Alle bestanden|*.*"), nullptr,
                                         {QStringLiteral("Punt als:"), pixel.get()});
    if (fileName.isEmpty())
        return;
    TInterchangeContext context{QSize(state().BitmapWidth, state().BitmapHeight), QString(), std::nullopt};
    if (pixel && pixel->property("chosen").toInt() >= 0)
        context.pixel = TPixelConvention(pixel->property("chosen").toInt());
    // COCO and labelme name the picture, from the exported file's folder.
    if (!state().BlankBitmap && !document().fileName().isEmpty())
        context.imagePath = QFileInfo(fileName).absoluteDir().relativeFilePath(QFileInfo(document().fileName()).absoluteFilePath());
    // Written as the lists are: UTF-8, through a temporary file.
    SaveCoordinateFile(WriteInterchange(format, outlines, context), fileName);
}

void TForm1::copyOutline(TOutlineFormat format)
{
    const QSize size(state().BitmapWidth, state().BitmapHeight);
    TInterchangeContext context{size, QString(), std::nullopt};
    if (!state().BlankBitmap && !document().fileName().isEmpty())
        context.imagePath = QFileInfo(document().fileName()).fileName();
    QApplication::clipboard()->setText(WriteInterchange(format, OutlinesToWrite(*m_session), context));
}

void TForm1::ImporterenClick()
{
    const QString fileName = askOpenFile(
        "ImportDialog1", QStringLiteral("Importeren"),
        QStringLiteral("Omtrekken|*.json;*.geojson;*.txt|COCO, labelme, JSON|*.json|GeoJSON|*.geojson;*.json|YOLO, kommalijst|*.txt|Alle bestanden|*.*"));
    if (!fileName.isEmpty())
        importOutlinesFile(fileName);
}

namespace {

// The file read on a thread of its own while the window goes on drawing; a
// read that takes a while shows a progress bar with a button that stops
// it. Nothing when it was stopped; a bad file is its error, here.
std::optional<TImportedOutlines> ReadWithProgress(QWidget* window, const QByteArray& bytes, QSize size, const TImageChoice& choice)
{
    TImportProgress progress;
    std::optional<TImportedOutlines> read;
    std::exception_ptr error;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            read = ReadOutlinesFile(bytes, size, std::nullopt, &progress, choice);
        } catch (const TImportCancelled&) {
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QProgressDialog dialog(QStringLiteral("Omtrekken importeren..."), QStringLiteral("Stoppen"), 0, 0, window);
    dialog.setObjectName(QStringLiteral("ImportVoortgang1"));
    dialog.setWindowTitle(QStringLiteral("Importeren"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { progress.cancel = true; });
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        if (dialog.wasCanceled())
            progress.cancel = true;
        dialog.setMaximum(int(std::min<qint64>(progress.total, INT_MAX)));
        dialog.setValue(int(std::min<qint64>(progress.done, INT_MAX)));
    });
    QEventLoop loop;
    bool done = false;
    QObject::connect(thread.get(), &QThread::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    thread->start();
    tick.start();
    // Until the bar shows, the window draws but takes no input (a click
    // must not change the picture the file is read for); then the bar,
    // modal, takes it.
    QTimer::singleShot(dialog.minimumDuration(), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!done) {
        dialog.show();
        loop.exec();
    }
    thread->wait();
    if (error)
        std::rethrow_exception(error);
    return read;
}

} // namespace

void TForm1::importOutlinesFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ZavikError(QStringLiteral("Kan \"%1\" niet openen").arg(QDir::toNativeSeparators(fileName)));
    const QSize size(state().BitmapWidth, state().BitmapHeight);
    const QByteArray bytes = ReadOutlinesBytes(file);
    // A COCO file of several pictures: the open picture's own, by its name
    // or its path from the file; else the user says which.
    TImageChoice choice;
    if (!state().BlankBitmap && !document().fileName().isEmpty()) {
        const QFileInfo picture(document().fileName());
        choice.pictureName = picture.fileName();
        choice.pictureRelative = QFileInfo(fileName).absoluteDir().relativeFilePath(picture.absoluteFilePath());
    }
    std::optional<TImportedOutlines> taken = ReadWithProgress(this, bytes, size, choice);
    if (!taken)
        return;
    if (taken->images.size() > 1 && !taken->image) {
        QInputDialog ask(this);
        ask.setObjectName(QStringLiteral("AfbeeldingKiezen1"));
        ask.setWindowTitle(QStringLiteral("Importeren"));
        ask.setLabelText(QStringLiteral("Dit bestand beschrijft %1 afbeeldingen. Van welke de omtrekken importeren?").arg(taken->images.size()));
        QStringList items;
        for (const TCocoImage& image : taken->images)
            items << QStringLiteral("%1 (%2 x %3, id %4)").arg(image.fileName).arg(image.size.width()).arg(image.size.height()).arg(image.id);
        ask.setComboBoxItems(items);
        ask.setComboBoxEditable(false);
        if (ask.exec() != QDialog::Accepted)
            return;
        choice.asked = QString::number(taken->images[items.indexOf(ask.textValue())].id);
        taken = ReadWithProgress(this, bytes, size, choice);
        if (!taken)
            return;
    }
    const TImportedOutlines& read = *taken;
    // Everything checked before anything is registered.
    if (read.size.isValid() && !read.size.isEmpty() && read.size != size
        && !AskQuestion(this,
                        QStringLiteral("Dit bestand is gemaakt voor een afbeelding van %1 x %2 pixels; deze is %3 x %4.\n\n"
                                       "Toch importeren?")
                            .arg(read.size.width())
                            .arg(read.size.height())
                            .arg(size.width())
                            .arg(size.height()),
                        QStringLiteral("Importeren"), QStringLiteral("Stoppen")))
        return;
    for (const TNamedOutline& o : read.outlines)
        for (const TPoint& p : o.points)
            if (p.X < 0 || p.Y < 0 || p.X > size.width() || p.Y > size.height())
                throw ZavikError(QStringLiteral("Punt %1,%2 van \"%3\" ligt buiten de afbeelding van %4 x %5 pixels")
                                     .arg(p.X)
                                     .arg(p.Y)
                                     .arg(o.name)
                                     .arg(size.width())
                                     .arg(size.height()));
    // Each outline registered as the trace's OK registers one, under its
    // name and with its role; the whole import is one step of undo. A comma
    // list has no name: its points keep the outline's.
    QList<TNamedOutline> outlines = read.outlines;
    for (TNamedOutline& o : outlines)
        o.name = read.commaList ? QString() : OutlineNameFor(o.name, QString());
    // What is under way on the picture goes before the picture changes.
    cancelEdgeFollow();
    cancelCutout();
    registerOutlines(outlines);
    // What the file held that is no outline is said, never dropped unseen.
    if (!read.skipped.isEmpty())
        StatusBar1->setPanelText(StatusBar1->panelCount() - 1, QStringLiteral("Overgeslagen: %1").arg(read.skipped.join(QStringLiteral("; "))));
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
        // Beside the window, not over the picture it is cut from.
        ShapePreview->showBeside(*this);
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
    // A folder as a set, a work file by its name; everything else is a
    // picture.
    RunGuarded([&] {
        if (QFileInfo(fileName).isDir())
            openSet(fileName);
        else if (fileName.endsWith(QLatin1String(".zavik"), Qt::CaseInsensitive))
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
