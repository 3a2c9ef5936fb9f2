// Finding an outline in a picture: small shapes whose pixels are known, the
// exact outline's region (made with the winding rule, as a window region is
// made from the points) compared with them pixel for pixel, and the
// simplified outline held to its deviation.
#include "document/Bitmap.h"
#include "outline/OutlineTrace.h"
#include "support/ErrorOf.h"

#include <QColor>
#include <QPolygon>
#include <QRandomGenerator>
#include <QRegion>
#include <QTest>
#include <cmath>

namespace {

// '#' is the shape's colour, '.' the background, 'o' a colour near the
// shape's (within 20 on every channel), 'x' a third colour.
TBitmap Picture(const QStringList& rows)
{
    TBitmap bitmap = TBitmap::Blank(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows[y].size(); ++x) {
            QRgb colour = qRgb(250, 250, 250);
            switch (rows[y][x].toLatin1()) {
            case '#': colour = qRgb(40, 90, 160); break;
            case 'o': colour = qRgb(55, 100, 150); break;
            case 'x': colour = qRgb(200, 30, 30); break;
            default: break;
            }
            uchar* p = bitmap.image().scanLine(y) + x * 3;
            p[0] = uchar(qBlue(colour));
            p[1] = uchar(qGreen(colour));
            p[2] = uchar(qRed(colour));
        }
    }
    return bitmap;
}

// The pixels a trace should find, worked out on their own: the seed's
// connected pixels of the given characters, then everything the outside
// cannot reach through the rest (its holes), the rest connected the other
// way round.
QSet<QPoint> Expected(const QStringList& rows, QPoint seed, const QString& alike, bool eight)
{
    const int w = int(rows[0].size());
    const int h = int(rows.size());
    const auto like = [&](QPoint p) { return alike.contains(rows[p.y()][p.x()]); };
    const QList<QPoint> four{{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    QList<QPoint> steps = four;
    if (eight)
        steps << QPoint(1, 1) << QPoint(1, -1) << QPoint(-1, 1) << QPoint(-1, -1);
    QSet<QPoint> region{seed};
    QList<QPoint> todo{seed};
    while (!todo.isEmpty()) {
        const QPoint p = todo.takeLast();
        for (const QPoint& s : steps) {
            const QPoint q = p + s;
            if (q.x() >= 0 && q.y() >= 0 && q.x() < w && q.y() < h && like(q) && !region.contains(q)) {
                region.insert(q);
                todo.append(q);
            }
        }
    }
    // The outside, a frame of pixels around the picture, spreading through
    // what is not the region.
    QList<QPoint> restSteps = four;
    if (!eight)
        restSteps << QPoint(1, 1) << QPoint(1, -1) << QPoint(-1, 1) << QPoint(-1, -1);
    QSet<QPoint> outside;
    for (int x = -1; x <= w; ++x)
        todo << QPoint(x, -1) << QPoint(x, h);
    for (int y = 0; y < h; ++y)
        todo << QPoint(-1, y) << QPoint(w, y);
    for (const QPoint& p : todo)
        outside.insert(p);
    while (!todo.isEmpty()) {
        const QPoint p = todo.takeLast();
        for (const QPoint& s : restSteps) {
            const QPoint q = p + s;
            if (q.x() >= -1 && q.y() >= -1 && q.x() <= w && q.y() <= h && !region.contains(q) && !outside.contains(q)) {
                outside.insert(q);
                todo.append(q);
            }
        }
    }
    QSet<QPoint> filled;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!outside.contains(QPoint(x, y)))
                filled.insert(QPoint(x, y));
    return filled;
}

// The shape the background around the seed surrounds, worked out on its
// own: the largest piece of what the region leaves (connected the other way
// round) that touches no border; the first such piece in reading order wins
// a tie. Empty when there is none.
QSet<QPoint> ExpectedShape(const QStringList& rows, QPoint seed, const QString& alike, bool eight)
{
    const int w = int(rows[0].size());
    const int h = int(rows.size());
    const QList<QPoint> four{{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const QList<QPoint> all = four + QList<QPoint>{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const auto inside = [&](QPoint q) { return q.x() >= 0 && q.y() >= 0 && q.x() < w && q.y() < h; };
    QSet<QPoint> region{seed};
    QList<QPoint> todo{seed};
    while (!todo.isEmpty()) {
        const QPoint p = todo.takeLast();
        for (const QPoint& s : eight ? all : four) {
            const QPoint q = p + s;
            if (inside(q) && alike.contains(rows[q.y()][q.x()]) && !region.contains(q)) {
                region.insert(q);
                todo.append(q);
            }
        }
    }
    QSet<QPoint> seen = region;
    QSet<QPoint> best;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (seen.contains(QPoint(x, y)))
                continue;
            QSet<QPoint> piece{QPoint(x, y)};
            seen.insert(QPoint(x, y));
            todo = {QPoint(x, y)};
            bool border = false;
            while (!todo.isEmpty()) {
                const QPoint p = todo.takeLast();
                border = border || p.x() == 0 || p.y() == 0 || p.x() == w - 1 || p.y() == h - 1;
                for (const QPoint& s : eight ? four : all) {
                    const QPoint q = p + s;
                    if (inside(q) && !seen.contains(q)) {
                        seen.insert(q);
                        piece.insert(q);
                        todo.append(q);
                    }
                }
            }
            if (!border && piece.size() > best.size())
                best = piece;
        }
    }
    return best;
}

QSet<QPoint> Rasterised(const QList<TPoint>& outline, QSize size)
{
    QPolygon polygon;
    for (const TPoint& p : outline)
        polygon << QPoint(p.X, p.Y);
    const QRegion region(polygon, Qt::WindingFill);
    QSet<QPoint> pixels;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (region.contains(QPoint(x, y)))
                pixels.insert(QPoint(x, y));
    return pixels;
}

} // namespace

class TestTrace : public QObject {
    Q_OBJECT
private slots:
    void shapes_data();
    void shapes();
    void shapeTheBackgroundSurrounds();
    void badSeeds();
    void randomPictures();
    void acrossWords_data();
    void acrossWords();
    void toleranceBand_data();
    void toleranceBand();
    void simplifiedAgainstDouglasPeucker();
    void toACount();
    void anOpenPathKeepsItsEnds();
};

void TestTrace::shapes_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QPoint>("seed");
    QTest::addColumn<int>("connectivity");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<QString>("alike");
    const QStringList convex{".........", "...###...", "..#####..", ".#######.", "..#####..", "...###...", "........."};
    const QStringList concave{"..........", ".###..###.", ".###..###.", ".########.", ".########.", ".........."};
    const QStringList spur{"........", ".####...", ".#######", ".####...", "........"};
    const QStringList corners{"......", ".##...", ".##...", "...##.", "...##.", "......"};
    const QStringList border{"###...", "####..", "###...", "......"};
    const QStringList hole{".......", ".#####.", ".#...#.", ".#.#.#.", ".#...#.", ".#####.", "......."};
    const QStringList single{"...", ".#.", "..."};
    const QStringList near{"........", ".##oo##.", ".#oo##x.", ".######.", "........"};
    const QStringList ring{".......", "...#...", "..#.#..", ".#...#.", "..#.#..", "...#...", "......."};
    QTest::newRow("convex") << convex << QPoint(4, 3) << 8 << 0 << "#";
    QTest::newRow("concave") << concave << QPoint(1, 1) << 8 << 0 << "#";
    QTest::newRow("one-pixel spur") << spur << QPoint(1, 2) << 4 << 0 << "#";
    QTest::newRow("corners touching, 8-connected") << corners << QPoint(1, 1) << 8 << 0 << "#";
    QTest::newRow("corners touching, 4-connected") << corners << QPoint(1, 1) << 4 << 0 << "#";
    QTest::newRow("touching the border") << border << QPoint(0, 0) << 4 << 0 << "#";
    QTest::newRow("a hole, filled") << hole << QPoint(1, 1) << 4 << 0 << "#";
    QTest::newRow("a hole with an island") << hole << QPoint(1, 1) << 8 << 0 << "#";
    QTest::newRow("single pixel") << single << QPoint(1, 1) << 8 << 0 << "#";
    QTest::newRow("colours within the tolerance") << near << QPoint(1, 1) << 4 << 20 << "#o";
    QTest::newRow("tolerance 0 takes the seed's colour only") << near << QPoint(1, 1) << 4 << 0 << "#";
    QTest::newRow("diagonal ring, 8-connected, hole filled") << ring << QPoint(3, 1) << 8 << 0 << "#";
}

void TestTrace::shapes()
{
    QFETCH(QStringList, rows);
    QFETCH(QPoint, seed);
    QFETCH(int, connectivity);
    QFETCH(int, tolerance);
    QFETCH(QString, alike);
    const TBitmap bitmap = Picture(rows);
    TTraceOptions options;
    options.tolerance = tolerance;
    options.connectivity = connectivity == 8 ? TConnectivity::Eight : TConnectivity::Four;
    const QList<TPoint> exact = TraceOutline(bitmap, TPoint{seed.x(), seed.y()}, options);
    const QSize size(bitmap.width(), bitmap.height());
    QCOMPARE(Rasterised(exact, size), Expected(rows, seed, alike, connectivity == 8));
    // Every corner kept at deviation 0; simplified ones keep the first point,
    // the order, and their bound.
    QCOMPARE(SimplifyOutline(exact, 0), exact);
    for (const double bound : {0.5, 1.0, 2.0}) {
        const QList<TPoint> simple = SimplifyOutline(exact, bound);
        QCOMPARE(simple.front(), exact.front());
        qsizetype at = 0;
        for (const TPoint& p : simple) {
            at = exact.indexOf(p, at);
            QVERIFY2(at >= 0, "a point out of the exact outline's order");
        }
        QVERIFY2(OutlineDeviation(exact, simple) <= bound + 1e-6,
                 qPrintable(QStringLiteral("deviation %1 over %2").arg(OutlineDeviation(exact, simple)).arg(bound)));
    }
}

void TestTrace::shapeTheBackgroundSurrounds()
{
    // The seed on the background: the shape it surrounds, the largest one.
    const QStringList rows{"..........", ".##....#..", ".##...###.", "......###.", "..........", ".........."};
    const TBitmap bitmap = Picture(rows);
    TTraceOptions options;
    options.shape = true;
    options.connectivity = TConnectivity::Four;
    const QList<TPoint> exact = TraceOutline(bitmap, TPoint{0, 5}, options);
    QSet<QPoint> shape;
    for (const QPoint& p : {QPoint(7, 1), QPoint(6, 2), QPoint(7, 2), QPoint(8, 2), QPoint(6, 3), QPoint(7, 3),
                            QPoint(8, 3)})
        shape.insert(p);
    QCOMPARE(Rasterised(exact, QSize(10, 6)), shape);
}

void TestTrace::badSeeds()
{
    const TBitmap bitmap = Picture({"....", ".##.", "...."});
    TTraceOptions options;
    QCOMPARE(ErrorOf([&] { TraceOutline(bitmap, TPoint{4, 0}, options); }),
             QStringLiteral("Het beginpunt 4,0 ligt buiten het plaatje"));
    const TBitmap plain = Picture({"...", "..."});
    QCOMPARE(ErrorOf([&] { TraceOutline(plain, TPoint{1, 1}, options); }),
             QStringLiteral("Het gebied beslaat het hele plaatje: kies een beginpunt op een vorm"));
    options.shape = true;
    const TBitmap open = Picture({"....", "##..", "...."}); // the shape touches the border
    QCOMPARE(ErrorOf([&] { TraceOutline(open, TPoint{3, 0}, options); }),
             QStringLiteral("Geen vorm: de achtergrond rond het beginpunt omsluit niets"));
}

void TestTrace::randomPictures()
{
    // Rows of runs of random lengths, many longer than the sixteen bytes
    // the tracer compares at once, in three colours, some rows wider than
    // two words of bits; the trace, as region and as shape, against the
    // pixels worked out on their own. Each picture is traced as runs, one
    // bit a pixel, and as runs until there are too many.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 300; ++round) {
        const int w = random.bounded(1, round % 3 ? 90 : 200);
        const int h = random.bounded(1, 12);
        QStringList rows;
        for (int y = 0; y < h; ++y) {
            QString row;
            while (row.size() < w)
                row += QString(random.bounded(1, random.bounded(2) ? 4 : 40), QLatin1Char(".#o"[random.bounded(3)]));
            rows << row.left(w);
        }
        const QPoint seed(random.bounded(w), random.bounded(h));
        const bool eight = random.bounded(2);
        TTraceOptions options;
        options.connectivity = eight ? TConnectivity::Eight : TConnectivity::Four;
        options.tolerance = random.bounded(2) ? 20 : 0; // 'o' is within 20 of '#', '.' far from both
        const QChar at = rows[seed.y()][seed.x()];
        const QString alike = at == u'.' ? QStringLiteral(".") : options.tolerance ? QStringLiteral("#o") : QString(at);
        const TBitmap bitmap = Picture(rows);
        const QSize size(w, h);
        const QString picture = QStringLiteral("%1 seed %2,%3 %4-connected tolerance %5")
                                    .arg(rows.join(u'|'))
                                    .arg(seed.x())
                                    .arg(seed.y())
                                    .arg(eight ? 8 : 4)
                                    .arg(options.tolerance);

        const QSet<QPoint> region = Expected(rows, seed, alike, eight);
        const QSet<QPoint> shape = ExpectedShape(rows, seed, alike, eight);
        QList<TPoint> first;
        for (const std::optional<int64_t> limit : {std::optional<int64_t>(), std::optional<int64_t>(0),
                                                   std::optional<int64_t>(5)}) {
            options.runLimit = limit;
            options.shape = false;
            const QString way = picture + (limit ? QStringLiteral(" run limit %1").arg(*limit) : QString());
            if (region.size() == w * h) {
                QVERIFY2(ErrorOf([&] { TraceOutline(bitmap, TPoint{seed.x(), seed.y()}, options); }).startsWith("Het gebied"),
                         qPrintable(way));
            } else {
                const QList<TPoint> exact = TraceOutline(bitmap, TPoint{seed.x(), seed.y()}, options);
                QVERIFY2(Rasterised(exact, size) == region, qPrintable(way));
                // The same corners in the same order, whichever way.
                if (!limit)
                    first = exact;
                QVERIFY2(exact == first, qPrintable(way));
            }

            options.shape = true;
            QList<TPoint> exact;
            const QString error = ErrorOf([&] { exact = TraceOutline(bitmap, TPoint{seed.x(), seed.y()}, options); });
            if (shape.isEmpty())
                QVERIFY2(error.startsWith("Geen vorm"), qPrintable(way + " shape: " + error));
            else
                QVERIFY2(Rasterised(exact, size) == shape, qPrintable(way + " shape"));
        }
    }
}

void TestTrace::acrossWords_data()
{
    // Pixels that touch only at a corner where one word of bits ends and
    // the next begins (x 63 and 64, 127 and 128), in every direction, and a
    // checkerboard, whose runs are all one pixel long.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QPoint>("seed");
    QTest::addColumn<bool>("eight");
    QTest::addColumn<bool>("shape");
    const auto diagonal = [](int from, int step) {
        QStringList rows;
        for (int y = 0; y < 8; ++y) {
            QString row(140, u'.');
            row[from + step * y] = u'#';
            rows << row;
        }
        return rows;
    };
    QStringList board;
    for (int y = 0; y < 7; ++y) {
        QString row;
        for (int x = 0; x < 131; ++x)
            row += (x + y) % 2 ? u'.' : u'#';
        board << row;
    }
    QTest::newRow("down to the right over x 64") << diagonal(60, 1) << QPoint(60, 0) << true << false;
    QTest::newRow("up to the right over x 64") << diagonal(60, 1) << QPoint(67, 7) << true << false;
    QTest::newRow("down to the left over x 127") << diagonal(131, -1) << QPoint(131, 0) << true << false;
    QTest::newRow("up to the left over x 127") << diagonal(131, -1) << QPoint(124, 7) << true << false;
    QTest::newRow("checkerboard, 8-connected") << board << QPoint(0, 0) << true << false;
    QTest::newRow("checkerboard, 4-connected") << board << QPoint(2, 2) << false << false;
    QTest::newRow("checkerboard, its shape") << board << QPoint(1, 0) << true << true;
    // Upright strokes joined at alternate ends, over two words: the fill
    // goes down one stroke and up the next, all the way across.
    QStringList serpentine;
    for (int y = 0; y < 20; ++y) {
        QString row;
        for (int x = 0; x < 133; ++x)
            row += x % 2 == 0 || (y == 0 && x % 4 == 1) || (y == 19 && x % 4 == 3) ? u'#' : u'.';
        serpentine << row;
    }
    QTest::newRow("serpentine, 4-connected") << serpentine << QPoint(0, 5) << false << false;
    QTest::newRow("serpentine, 8-connected") << serpentine << QPoint(132, 10) << true << false;
    // Enclosed: a dot, found first, then a line of single pixels, each with
    // neighbours only up and down, or only across corners where one word
    // ends (x 63 and 64, either way): the line is the shape, no pixel of it is
    // passed as a lone one.
    const auto dotThenLine = [](int x, int dx, int length) {
        QStringList rows(9, QString(70, u'.'));
        rows[1][2] = u'#';
        for (int i = 0; i < length; ++i)
            rows[3 + i][x + dx * i] = u'#';
        return rows;
    };
    QTest::newRow("dot, then a bar upright") << dotThenLine(62, 0, 4) << QPoint(0, 0) << true << true;
    QTest::newRow("dot, then a diagonal down to the left") << dotThenLine(64, -1, 2) << QPoint(0, 0) << false << true;
    QTest::newRow("dot, then a diagonal down to the right") << dotThenLine(63, 1, 2) << QPoint(0, 0) << false << true;
}

void TestTrace::acrossWords()
{
    QFETCH(QStringList, rows);
    QFETCH(QPoint, seed);
    QFETCH(bool, eight);
    QFETCH(bool, shape);
    const TBitmap bitmap = Picture(rows);
    const QString alike(rows[seed.y()][seed.x()]);
    const QSet<QPoint> expected = shape ? ExpectedShape(rows, seed, alike, eight) : Expected(rows, seed, alike, eight);
    QVERIFY(!expected.isEmpty());
    TTraceOptions options;
    options.connectivity = eight ? TConnectivity::Eight : TConnectivity::Four;
    options.shape = shape;
    const QList<TPoint> runs = TraceOutline(bitmap, TPoint{seed.x(), seed.y()}, options);
    options.runLimit = 0;
    const QList<TPoint> bits = TraceOutline(bitmap, TPoint{seed.x(), seed.y()}, options);
    QCOMPARE(Rasterised(bits, QSize(bitmap.width(), bitmap.height())), expected);
    QCOMPARE(bits, runs);
}

void TestTrace::toleranceBand_data()
{
    // A seed pixel, a pixel beside it and a far one: is the middle one in?
    // Each channel on its own, at the band's ends and where a band clipped
    // at 0 or 255 must not wrap round to the other end.
    QTest::addColumn<QColor>("seed");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<QColor>("pixel");
    QTest::addColumn<bool>("in");
    const QColor mid(120, 90, 160);
    QTest::newRow("red at +t") << mid << 20 << QColor(140, 90, 160) << true;
    QTest::newRow("red at +t+1") << mid << 20 << QColor(141, 90, 160) << false;
    QTest::newRow("green at -t") << mid << 20 << QColor(120, 70, 160) << true;
    QTest::newRow("green at -t-1") << mid << 20 << QColor(120, 69, 160) << false;
    QTest::newRow("blue at +t") << mid << 20 << QColor(120, 90, 180) << true;
    QTest::newRow("blue at +t+1") << mid << 20 << QColor(120, 90, 181) << false;
    QTest::newRow("tolerance 0, one level off") << mid << 0 << QColor(120, 91, 160) << false;
    QTest::newRow("near 0: the band's top") << QColor(5, 5, 5) << 10 << QColor(15, 5, 5) << true;
    QTest::newRow("near 0: no wrap to 255") << QColor(5, 5, 5) << 10 << QColor(255, 5, 5) << false;
    QTest::newRow("near 0: no wrap to 251") << QColor(5, 5, 5) << 10 << QColor(5, 251, 5) << false;
    QTest::newRow("near 255: the band's foot") << QColor(250, 250, 250) << 10 << QColor(250, 250, 240) << true;
    QTest::newRow("near 255: no wrap to 0") << QColor(250, 250, 250) << 10 << QColor(0, 250, 250) << false;
    QTest::newRow("near 255: no wrap to 4") << QColor(250, 250, 250) << 10 << QColor(250, 4, 250) << false;
}

void TestTrace::toleranceBand()
{
    QFETCH(QColor, seed);
    QFETCH(int, tolerance);
    QFETCH(QColor, pixel);
    QFETCH(bool, in);
    // Wide enough that the row is compared in vector steps and one at a time.
    const int w = 41;
    TBitmap bitmap = TBitmap::Blank(w, 1);
    const QColor far(seed.red() < 128 ? 255 : 0, seed.green() < 128 ? 255 : 0, seed.blue() < 128 ? 255 : 0);
    for (int x = 0; x < w; ++x) {
        const QColor c = x < 30 ? seed : x == 30 ? pixel : far;
        uchar* p = bitmap.image().scanLine(0) + x * 3;
        p[0] = uchar(c.blue());
        p[1] = uchar(c.green());
        p[2] = uchar(c.red());
    }
    TTraceOptions options;
    options.tolerance = tolerance;
    const QList<TPoint> exact = TraceOutline(bitmap, TPoint{0, 0}, options);
    QCOMPARE(Rasterised(exact, QSize(w, 1)).contains(QPoint(30, 0)), in);
    QCOMPARE(Rasterised(exact, QSize(w, 1)).size(), in ? 31 : 30);
}

void TestTrace::simplifiedAgainstDouglasPeucker()
{
    // A disc, an ellipse, a star and a wobbly blob, drawn as pixels.
    const auto drawn = [](int w, int h, const std::function<bool(double, double)>& inside) {
        QStringList rows;
        for (int y = 0; y < h; ++y) {
            QString row;
            for (int x = 0; x < w; ++x)
                row += inside(x + 0.5, y + 0.5) ? u'#' : u'.';
            rows << row;
        }
        return rows;
    };
    const QList<std::pair<const char*, QStringList>> shapes{
        {"disc", drawn(120, 120, [](double x, double y) { return std::hypot(x - 60, y - 60) < 50; })},
        {"ellipse", drawn(200, 100, [](double x, double y) { return std::hypot((x - 100) / 90, (y - 50) / 40) < 1; })},
        {"star", drawn(160, 160, [](double x, double y) {
             const double a = std::atan2(y - 80, x - 80);
             return std::hypot(x - 80, y - 80) < 45 + 25 * std::cos(5 * a);
         })},
        {"blob", drawn(180, 140, [](double x, double y) {
             const double a = std::atan2(y - 70, x - 90);
             return std::hypot((x - 90) / 1.3, y - 70) < 50 + 8 * std::sin(3 * a) + 5 * std::cos(7 * a);
         })},
    };
    QString table = QStringLiteral("\nshape     exact  deviation  ours  Douglas-Peucker\n");
    int ours = 0;
    int baseline = 0;
    for (const auto& [name, rows] : shapes) {
        const TBitmap bitmap = Picture(rows);
        const int seedY = int(rows.size()) / 2;
        const QList<TPoint> exact =
            TraceOutline(bitmap, TPoint{int(rows[seedY].indexOf(u'#')) + 3, seedY}, TTraceOptions{});
        for (const double bound : {0.5, 1.0, 2.0}) {
            const QList<TPoint> simple = SimplifyOutline(exact, bound);
            const QList<TPoint> dp = DouglasPeucker(exact, bound);
            QVERIFY(OutlineDeviation(exact, simple) <= bound + 1e-6);
            QVERIFY(OutlineDeviation(exact, dp) <= bound + 1e-6);
            table += QStringLiteral("%1 %2 %3 %4 %5\n")
                         .arg(QLatin1String(name), -8)
                         .arg(exact.size(), 6)
                         .arg(bound, 9, 'f', 1)
                         .arg(simple.size(), 6)
                         .arg(dp.size(), 8);
            ours += int(simple.size());
            baseline += int(dp.size());
        }
    }
    qInfo().noquote() << table << QStringLiteral("in all: %1 points against %2").arg(ours).arg(baseline);
    QVERIFY2(ours < baseline, "no fewer points than Douglas-Peucker");
}

void TestTrace::toACount()
{
    QStringList rows;
    for (int y = 0; y < 60; ++y) {
        QString row;
        for (int x = 0; x < 60; ++x)
            row += std::hypot(x + 0.5 - 30, y + 0.5 - 30) < 25 ? u'#' : u'.';
        rows << row;
    }
    const QList<TPoint> exact = TraceOutline(Picture(rows), TPoint{30, 30}, TTraceOptions{});
    for (const int count : {3, 8, 20}) {
        double deviation = -1;
        const QList<TPoint> simple = SimplifyToCount(exact, count, &deviation);
        QVERIFY(simple.size() <= count);
        QVERIFY(simple.size() >= 3);
        QVERIFY(OutlineDeviation(exact, simple) <= deviation + 1e-6);
    }
    QCOMPARE(SimplifyToCount(exact, 100000), exact);
}

void TestTrace::anOpenPathKeepsItsEnds()
{
    // Pixel by pixel along two sides of a square: the open path keeps its
    // corner and both ends; taken as closed, its far end lies near the
    // closing side and would go.
    QList<TPoint> path;
    for (int x = 0; x <= 10; ++x)
        path.append({x, 0});
    for (int y = 1; y <= 10; ++y)
        path.append({10, y});
    const QList<TPoint> open = SimplifyOutline(path, 0.5, TPathKind::Open);
    QCOMPARE(open, (QList<TPoint>{{0, 0}, {10, 0}, {10, 10}}));
    QCOMPARE(SimplifyToCount(path, 2, nullptr, TPathKind::Open), (QList<TPoint>{{0, 0}, {10, 10}}));
    QCOMPARE(SimplifyOutline(path.mid(0, 11), 0.5, TPathKind::Open), (QList<TPoint>{{0, 0}, {10, 0}}));
    QCOMPARE(SimplifyOutline(path, 0, TPathKind::Open), path);

    // Kept points stay, whatever the deviation: a straight run through
    // (5, 0) keeps it, and the end is kept without being asked for.
    QCOMPARE(SimplifyKeeping(path, {0, 5}, 0.5, TPathKind::Open), (QList<TPoint>{{0, 0}, {5, 0}, {10, 0}, {10, 10}}));
    QCOMPARE(SimplifyKeeping(path, {0, 5, 15}, 100, TPathKind::Open),
             (QList<TPoint>{{0, 0}, {5, 0}, {10, 5}, {10, 10}}));
    // Closed, the last stretch runs round to the first point.
    QCOMPARE(SimplifyKeeping(path, {0, 15}, 0.5, TPathKind::Closed), (QList<TPoint>{{0, 0}, {10, 0}, {10, 5}, {10, 10}}));
    // At most so many points, never fewer than the kept ones.
    QCOMPARE(SimplifyKeepingToCount(path, {0, 5}, 2, TPathKind::Open), (QList<TPoint>{{0, 0}, {5, 0}, {10, 10}}));
}

QTEST_MAIN(TestTrace)
#include "tst_trace.moc"
