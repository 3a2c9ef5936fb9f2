// Cutting an object out from a box: the max-flow against a plain
// augmenting-path solver on random graphs, flow and cut, solved again after
// capacity is added; the cut on generated scenes whose colours overlap, from
// the box alone and with at most two corrective strokes; the banded cut
// against the cut at full resolution; strokes forcing pixels in and out and
// taken back; boxes at the picture's edge, too small, the whole picture, a
// flat picture.
#include "document/ZavikError.h"
#include "outline/Cutout.h"
#include "outline/MaxFlow.h"
#include "outline/RegionFold.h"
#include "support/CutoutScenes.h"
#include "support/ErrorOf.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <queue>
#include <random>
#include <thread>

namespace {

// Edmonds and Karp's shortest augmenting paths on a matrix of capacities.
double ReferenceFlow(std::vector<std::vector<double>> c, int source, int sink)
{
    const int n = int(c.size());
    double flow = 0;
    for (;;) {
        std::vector<int> from(size_t(n), -1);
        from[size_t(source)] = source;
        std::queue<int> queue;
        queue.push(source);
        while (!queue.empty() && from[size_t(sink)] < 0) {
            const int u = queue.front();
            queue.pop();
            for (int v = 0; v < n; ++v)
                if (from[size_t(v)] < 0 && c[size_t(u)][size_t(v)] > 1e-9) {
                    from[size_t(v)] = u;
                    queue.push(v);
                }
        }
        if (from[size_t(sink)] < 0)
            return flow;
        double bottleneck = 1e18;
        for (int v = sink; v != source; v = from[size_t(v)])
            bottleneck = std::min(bottleneck, c[size_t(from[size_t(v)])][size_t(v)]);
        for (int v = sink; v != source; v = from[size_t(v)]) {
            c[size_t(from[size_t(v)])][size_t(v)] -= bottleneck;
            c[size_t(v)][size_t(from[size_t(v)])] += bottleneck;
        }
        flow += bottleneck;
    }
}

double Overlap(const TCutoutScene& scene, const TCutout& cut)
{
    return IntersectionOverUnion(scene, [&](int x, int y) { return cut.objectContains(x, y); });
}

} // namespace

class TestCutout : public QObject {
    Q_OBJECT
private slots:
    void maxFlowAgainstAugmentingPaths();
    void scenes_data();
    void scenes();
    void bandedAgreesWithFullResolution();
    void strokesForcePixelsAndAreTakenBack();
    void boxesAtTheEdges();
    void cancelled();
    void cutOnAnotherThread();
    void markRules_data();
    void markRules();
    void backgroundMarkSpreads();
    void thinStemKept();
    void sameCutAtEightTimes();
    void objectCrossesItsBox();
};

void TestCutout::maxFlowAgainstAugmentingPaths()
{
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        const int n = 2 + int(random() % 14);
        std::vector<std::vector<double>> c(size_t(n) + 2, std::vector<double>(size_t(n) + 2, 0));
        TMaxFlow graph(n);
        for (int i = 0; i < n; ++i) {
            const int source = random() % 3 ? int(random() % 10) : 0, sink = random() % 3 ? int(random() % 10) : 0;
            graph.addTerminal(i, float(source), float(sink));
            c[size_t(n)][size_t(i)] += source;
            c[size_t(i)][size_t(n) + 1] += sink;
        }
        const int edges = int(random() % (3 * n + 1));
        for (int e = 0; e < edges; ++e) {
            const int a = int(random() % n), b = int(random() % n);
            if (a == b)
                continue;
            const int ab = int(random() % 8), ba = int(random() % 8);
            graph.addEdge(a, b, float(ab), float(ba));
            c[size_t(a)][size_t(b)] += ab;
            c[size_t(b)][size_t(a)] += ba;
        }
        const auto check = [&](const char* when) {
            const double flow = graph.solve();
            const double expected = ReferenceFlow(c, n, n + 1);
            QVERIFY2(std::abs(flow - expected) < 1e-6, qPrintable(QStringLiteral("round %1 %2: %3, expected %4").arg(round).arg(when).arg(flow).arg(expected)));
            // The cut the sides make carries exactly the flow.
            double cut = 0;
            for (int i = 0; i < n + 2; ++i)
                for (int j = 0; j < n + 2; ++j) {
                    const bool si = i == n || (i < n && graph.sourceSide(i));
                    const bool sj = j == n || (j < n && graph.sourceSide(j));
                    if (si && !sj)
                        cut += c[size_t(i)][size_t(j)];
                }
            QVERIFY2(std::abs(cut - expected) < 1e-6, qPrintable(QStringLiteral("round %1 %2: cut %3").arg(round).arg(when).arg(cut)));
        };
        check("first");
        // Capacity added to terminal links, as a stroke adds it: solved on
        // from the flow there was.
        for (int k = 0; k < 3; ++k) {
            const int i = int(random() % n);
            const bool toSource = random() % 2;
            graph.addTerminal(i, toSource ? 40.0f : 0.0f, toSource ? 0.0f : 40.0f);
            c[size_t(toSource ? n : i)][size_t(toSource ? i : n + 1)] += 40;
        }
        check("again");
    }
}

void TestCutout::scenes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    for (const int width : {360, 1440})
        for (int kind = 0; kind <= int(TSceneKind::Hole); ++kind)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(MakeCutoutScene(TSceneKind(kind), 36, 27).name).arg(width)))
                << kind << width;
}

// From the box alone the object is found to an overlap of 0.95 with the
// truth; two strokes at most, each where the cut is most wrong, take it to
// 0.98. The larger boxes are cut reduced first, then in a band.
void TestCutout::scenes()
{
    QFETCH(int, kind);
    QFETCH(int, width);
    const TCutoutScene scene = MakeCutoutScene(TSceneKind(kind), width, width * 3 / 4);
    TCutout cut(scene.picture, scene.box);
    QCOMPARE(cut.scale() > 1, int64_t(scene.box.width()) * scene.box.height() > TCutoutOptions().coarsePixels);
    QVERIFY(!cut.outlines().isEmpty());
    const double alone = Overlap(scene, cut);
    QVERIFY2(alone >= 0.95, qPrintable(QString::number(alone)));
    for (int strokes = 0; strokes < 2 && Overlap(scene, cut) < 0.98; ++strokes)
        cut.addStroke(Correction(scene, cut));
    const double corrected = Overlap(scene, cut);
    QVERIFY2(corrected >= 0.98, qPrintable(QStringLiteral("%1 from %2").arg(corrected).arg(alone)));
    // The outlines folded are the object the cut reports.
    QList<TRegionPart> parts;
    for (const TMaskOutline& o : cut.outlines())
        parts << TRegionPart{o.points, o.hole};
    const TSpanRegion region = FoldRegion(parts, QRect(0, 0, scene.picture.width(), scene.picture.height()));
    for (int y = 0; y < scene.picture.height(); y += 3)
        for (int x = 0; x < scene.picture.width(); x += 3)
            QVERIFY(region.contains(x, y) == cut.objectContains(x, y));
}

// On a picture both can cut, the band round the reduced cut's boundary
// finds the object the cut at full resolution finds: the two differ in a
// few pixels along the boundary only.
void TestCutout::bandedAgreesWithFullResolution()
{
    for (const TSceneKind kind : {TSceneKind::Textured, TSceneKind::ThinPart, TSceneKind::Hole}) {
        const TCutoutScene scene = MakeCutoutScene(kind, 480, 360);
        TCutout full(scene.picture, scene.box, TCutoutOptions{0, 4, 1});
        TCutout banded(scene.picture, scene.box, TCutoutOptions{0, 4, 3});
        QVERIFY(std::abs(banded.scale() - 3) < 0.05);
        int64_t differ = 0, either = 0;
        for (int y = 0; y < scene.picture.height(); ++y)
            for (int x = 0; x < scene.picture.width(); ++x) {
                const bool a = full.objectContains(x, y), b = banded.objectContains(x, y);
                differ += a != b;
                either += a || b;
            }
        QVERIFY2(double(differ) / double(either) < 0.01, qPrintable(QStringLiteral("%1: %2 of %3").arg(scene.name).arg(differ).arg(either)));
    }
}

void TestCutout::strokesForcePixelsAndAreTakenBack()
{
    const TCutoutScene scene = MakeCutoutScene(TSceneKind::Textured, 360, 270);
    for (const int scale : {1, 3}) {
        TCutout cut(scene.picture, scene.box, TCutoutOptions{0, 4, scale});
        const QList<TMaskOutline> before = cut.outlines();
        // "Not the object" through the middle of the object, "the object" on
        // the surroundings inside the box's corner.
        const QPoint centre = scene.box.center();
        const QPoint corner = scene.box.topLeft() + QPoint(4, 4);
        QVERIFY(cut.cutContains(centre.x(), centre.y()));
        QVERIFY(!cut.cutContains(corner.x(), corner.y()));
        cut.addStroke(TCutoutStroke{{TPoint{centre.x() - 10, centre.y()}, TPoint{centre.x() + 10, centre.y()}}, 2, false});
        for (int x = centre.x() - 10; x <= centre.x() + 10; ++x)
            for (int dy = -2; dy <= 2; ++dy)
                QVERIFY2(!cut.cutContains(x, centre.y() + dy), qPrintable(QStringLiteral("scale %1: %2,%3").arg(scale).arg(x).arg(centre.y() + dy)));
        cut.addStroke(TCutoutStroke{{TPoint{corner.x(), corner.y()}}, 2, true});
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (dx * dx + dy * dy <= 4)
                    QVERIFY(cut.cutContains(corner.x() + dx, corner.y() + dy));
        // The object strokes' part is the one outlined.
        QVERIFY(cut.objectContains(corner.x(), corner.y()));
        QCOMPARE(cut.strokes().size(), 2);
        cut.removeLastStroke();
        cut.removeLastStroke();
        QCOMPARE(cut.strokes().size(), 0);
        QCOMPARE(cut.outlines().size(), before.size());
        QCOMPARE(cut.outlines().front().points, before.front().points);
    }
}

void TestCutout::boxesAtTheEdges()
{
    const TCutoutScene scene = MakeCutoutScene(TSceneKind::Textured, 200, 150);
    const TBitmap& picture = scene.picture;
    // Along the picture's edges: a ring of the surroundings on some sides only.
    for (const QRect box : {QRect(0, 0, 120, 100), QRect(80, 50, 120, 100), QRect(0, 20, 200, 110)}) {
        TCutout cut(picture, box);
        for (const TMaskOutline& o : cut.outlines())
            for (const TPoint& p : o.points)
                QVERIFY(p.X >= box.left() && p.Y >= box.top() && p.X <= box.right() + 1 && p.Y <= box.bottom() + 1);
    }
    // The whole picture: the box's own edge stands in for the surroundings.
    TCutout whole(picture, QRect(0, 0, 200, 150));
    QVERIFY(!whole.outlines().isEmpty());
    QVERIFY(IntersectionOverUnion(scene, [&](int x, int y) { return whole.objectContains(x, y); }) > 0.5);
    // Too small, or not within the picture: refused with a reason.
    QCOMPARE(ErrorOf([&] { TCutout(picture, QRect(10, 10, 1, 80)); }),
             QStringLiteral("Het vak is te klein: ten minste 3 x 3 pixels"));
    QCOMPARE(ErrorOf([&] { TCutout(picture, QRect(150, 10, 60, 20)); }), QStringLiteral("Het vak ligt niet binnen de afbeelding"));
    TCutout smallest(picture, QRect(100, 75, 3, 3));
    Q_UNUSED(smallest);
    // A flat picture has no object in it.
    const TBitmap flat = TBitmap::Blank(120, 90);
    TCutout none(flat, QRect(20, 20, 60, 40));
    QVERIFY(none.outlines().isEmpty());
    TCutout noneWhole(flat, QRect(0, 0, 120, 90));
    Q_UNUSED(noneWhole);
}

// A cancel leaves nothing half done: the making gives an empty cut that
// takes no strokes; a stroke added under a cancel leaves the cut as it was,
// and the next stroke finds what a cut never cancelled finds.
void TestCutout::cancelled()
{
    const TCutoutScene scene = MakeCutoutScene(TSceneKind::Noisy, 720, 540);
    std::atomic<bool> cancel = true;
    for (const int scale : {1, 3}) {
        TCutoutOptions options{0, 4, scale};
        options.cancel = &cancel;
        cancel = true;
        TCutout given(scene.picture, scene.box, options);
        QVERIFY(given.cancelled());
        QVERIFY(given.outlines().isEmpty());
        QVERIFY(!given.objectContains(scene.box.center().x(), scene.box.center().y()));
        given.addStroke(TCutoutStroke{{TPoint{scene.box.center().x(), scene.box.center().y()}}, 3, true});
        QVERIFY(given.strokes().isEmpty());

        cancel = false;
        TCutout cut(scene.picture, scene.box, options);
        TCutout plain(scene.picture, scene.box, TCutoutOptions{0, 4, scale});
        QVERIFY(!cut.cancelled());
        QCOMPARE(cut.outlines().front().points, plain.outlines().front().points);
        const TCutoutStroke first = Correction(scene, plain);
        cut.addStroke(first);
        plain.addStroke(first);
        const TCutoutStroke second = Correction(scene, plain);
        const QList<TMaskOutline> before = cut.outlines();
        cancel = true;
        cut.addStroke(second);
        QVERIFY(cut.cancelled());
        QCOMPARE(cut.strokes().size(), 1);
        QCOMPARE(cut.outlines().front().points, before.front().points);
        cancel = false;
        cut.addStroke(second);
        plain.addStroke(second);
        QVERIFY(!cut.cancelled());
        QCOMPARE(cut.strokes().size(), 2);
        QCOMPARE(cut.outlines().front().points, plain.outlines().front().points);
        // Taking a stroke back cuts nothing: a cancel does not stop it.
        cancel = true;
        cut.removeLastStroke();
        QVERIFY(!cut.cancelled());
        QCOMPARE(cut.strokes().size(), 1);
        QCOMPARE(cut.outlines().front().points, before.front().points);
    }
}

// Made and stroked on a worker thread from a copy of the picture, the cut
// is the one made on this thread; and a flag set from here stops a large
// cut under way there.
void TestCutout::cutOnAnotherThread()
{
    const TCutoutScene scene = MakeCutoutScene(TSceneKind::Textured, 480, 360);
    TCutout here(scene.picture, scene.box);
    const TCutoutStroke stroke = Correction(scene, here);
    here.addStroke(stroke);
    QList<TMaskOutline> there;
    {
        const TBitmap copy = scene.picture;
        std::thread worker([&] {
            TCutout cut(copy, scene.box);
            cut.addStroke(stroke);
            there = cut.outlines();
        });
        worker.join();
    }
    QCOMPARE(there.size(), here.outlines().size());
    QCOMPARE(there.front().points, here.outlines().front().points);

    const TCutoutScene large = MakeCutoutScene(TSceneKind::Noisy, 3000, 2000);
    std::atomic<bool> cancel = false;
    std::atomic<bool> started = false;
    bool given = false, empty = false;
    std::thread worker([&, copy = large.picture] {
        TCutoutOptions options;
        options.cancel = &cancel;
        started = true;
        TCutout cut(copy, large.box, options);
        given = cut.cancelled();
        empty = cut.outlines().isEmpty();
    });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel = true;
    worker.join();
    QVERIFY(given);
    QVERIFY(empty);
}

namespace {

bool InEllipse(int x, int y, double cx, double cy, double rx, double ry)
{
    const double a = (x + 0.5 - cx) / rx, b = (y + 0.5 - cy) / ry;
    return a * a + b * b <= 1;
}

constexpr TColour3 Red{200, 50, 40}, Green{70, 140, 70}, Grey{60, 60, 66};

// The scenes of the marks' rules, 240 x 180.
TCutoutScene MarkScene(int kind)
{
    const auto none = [](int, int) { return false; };
    switch (kind) {
    case 0: // two pieces, the box's centre in the gap between them
        return MakeShapesScene(
            240, 180, [](int x, int y) { return InEllipse(x, y, 70, 100, 45, 40) || InEllipse(x, y, 190, 80, 22, 18); }, none, Red, Red,
            Green);
    case 1: // a body with the centre on it, and a small piece apart
        return MakeShapesScene(
            240, 180, [](int x, int y) { return InEllipse(x, y, 100, 100, 60, 50) || InEllipse(x, y, 210, 40, 14, 12); }, none, Red, Red,
            Green);
    default: // a body on two legs, between them something of nearly its colour
        return MakeShapesScene(
            240, 180,
            [](int x, int y) { return (x >= 60 && x < 180 && y >= 40 && y < 100) || (y >= 100 && y < 160 && ((x >= 70 && x < 95) || (x >= 145 && x < 170))); },
            [](int x, int y) { return x >= 95 && x < 145 && y >= 100 && y < 160; }, Red, TColour3{185, 70, 50}, Green);
    }
}

} // namespace

void TestCutout::markRules_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<QPoint>>("marks");
    QTest::addColumn<QList<bool>>("objectMarks");
    QTest::addColumn<QList<QPoint>>("kept"); // deep in the object: in it at the end
    QTest::newRow("the box's centre off the object, the other piece marked")
        << 0 << QList<QPoint>{{190, 80}} << QList<bool>{true} << QList<QPoint>{{70, 100}, {190, 80}};
    QTest::newRow("a piece apart marked, then the body")
        << 1 << QList<QPoint>{{210, 40}, {100, 100}} << QList<bool>{true, true} << QList<QPoint>{{100, 100}, {210, 40}};
    QTest::newRow("between the legs marked")
        << 2 << QList<QPoint>{{120, 135}} << QList<bool>{false} << QList<QPoint>{{120, 70}, {82, 140}, {157, 140}};
    QTest::newRow("between the legs, then a leg")
        << 2 << QList<QPoint>{{120, 135}, {82, 150}} << QList<bool>{false, true} << QList<QPoint>{{120, 70}, {82, 140}, {157, 140}};
    // The later mark wins where the two overlap.
    QTest::newRow("a background mark over a leg's edge, an object mark over it")
        << 2 << QList<QPoint>{{97, 130}, {92, 130}} << QList<bool>{false, true} << QList<QPoint>{{120, 70}, {82, 140}, {157, 140}};
}

// Each mark: its disc on its side afterwards; an object mark keeps all the
// object there was and the part it touches, a background mark takes away
// only from the part it touches and keeps the pieces it cuts apart; and no
// mark makes the cut worse.
void TestCutout::markRules()
{
    QFETCH(int, kind);
    QFETCH(QList<QPoint>, marks);
    QFETCH(QList<bool>, objectMarks);
    QFETCH(QList<QPoint>, kept);
    const TCutoutScene scene = MarkScene(kind);
    const int w = scene.picture.width(), h = scene.picture.height();
    TCutout cut(scene.picture, scene.box);
    const auto objectNow = [&] {
        std::vector<uint8_t> now(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                now[size_t(y) * w + size_t(x)] = cut.objectContains(x, y);
        return now;
    };
    for (qsizetype m = 0; m < marks.size(); ++m) {
        const std::vector<uint8_t> before = objectNow();
        const double overlapBefore = Overlap(scene, cut);
        const QPoint at = marks[m];
        cut.addStroke(TCutoutStroke{{TPoint{at.x(), at.y()}}, 3, objectMarks[m]});
        const std::vector<uint8_t> after = objectNow();
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (dx * dx + dy * dy <= 9)
                    QVERIFY2(cut.objectContains(at.x() + dx, at.y() + dy) == objectMarks[m], qPrintable(QStringLiteral("mark %1: %2,%3").arg(m).arg(at.x() + dx).arg(at.y() + dy)));
        for (size_t k = 0; k < after.size(); ++k) {
            if (objectMarks[m])
                QVERIFY2(!before[k] || after[k], qPrintable(QStringLiteral("mark %1 lost %2,%3").arg(m).arg(k % w).arg(k / w)));
            else
                QVERIFY2(before[k] || !after[k], qPrintable(QStringLiteral("mark %1 grew at %2,%3").arg(m).arg(k % w).arg(k / w)));
        }
        const double overlap = Overlap(scene, cut);
        QVERIFY2(overlap >= overlapBefore - 0.02, qPrintable(QStringLiteral("mark %1: %2 from %3").arg(m).arg(overlap).arg(overlapBefore)));
    }
    for (const QPoint& p : kept)
        QVERIFY2(cut.objectContains(p.x(), p.y()), qPrintable(QStringLiteral("%1,%2 left out").arg(p.x()).arg(p.y())));
}

// One background mark in a false region (a shadow under the object, in the
// box) takes away much of the region, not only its disc, and leaves the
// object.
void TestCutout::backgroundMarkSpreads()
{
    const TCutoutScene scene = MakeShapesScene(
        240, 180, [](int x, int y) { return InEllipse(x, y, 120, 75, 50, 40); },
        [](int x, int y) { return x >= 95 && x < 145 && y >= 112 && y < 145; }, Red, Grey, Green, QRect(60, 25, 121, 130));
    TCutout cut(scene.picture, scene.box);
    const auto shadowLeft = [&] {
        int64_t in = 0, all = 0;
        for (int y = 116; y < 145; ++y)
            for (int x = 95; x < 145; ++x) {
                in += cut.objectContains(x, y);
                ++all;
            }
        return double(in) / double(all);
    };
    QVERIFY2(shadowLeft() > 0.9, "the scene's shadow is taken from the box");
    // The disc is 29 pixels of the shadow's 1,450.
    cut.addStroke(TCutoutStroke{{TPoint{120, 132}}, 3, false});
    QVERIFY2(shadowLeft() < 0.5, qPrintable(QString::number(shadowLeft())));
    int64_t kept = 0, object = 0;
    for (size_t k = 0; k < scene.truth.size(); ++k)
        if (scene.truth[k]) {
            ++object;
            kept += cut.objectContains(int(k % 240), int(k / 240));
        }
    QVERIFY2(kept >= object * 99 / 100, qPrintable(QStringLiteral("%1 of %2").arg(kept).arg(object)));
}

// A stem three pixels wide under a flower head stays with it from the box.
void TestCutout::thinStemKept()
{
    const TCutoutScene scene = MakeShapesScene(
        200, 240, [](int x, int y) { return InEllipse(x, y, 100, 70, 45, 40) || (x >= 99 && x < 102 && y >= 100 && y < 220); },
        [](int, int) { return false; }, Red, Red, Green);
    TCutout cut(scene.picture, scene.box);
    int stem = 0;
    for (int y = 115; y < 220; ++y)
        stem += cut.objectContains(100, y);
    QVERIFY2(stem >= 95, qPrintable(QStringLiteral("%1 of 105 rows of the stem").arg(stem)));
}

// A photo enlarged eight times each way gives the cut it gives at its own
// size, from the box and after a mark.
void TestCutout::sameCutAtEightTimes()
{
    const TCutoutScene small = MakeCutoutScene(TSceneKind::Noisy, 240, 180, 5);
    const TCutoutScene large = ScaledUp(small, 8);
    TCutout one(small.picture, small.box);
    TCutout eight(large.picture, large.box);
    QVERIFY(eight.scale() > 1);
    const double a = Overlap(small, one), b = Overlap(large, eight);
    QVERIFY2(std::abs(a - b) <= 0.02, qPrintable(QStringLiteral("%1 at 1x, %2 at 8x").arg(a).arg(b)));
    const TCutoutStroke mark = Correction(small, one);
    one.addStroke(mark);
    const TPoint at = mark.points.front();
    eight.addStroke(TCutoutStroke{{TPoint{at.X * 8 + 4, at.Y * 8 + 4}}, mark.radius * 8, mark.object});
    const double c = Overlap(small, one), d = Overlap(large, eight);
    QVERIFY2(std::abs(c - d) <= 0.02, qPrintable(QStringLiteral("after a mark %1 at 1x, %2 at 8x").arg(c).arg(d)));
}

// A bar amid blocks of black and white, whose edges hold its grey: learnt
// from the box, the surroundings' colours take it all (a bat before a
// crowd), yet the box is drawn round something. The cut crosses the box
// both ways and holds the bar.
void TestCutout::objectCrossesItsBox()
{
    const auto bar = [](int x, int y) { return std::abs((x - 60) - (y - 40)) <= 4 && x >= 60 && x < 180 && y >= 40 && y < 160; };
    const auto white = [](int x, int y) { return (uint32_t(x / 6) * 2654435761u ^ uint32_t(y / 6) * 40503u) % 2 == 0; };
    const TCutoutScene scene = MakeShapesScene(240, 200, bar, white, TColour3{128, 128, 128}, TColour3{230, 230, 230}, TColour3{20, 20, 20});
    TCutout cut(scene.picture, scene.box);
    int x0 = scene.box.right(), x1 = scene.box.left(), y0 = scene.box.bottom(), y1 = scene.box.top();
    int64_t object = 0, held = 0;
    for (int y = scene.box.top(); y <= scene.box.bottom(); ++y)
        for (int x = scene.box.left(); x <= scene.box.right(); ++x) {
            const bool in = cut.objectContains(x, y);
            if (in)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            const bool truth = scene.truth[size_t(y) * scene.picture.width() + size_t(x)] != 0;
            object += truth;
            held += truth && in;
        }
    QVERIFY2(x1 - x0 >= scene.box.width() * 4 / 5 && y1 - y0 >= scene.box.height() * 4 / 5,
             qPrintable(QStringLiteral("%1,%2 to %3,%4 in %5 x %6").arg(x0).arg(y0).arg(x1).arg(y1).arg(scene.box.width()).arg(scene.box.height())));
    QVERIFY2(held * 10 >= object * 9, qPrintable(QStringLiteral("%1 of the bar's %2 pixels").arg(held).arg(object)));
}

QTEST_GUILESS_MAIN(TestCutout)
#include "tst_cutout.moc"
