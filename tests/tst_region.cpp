// The region several outlines make: each polygon's pixels against a plain
// per-pixel reference (the winding number, or the crossings' parity, at the
// pixel's top left corner, left and top edges inside), shapes and holes
// folded in several orders, and the run operations against sets of pixels.
#include "outline/RegionFold.h"
#include "support/CostLimit.h"

#include <QRegion>
#include <QPolygon>
#include <QSet>
#include <QTest>
#include <random>

namespace {

// Whether the point (x, y) lies inside by the reference: every edge that
// spans the line y (its top end in, its bottom end out) and crosses it at
// or left of x counts its direction; inside is a winding other than 0, or
// an odd count.
bool Inside(const QList<QList<TPoint>>& polygons, int x, int y, bool evenOdd)
{
    int winding = 0;
    int crossings = 0;
    for (const QList<TPoint>& points : polygons) {
        if (points.size() < 3)
            continue;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const TPoint a = points[i];
            const TPoint b = points[(i + 1) % points.size()];
            if (a.Y == b.Y || y < std::min(a.Y, b.Y) || y >= std::max(a.Y, b.Y))
                continue;
            // The crossing's x, as a fraction: a.X + (y - a.Y) dx / dy,
            // compared with x without dividing.
            const int64_t dy = int64_t{b.Y} - a.Y;
            const int64_t num = int64_t{a.X} * dy + (int64_t{y} - a.Y) * (int64_t{b.X} - a.X);
            const bool atOrLeft = dy > 0 ? num <= int64_t{x} * dy : num >= int64_t{x} * dy;
            if (atOrLeft) {
                winding += dy > 0 ? 1 : -1;
                ++crossings;
            }
        }
    }
    return evenOdd ? crossings % 2 == 1 : winding != 0;
}

QList<TPoint> RandomPolygon(std::mt19937& rng, int size, int corners)
{
    QList<TPoint> points;
    for (int i = 0; i < corners; ++i)
        points << TPoint{int(rng() % uint32_t(size)), int(rng() % uint32_t(size))};
    return points;
}

} // namespace

class TestRegion : public QObject {
    Q_OBJECT
private slots:
    void polygonsAgainstTheReference_data();
    void polygonsAgainstTheReference();
    void theWindowSystemsRegionTooOnRandomPolygons();
    void shapesAndHolesFoldedInOrder();
    void runOperations();
    void largePolygonsCutByTheClip();
    void costFollowsTheEdges_data();
    void costFollowsTheEdges();
    void transposedAndMeets();
};

void TestRegion::polygonsAgainstTheReference_data()
{
    QTest::addColumn<QList<TPoint>>("points");
    QTest::newRow("the square of corners 0,0 and 10,10: pixels 0 to 9")
        << QList<TPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    QTest::newRow("a triangle: the diagonal through the samples")
        << QList<TPoint>{{0, 0}, {10, 0}, {0, 10}};
    QTest::newRow("the same, the other way round") << QList<TPoint>{{0, 10}, {10, 0}, {0, 0}};
    QTest::newRow("a bow tie: it crosses itself") << QList<TPoint>{{0, 0}, {12, 9}, {12, 0}, {0, 9}};
    QTest::newRow("a star of five points, winding twice in the middle")
        << QList<TPoint>{{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    QTest::newRow("a spike one pixel wide") << QList<TPoint>{{3, 0}, {4, 0}, {4, 30}, {3, 30}};
    QTest::newRow("negative coordinates, cut at the clip") << QList<TPoint>{{-5, -5}, {8, -2}, {6, 12}};
    QTest::newRow("far beyond the clip, one line through it")
        << QList<TPoint>{{-2000000000, 5}, {2000000000, 5}, {2000000000, 6}, {-2000000000, 6}};
    QTest::newRow("two points: nothing") << QList<TPoint>{{1, 1}, {9, 9}};
}

void TestRegion::polygonsAgainstTheReference()
{
    QFETCH(QList<TPoint>, points);
    const QRect clip(-3, -3, 40, 40);
    for (const bool evenOdd : {false, true}) {
        const TSpanRegion region = TSpanRegion::FromPolygon(points, clip, evenOdd);
        int64_t count = 0;
        for (int y = clip.top() - 2; y <= clip.bottom() + 2; ++y)
            for (int x = clip.left() - 2; x <= clip.right() + 2; ++x) {
                const bool expected = clip.contains(x, y) && Inside({points}, x, y, evenOdd);
                if (region.contains(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3, the reference %4 (%5)")
                                         .arg(x).arg(y).arg(region.contains(x, y)).arg(expected)
                                         .arg(evenOdd ? "even-odd" : "winding")));
                count += expected;
            }
        QCOMPARE(region.pixelCount(), count);
    }
}

// Qt's polygon regions are the window system's (the X11 region code, which
// Windows' own regions agree with): ours give the same pixels.
void TestRegion::theWindowSystemsRegionTooOnRandomPolygons()
{
    std::mt19937 rng(29);
    const QRect clip(0, 0, 48, 48);
    for (int t = 0; t < 500; ++t) {
        const QList<TPoint> points = RandomPolygon(rng, 40, 3 + int(rng() % 9));
        QPolygon polygon;
        for (const TPoint& p : points)
            polygon << QPoint(p.X, p.Y);
        for (const bool evenOdd : {false, true}) {
            const TSpanRegion ours = TSpanRegion::FromPolygon(points, clip, evenOdd);
            const QRegion qt(polygon, evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 48; ++x)
                    if (ours.contains(x, y) != qt.contains(QPoint(x, y)))
                        QFAIL(qPrintable(QStringLiteral("polygon %1, pixel %2,%3").arg(t).arg(x).arg(y)));
        }
    }
}

// Shapes added and holes cut, in order: a hole before a shape cuts nothing
// of it; a shape after a hole fills it again.
void TestRegion::shapesAndHolesFoldedInOrder()
{
    std::mt19937 rng(7);
    const QRect clip(0, 0, 40, 40);
    for (int t = 0; t < 300; ++t) {
        QList<TRegionPart> parts;
        const int n = 1 + int(rng() % 5);
        for (int i = 0; i < n; ++i)
            parts << TRegionPart{RandomPolygon(rng, 36, 3 + int(rng() % 6)), rng() % 3 == 0};
        const TSpanRegion folded = FoldRegion(parts, clip);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                bool expected = false;
                for (const TRegionPart& part : parts)
                    if (Inside({part.points}, x, y, false))
                        expected = !part.hole;
                if (folded.contains(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("fold %1, pixel %2,%3").arg(t).arg(x).arg(y)));
            }
    }
    // The plain cases, named.
    const QList<TPoint> big{{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    const QList<TPoint> small{{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    QCOMPARE(FoldRegion({{big, false}, {small, true}}, clip).pixelCount(), 400 - 100);
    QCOMPARE(FoldRegion({{small, true}, {big, false}}, clip).pixelCount(), 400);
    QCOMPARE(FoldRegion({{big, false}, {small, true}, {small, false}}, clip).pixelCount(), 400);
    QVERIFY(FoldRegion({{big, true}}, clip).isEmpty());
}

// The run operations against plain sets of pixels.
void TestRegion::runOperations()
{
    std::mt19937 rng(3);
    const QRect clip(0, 0, 30, 30);
    for (int t = 0; t < 300; ++t) {
        const TSpanRegion a = TSpanRegion::FromPolygon(RandomPolygon(rng, 30, 5), clip);
        const TSpanRegion b = TSpanRegion::FromPolygon(RandomPolygon(rng, 30, 5), clip);
        const TSpanRegion u = a.united(b), s = a.subtracted(b), i = a.intersected(b), x = a.xored(b);
        for (int py = 0; py < 30; ++py)
            for (int px = 0; px < 30; ++px) {
                const bool inA = a.contains(px, py), inB = b.contains(px, py);
                QCOMPARE(u.contains(px, py), inA || inB);
                QCOMPARE(s.contains(px, py), inA && !inB);
                QCOMPARE(i.contains(px, py), inA && inB);
                QCOMPARE(x.contains(px, py), inA != inB);
            }
        // Runs are kept apart and not touching, so equal sets compare equal.
        QVERIFY(a.united(b) == b.united(a));
        QVERIFY(a.subtracted(b).united(a.intersected(b)) == a);
    }
}

// Edges steep and shallow, most of them reaching beyond the clip.
void TestRegion::largePolygonsCutByTheClip()
{
    std::mt19937 rng(41);
    const QRect clip(7, -5, 300, 200);
    for (int t = 0; t < 60; ++t) {
        QList<TPoint> points;
        const int corners = 3 + int(rng() % 10);
        for (int i = 0; i < corners; ++i)
            points << TPoint{int(rng() % 600) - 150, int(rng() % 500) - 150};
        for (const bool evenOdd : {false, true}) {
            const TSpanRegion region = TSpanRegion::FromPolygon(points, clip, evenOdd);
            for (int y = clip.top(); y <= clip.bottom(); ++y)
                for (int x = clip.left(); x <= clip.right(); ++x)
                    if (region.contains(x, y) != Inside({points}, x, y, evenOdd))
                        QFAIL(qPrintable(QStringLiteral("polygon %1, pixel %2,%3").arg(t).arg(x).arg(y)));
        }
    }
}

// A region costs what its edges make of it, not the rows it spans: each
// case is made within 64 MB and two seconds, and checked on sampled rows.
void TestRegion::costFollowsTheEdges_data()
{
    QTest::addColumn<QList<TPoint>>("points");
    QTest::addColumn<QRect>("clip");
    QTest::newRow("a triangle ten million rows tall")
        << QList<TPoint>{{0, 0}, {100, 10000000}, {0, 10000000}} << QRect(0, 0, 101, 10000001);
    QTest::newRow("a column of 2^28 rows") << QList<TPoint>{{0, 0}, {1, 0}, {1, 1 << 28}, {0, 1 << 28}} << QRect(0, 0, 1, 1 << 28);
    QTest::newRow("an edge sloping beyond the clip all the way down")
        << QList<TPoint>{{-(1 << 30), 0}, {1, 1 << 28}, {-(1 << 30), 1 << 28}} << QRect(0, 0, 1, 1 << 28);
    QTest::newRow("a square far wider than the clip")
        << QList<TPoint>{{-(1 << 30), -(1 << 30)}, {1 << 30, -(1 << 30)}, {1 << 30, 1 << 30}, {-(1 << 30), 1 << 30}}
        << QRect(0, 0, 16384, 16384);
}

void TestRegion::costFollowsTheEdges()
{
    QFETCH(QList<TPoint>, points);
    QFETCH(QRect, clip);
    TSpanRegion region;
    {
        const TCostLimit limit(64, 2);
        region = TSpanRegion::FromPolygon(points, clip);
    }
    QVERIFY2(region.bands().size() < 1000, qPrintable(QString::number(region.bands().size())));
    std::mt19937 rng(5);
    for (int k = 0; k < 200; ++k) {
        const int y = clip.top() + int(rng() % uint32_t(clip.height()));
        for (int x = clip.left(); x <= std::min(clip.right(), clip.left() + 200); ++x)
            if (region.contains(x, y) != Inside({points}, x, y, false))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
    }
}

// Mirrored in the diagonal, a region has the same pixels the other way
// round; two regions meet where their intersection is not empty.
void TestRegion::transposedAndMeets()
{
    std::mt19937 rng(11);
    const QRect clip(0, 0, 35, 30);
    for (int t = 0; t < 300; ++t) {
        const TSpanRegion a = FoldRegion({{RandomPolygon(rng, 40, 6), false}, {RandomPolygon(rng, 40, 5), true}}, clip);
        const TSpanRegion b = TSpanRegion::FromPolygon(RandomPolygon(rng, 40, 4), clip);
        const TSpanRegion m = a.transposed();
        for (int y = -1; y <= 36; ++y)
            for (int x = -1; x <= 36; ++x)
                QCOMPARE(m.contains(y, x), a.contains(x, y));
        QVERIFY(m.transposed() == a);
        QCOMPARE(m.pixelCount(), a.pixelCount());
        QCOMPARE(a.meets(b), !a.intersected(b).isEmpty());
    }
    QVERIFY(TSpanRegion().transposed().isEmpty());
}

QTEST_GUILESS_MAIN(TestRegion)
#include "tst_region.moc"
