// The new, open and save commands of the main window, through its real
// dialogs, with what each leaves in the lists, the panels and the state.
#include "document/BmpFile.h"
#include "support/BmpBuilder.h"
#include "ui/ErrorBox.h"
#include "ui/Memo.h"
#include "ui/OpenPictureDialog.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/SpinEdit.h"
#include "ui/StatusBar.h"
#include "ui/Unit1.h"
#include "support/MainWindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

extern "C" {
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
}

// Each test drives a real window through the driver's form, overlay, panels and list of errors.
// QObject has to stay the first base class, as moc requires.
class TestCommands : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newBitmap();
    void newBitmapSizeBeyondRange();
    void openResetsEverything();
    void openAtZoomComesBackAtOneToOne();
    void failedOpenChangesNothing_data();
    void failedOpenChangesNothing();
    void cancelledOpenKeepsTheDocument();
    void openDialogShowsAPreview();
    void saveWritesTheBitmapAtOneToOne();
    void savedPaletteBitmapKeepsItsFormat();
    void thePngFilterMeansPng_data();
    void thePngFilterMeansPng();
    void aFailedOpenKeepsTheModes();
    void menuItemsAndButtonsShareTheCommand();

private:
    // Answers the next modal file dialog with a file name, or cancels it.
    void answerDialog(const QString& fileName, QString* title = nullptr, QString* filter = nullptr,
                      const QString& chooseFilter = QString())
    {
        // Call this before the command that opens the dialog: the command blocks while the dialog
        // is up, and the timer fires inside the dialog's own event loop. The lambda copies its
        // captures because this function has returned by then. The title and filter pointers must
        // stay valid until the command returns.
        QTimer::singleShot(0, this, [=] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            if (title)
                *title = dialog->windowTitle();
            if (filter)
                *filter = dialog->selectedNameFilter();
            if (!chooseFilter.isEmpty())
                dialog->selectNameFilter(chooseFilter);
            // An empty name stands for the user pressing Cancel.
            if (fileName.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(fileName);
            // QFileDialog declares accept as protected, while QDialog has it public. The call is
            // virtual, so it still reaches the file dialog's version.
            static_cast<QDialog*>(dialog)->accept(); // the dialog's own checks still run
        });
    }
    // Returns the full path inside the temporary folder. The bytes are flushed when the local
    // QFile is destroyed at the return, so the caller can open the path at once.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir->filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // The fill colour differs from the white of a new bitmap, so one pixel tells a test whether
    // this file or a blank picture is loaded.
    QString writeBmp(const QString& name, int w, int h)
    {
        const QString path = dir->filePath(name);
        TBitmap bitmap = TBitmap::Blank(w, h);
        bitmap.image().fill(QColor(10, 200, 30));
        SaveBmpFile(bitmap, path);
        return path;
    }

};

// Runs before each test and each data row, so no points, zoom or mode carry over from one to the
// next.
void TestCommands::init()
{
    QVERIFY(openWindow());
}

void TestCommands::cleanup()
{
    closeWindow();
}

// Two points are set first so that there is something to clear. The sizes are put into the edit
// fields without Enter, and the command has to take them as they stand.
void TestCommands::newBitmap()
{
    clickAt({5, 5});
    clickAt({6, 6});
    form->SpinEdit1->lineEdit()->setText(QStringLiteral("300"));
    form->SpinEdit2->lineEdit()->setText(QStringLiteral("150"));
    form->SpeedButton_Nieuw->click();
    QCOMPARE(form->picture().width(), 300);
    QCOMPARE(form->picture().height(), 150);
    QCOMPARE(form->picture().image().pixel(299, 149), qRgb(255, 255, 255));
    QCOMPARE(form->Image1->size(), QSize(300, 150));
    QCOMPARE(overlay()->size(), QSize(300, 150));
    QCOMPARE(panel(4), QStringLiteral("Breedte : 300"));
    QCOMPARE(panel(5), QStringLiteral("Hoogte : 150"));
    QCOMPARE(form->Memo1->text(), QString());
    QCOMPARE(form->Memo2->text(), QString());
    QVERIFY(form->state().BlankBitmap);
    QVERIFY(form->state().NoPreviousPoint);
    QVERIFY(!form->Kopiren1->isEnabled());
    QVERIFY(!form->SpeedButton_Ongedaan->isEnabled());
    // The farthest pixel must be clickable, which shows that the overlay grew with the picture.
    // Its index is 0 again although two points were set before.
    clickAt({299, 149});
    QCOMPARE(form->Memo2->text(), QStringLiteral("Punten[0].X:=299;\r\nPunten[0].Y:=149;\r\n"));
}

// The handler is called directly while the focus is still in the first field, so the limits must
// take hold without the user leaving it. 9999 comes down to 1000 and 5 goes up to 20, in the
// fields as well as in the picture.
void TestCommands::newBitmapSizeBeyondRange()
{
    form->SpinEdit1->setFocus();
    form->SpinEdit1->lineEdit()->selectAll();
    QTest::keyClicks(form->SpinEdit1->lineEdit(), "9999");
    form->SpinEdit2->lineEdit()->setText(QStringLiteral("5"));
    form->Nieuwebitmap1Click();
    QCOMPARE(form->picture().width(), 1000);
    QCOMPARE(form->picture().height(), 20);
    QCOMPARE(form->SpinEdit1->lineEdit()->text(), QStringLiteral("1000"));
    QCOMPARE(form->SpinEdit2->lineEdit()->text(), QStringLiteral("20"));
}

// Points, undo and the blank mark are cleared by an open, but the zero point is kept: the 7
// entered beforehand is still in its panel afterwards.
void TestCommands::openResetsEverything()
{
    const QString path = writeBmp(QStringLiteral("groen.bmp"), 64, 32);
    form->SpinEdit3->lineEdit()->setText(QStringLiteral("7"));
    clickAt({5, 5});
    QString title;
    answerDialog(path, &title);
    form->SpeedButton_Openen->click();
    // Checked first, so that a failed open is reported with the program's own message and not as a
    // wrong title or size.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(title, QStringLiteral("Bitmap openen"));
    QCOMPARE(form->picture().width(), 64);
    QCOMPARE(form->picture().image().pixel(0, 0), qRgb(10, 200, 30));
    QCOMPARE(form->Image1->size(), QSize(64, 32));
    QCOMPARE(overlay()->size(), QSize(64, 32));
    QCOMPARE(form->document().fileName(), path);
    QCOMPARE(form->Memo1->text(), QString());
    QCOMPARE(form->state().PointIndex, 0);
    QVERIFY(!form->state().BlankBitmap);
    QCOMPARE(form->state().BitmapWidth, 64);
    QCOMPARE(form->state().BitmapHeight, 32);
    QCOMPARE(panel(2), QStringLiteral("Nulpunt X : 7"));
    QCOMPARE(panel(4), QStringLiteral("Breedte : 64"));
    QCOMPARE(panel(5), QStringLiteral("Hoogte : 32"));
    QVERIFY(!form->Ongedaanmaken1->isEnabled());
    // The kept zero point is added to the clicked column: 1 + 7 = 8, while row 2 is written
    // unchanged.
    clickAt({1, 2});
    QCOMPARE(form->Memo1->text(), QStringLiteral("8,2\r\n"));
}

// Index 3 of the scale list is 400 %, which makes the starting picture 800 pixels wide on screen.
// A click at (40, 40) is then written as 10,10, divided by the factor of 4.
void TestCommands::openAtZoomComesBackAtOneToOne()
{
    form->ComboBox_Schaal->setCurrentIndex(3);
    form->ComboBox_SchaalChange();
    QCOMPARE(panel(6), QStringLiteral("4:1"));
    QCOMPARE(form->Image1->size(), QSize(800, 800));
    QCOMPARE(overlay()->size(), QSize(800, 800));
    // Leaves the band's anchor at (40, 40) in screen pixels. It is not cleared by the open, which
    // the last step of this test relies on.
    QTest::mousePress(overlay(), Qt::RightButton, {}, {40, 40});
    QTest::mouseRelease(overlay(), Qt::RightButton, {}, {40, 40});
    clickAt({40, 40});
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,10\r\n"));

    answerDialog(writeBmp(QStringLiteral("a.bmp"), 30, 20));
    form->Bitmapopenen1Click();
    QCOMPARE(form->ComboBox_Schaal->currentText(), QStringLiteral("100 %"));
    QCOMPARE(panel(6), QStringLiteral("1:1"));
    QCOMPARE(form->state().ZoomFactor, uint8_t(1));
    QCOMPARE(form->Image1->size(), QSize(30, 20));
    // A following change to 200 % doubles the band's anchor from factor 1.
    form->ComboBox_Schaal->setCurrentIndex(1);
    form->ComboBox_SchaalChange();
    // The anchor scales by new factor over old: 40 * 2 / 1 = 80. Had the open left the factor at
    // 4, it would be 40 * 2 / 4 = 20.
    QCOMPARE(form->state().RubberAnchor, (TPoint{80, 80}));
    QCOMPARE(form->Image1->size(), QSize(60, 40));
}

// Each row is a file name, its contents and the message expected. A message with %1 marks the row
// whose file must not be written; the test puts the path in its place.
void TestCommands::failedOpenChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text named .bmp") << "x.bmp" << QByteArray("just text\n") << "Bitmap image is not valid.";
    QTest::newRow("empty .bmp") << "leeg.bmp" << QByteArray() << "Bitmap image is not valid.";
    // The contents start like a bitmap, yet the message is about the extension, which is empty and
    // so leaves only the dot.
    QTest::newRow("no extension") << "zonder" << QByteArray("BM") << "Unknown picture file extension (.)";
    // The number comes from the JPEG library's own header, so the expected text follows the
    // library the test is built with.
    QTest::newRow("broken JPEG") << "kapot.jpg" << QByteArray("not a jpeg") << QStringLiteral("JPEG error #%1.").arg(int(JERR_NO_SOI));
    BmpFields cut;
    cut.bitCount = 8;
    cut.palette = {qRgb(1, 2, 3)};
    // The header announces 200 palette colours while only one is supplied, so reading runs out of
    // data inside the palette.
    cut.colorsUsed = 200;
    QTest::newRow("palette cut short") << "kort.bmp" << BuildBmp(cut) << "Stream read error.";
    // A name typed for a file that is not there: the dialog takes it, the
    // open fails with the program's message.
    QTest::newRow("no such file") << "weg.bmp" << QByteArray() << "Cannot open file %1.";
}

// Sets up a state in which each part differs from a fresh window: a file of its own, 200 % zoom
// and one point. All of it, including the eight status panels, is recorded and compared after the
// failure.
void TestCommands::failedOpenChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString good = writeBmp(QStringLiteral("goed.bmp"), 50, 40);
    answerDialog(good);
    form->SpeedButton_OpenenClick();
    form->ComboBox_Schaal->setCurrentIndex(1);
    form->ComboBox_SchaalChange();
    clickAt({10, 10});
    const QString comma = form->Memo1->text();
    const QString assignment = form->Memo2->text();
    QStringList panels;
    for (int i = 0; i < 8; ++i)
        panels << panel(i);

    const QString path = shown.contains(QLatin1String("%1")) ? dir->filePath(name) : writeFile(name, bytes);
    answerDialog(path);
    form->Bitmapopenen1->trigger();
    // Comparing the whole list also checks that the message is shown once and that nothing else is
    // reported.
    QCOMPARE(errors, QStringList{shown.contains(QLatin1String("%1")) ? shown.arg(path) : shown});
    QCOMPARE(form->picture().width(), 50);
    QCOMPARE(form->picture().image().pixel(0, 0), qRgb(10, 200, 30));
    // 50 x 40 at the unchanged factor of 2.
    QCOMPARE(form->Image1->size(), QSize(100, 80));
    QCOMPARE(form->document().fileName(), good);
    QCOMPARE(form->Memo1->text(), comma);
    QCOMPARE(form->Memo2->text(), assignment);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(panel(i), panels[i]);
    QCOMPARE(form->state().PointIndex, 1);
    QCOMPARE(form->state().ZoomFactor, uint8_t(2));
    QVERIFY(!form->state().BlankBitmap);
}

void TestCommands::cancelledOpenKeepsTheDocument()
{
    const QString path = writeBmp(QStringLiteral("b.bmp"), 25, 25);
    answerDialog(path);
    form->SpeedButton_OpenenClick();
    clickAt({3, 3});
    // The second dialog is cancelled. The file name, the picture and the point set after the first
    // open must all survive it.
    answerDialog(QString());
    form->SpeedButton_OpenenClick();
    QCOMPARE(form->document().fileName(), path);
    QCOMPARE(form->picture().width(), 25);
    QCOMPARE(form->Memo1->text(), QStringLiteral("3,3\r\n"));
    QCOMPARE(form->state().PointIndex, 1);
    QVERIFY(errors.isEmpty());
}

void TestCommands::openDialogShowsAPreview()
{
    const QString path = writeBmp(QStringLiteral("voorbeeld.BMP"), 300, 100);
    writeFile(QStringLiteral("notes.txt"), "x");
    bool previewed = false;
    // This test needs the dialog to stay open, so it does not use answerDialog. Capturing by
    // reference works because the locals live until the blocking call below returns. The file's
    // extension is in capitals, so the preview has to work with that spelling too.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<TOpenPictureDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("OpenPictureDialog1"));
        // The three filters as ever, first; every kind read after them.
        QCOMPARE(dialog->nameFilters(),
                 (QStringList{"Bitmaps BMP, JPG (*.BMP *.JPG)", "BMP-bestanden (*.BMP)", "JPG-bestanden (*.JPG)",
                              "Alle afbeeldingen (*.BMP *.JPG *.JPEG *.JPE *.PNG *.GIF *.TIF *.TIFF *.WEBP)",
                              "PNG-bestanden (*.PNG)", "GIF-bestanden (*.GIF)", "TIFF-bestanden (*.TIF *.TIFF)",
                              "WebP-bestanden (*.WEBP)"}));
        dialog->setDirectory(dir->path());
        // The list learns of the new file a moment later; select it once it can.
        QTRY_VERIFY((dialog->selectFile(path), dialog->previewShowsPicture()));
        // Reached only if every check above passed. A failed check leaves just the lambda, so the
        // test function looks at this flag afterwards.
        previewed = true;
        dialog->reject();
    });
    form->SpeedButton_OpenenClick();
    QVERIFY(previewed);
}

// At index 5, 800 %, the picture is shown eight times enlarged, but the file must hold the 40 x 30
// pixels of the bitmap itself.
void TestCommands::saveWritesTheBitmapAtOneToOne()
{
    form->SpinEdit1->lineEdit()->setText(QStringLiteral("40"));
    form->SpinEdit2->lineEdit()->setText(QStringLiteral("30"));
    form->SpeedButton_NieuwClick();
    form->ComboBox_Schaal->setCurrentIndex(5);
    form->ComboBox_SchaalChange();
    QCOMPARE(panel(6), QStringLiteral("8:1"));
    const QString path = dir->filePath(QStringLiteral("punten.txt"));
    QString title, filter;
    answerDialog(path, &title, &filter);
    form->SpeedButton_BitmapOpslaan->click();
    QCOMPARE(title, QStringLiteral("Bitmap opslaan"));
    QCOMPARE(filter, QStringLiteral("BMP-bestanden (*.BMP)"));
    QVERIFY(errors.isEmpty());
    const TBitmap saved = ReadBmpFile(path); // BMP data in a .txt name, no extension added
    QCOMPARE(saved.width(), 40);
    QCOMPARE(saved.height(), 30);
    QCOMPARE(saved.image().pixel(39, 29), qRgb(255, 255, 255));
    QVERIFY(!QFile::exists(path + QStringLiteral(".BMP")));

    // A save that cannot create its file says so, and changes nothing else.
    answerDialog(dir->filePath(QStringLiteral("geen/map/x.bmp")));
    // The folder geen/map does not exist, so creating the file fails. The list held no errors
    // before, so this message must be its only entry.
    form->Bitmapopslaanals1->trigger();
    QCOMPARE(errors, QStringList{QStringLiteral("Cannot create file %1.").arg(dir->filePath("geen/map/x.bmp"))});
}

// With "PNG-bestanden" chosen, a name typed without an extension is a PNG
// file and gets ".png"; a name with an extension, and the BMP filters, add
// nothing, as always.
void TestCommands::thePngFilterMeansPng_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // The leading bytes of the written file, which tell the format whatever the name says: BM for
    // a bitmap, 0x89 and PNG for a PNG file.
    QTest::addColumn<QByteArray>("start");
    const QString png = QStringLiteral("PNG-bestanden (*.PNG)");
    const QString bmp = QStringLiteral("BMP-bestanden (*.BMP)");
    QTest::newRow("PNG, no extension") << png << "foto" << "foto.png" << QByteArray("\x89PNG");
    // Only the last part of the path counts when looking for an extension. Searching the whole
    // path would find the dot in map.v2 and add nothing.
    QTest::newRow("PNG, a dot in a folder's name") << png << "map.v2/foto" << "map.v2/foto.png" << QByteArray("\x89PNG");
    // A typed extension outranks the chosen filter: the contents are a bitmap although the PNG
    // filter is set.
    QTest::newRow("PNG, .bmp typed") << png << "foto.bmp" << "foto.bmp" << QByteArray("BM");
    QTest::newRow("BMP, no extension") << bmp << "foto" << "foto" << QByteArray("BM");
    QTest::newRow("all files, no extension") << QStringLiteral("Alle bestanden (*.*)") << "foto" << "foto"
                                             << QByteArray("BM");
}

void TestCommands::thePngFilterMeansPng()
{
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, start);
    QDir(dir->path()).mkpath(QStringLiteral("map.v2"));
    answerDialog(dir->filePath(typed), nullptr, nullptr, filter);
    form->SpeedButton_BitmapOpslaanClick();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QFile file(dir->filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(start.size()) == start);
    // Where an extension was added, the name as typed must not have been created beside it.
    if (written != typed)
        QVERIFY(!QFile::exists(dir->filePath(typed)));
}

// A file that fails to open changes nothing: not the picture, not the
// points, not the mode being worked in.
void TestCommands::aFailedOpenKeepsTheModes()
{
    // Three points give the edit mode something to select; point 1 is the middle one.
    clickAt({5, 5});
    clickAt({25, 5});
    clickAt({25, 25});
    form->Puntenbewerken1->trigger();
    QVERIFY(form->session().editing());
    form->session().select(1);
    // The signature is complete and only what follows is damaged, so the file is recognised as PNG
    // and fails while being read.
    const QString damaged = writeFile(QStringLiteral("kapot.png"), QByteArray("\x89PNG\r\n\x1a\nkapot"));
    answerDialog(damaged);
    form->SpeedButton_Openen->click();
    QCOMPARE(errors, QStringList{QStringLiteral("PNG image is not valid.")});
    QVERIFY(form->Puntenbewerken1->isChecked());
    QVERIFY(form->session().editing());
    QCOMPARE(form->session().selectedPoint(), 1);
    QCOMPARE(form->session().points().size(), 3);
    QVERIFY(form->Memo1->isReadOnly());

    // Following an edge: the path under way stays.
    form->Puntenbewerken1->trigger();
    // The edit mode was switched off just before, by triggering its action a second time. The two
    // clicks that follow set the two anchors of the path.
    form->Randvolgen1->trigger();
    clickAt({40, 40});
    clickAt({60, 40});
    const QList<TPoint> anchors = form->ScrollBox1->PaintBox1->trailAnchors();
    QCOMPARE(anchors.size(), 2);
    // The message of the first failed open is still in the list; without clearing it the count
    // below would be 2.
    errors.clear();
    answerDialog(damaged);
    form->SpeedButton_Openen->click();
    QCOMPARE(errors.size(), 1);
    QVERIFY(form->Randvolgen1->isChecked());
    QCOMPARE(form->ScrollBox1->PaintBox1->trailAnchors(), anchors);
}

// Opens and saves an 8-bit bitmap with three palette colours and compares the files byte for byte,
// so neither the pixel depth nor the length of the palette may change on the way.
void TestCommands::savedPaletteBitmapKeepsItsFormat()
{
    BmpFields s;
    s.bitCount = 8;
    s.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0)};
    s.colorsUsed = 3;
    // The lengths are given because the data contains zero bytes, at which a plain string would
    // end. Four pixels of one byte fill a bitmap row's multiple of four, so no padding is needed.
    s.pixels = Rows({QByteArray("\x00\x01\x02\x01", 4), QByteArray("\x02\x02\x02\x02", 4),
                     QByteArray("\x01\x00\x01\x00", 4)});
    const QByteArray original = BuildBmp(s);
    answerDialog(writeFile(QStringLiteral("palet.bmp"), original));
    form->SpeedButton_OpenenClick();
    const QString out = dir->filePath(QStringLiteral("kopie.bmp"));
    answerDialog(out);
    form->SpeedButton_BitmapOpslaanClick();
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), original);
}

void TestCommands::menuItemsAndButtonsShareTheCommand()
{
    // Button and menu item hold the same action object, so enabling, ticking or triggering one
    // applies to the other.
    QCOMPARE(form->SpeedButton_Openen->defaultAction(), form->Bitmapopenen1);
    QCOMPARE(form->SpeedButton_Nieuw->defaultAction(), form->Nieuwebitmap1);
    QCOMPARE(form->SpeedButton_BitmapOpslaan->defaultAction(), form->Bitmapopslaanals1);
    QCOMPARE(form->SpeedButton_Openen->toolTip(), QStringLiteral("Bitmap openen"));
    QCOMPARE(form->Bitmapopenen1->text(), QStringLiteral("Bitmap openen ..."));
    QCOMPARE(form->SpeedButton_BitmapOpslaan->toolTip(), QStringLiteral("Bitmap opslaan als ..."));
    QCOMPARE(form->SpinEdit1->toolTip(), QStringLiteral("Breedte nieuwe bitmap"));
    QCOMPARE(form->SpinEdit2->toolTip(), QStringLiteral("Hoogte nieuwe bitmap"));
    QStringList items;
    for (int i = 0; i < form->ComboBox_Schaal->count(); ++i)
        items << form->ComboBox_Schaal->itemText(i);
    // Other tests choose a scale by its index, such as 3 for 400 % and 5 for 800 %, so a changed
    // order or an inserted item breaks them too.
    QCOMPARE(items, (QStringList{"100 %", "200 %", "300 %", "400 %", "600 %", "800 %"}));
    form->SpinEdit1->lineEdit()->setText(QStringLiteral("21"));
    form->Nieuwebitmap1->trigger();
    QCOMPARE(form->picture().width(), 21);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
