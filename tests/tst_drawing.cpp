// The outline without widgets: lines drawn pixel for pixel as a plain
// reference rasteriser draws them, the session's clicks, undo and clear, the
// rubber band's bookkeeping and the zoom mapping.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "registration/LineList.h"
#include "registration/OutlineDrawing.h"
#include "registration/RegistrationSession.h"
#include "registration/RubberBand.h"
#include "registration/ZoomMapping.h"
#include "support/BmpBuilder.h"
#include "support/ErrorOf.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include "support/ReferenceLine.h"
#include <cmath>

namespace {

QImage Shown(const TBitmap& bitmap)
{
    return bitmap.image().convertToFormat(QImage::Format_RGB32);
}

TClickInput At(int x, int y)
{
    TClickInput input;
    input.current = {QString::number(x), QString::number(y)};
    return input;
}

} // namespace

class TestDrawing : public QObject {
    Q_OBJECT
private slots:
    void linesMatchTheReference_data();
    void linesMatchTheReference();
    void farPointsVisitOnlyTheBitmap();
    void paletteBitmapTakesTheNearestColour();
    void threeClicksTwoLines();
    void undoAfterFirstAndThirdPoint();
    void undoKeepsOnlyTheLinesArea();
    void clearBlankBitmap();
    void clearFilePicture();
    void paletteFileDrawUndoSaveIsTheOriginal();
    void rubberBandKnowsWhatIsShown();
    void zoomMappingRoundTrip_data();
    void zoomMappingRoundTrip();
    void fittingZoom_data();
    void fittingZoom();
    void fittingUsesTheRoom();
};

void TestDrawing::linesMatchTheReference_data()
{
    QTest::addColumn<TPoint>("from");
    QTest::addColumn<TPoint>("to");
    const QList<std::pair<const char*, std::pair<TPoint, TPoint>>> lines{
        {"point", {{10, 10}, {10, 10}}},
        {"right", {{3, 10}, {27, 10}}},
        {"left", {{27, 12}, {3, 12}}},
        {"down", {{15, 2}, {15, 28}}},
        {"up", {{16, 28}, {16, 2}}},
        {"shallow right down", {{2, 5}, {28, 14}}},
        {"shallow left up", {{28, 14}, {2, 5}}},
        {"steep right down", {{5, 2}, {14, 28}}},
        {"steep left up", {{14, 28}, {5, 2}}},
        {"diagonal", {{2, 2}, {27, 27}}},
        {"anti-diagonal", {{27, 2}, {2, 27}}},
        {"halves", {{0, 0}, {29, 1}}},
        {"leaving the bitmap", {{-8, 20}, {40, -5}}},
    };
    for (int width = 1; width <= 5; ++width)
        for (const auto& [name, ends] : lines)
            QTest::addRow("%s, width %d", name, width) << ends.first << ends.second;
}

void TestDrawing::linesMatchTheReference()
{
    QFETCH(TPoint, from);
    QFETCH(TPoint, to);
    const int width = QString::fromLatin1(QTest::currentDataTag()).back().digitValue();
    TBitmap bitmap = TBitmap::Blank(30, 30);
    const QRect changed = DrawPenLine(bitmap, from, to, TPen{ColorOfIndex(9), width});
    const QImage expected = ReferenceLine(QSize(30, 30), from, to, width, qRgb(255, 0, 0));
    QCOMPARE(Shown(bitmap), expected);
    // The reported area holds every changed pixel and lies within the area
    // the undo snapshot keeps.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (expected.pixel(x, y) != qRgb(255, 255, 255))
                QVERIFY(changed.contains(x, y));
    QVERIFY(PenLineArea(from, to, width, QSize(30, 30)).contains(changed) || changed.isEmpty());
}

void TestDrawing::farPointsVisitOnlyTheBitmap()
{
    // Points at the ends of the 32-bit range: drawing must not walk four
    // billion steps, and must still hit exactly the pixels the line crosses.
    TBitmap bitmap = TBitmap::Blank(40, 40);
    const TPoint a{-2147483647, 20};
    const TPoint b{2147483647, 20};
    DrawPenLine(bitmap, a, b, TPen{0, 3});
    for (int x = 0; x < 40; ++x) {
        QCOMPARE(bitmap.image().pixel(x, 18), qRgb(255, 255, 255));
        QCOMPARE(bitmap.image().pixel(x, 19), qRgb(0, 0, 0));
        QCOMPARE(bitmap.image().pixel(x, 21), qRgb(0, 0, 0));
        QCOMPARE(bitmap.image().pixel(x, 22), qRgb(255, 255, 255));
    }
    // A steep line far away, clipped to nothing.
    TBitmap untouched = TBitmap::Blank(40, 40);
    QCOMPARE(DrawPenLine(untouched, {-2147483647, -2147483647}, {-2147483000, 2147483647}, TPen{0, 5}), QRect());
    QCOMPARE(Shown(untouched), Shown(TBitmap::Blank(40, 40)));
    // A long diagonal from far outside, y = x - 3, two pixels wide: the
    // pen's 2 x 2 square at every step covers x - y from 2 to 4.
    TBitmap diagonal = TBitmap::Blank(30, 30);
    DrawPenLine(diagonal, {-1000, -1003}, {1000, 997}, TPen{ColorOfIndex(12), 2});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            QCOMPARE(diagonal.image().pixel(x, y) == qRgb(0, 0, 255), x - y >= 2 && x - y <= 4);
}

void TestDrawing::paletteBitmapTakesTheNearestColour()
{
    TPixelFormat format;
    format.bitsPerPixel = 8;
    format.palette = {qRgb(0, 0, 0), qRgb(250, 250, 250), qRgb(200, 10, 10)};
    TBitmap bitmap = TBitmap::Allocate(10, 10, format);
    bitmap.decodeFileRows(0, 10);
    DrawPenLine(bitmap, {0, 5}, {9, 5}, TPen{ColorOfIndex(9), 1}); // red: nearest is (200, 10, 10)
    QCOMPARE(bitmap.image().pixel(4, 5), qRgb(200, 10, 10));
    DrawPenLine(bitmap, {0, 6}, {9, 6}, TPen{ColorOfIndex(15), 1}); // white: nearest is (250, 250, 250)
    QCOMPARE(bitmap.image().pixel(4, 6), qRgb(250, 250, 250));
}

void TestDrawing::threeClicksTwoLines()
{
    TStringLineList comma, assignment;
    TRegistrationSession session(comma, assignment);
    session.formCreate();
    const TChanges first = session.click(At(10, 10), TPen{ColorOfIndex(9), 1}, true);
    QVERIFY(first.pixels.isEmpty()); // nothing to draw from
    QVERIFY(session.undoEnabled());
    session.click(At(30, 10), TPen{ColorOfIndex(10), 1}, true);
    const TChanges third = session.click(At(30, 40), TPen{ColorOfIndex(12), 3}, true);
    QCOMPARE(third.pixels, QRect(QPoint(29, 9), QPoint(31, 41)));
    const QImage& picture = session.picture().image();
    QCOMPARE(picture.pixel(20, 10), qRgb(0, 255, 0)); // the second click's colour
    QCOMPARE(picture.pixel(29, 25), qRgb(0, 0, 255)); // the third's, 3 wide
    QCOMPARE(picture.pixel(31, 25), qRgb(0, 0, 255));
    QCOMPARE(picture.pixel(12, 12), qRgb(255, 255, 255)); // nothing closes the outline
    // Line mode off: registered, snapshot taken, nothing drawn; on again, the
    // next click draws from the last point registered meanwhile.
    const QImage before = picture.copy();
    session.click(At(50, 50), TPen{0, 1}, false);
    QCOMPARE(session.picture().image(), before);
    QVERIFY(session.undoEnabled());
    session.click(At(50, 60), TPen{0, 1}, true);
    QCOMPARE(session.picture().image().pixel(50, 55), qRgb(0, 0, 0));
    QCOMPARE(session.state().PointIndex, 5);
}

void TestDrawing::undoAfterFirstAndThirdPoint()
{
    TStringLineList comma, assignment;
    TRegistrationSession session(comma, assignment);
    session.formCreate();
    const QImage white = session.picture().image().copy();

    // After the first point: lines gone, index back to 0, picture as it was,
    // and the next click draws no line.
    session.click(At(5, 5), TPen{}, true);
    session.undo();
    QCOMPARE(comma.text(), QString());
    QCOMPARE(assignment.text(), QString());
    QCOMPARE(session.state().PointIndex, 0);
    QVERIFY(session.state().NoPreviousPoint);
    QVERIFY(!session.undoEnabled());
    session.click(At(9, 9), TPen{}, true);
    QCOMPARE(session.picture().image(), white);

    // After the third point: its line disappears; the next click draws from
    // the second point and writes index 2.
    session.click(At(40, 9), TPen{}, true);
    const QImage twoLines = session.picture().image().copy();
    session.click(At(40, 40), TPen{}, true);
    QCOMPARE(session.picture().image().pixel(40, 30), qRgb(0, 0, 0));
    session.undo();
    QCOMPARE(session.picture().image(), twoLines);
    QCOMPARE(assignment.lineCount(), 4);
    // A second undo in a row does nothing.
    session.undo();
    QCOMPARE(assignment.lineCount(), 4);
    QCOMPARE(comma.lineCount(), 2);
    session.click(At(9, 40), TPen{}, true);
    QVERIFY(assignment.text().endsWith(QStringLiteral("Punten[2].X:=9;\r\nPunten[2].Y:=40;\r\n")));
    QCOMPARE(session.picture().image().pixel(25, 24), qRgb(0, 0, 0)); // from (40, 9) to (9, 40)
    QCOMPARE(session.picture().image().pixel(40, 25), qRgb(255, 255, 255)); // the undone line stays gone
}

void TestDrawing::undoKeepsOnlyTheLinesArea()
{
    TStringLineList comma, assignment;
    TRegistrationSession session(comma, assignment);
    session.newBitmap(1000, 800);
    session.click(At(100, 100), TPen{}, true);
    QVERIFY(session.undoSlot().area().isEmpty()); // no line, nothing kept
    session.click(At(110, 103), TPen{0, 5}, true);
    QCOMPARE(session.undoSlot().area(), QRect(QPoint(98, 98), QPoint(112, 105)));
    QCOMPARE(session.undoSlot().pixels().size(), QSize(15, 8));
}

void TestDrawing::clearBlankBitmap()
{
    TStringLineList comma, assignment;
    TRegistrationSession session(comma, assignment);
    session.formCreate();
    session.zoomChange(3, 4);
    session.click(At(1, 1), TPen{}, true);
    session.click(At(100, 100), TPen{}, true);
    const TChanges changes = session.clear();
    QCOMPARE(changes.pixels, QRect(0, 0, 200, 200));
    QCOMPARE(Shown(session.picture()), Shown(TBitmap::Blank(200, 200)));
    QCOMPARE(comma.text(), QString());
    QCOMPARE(session.state().PointIndex, 0);
    QCOMPARE(session.state().ZoomFactor, uint8_t(4)); // the zoom stays
    QVERIFY(!session.undoEnabled());
    QVERIFY(!session.copyEnabled());
    QVERIFY(!session.state().UndoDone); // left alone
}

void TestDrawing::clearFilePicture()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foto.bmp"));
    TBitmap green = TBitmap::Blank(60, 40);
    green.image().fill(QColor(0, 200, 0));
    SaveBmpFile(green, path);
    TStringLineList comma, assignment;
    TRegistrationSession session(comma, assignment);
    session.formCreate();
    session.openPicture(path);
    session.click(At(1, 1), TPen{}, true);
    session.click(At(50, 30), TPen{}, true);

    // The file changed on disk: clear shows it as it now is, lines gone.
    green.image().fill(QColor(0, 0, 200));
    SaveBmpFile(green, path);
    session.clear();
    QCOMPARE(session.picture().image().pixel(25, 15), qRgb(0, 0, 200));
    QCOMPARE(comma.text(), QString());
    QCOMPARE(session.state().PointIndex, 0);

    // It changed size: the recorded size follows what is shown.
    SaveBmpFile(TBitmap::Blank(80, 20), path);
    QVERIFY(session.clear().pictureReplaced);
    QCOMPARE(session.state().BitmapWidth, 80);
    QCOMPARE(session.state().BitmapHeight, 20);

    // Deleted: the message, and nothing lost but the previous point.
    session.click(At(3, 3), TPen{}, true);
    session.click(At(6, 6), TPen{}, true);
    const QImage drawn = session.picture().image().copy();
    QFile::remove(path);
    QCOMPARE(ErrorOf([&] { session.clear(); }), QStringLiteral("Cannot open file %1").arg(path));
    QCOMPARE(session.picture().image(), drawn);
    QCOMPARE(comma.lineCount(), 2);
    QCOMPARE(session.state().PointIndex, 2);
    QVERIFY(session.state().NoPreviousPoint);
    QVERIFY(!session.undoEnabled());
    QVERIFY(!session.copyEnabled());
}

void TestDrawing::paletteFileDrawUndoSaveIsTheOriginal()
{
    BmpFields s;
    s.width = 8;
    s.height = 8;
    s.bitCount = 8;
    s.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 255)};
    s.colorsUsed = 4;
    QList<QByteArray> rows;
    for (int y = 0; y < 8; ++y)
        rows << QByteArray(8, char(y % 4));
    s.pixels = Rows(rows);
    const QByteArray original = BuildBmp(s);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("palet.bmp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(original);
    file.close();

    TStringLineList comma, assignment;
    TRegistrationSession session(comma, assignment);
    session.formCreate();
    session.openPicture(path);
    session.click(At(0, 0), TPen{ColorOfIndex(10), 1}, true);
    session.click(At(7, 7), TPen{ColorOfIndex(10), 2}, true); // lime: no such entry
    // What the screen shows is what a save writes: a palette colour.
    const QRgb drawn = session.picture().image().pixel(3, 3);
    QVERIFY(s.palette.contains(drawn));
    const QString saved = dir.filePath(QStringLiteral("getekend.bmp"));
    session.document().save(saved);
    QCOMPARE(ReadBmpFile(saved).image().pixel(3, 3), drawn);

    session.undo();
    const QString back = dir.filePath(QStringLiteral("terug.bmp"));
    session.document().save(back);
    QFile again(back);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), original);
}

void TestDrawing::rubberBandKnowsWhatIsShown()
{
    TRubberBand band;
    QVERIFY(!band.pressed());
    const TRubberBand::TMove first = band.moved({40, 40}, {50, 45});
    QVERIFY(!first.erase);
    QCOMPARE(first.draw, (TSegment{{40, 40}, {50, 45}}));
    const TRubberBand::TMove second = band.moved({40, 40}, {60, 45});
    QCOMPARE(second.erase, first.draw);
    // A press erases what is shown before the anchor moves.
    QCOMPARE(band.pressed(), second.draw);
    QVERIFY(!band.shown());
    QVERIFY(!band.moved({60, 45}, {61, 45}).erase);
    // After a repaint nothing is on screen: the next move erases nothing.
    band.repainted();
    QVERIFY(!band.moved({60, 45}, {70, 50}).erase);
}

void TestDrawing::zoomMappingRoundTrip_data()
{
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    for (int factor : {1, 2, 3, 4, 6, 8})
        QTest::addRow("%d:1", factor) << factor << 1;
    // Below 100 %: the steps, and fractions a fit makes.
    for (const auto& [n, d] : {std::pair{1, 2}, {1, 3}, {1, 4}, {1, 8}, {2, 3}, {37, 255}, {255, 256}})
        QTest::addRow("%d/%d", n, d) << n << d;
}

void TestDrawing::zoomMappingRoundTrip()
{
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    const TZoomMapping mapping(numerator, denominator);
    for (const TPoint pixel : {TPoint{0, 0}, TPoint{1, 0}, TPoint{199, 149}, TPoint{-1, -3}}) {
        const QRect block = mapping.mapToView(pixel);
        if (mapping.whole())
            QCOMPARE(block.size(), QSize(numerator, numerator));
        // Every view pixel of the block maps back to the bitmap pixel.
        for (int dy = 0; dy < block.height(); ++dy)
            for (int dx = 0; dx < block.width(); ++dx)
                QCOMPARE(mapping.mapToBitmap(TPoint{block.left() + dx, block.top() + dy}), pixel);
        // The pixel's handle is shown where a press finds its pixel's area.
        const TPoint centre = mapping.pixelCentre(pixel);
        QVERIFY(mapping.mapToView(QRect(pixel.X, pixel.Y, 1, 1)).contains(centre.X, centre.Y));
        if (!block.isEmpty())
            QCOMPARE(mapping.mapToBitmap(centre), pixel);
    }
    // Every view pixel, the other way: the pixel its corner lies in holds it.
    for (int v = -20; v < 60; ++v) {
        const TPoint b = mapping.mapToBitmap(TPoint{v, v});
        QVERIFY(mapping.mapToView(b).contains(v, v));
        QVERIFY(int64_t{b.X} * numerator <= int64_t{v} * denominator);
        QVERIFY(int64_t{v} * denominator < int64_t{b.X + 1} * numerator);
    }
    // An area's view pixels, and the bitmap pixels needed to paint them,
    // hold each other.
    const QRect area(3, 5, 17, 9);
    const QRect shown = mapping.mapToView(area);
    QVERIFY(mapping.mapToBitmap(shown).contains(area));
    // The view of a picture: its last view pixel shows the picture, the next none.
    const QSize view = mapping.viewSize(QSize(200, 150));
    QVERIFY(mapping.mapToBitmap(TPoint{view.width() - 1, view.height() - 1}).X < 200);
    QVERIFY(mapping.mapToBitmap(TPoint{view.width() - 1, view.height() - 1}).Y < 150);
    QVERIFY(mapping.mapToBitmap(TPoint{view.width(), view.height()}).X >= 200
            || mapping.mapToBitmap(TPoint{view.width(), view.height()}).Y >= 150);
    if (mapping.whole()) {
        // An area of the view needs the bitmap pixels that cover it.
        const QRect needed = mapping.mapToBitmap(QRect(1, 1, numerator, 1));
        QCOMPARE(needed, numerator == 1 ? QRect(1, 1, 1, 1) : QRect(0, 0, 2, 1));
    }
}

void TestDrawing::fittingZoom_data()
{
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::newRow("fits at 1:1") << QSize(200, 150) << QSize(300, 300) << 1 << 1;
    QTest::newRow("fits at 3:1") << QSize(100, 90) << QSize(320, 290) << 3 << 1;
    QTest::newRow("a fifth exactly") << QSize(6000, 4000) << QSize(1200, 900) << 1 << 5;
    QTest::newRow("height decides") << QSize(100, 1000) << QSize(500, 400) << 2 << 5;
}

void TestDrawing::fittingZoom()
{
    QFETCH(QSize, bitmap);
    QFETCH(QSize, area);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    const TZoomMapping fit = TZoomMapping::Fitting(bitmap, area);
    QCOMPARE(fit, TZoomMapping(numerator, denominator));
    QVERIFY(fit.viewSize(bitmap).width() <= area.width() && fit.viewSize(bitmap).height() <= area.height());
}

void TestDrawing::fittingUsesTheRoom()
{
    // Whatever the sizes of a picture larger than the area, the fit fits,
    // and a view one per cent larger would not.
    for (int w : {1201, 6000, 777, 40000})
        for (int h : {901, 4000, 333}) {
            if (w <= 1200 && h <= 800)
                continue;
            const QSize bitmap(w, h);
            const QSize area(1200, 800);
            const TZoomMapping fit = TZoomMapping::Fitting(bitmap, area);
            const QSize view = fit.viewSize(bitmap);
            QVERIFY(view.width() <= area.width() && view.height() <= area.height());
            QVERIFY2(view.width() * 101 / 100 + 1 >= area.width() || view.height() * 101 / 100 + 1 >= area.height(),
                     qPrintable(QStringLiteral("%1x%2 at %3/%4").arg(w).arg(h).arg(fit.numerator()).arg(fit.denominator())));
        }
}

QTEST_MAIN(TestDrawing)
#include "tst_drawing.moc"
