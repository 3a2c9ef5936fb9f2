// A long run of the main window, not part of the ordinary test run (ctest
// label "soak"): 10,000 registered points with their lines, undo, clear, new
// bitmaps, and a BMP and a JPEG opened again and again. Run under the
// sanitizer build, LeakSanitizer reports anything left behind; the test
// itself checks that the process holds no more memory at the end than at
// the start beyond the pictures' own size, and that the lists hold exactly
// the points of the last run.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "support/JpegMaker.h"
#include "support/MainWindowDriver.h"
#include "ui/ErrorBox.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/SpinEdit.h"
#include "ui/Unit1.h"
#include "support/ResidentMemory.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class SoakWindow : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void tenThousandPoints();

private:
    // One click that registers, as the user makes it; the expected lists
    // follow in `points`.
    void click(QPoint p)
    {
        clickAt(p);
        points.append(p);
        ++registered;
    }
    void undo()
    {
        form->SpeedButton_OngedaanClick();
        if (undoable && !points.isEmpty())
            points.removeLast();
    }
    void reset() { points.clear(); }

    QList<QPoint> points;
    int registered = 0;
    bool undoable = false;
};

void SoakWindow::tenThousandPoints()
{
    QStringList errors;
    SetErrorPresenter([&](const QString&, const QString& text) { errors << text; });
    QTemporaryDir dir;
    const QString bmpPath = dir.filePath(QStringLiteral("plaat.bmp"));
    TBitmap bitmap = TBitmap::Blank(400, 300);
    bitmap.image().fill(QColor(20, 120, 200));
    SaveBmpFile(bitmap, bmpPath);
    const QString jpegPath = dir.filePath(QStringLiteral("foto.jpg"));
    QFile jpeg(jpegPath);
    QVERIFY(jpeg.open(QIODevice::WriteOnly));
    jpeg.write(MakeJpeg(TestPicture(300, 200), JpegKind::Baseline420));
    jpeg.close();
    const long pictureBytes = 400 * 300 * 3 + 300 * 200 * 3;

    TForm1 window;
    form = &window;
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A cycle: a picture, then 100 points with lines in changing pens, an
    // undo now and then, and sometimes a clear.
    const auto cycle = [&](int n) {
        switch (n % 4) {
        case 0:
            window.SpinEdit1->setValue(200 + n % 5 * 40);
            window.SpinEdit2->setValue(150 + n % 3 * 30);
            window.SpeedButton_NieuwClick();
            break;
        case 1: window.LoadPictureFile(bmpPath); break;
        case 2: window.LoadPictureFile(jpegPath); break;
        default: window.SpeedButton_WissenClick(); break;
        }
        reset();
        undoable = false;
        for (int i = 0; i < 100; ++i) {
            window.ComboBox1->setCurrentIndex((n + i) % 16);
            window.ComboBox2->setCurrentIndex(i % 5);
            click(QPoint((i * 37 + n * 11) % 190 + 2, (i * 53 + n * 7) % 140 + 2));
            undoable = true;
            if (i % 10 == 9) {
                undo();
                undoable = false;
            }
        }
        QApplication::processEvents();
    };

    // Warm up, so that caches and the sanitizer's quarantine of freed memory
    // (kept small for this test) have settled; then count 10,000 points.
    int n = 0;
    for (; n < 24; ++n)
        cycle(n);
    const long start = ResidentBytes();
    registered = 0;
    // ZAVIK_SOAK_POINTS runs longer, to tell a plateau from a leak.
    const int wanted = qEnvironmentVariableIntValue("ZAVIK_SOAK_POINTS") > 0
        ? qEnvironmentVariableIntValue("ZAVIK_SOAK_POINTS")
        : 10000;
    long halfway = 0;
    for (; registered < wanted; ++n) {
        cycle(n);
        if (halfway == 0 && registered >= wanted / 2)
            halfway = ResidentBytes();
    }
    QApplication::processEvents();
    const long end = ResidentBytes();
    qInfo("registered %d points; resident %ld KiB at the start, %ld KiB halfway, %ld KiB at the end", registered,
          start / 1024, halfway / 1024, end / 1024);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // Nothing beyond the pictures' own size; under AddressSanitizer its
    // allocator keeps freed memory in a quarantine (4 MiB here) and never
    // hands it back, which shows as growth of its own.
#if defined(__SANITIZE_ADDRESS__)
    const long allowed = pictureBytes + (4 << 20);
#else
    const long allowed = pictureBytes;
#endif
    QVERIFY2(end - start <= allowed, qPrintable(QStringLiteral("grew by %1 KiB").arg((end - start) / 1024)));

    // The lists hold exactly the points of the last run, numbered from 0.
    QString comma;
    QString assignment;
    for (int i = 0; i < points.size(); ++i) {
        comma += QStringLiteral("%1,%2\r\n").arg(points[i].x()).arg(points[i].y());
        assignment += QStringLiteral("Punten[%1].X:=%2;\r\nPunten[%1].Y:=%3;\r\n")
                          .arg(i)
                          .arg(points[i].x())
                          .arg(points[i].y());
    }
    QCOMPARE(window.Memo1->text(), comma);
    QCOMPARE(window.Memo2->text(), assignment);
    QCOMPARE(window.state().PointIndex, int(points.size()));
    form = nullptr;
    SetErrorPresenter({});
}

QTEST_MAIN(SoakWindow)
#include "soak_window.moc"
