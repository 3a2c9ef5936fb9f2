// Following an edge: the search is an exact shortest path, resumes without
// changing its answer, computes its terms a tile at a time exactly as over
// the whole picture, and finds the true edge where no colour tolerance can.
#include "document/Bitmap.h"
#include "document/ZavikError.h"
#include "outline/LiveWire.h"
#include "outline/Simplify.h"
#include "support/ErrorOf.h"
#include "support/ShapeMaker.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <queue>

namespace {

// The levels are spread over the byte range in whole steps: 256 levels step by 1, 6 by 51, 4 by
// 85, and 2 give just 0 and 255. One level makes all bytes 0, a flat picture. Fewer levels mean
// more equal costs, and so more ties between paths.
TBitmap RandomPicture(int w, int h, quint32 seed, int levels = 256)
{
    QRandomGenerator random(seed);
    TBitmap bitmap = TBitmap::Blank(w, h);
    for (int y = 0; y < h; ++y) {
        uchar* row = bitmap.image().scanLine(y);
        // Three bytes to a pixel; padding at the end of a row is left alone.
        for (int x = 0; x < 3 * w; ++x)
            row[x] = uchar(random.bounded(levels) * (255 / std::max(1, levels - 1)));
    }
    return bitmap;
}

// The terms straight from their definition, over the whole picture: each
// stage a function of the one before on the picture extended by repeating
// its border pixels.
std::vector<TEdgeTerms> WholePictureTerms(const TBitmap& bitmap)
{
    const int w = bitmap.width();
    const int h = bitmap.height();
    // Clamping the coordinates repeats the border pixels outwards without end, so the later stages
    // can ask for neighbours outside the picture.
    const auto raw = [&](int x, int y, int c) {
        return int(bitmap.image().constScanLine(std::clamp(y, 0, h - 1))[std::clamp(x, 0, w - 1) * 3 + c]);
    };
    const auto blur = [&](int x, int y, int c) {
        // The nine weights add up to 16 and the sum isn't divided, so no rounding enters: a flat
        // area of value 255 gives 4080.
        static constexpr int weight[3] = {1, 2, 1};
        int s = 0;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                s += weight[i + 1] * weight[j + 1] * raw(x + i, y + j, c);
        return s;
    };
    const auto sum = [&](int x, int y) { return blur(x, y, 0) + blur(x, y, 1) + blur(x, y, 2); };
    // The Laplacian is taken over the three channels together, unlike the gradient below. It is
    // zero on a flat area, and its sign changes across an edge.
    const auto laplacian = [&](int x, int y) {
        return 4 * sum(x, y) - sum(x - 1, y) - sum(x + 1, y) - sum(x, y - 1) - sum(x, y + 1);
    };
    std::vector<TEdgeTerms> terms(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Starting below zero makes the first channel count even when its gradient is zero.
            // The strict comparison further down keeps the earliest channel when two are equally
            // strong.
            int64_t best = -1;
            int gx = 0;
            int gy = 0;
            for (int c = 0; c < 3; ++c) {
                // The weights on each side add up to 4, so the largest value is 4 x 4080 = 16320,
                // the figure that the angle test uses as well.
                const int sx = blur(x + 1, y - 1, c) + 2 * blur(x + 1, y, c) + blur(x + 1, y + 1, c)
                               - blur(x - 1, y - 1, c) - 2 * blur(x - 1, y, c) - blur(x - 1, y + 1, c);
                const int sy = blur(x - 1, y + 1, c) + 2 * blur(x, y + 1, c) + blur(x + 1, y + 1, c)
                               - blur(x - 1, y - 1, c) - 2 * blur(x, y - 1, c) - blur(x + 1, y - 1, c);
                const int64_t m = int64_t{sx} * sx + int64_t{sy} * sy;
                if (m > best) {
                    best = m;
                    gx = sx;
                    gy = sy;
                }
            }
            TEdgeTerms& t = terms[size_t(y) * w + x];
            // A ramp of one level per pixel gives 8 from the Sobel weights times 16 from the blur,
            // hence the 128. Strength therefore reaches 255 at a slope of EdgeSaturation levels
            // per pixel and is capped there before it is narrowed to a byte.
            t.strength = uint8_t(std::min(255, int(std::sqrt(double(best)) / 128.0 * 255.0 / EdgeSaturation + 0.5)));
            // The vector (gy, -gx) lies at right angles to the gradient, so this is the direction
            // along the edge. A full turn counts 64 steps, rounded to the nearest, and the mask
            // wraps negative ones: -16 becomes 48. A flat spot has no direction and gets 0.
            t.angle = best > 0 ? uint8_t(int(std::floor(std::atan2(double(-gx), double(gy)) * 32 / M_PI + 0.5)) & 63) : 0;
            const int64_t l = laplacian(x, y);
            const int64_t n[4] = {laplacian(x - 1, y), laplacian(x + 1, y), laplacian(x, y - 1), laplacian(x, y + 1)};
            const auto opposite = [](int64_t a, int64_t b) { return (a < 0 && b > 0) || (a > 0 && b < 0); };
            bool zero = false;
            // A value of exactly zero has no sign to compare, so its neighbours to the left and
            // right, or above and below, must differ in sign instead.
            if (l == 0)
                zero = opposite(n[0], n[1]) || opposite(n[2], n[3]);
            else
                for (const int64_t v : n)
                    zero = zero || (opposite(l, v) && std::abs(l) <= std::abs(v));
            t.zeroCrossing = zero;
            // Adding 127 rounds the division. At strength 255 the gradient part is 0, so a zero
            // crossing there costs nothing; at strength 0 it is exactly EdgeGradientWeight.
            t.cost = uint8_t((zero ? 0 : EdgeZeroWeight) + (EdgeGradientWeight * (255 - t.strength) + 127) / 255);
        }
    }
    return terms;
}

// Dijkstra with a binary heap over the same steps: the costs to compare with.
std::vector<int64_t> PlainDistances(TEdgeCosts& costs, TPoint anchor)
{
    const int w = costs.width();
    const int h = costs.height();
    // The largest value stands for a pixel not reached yet, so the first path to arrive is always
    // cheaper.
    std::vector<int64_t> distance(size_t(w) * h, INT64_MAX);
    using TEntry = std::pair<int64_t, int>;
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<>> queue;
    distance[size_t(anchor.Y) * w + anchor.X] = 0;
    queue.push({0, anchor.Y * w + anchor.X});
    while (!queue.empty()) {
        const auto [d, index] = queue.top();
        queue.pop();
        // A pixel is queued again when a cheaper way to it is found, and its old entry stays in
        // the heap. An entry that no longer matches the table is out of date and is skipped.
        if (d != distance[size_t(index)])
            continue;
        const TPoint p{index % w, index / w};
        const TEdgeTerms from = costs.at(p);
        for (int k = 0; k < 8; ++k) {
            const TPoint q{p.X + StepX[k], p.Y + StepY[k]};
            if (!costs.contains(q))
                continue;
            const TEdgeTerms to = costs.at(q);
            // The price depends on the direction of the step, the edge angle at both ends and the
            // cost of the pixel entered, so it belongs to a step from p to q and not to the pair.
            const int64_t nd = d + EdgeStepCost(from.angle, to.cost, to.angle, k);
            // An equal cost changes nothing and isn't queued again, so ties add no work.
            if (nd < distance[size_t(q.Y) * w + q.X]) {
                distance[size_t(q.Y) * w + q.X] = nd;
                queue.push({nd, q.Y * w + q.X});
            }
        }
    }
    return distance;
}

// What a path's steps cost, each checked to be one 8-neighbour step.
int64_t PathCost(TEdgeCosts& costs, const QList<TPoint>& path)
{
    int64_t total = 0;
    for (qsizetype i = 1; i < path.size(); ++i) {
        const int dx = path[i].X - path[i - 1].X;
        const int dy = path[i].Y - path[i - 1].Y;
        // The step is looked up in the same direction table that the search uses, because the
        // price needs its index. Pixels that aren't neighbours match no entry and give -1, which
        // can't pass for the expected cost.
        int k = 0;
        while (k < 8 && (StepX[k] != dx || StepY[k] != dy))
            ++k;
        if (k == 8)
            return -1;
        const TEdgeTerms to = costs.at(path[i]);
        total += EdgeStepCost(costs.at(path[i - 1]).angle, to.cost, to.angle, k);
    }
    return total;
}

} // namespace

// Two independent references stand behind these tests: WholePictureTerms checks the terms that
// TEdgeCosts computes in tiles, and PlainDistances checks the costs that TLiveWire finds over
// them. Later tests cover single helpers and the finished path through several anchors.
class TestLiveWire : public QObject {
    Q_OBJECT

private slots:
    void bucketQueueFindsTheCheapestPaths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("levels");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("noise, one tile") << 40 << 30 << 256 << 1u;
        QTest::newRow("noise over four tiles") << 100 << 90 << 256 << 2u;
        // With nothing but 0 and 255 in the bytes, many routes cost the same.
        QTest::newRow("two levels, many ties") << 70 << 70 << 2 << 3u;
        QTest::newRow("a thin picture") << 150 << 3 << 256 << 4u;
        // All bytes are 0 here, and each side is one pixel longer than a tile of 64, so there are
        // tiles one pixel wide or high as well.
        QTest::newRow("a flat picture") << 65 << 65 << 1 << 5u;
    }
    void bucketQueueFindsTheCheapestPaths()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, levels);
        QFETCH(quint32, seed);
        const TBitmap bitmap = RandomPicture(width, height, seed, levels);
        TEdgeCosts costs(bitmap);
        QRandomGenerator random(seed * 7 + 1);
        for (int round = 0; round < 3; ++round) {
            const TPoint anchor{int(random.bounded(width)), int(random.bounded(height))};
            const std::vector<int64_t> expected = PlainDistances(costs, anchor);
            // One wire serves all 40 targets from this anchor, so the later targets also test a
            // search that goes on from earlier ones.
            TLiveWire wire(costs, anchor);
            for (int t = 0; t < 40; ++t) {
                const TPoint target{int(random.bounded(width)), int(random.bounded(height))};
                const QList<TPoint> path = wire.pathTo(target);
                QCOMPARE(path.first(), anchor);
                QCOMPARE(path.last(), target);
                const int64_t want = expected[size_t(target.Y) * width + target.X];
                QCOMPARE(wire.costTo(target), want);
                // The cost is compared and not the pixels, since with ties several paths are
                // equally cheap. Adding up the path's own steps also shows that costTo speaks of
                // the path actually returned.
                QCOMPARE(PathCost(costs, path), want);
            }
        }
    }

    void aResumedSearchGivesTheFreshPath()
    {
        const TBitmap bitmap = RandomPicture(200, 160, 11, 4);
        TEdgeCosts costs(bitmap);
        const TPoint anchor{100, 80};
        // Near targets come first, then far ones, and then (101,80) right beside the anchor, which
        // earlier searches have already passed. The corner at the end lies opposite the one
        // reached before.
        const QList<TPoint> targets{{102, 81}, {120, 90}, {5, 150}, {199, 0}, {101, 80}, {0, 0}};
        TLiveWire resumed(costs, anchor);
        for (const TPoint& t : targets) {
            TLiveWire fresh(costs, anchor);
            // Here the pixels themselves must agree, so the choice between equally cheap paths may
            // not depend on which targets came earlier.
            QCOMPARE(resumed.pathTo(t), fresh.pathTo(t));
        }
        // Past the picture's edge the path goes to the nearest pixel inside.
        QCOMPARE(resumed.pathTo({500, -20}).last(), (TPoint{199, 0}));
    }

    void tilesEqualTheWholePicture_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("parts of tiles") << 150 << 70;
        QTest::newRow("one pixel") << 1 << 1;
        QTest::newRow("one row") << 130 << 1;
        QTest::newRow("whole tiles") << 128 << 64;
    }
    void tilesEqualTheWholePicture()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        TBitmap bitmap = RandomPicture(width, height, 21, 6);
        // A few strong edges among the noise.
        for (int y = 0; y < height; ++y)
            for (int x = width / 3; x < width; x += 17)
                std::fill_n(bitmap.image().scanLine(y) + x * 3, 3, uchar(255));
        const std::vector<TEdgeTerms> expected = WholePictureTerms(bitmap);
        TEdgeCosts costs(bitmap);
        // Asked for from the far corner first, so tiles come in any order.
        for (int y = height - 1; y >= 0; --y)
            for (int x = width - 1; x >= 0; --x)
                if (!(costs.at({x, y}) == expected[size_t(y) * width + x]))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
        int zeroCrossings = 0;
        int strong = 0;
        for (const TEdgeTerms& t : expected) {
            zeroCrossings += t.zeroCrossing;
            strong += t.strength == 255;
        }
        // Without zero crossings and full strengths in the reference, equal terms would prove
        // little. A picture of one pixel can't be asked for both, so it is let off.
        QVERIFY(width * height < 10 || (zeroCrossings > 0 && strong > 0));
    }

    void edgeAngleIsTheNearest64thOfATurn()
    {
        // Against the trigonometric definition, over every gradient a
        // picture's Sobel can give in a window round zero and along rays.
        for (int gx = -300; gx <= 300; ++gx)
            for (int gy = -300; gy <= 300; ++gy) {
                if (gx == 0 && gy == 0)
                    continue;
                const int expected = int(std::floor(std::atan2(double(-gx), double(gy)) * 32 / M_PI + 0.5)) & 63;
                if (EdgeAngle(gx, gy) != expected)
                    QFAIL(qPrintable(QStringLiteral("%1,%2: %3, not %4").arg(gx).arg(gy).arg(EdgeAngle(gx, gy)).arg(expected)));
            }
        // Without a gradient there is no direction; the answer is 0 by agreement, the same as in
        // WholePictureTerms.
        QCOMPARE(EdgeAngle(0, 0), 0);
        QCOMPARE(EdgeAngle(0, 16320), 0);      // the greatest gradient, across: along x
        QCOMPARE(EdgeAngle(-16320, 0), 16);    // a quarter turn: along y, down the screen
        // This lies a hair past three quarters of a turn and must still round to 48.
        QCOMPARE(EdgeAngle(16320, -1), 48);
    }

    void onlyTheTilesTheSearchNeedsAreComputed()
    {
        const TBitmap bitmap = RandomPicture(1024, 1024, 5, 2);
        TEdgeCosts costs(bitmap);
        TLiveWire wire(costs, {500, 500});
        // In tiles of 64 pixels the anchor is in column 7 and row 7, and the target in column 8 of
        // the same row. A block of three by three tiles around them is the most this search may
        // touch, out of 256 in the picture.
        wire.pathTo({530, 510});
        QVERIFY2(costs.tilesComputed() <= 9, qPrintable(QString::number(costs.tilesComputed())));
        // Less than one byte per pixel of the whole picture, which storing the terms for all tiles
        // at once would exceed.
        QVERIFY(costs.bytes() < size_t(1024) * 1024);
        QVERIFY(wire.settledPixels() < 64 * 64 * 9);
    }

    void snapFindsTheStrongestEdgeNearby()
    {
        TBitmap bitmap = TBitmap::Blank(50, 50);
        // 20 pixels of three bytes are set to zero, so columns 30 to 49 are black in each row.
        for (int y = 0; y < 50; ++y)
            std::fill_n(bitmap.image().scanLine(y) + 30 * 3, 20 * 3, uchar(0));
        TEdgeCosts costs(bitmap);
        // The edge is between columns 29 and 30: the strongest gradient on
        // one of them, found from three pixels away, not from ten.
        const TPoint snapped = costs.snap({27, 20}, 4);
        QVERIFY2(snapped.X == 29 || snapped.X == 30, qPrintable(QString::number(snapped.X)));
        // The edge is equally strong in all rows, so equal strengths must not pull the point up or
        // down.
        QCOMPARE(snapped.Y, 20);
        // A reach of 4 from column 10 ends at 14, where the picture is flat, so the point stays
        // where it was.
        QCOMPARE(costs.snap({10, 20}, 4), (TPoint{10, 20}));
        // A point outside is first brought to the nearest pixel inside, here the lower left
        // corner, and there is no edge near it to move to.
        QCOMPARE(costs.snap({-5, 80}, 4), (TPoint{0, 49}));
    }

    void straightPixelsAreOneStepApart()
    {
        for (const auto& [a, b] : QList<std::pair<TPoint, TPoint>>{{{0, 0}, {7, 3}}, {{5, 5}, {5, 5}}, {{9, 2}, {-3, 8}}}) {
            const QList<TPoint> line = StraightPixels(a, b);
            QCOMPARE(line.first(), a);
            QCOMPARE(line.last(), b);
            // A line holds as many pixels as its longer side has steps, plus one: 8 for (0,0) to
            // (7,3), 13 for (9,2) to (-3,8), and 1 when both ends are the same. Negative
            // coordinates are fine, as no picture is involved.
            QCOMPARE(line.size(), qsizetype(std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y)) + 1));
        }
    }

    void aPathThroughAnchors()
    {
        const TBitmap bitmap = RandomPicture(60, 60, 9, 3);
        const QList<TPoint> anchors{{5, 5}, {50, 10}, {30, 50}};
        const QList<TPoint> open = LiveWirePath(bitmap, anchors, false);
        const QList<TPoint> closed = LiveWirePath(bitmap, anchors, true);
        QCOMPARE(open.first(), anchors[0]);
        QCOMPARE(open.last(), anchors[2]);
        QVERIFY(open.contains(anchors[1]));
        // Closing leaves the open path as it is and adds the leg from the last anchor back to the
        // first.
        QCOMPARE(closed.mid(0, open.size()), open);
        QVERIFY(closed.size() > open.size());
        // The first pixel isn't repeated at the end; the path counts as closed without it.
        QVERIFY(closed.last() != closed.first());
        for (const QList<TPoint>* path : {&open, &closed})
            for (qsizetype i = 1; i < path->size(); ++i)
                QVERIFY(std::max(std::abs((*path)[i].X - (*path)[i - 1].X), std::abs((*path)[i].Y - (*path)[i - 1].Y)) == 1);

        QCOMPARE(ErrorOf([&] { LiveWirePath(bitmap, {{1, 1}}, false); }),
                 QStringLiteral("Een pad heeft minstens twee ankerpunten nodig"));
        // Columns run from 0 to 59, so 60 is the first one outside; an anchor there is refused and
        // not moved to the border.
        QCOMPARE(ErrorOf([&] { LiveWirePath(bitmap, {{1, 1}, {60, 3}}, false); }),
                 QStringLiteral("Het ankerpunt 60,3 ligt buiten het plaatje"));
    }

    // Through 6 to 8 anchors on the true boundary, where the shape's and
    // the background's colours overlap, the closed path lies within 1.5
    // pixels of the boundary for 95 % of its length and comes within 1.5
    // pixels of 95 % of the boundary.
    void theClosedPathFollowsTheTrueEdge_data()
    {
        QTest::addColumn<double>("edgeWidth");
        QTest::addColumn<double>("texture");
        QTest::addColumn<double>("noise");
        QTest::addColumn<int>("anchors");
        QTest::newRow("textured on textured") << 1.0 << 60.0 << 0.0 << 8;
        QTest::newRow("a soft 2-pixel edge") << 2.0 << 50.0 << 0.0 << 6;
        QTest::newRow("noise") << 1.0 << 0.0 << 16.0 << 8;
        QTest::newRow("all three") << 2.0 << 50.0 << 12.0 << 8;
    }
    void theClosedPathFollowsTheTrueEdge()
    {
        QFETCH(double, edgeWidth);
        QFETCH(double, texture);
        QFETCH(double, noise);
        QFETCH(int, anchors);
        const TShape shape{200, 180, 120};
        const TShapeStyle style{edgeWidth, texture, noise};
        const TBitmap bitmap = DrawShape(shape, style, 400, 360, 77);

        QList<TPoint> anchorPoints;
        for (int i = 0; i < anchors; ++i) {
            // The anchors are spread evenly in angle, 45 degrees apart when there are 8, and the
            // last stops one step short of the first. Rounding down gives the pixel that holds the
            // boundary point.
            const QPointF b = shape.boundary(0.3 + i * 2 * M_PI / anchors);
            anchorPoints.append({int(std::floor(b.x())), int(std::floor(b.y()))});
        }
        const QList<TPoint> path = LiveWirePath(bitmap, anchorPoints, true);

        // No colour tolerance separates the shape: on every channel the
        // values inside and outside overlap.
        int lowestInside[3] = {255, 255, 255};
        int highestOutside[3] = {0, 0, 0};
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                // Measured from the pixel's centre along the ray from the middle of the shape:
                // negative inside, positive outside. Pixels within 3 of the boundary are left out
                // below, so that a soft edge can't make the colours overlap by itself.
                const double d = std::hypot(x + 0.5 - shape.cx, y + 0.5 - shape.cy)
                                 - shape.radiusAt(std::atan2(y + 0.5 - shape.cy, x + 0.5 - shape.cx));
                for (int c = 0; c < 3; ++c) {
                    const int v = bitmap.image().constScanLine(y)[x * 3 + c];
                    if (d < -3)
                        lowestInside[c] = std::min(lowestInside[c], v);
                    else if (d > 3)
                        highestOutside[c] = std::max(highestOutside[c], v);
                }
            }
        }
        for (int c = 0; c < 3; ++c)
            QVERIFY(lowestInside[c] < highestOutside[c]);

        // ZAVIK_LIVEWIRE_PICTURES=FOLDER keeps each picture with its path
        // drawn in, to look at.
        if (const QByteArray folder = qgetenv("ZAVIK_LIVEWIRE_PICTURES"); !folder.isEmpty()) {
            QImage shown = bitmap.image().convertToFormat(QImage::Format_RGB32);
            // The copy shares its pixels until the first setPixel, so the unmarked picture stays
            // as it was.
            QImage marked = shown;
            for (const TPoint& p : path)
                marked.setPixel(p.X, p.Y, qRgb(255, 255, 0));
            for (const TPoint& a : anchorPoints)
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (QRect(0, 0, 400, 360).contains(a.X + dx, a.Y + dy))
                            marked.setPixel(a.X + dx, a.Y + dy, qRgb(255, 0, 0));
            QImage both(800, 360, QImage::Format_RGB32);
            QPainter painter(&both);
            painter.drawImage(0, 0, shown);
            painter.drawImage(400, 0, marked);
            // Painting must be finished before the image is saved.
            painter.end();
            both.save(QString::fromLocal8Bit(folder) + u'/' + QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".png"));
        }

        // Both shares are needed: a path that ran along just half of the boundary could lie wholly
        // on the edge and still cover far too little.
        const TCloseness closeness = PathCloseness(shape, path);
        const double onEdge = closeness.onEdge;
        const double coverage = closeness.coverage;
        qInfo("path on the edge %.1f %%, boundary covered %.1f %%", onEdge * 100, coverage * 100);
        QVERIFY2(onEdge >= 0.95, qPrintable(QString::number(onEdge)));
        QVERIFY2(coverage >= 0.95, qPrintable(QString::number(coverage)));
    }
};

// Painting goes to images in memory and no window is opened, so an application without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestLiveWire)
#include "tst_livewire.moc"
