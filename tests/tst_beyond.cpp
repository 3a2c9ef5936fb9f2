// Beyond the two lists, in the window: the outline exported and copied in
// other languages, the region previewed as a window cut to it, the pixel
// grid, and pictures handed over on the command line or dropped.
#include "document/BmpFile.h"
#include "exchange/Interchange.h"
#include "ui/QuestionBox.h"
#include "support/MainWindowDriver.h"
#include "ui/ErrorBox.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/ShapePreview.h"

#include <QScreen>
#include "ui/SpinEdit.h"
#include "ui/TraceDialog.h"
#include "ui/TracePreview.h"
#include "ui/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QLabel>
#include <QProgressDialog>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestBeyond : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exportThroughTheMenu();
    void aBadLineWritesNothing();
    void copyAs();
    void exportedForOtherToolsAndImported();
    void aLongImportCanBeStopped();
    void whichPictureOfSeveralIsAsked();
    void previewIsCutToTheOutlineAndFollowsIt();
    void previewOfARegionLargerThanTheScreen();
    void pixelGridOnTheScreenOnly();
    void handedAndDroppedFiles();
    void outlineFoundAndRegistered();
    void tracePreviewFramesZoomsAndPans();

private:
    QAction* item(QMenu* menu, const char* name) { return menu->findChild<QAction*>(QLatin1String(name)); }

};

void TestBeyond::init()
{
    QSettings().clear();
    QVERIFY(openWindow(QSize(700, 500)));
}

void TestBeyond::cleanup()
{
    closeWindow();
}

void TestBeyond::exportThroughTheMenu()
{
    clickAt({12, 7});
    clickAt({100, 101});
    form->Memo1->moveCursor(QTextCursor::End);
    form->Memo1->insertPlainText(QStringLiteral(" 0 , 199")); // typed, with spaces
    const QString path = dir->filePath(QStringLiteral("punten.json"));
    QString title, filter;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        filter = dialog->selectedNameFilter();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    item(form->Exporterenals1, "Exporteren_json")->trigger();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(title, QStringLiteral("Exporteren als JSON"));
    QCOMPARE(filter, QStringLiteral("JSON-bestanden (*.json)"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray("{\"width\": 200, \"height\": 200, \"points\": [[12, 7], [100, 101], [0, 199]]}\n"));
}

void TestBeyond::aBadLineWritesNothing()
{
    clickAt({5, 5});
    form->Memo1->moveCursor(QTextCursor::End);
    form->Memo1->insertPlainText(QStringLiteral("hoek"));
    bool dialogShown = false;
    QTimer::singleShot(0, this, [&] {
        if (auto* dialog = QApplication::activeModalWidget()) {
            dialogShown = true;
            dialog->close();
        }
    });
    item(form->Exporterenals1, "Exporteren_c")->trigger();
    QApplication::processEvents();
    QVERIFY(!dialogShown);
    QCOMPARE(errors, QStringList{QStringLiteral("Regel 2 is geen punt x,y: hoek.")});
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
    // Nor is anything copied.
    QApplication::clipboard()->setText(QStringLiteral("blijft"));
    item(form->Kopirenals1, "Kopieren_css")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("blijft"));
}

void TestBeyond::copyAs()
{
    clickAt({10, 20});
    clickAt({30, 40});
    item(form->Kopirenals1, "Kopieren_css")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("clip-path: polygon(10px 20px, 30px 40px);\n"));
    item(form->Kopirenals1, "Kopieren_qt")->trigger();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("const QPolygon Punten{\n    QPoint(10, 20),\n    QPoint(30, 40),\n};\n"));
}

namespace {
// Each outline's name, role and both lists, as the window holds them.
QStringList OutlinesOf(TForm1* form)
{
    QStringList all;
    const TRegistrationSession& s = form->session();
    for (int i = 0; i < s.outlineCount(); ++i)
        all << s.outlineAt(i).name() + (s.outlineAt(i).hole() ? QStringLiteral(" Gat") : QStringLiteral(" Vorm"))
                   + u'\n' + s.commaListOf(i).text() + s.assignmentListOf(i).text();
    return all;
}
} // namespace

void TestBeyond::exportedForOtherToolsAndImported()
{
    // A body, a hole in it, a button.
    for (const QPoint p : {QPoint(10, 10), QPoint(150, 12), QPoint(160, 150), QPoint(8, 140)})
        clickAt(p);
    form->Nieuweomtrek1->trigger();
    for (const QPoint p : {QPoint(40, 40), QPoint(100, 40), QPoint(90, 100)})
        clickAt(p);
    form->Gat1->trigger();
    form->Nieuweomtrek1->trigger();
    for (const QPoint p : {QPoint(170, 20), QPoint(190, 20), QPoint(180, 60)})
        clickAt(p);
    QVERIFY(form->session().renameOutline(QStringLiteral("Knop")).outlines);
    const QStringList before = OutlinesOf(form);
    QCOMPARE(before.size(), 3);

    // The export dialog asks corner or centre; each format has its default.
    const auto exportAs = [&](const char* action, const QString& name, int pixel) {
        const QString path = dir->filePath(name);
        int offered = -1;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* field = dialog->findChild<QComboBox*>(QStringLiteral("ComboBox_Pixel"));
            QVERIFY(field);
            offered = field->currentIndex();
            if (pixel >= 0)
                field->setCurrentIndex(pixel);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        item(form->Exporterenals1, action)->trigger();
        QFile file(path);
        return std::make_pair(offered, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    };
    QList<TNamedOutline> outlines;
    for (int i = 0; i < 3; ++i)
        outlines << TNamedOutline{form->session().outlineAt(i).name(), form->session().outlineAt(i).hole(),
                                  form->session().outlineAt(i).points()};
    // By default each outline as its points name them: clicked, pixels.
    auto [offered, coco] = exportAs("Exporteren_coco", QStringLiteral("coco.json"), -1);
    QCOMPARE(offered, 0);
    QCOMPARE(coco, WriteInterchange(TOutlineFormat::Coco, outlines, {QSize(200, 200), QString(), std::nullopt}).toUtf8());
    QVERIFY(coco.contains("170.5"));
    std::tie(offered, coco) = exportAs("Exporteren_coco", QStringLiteral("coco-hoek.json"), 1);
    QCOMPARE(coco, WriteInterchange(TOutlineFormat::Coco, outlines, {QSize(200, 200), QString(), TPixelConvention::Corner}).toUtf8());
    auto [labelmeOffered, labelme] = exportAs("Exporteren_labelme", QStringLiteral("werk.json"), -1);
    QCOMPARE(labelmeOffered, 0);
    QVERIFY(labelme.contains("\"Knop\""));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));

    // Read back onto the cleared picture: every outline as it was, lists,
    // names and roles.
    form->SpeedButton_WissenClick();
    const auto importFile = [&](const QString& path) {
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Importeren"));
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        form->Importeren1->trigger();
    };
    const QImage cleared = form->picture().image().copy();
    importFile(dir->filePath(QStringLiteral("werk.json")));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(OutlinesOf(form), before);
    QVERIFY(form->picture().image() != cleared);
    // The import is one action: one undo takes all of it back, lines too.
    form->Ongedaanmaken1->trigger();
    QCOMPARE(OutlinesOf(form), QStringList{QStringLiteral("Punten Vorm\n")});
    QCOMPARE(form->picture().image(), cleared);
    importFile(dir->filePath(QStringLiteral("werk.json")));
    QCOMPARE(OutlinesOf(form), before);

    // A file for a picture of another size asks first; stopping changes nothing.
    QStringList asked;
    bool answer = false;
    SetQuestionPresenter([&](const QString& text) { asked << text; return answer; });
    QFile other(dir->filePath(QStringLiteral("ander.json")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(R"({"shapes": [{"label": "x", "points": [[1, 1], [50, 1], [50, 50]]}], "imageWidth": 640, "imageHeight": 480})");
    other.close();
    importFile(other.fileName());
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].contains(QLatin1String("640 x 480")));
    QCOMPARE(OutlinesOf(form), before);
    answer = true;
    importFile(other.fileName());
    QCOMPARE(form->session().outlineCount(), 4);
    QCOMPARE(form->session().outlineAt(3).name(), QStringLiteral("x"));
    SetQuestionPresenter({});

    // A bad file: one message with its path into the document, nothing changed.
    const QStringList four = OutlinesOf(form);
    QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write(R"({"shapes": [{"label": "y", "points": [[1, 1], [50, "1"], [50, 50]]}]})");
    other.close();
    importFile(other.fileName());
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QLatin1String("shapes[0].points[1][1]")), qPrintable(errors[0]));
    QCOMPARE(OutlinesOf(form), four);
    // Undo after an import onto outlines there were takes back its outline only.
    QVERIFY(form->Ongedaanmaken1->isEnabled());
    form->Ongedaanmaken1->trigger();
    QCOMPARE(OutlinesOf(form), before);
}

// A file that takes a while is read while the window goes on, and its
// progress bar's button stops it with nothing changed.
void TestBeyond::aLongImportCanBeStopped()
{
    QByteArray annotations;
    for (int i = 0; i < ImportMaxOutlines; ++i) {
        QByteArray polygon;
        for (int k = 0; k < 100; ++k)
            polygon += QByteArray::number(10 + k % 50) + ", " + QByteArray::number(10 + k / 2) + (k < 99 ? ", " : "");
        annotations += QByteArray(i ? ",\n" : "") + R"({"category_id": 1, "segmentation": [[)" + polygon + "]]}";
    }
    QFile file(dir->filePath(QStringLiteral("veel.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"images": [{"width": 200, "height": 200}], "categories": [{"id": 1, "name": "vlek"}], "annotations": [)" + annotations + "]}");
    file.close();
    const QStringList before = OutlinesOf(form);
    bool ran = false;
    QTimer::singleShot(0, this, [&] {
        ran = true; // the window's events go on while the file is read
        auto* bar = form->findChild<QProgressDialog*>(QStringLiteral("ImportVoortgang1"));
        QVERIFY(bar);
        emit bar->canceled(); // as its button says when clicked
    });
    form->importOutlinesFile(file.fileName());
    QVERIFY(ran);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(OutlinesOf(form), before);
    QVERIFY(!form->findChild<QProgressDialog*>(QStringLiteral("ImportVoortgang1")));
}

// A COCO file of several pictures, none of them the open one: the window
// asks which, and takes that one's outlines alone.
void TestBeyond::whichPictureOfSeveralIsAsked()
{
    QFile file(dir->filePath(QStringLiteral("twee.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"images": [{"id": 1, "file_name": "a.jpg", "width": 200, "height": 200}, {"id": 7, "file_name": "b.jpg", "width": 200, "height": 200}],
                  "annotations": [{"image_id": 1, "segmentation": [[1, 1, 90, 1, 90, 90]]}, {"image_id": 7, "segmentation": [[5, 5, 50, 5, 50, 50, 5, 50]]}]})");
    file.close();
    const QStringList before = OutlinesOf(form);
    QStringList offered;
    for (const bool take : {false, true}) {
        // Answered once it shows (the file is read first, off the window's
        // thread).
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!ask)
                return;
            poll.stop();
            QCOMPARE(ask->objectName(), QStringLiteral("AfbeeldingKiezen1"));
            offered = ask->comboBoxItems();
            if (!take) {
                ask->reject();
                return;
            }
            ask->setTextValue(offered[1]);
            ask->accept();
        });
        poll.start();
        form->importOutlinesFile(file.fileName());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(offered, (QStringList{QStringLiteral("a.jpg (200 x 200, id 1)"), QStringLiteral("b.jpg (200 x 200, id 7)")}));
        // Stopping takes nothing; else picture 7's one outline, alone.
        QCOMPARE(OutlinesOf(form) == before, !take);
    }
    QCOMPARE(form->session().outlineAt(form->session().outlineCount() - 1).points(), (QList<TPoint>{{5, 5}, {50, 5}, {50, 50}, {5, 50}}));
}

void TestBeyond::previewIsCutToTheOutlineAndFollowsIt()
{
    QVERIFY(!form->Vormbekijken1->isEnabled());
    clickAt({20, 20});
    clickAt({120, 20});
    QVERIFY(!form->Vormbekijken1->isEnabled()); // two points make no region
    clickAt({20, 120});
    QVERIFY(form->Vormbekijken1->isEnabled());
    form->Vormbekijken1->trigger();
    TShapePreview* preview = form->ShapePreview;
    QVERIFY(preview && preview->isVisible());
    // The mask holds the triangle's inside, not what lies beyond its long edge.
    QCOMPARE(preview->size(), QSize(100, 100)); // the region's pixels, the last edge's own left out
    QVERIFY(preview->mask().contains(QPoint(20, 20)));   // (40, 40) in the picture
    QVERIFY(preview->mask().contains(QPoint(5, 90)));
    QVERIFY(!preview->mask().contains(QPoint(80, 80)));  // (100, 100): outside
    QVERIFY(!preview->mask().contains(QPoint(99, 60)));
    // The picture shows through at 1:1: the lines drawn along the outline.
    const QImage shown = preview->grab().toImage();
    QCOMPARE(shown.pixel(50, 0), form->picture().image().pixel(70, 20));

    // It follows the points: added, undone, and gone below three.
    // A fourth point crosses the outline into a bow tie: its lower half is
    // in the region now, (70, 100) in the picture.
    QVERIFY(!preview->mask().contains(QPoint(50, 85)));
    clickAt({120, 120});
    QVERIFY(preview->mask().contains(QPoint(50, 85)));
    form->SpeedButton_OngedaanClick();
    QVERIFY(!preview->mask().contains(QPoint(50, 85)));
    form->SpeedButton_WissenClick();
    QVERIFY(!preview->isVisible());
    QVERIFY(!form->Vormbekijken1->isEnabled());

    // Closed by the right button, and by Escape.
    for (const QPoint p : {QPoint(20, 20), QPoint(120, 20), QPoint(20, 120)})
        clickAt(p);
    form->Vormbekijken1->trigger();
    QVERIFY(preview->isVisible());
    QTest::mouseClick(preview, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(!preview->isVisible());
    form->Vormbekijken1->trigger();
    QTest::keyClick(preview, Qt::Key_Escape);
    QVERIFY(!preview->isVisible());
}

void TestBeyond::previewOfARegionLargerThanTheScreen()
{
    // A triangle across a picture larger than the screen: shown whole at
    // half the screen's size, cut to the triangle made small, on the screen.
    QImage white(3000, 2000, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString path = dir->filePath(QStringLiteral("groot.png"));
    QVERIFY(white.save(path));
    RunGuarded([&] { form->LoadPictureFile(path); });
    for (const QPoint p : {QPoint(10, 10), QPoint(2990, 10), QPoint(10, 1990)})
        clickAt(p);
    QCOMPARE(form->session().points().size(), 3);
    form->Vormbekijken1->trigger();
    TShapePreview* preview = form->ShapePreview;
    QVERIFY(preview && preview->isVisible());
    const QRect screen = form->screen()->availableGeometry();
    QVERIFY(preview->scale() < 1);
    QVERIFY(preview->width() <= screen.width() / 2 + 1 && preview->height() <= screen.height() / 2 + 1);
    QVERIFY(preview->width() >= screen.width() / 2 - 1 || preview->height() >= screen.height() / 2 - 1);
    const QRect bounds = preview->region().boundingRect(); // its shape kept
    QVERIFY(qAbs(preview->width() * bounds.height() - preview->height() * bounds.width()) <= bounds.width());
    QVERIFY(screen.contains(preview->frameGeometry()));
    QVERIFY(preview->mask().contains(QPoint(preview->width() / 4, preview->height() / 4)));
    QVERIFY(!preview->mask().contains(QPoint(preview->width() * 3 / 4, preview->height() * 3 / 4)));
    // Its picture is the triangle's, made small: white inside.
    QCOMPARE(preview->grab().toImage().pixel(preview->width() / 4, preview->height() / 4), qRgb(255, 255, 255));
    // One that fits the screen is shown at 1:1 as ever.
    QCOMPARE(TShapePreview::ScaleFor(screen.size() - QSize(2 * TShapePreview::Gap, 2 * TShapePreview::Gap), screen.size()), 1.0);
}

void TestBeyond::pixelGridOnTheScreenOnly()
{
    QVERIFY(!form->Pixelraster1->isChecked()); // off by default
    clickAt({3, 3});
    clickAt({30, 3});
    const QImage picture = form->picture().image().copy();
    form->ComboBox_Schaal->setCurrentIndex(5); // 800 %
    form->ComboBox_SchaalChange();
    form->ScrollBox1->ensureVisible(0, 0);
    const QImage plain = form->Image1->grab(QRect(0, 0, 80, 80)).toImage();
    form->Pixelraster1->trigger();
    QVERIFY(form->Image1->grid());
    QVERIFY(QSettings().value("weergave/pixelraster").toBool()); // remembered
    const QImage gridded = form->Image1->grab(QRect(0, 0, 80, 80)).toImage();
    // Lines on the last column and row of each 8 x 8 block, nothing inside.
    QVERIFY(gridded.pixel(7, 60) != plain.pixel(7, 60));
    QVERIFY(gridded.pixel(60, 15) != plain.pixel(60, 15));
    QCOMPARE(gridded.pixel(60, 60), plain.pixel(60, 60));
    QCOMPARE(gridded.pixel(8, 8), plain.pixel(8, 8));
    // Never in the picture, nor in what a save writes.
    QCOMPARE(form->picture().image(), picture);
    // Below 400 % there is no grid.
    form->ComboBox_Schaal->setCurrentIndex(2); // 300 %
    form->ComboBox_SchaalChange();
    form->ScrollBox1->ensureVisible(0, 0);
    const QImage small = form->Image1->grab(QRect(0, 0, 30, 30)).toImage();
    QCOMPARE(small.pixel(2, 20), small.pixel(1, 20));
    // A new window remembers the choice.
    TForm1 again;
    QVERIFY(again.Pixelraster1->isChecked());
}

void TestBeyond::handedAndDroppedFiles()
{
    const QString good = dir->filePath(QStringLiteral("goed.bmp"));
    TBitmap bitmap = TBitmap::Blank(64, 48);
    bitmap.image().fill(QColor(0, 128, 0));
    SaveBmpFile(bitmap, good);
    const QString bad = dir->filePath(QStringLiteral("kapot.bmp"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("geen plaatje");
    file.close();

    // On the command line.
    form->OpenHandedFile(good);
    QVERIFY(errors.isEmpty());
    QCOMPARE(form->picture().width(), 64);
    QCOMPARE(form->document().fileName(), good);
    clickAt({2, 2});
    form->OpenHandedFile(bad);
    QCOMPARE(errors, QStringList{QStringLiteral("Bitmap image is not valid.")});
    QCOMPARE(form->picture().width(), 64); // nothing changed
    QCOMPARE(form->Memo1->text(), QStringLiteral("2,2\r\n"));

    // Dropped on the window.
    form->SpeedButton_NieuwClick();
    errors.clear();
    const auto drop = [&](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form, &dropped);
    };
    drop(good);
    QVERIFY(errors.isEmpty());
    QCOMPARE(form->picture().image().pixel(10, 10), qRgb(0, 128, 0));
    drop(bad);
    QCOMPARE(errors, QStringList{QStringLiteral("Bitmap image is not valid.")});
    QCOMPARE(form->picture().width(), 64);
}

void TestBeyond::outlineFoundAndRegistered()
{
    // A blue 40 x 30 block on white.
    TBitmap bitmap = TBitmap::Blank(80, 60);
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 50; ++x) {
            uchar* p = bitmap.image().scanLine(y) + x * 3;
            p[0] = 200;
            p[1] = 60;
            p[2] = 20;
        }
    const QString path = dir->filePath(QStringLiteral("blok.bmp"));
    SaveBmpFile(bitmap, path);
    form->LoadPictureFile(path);
    form->SpinEdit3->setValue(5); // an origin offset, applied as to clicks
    // Answers the trace dialog as soon as it is up.
    const auto answer = [&](bool ok, QString* result) {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [=] {
            auto* dialog = qobject_cast<TTraceDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->stop();
            poll->deleteLater();
            dialog->Deviation->setValue(0); // every corner
            if (result)
                *result = dialog->Result->text();
            ok ? dialog->accept() : dialog->reject();
        });
        poll->start(10);
    };

    // Cancel changes nothing; the click that picked the seed registers nothing.
    form->Omtrekzoeken1->trigger();
    QVERIFY(form->Omtrekzoeken1->isChecked());
    answer(false, nullptr);
    clickAt({20, 20});
    QVERIFY(!form->Omtrekzoeken1->isChecked());
    QCOMPARE(form->Memo1->text(), QString());

    QString result;
    form->Omtrekzoeken1->trigger();
    answer(true, &result);
    clickAt({20, 20});
    QCOMPARE(result, QStringLiteral("4 punten bij een afwijking van ten hoogste 0.0 pixel (exact: 4 hoeken)"));
    QCOMPARE(form->Memo1->text(), QStringLiteral("15,10\r\n55,10\r\n55,40\r\n15,40\r\n"));
    QVERIFY(form->Memo2->text().startsWith(QStringLiteral("Punten[0].X:=15;\r\nPunten[0].Y:=10;\r\n")));
    QCOMPARE(form->state().PointIndex, 4);
    // Lines drawn between them in the pickers' pen, as clicks draw them.
    QCOMPARE(form->picture().image().pixel(30, 10), qRgb(0, 0, 0));
    QCOMPARE(form->picture().image().pixel(50, 25), qRgb(0, 0, 0));
    // One action, one undo: the outline goes whole, its lines with it.
    form->SpeedButton_OngedaanClick();
    QCOMPARE(form->Memo1->text(), QString());
    QCOMPARE(form->Memo2->text(), QString());
    QCOMPARE(form->state().PointIndex, 0);
    QCOMPARE(form->picture().image(), [&] {
        const TBitmap original = ReadBmpFile(path);
        return original.image();
    }());
    QVERIFY(!form->Ongedaanmaken1->isEnabled());
    QVERIFY(!form->Opnieuw1->isEnabled());
}

// On a big photo the preview starts framed on the region, not on the whole
// picture; the wheel zooms about the pointer, a drag pans, a double click
// frames the region again.
void TestBeyond::tracePreviewFramesZoomsAndPans()
{
    TBitmap bitmap = TBitmap::Blank(3000, 2000);
    for (int y = 1500; y < 1530; ++y)
        for (int x = 2500; x < 2540; ++x) {
            uchar* p = bitmap.image().scanLine(y) + x * 3;
            p[0] = 200;
            p[1] = 60;
            p[2] = 20;
        }
    TTraceDialog dialog(bitmap, TPoint{2510, 1510});
    dialog.Tolerance->setValue(0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    TTracePreview* preview = dialog.Preview;
    const QRectF region(preview->toView(QPointF(2500, 1500)), preview->toView(QPointF(2540, 1530)));
    // Framed: the block fills much of the view, whole.
    QVERIFY2(QRectF(preview->rect()).contains(region), qPrintable(QStringLiteral("%1").arg(preview->scale())));
    QVERIFY(region.width() > preview->width() / 3.0);
    const double framed = preview->scale();
    // The outline is drawn there, in red over the white picture.
    const QImage shown = preview->grab().toImage();
    const QPoint edge = preview->toView(QPointF(2520, 1500)).toPoint();
    QVERIFY(qRed(shown.pixel(edge)) > 150 && qGreen(shown.pixel(edge)) < 100);

    // The wheel: one notch in, the point under the pointer stays put.
    const QPointF at(100, 80);
    const QPointF held = preview->toPicture(at);
    QWheelEvent wheel(at, preview->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(preview, &wheel);
    QVERIFY(qAbs(preview->scale() - framed * 1.25) < 1e-9);
    QVERIFY((preview->toPicture(at) - held).manhattanLength() < 1e-6);
    // Out as far as the whole picture, never farther.
    for (int i = 0; i < 40; ++i) {
        QWheelEvent out(at, preview->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
        QApplication::sendEvent(preview, &out);
    }
    QCOMPARE(preview->scale(), std::min(preview->width() / 3000.0, preview->height() / 2000.0));

    // A drag moves the picture with the pointer.
    const QPointF before = preview->origin();
    QTest::mousePress(preview, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(preview, QPoint(150, 120));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, QPoint(150, 120));
    QVERIFY((preview->origin() - (before + QPointF(50, 30) / preview->scale())).manhattanLength() < 1e-6);
    // A double click frames the region again.
    QTest::mouseDClick(preview, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(preview->scale(), framed);
}

QTEST_MAIN(TestBeyond)
#include "tst_beyond.moc"
