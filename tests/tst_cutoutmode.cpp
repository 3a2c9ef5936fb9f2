// The cutting mode without a window: what a press begins, the cut made off
// the caller's thread with only the newest request's outline ever shown
// (held to the same cut made in order on one thread), Escape giving up a cut
// under way, Enter waiting for the cut it asked for, and a cut that fails.
#include "document/ZavikError.h"
#include "outline/Simplify.h"
#include "registration/CutoutMode.h"
#include "support/CutoutGate.h"
#include "support/CutoutScenes.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int Wait = 30000; // ms; a sanitised build is slow

bool SameOutlines(const QList<TMaskOutline>& a, const QList<TMaskOutline>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].hole != b[i].hole || a[i].points != b[i].points)
            return false;
    return true;
}

// The cut made in order, on this thread.
QList<TMaskOutline> InOrder(const TBitmap& picture, const QRect& box, const QList<TCutoutStroke>& strokes)
{
    TCutout cut(picture, box);
    for (const TCutoutStroke& s : strokes)
        cut.addStroke(s);
    return cut.outlines();
}

void Drag(TCutoutMode& mode, Qt::MouseButton button, const QList<TPoint>& points, const TBitmap& picture)
{
    QVERIFY(mode.press(button, points.front()));
    for (const TPoint& p : points.mid(1))
        mode.moveTo(p);
    mode.release(button, points.back(), picture, 2);
}

void DragBox(TCutoutMode& mode, const QRect& box, const TBitmap& picture)
{
    Drag(mode, Qt::LeftButton, {TPoint{box.left(), box.top()}, TPoint{box.right(), box.bottom()}}, picture);
}

} // namespace

class TestCutoutMode : public QObject {
    Q_OBJECT
private slots:
    void init() { scene = MakeCutoutScene(TSceneKind::Textured, 360, 270); }
    void pressesAndDrags();
    void newestRequestShown_data();
    void newestRequestShown();
    void escapeGivesUpTheCut();
    void enterWaitsForTheCut();
    void aFailedCutSaysWhy();
    void goneWhileCutting();

private:
    TCutoutScene scene;
};

void TestCutoutMode::pressesAndDrags()
{
    TCutoutMode mode;
    const TPoint a{scene.box.left(), scene.box.top()}, b{scene.box.right(), scene.box.bottom()};
    // The box is drawn with the left button, and a box too small is none.
    QVERIFY(!mode.press(Qt::RightButton, a));
    QVERIFY(!mode.press(Qt::MiddleButton, a));
    QVERIFY(mode.press(Qt::LeftButton, a));
    mode.moveTo(TPoint{a.X + 1, a.Y + 1});
    QCOMPARE(mode.box(), QRect(a.X, a.Y, 2, 2));
    mode.release(Qt::LeftButton, TPoint{a.X + 1, a.Y + 1}, scene.picture, 2);
    QVERIFY(!mode.hasBox() && !mode.busy());
    // A box: shown at once, its cut under way.
    DragBox(mode, scene.box, scene.picture);
    QVERIFY(mode.busy());
    QCOMPARE(mode.box(), scene.box);
    // Until its outline came, a drag draws the box again.
    QVERIFY(!mode.press(Qt::RightButton, a));
    QVERIFY(mode.press(Qt::LeftButton, b));
    mode.moveTo(TPoint{b.X - 20, b.Y - 20});
    QCOMPARE(mode.box(), QRect(QPoint(b.X - 20, b.Y - 20), QPoint(b.X, b.Y)));
    QVERIFY(mode.strokes().isEmpty());
    mode.release(Qt::RightButton, a, scene.picture, 2); // not the drag's button
    QVERIFY(mode.dragging());
    QVERIFY(mode.escape());
    QVERIFY(!mode.hasBox() && !mode.dragging());
    QVERIFY(!mode.escape()); // nothing left to drop: the mode ends
    // Once it came, the left button marks the object, the right one not.
    DragBox(mode, scene.box, scene.picture);
    QSignalSpy arrived(&mode, &TCutoutMode::cutArrived);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, Wait);
    QVERIFY(mode.arrived() && !mode.outlines().isEmpty());
    const TPoint c{scene.box.center().x(), scene.box.center().y()};
    for (const bool object : {true, false}) {
        QVERIFY(mode.press(object ? Qt::LeftButton : Qt::RightButton, c));
        mode.moveTo(TPoint{c.X + 5, c.Y});
        mode.moveTo(TPoint{c.X + 5, c.Y});
        QCOMPARE(mode.strokes().size(), 1);
        QCOMPARE(mode.strokes().last().object, object);
        QCOMPARE(mode.strokes().last().points, (QList<TPoint>{c, TPoint{c.X + 5, c.Y}}));
        QCOMPARE(mode.box(), scene.box);
        QVERIFY(mode.escape()); // the stroke and the cut
        DragBox(mode, scene.box, scene.picture);
        QTRY_VERIFY_WITH_TIMEOUT(!mode.busy(), Wait);
    }
}

void TestCutoutMode::newestRequestShown_data()
{
    // What is done while the cut's thread is held: A and B boxes (a drag
    // after the box's outline came is a stroke, so B then follows Escape,
    // x), o and n strokes of the object or not, - Backspace; | lets the cut
    // come and holds the next.
    QTest::addColumn<QString>("requests");
    QTest::addColumn<int>("shown"); // how many cuts come to be shown
    QTest::newRow("a newer box takes the place of one being cut") << "AB" << 1;
    QTest::newRow("strokes made while a stroke is cut") << "A|on" << 2;
    QTest::newRow("a stroke taken back while it is cut") << "A|o-" << 2;
    QTest::newRow("taken back, and another made") << "A|on-o" << 2;
    QTest::newRow("taken back beyond the strokes the cut had") << "A|o|n--" << 3;
    QTest::newRow("dropped and a new box") << "A|o|nxB" << 3;
}

void TestCutoutMode::newestRequestShown()
{
    QFETCH(QString, requests);
    QFETCH(int, shown);
    TCutoutGate gate;
    TCutoutMode mode;
    const auto letGo = qScopeGuard([&] { gate.letGo(); });
    gate.install(mode);
    QSignalSpy arrived(&mode, &TCutoutMode::cutArrived);
    const QRect boxB = scene.box.adjusted(-12, -8, 6, 10);
    const QPoint c = scene.box.center();
    QRect box;
    QList<TCutoutStroke> strokes;
    int objects = 0, others = 0;
    gate.hold();
    for (const QChar r : requests) {
        switch (r.toLatin1()) {
        case 'A':
        case 'B':
            box = r == QLatin1Char('A') ? scene.box : boxB;
            strokes.clear();
            DragBox(mode, box, scene.picture);
            break;
        case 'o':
        case 'n': {
            // Object strokes across the middle; the others in the box's
            // top left, on the surroundings.
            const bool object = r == QLatin1Char('o');
            const int k = object ? objects++ : others++;
            const TPoint from = object ? TPoint{c.x() - 30, c.y() - 10 + 12 * k}
                                       : TPoint{box.left() + 4, box.top() + 4 + 6 * k};
            const QList<TPoint> points{from, TPoint{from.X + 20, from.Y + 2}, TPoint{from.X + 40, from.Y}};
            Drag(mode, object ? Qt::LeftButton : Qt::RightButton, points, scene.picture);
            strokes.append(TCutoutStroke{points, 2, object});
            break;
        }
        case '-':
            QVERIFY(mode.takeBack());
            strokes.removeLast();
            break;
        case 'x':
            QVERIFY(mode.escape());
            box = QRect();
            strokes.clear();
            break;
        case '|': {
            const qsizetype before = arrived.count();
            gate.letGo();
            QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), before + 1, Wait);
            gate.hold();
            break;
        }
        }
    }
    gate.letGo();
    QTRY_VERIFY_WITH_TIMEOUT(!mode.busy(), Wait);
    QCOMPARE(arrived.count(), shown);
    QCOMPARE(mode.box(), box);
    QCOMPARE(mode.strokes().size(), strokes.size());
    QVERIFY(!mode.outlines().isEmpty());
    QVERIFY(SameOutlines(mode.outlines(), InOrder(scene.picture, box, strokes)));
}

void TestCutoutMode::escapeGivesUpTheCut()
{
    TCutoutGate gate;
    TCutoutMode mode;
    const auto letGo = qScopeGuard([&] { gate.letGo(); });
    gate.install(mode);
    QSignalSpy arrived(&mode, &TCutoutMode::cutArrived);
    gate.hold();
    DragBox(mode, scene.box, scene.picture);
    QVERIFY(gate.waitForStep(0));
    // At once, the cut held mid-way.
    QVERIFY(mode.escape());
    QVERIFY(!mode.busy() && !mode.hasBox() && mode.outlines().isEmpty());
    // The cut given up is never shown: the next box's comes alone.
    gate.letGo();
    const QRect other = scene.box.adjusted(10, 10, -10, -10);
    DragBox(mode, other, scene.picture);
    QTRY_VERIFY_WITH_TIMEOUT(!mode.busy(), Wait);
    QCOMPARE(arrived.count(), 1);
    QVERIFY(SameOutlines(mode.outlines(), InOrder(scene.picture, other, {})));
    // So does a drop, as before the picture changes.
    gate.hold();
    const int steps = gate.steps();
    DragBox(mode, scene.box, scene.picture);
    QVERIFY(gate.waitForStep(steps));
    mode.drop();
    gate.letGo();
    DragBox(mode, other, scene.picture);
    QTRY_VERIFY_WITH_TIMEOUT(!mode.busy(), Wait);
    QCOMPARE(arrived.count(), 2);
    QVERIFY(SameOutlines(mode.outlines(), InOrder(scene.picture, other, {})));
}

void TestCutoutMode::enterWaitsForTheCut()
{
    TCutoutGate gate;
    TCutoutMode mode;
    const auto letGo = qScopeGuard([&] { gate.letGo(); });
    gate.install(mode);
    QSignalSpy arrived(&mode, &TCutoutMode::cutArrived);
    QVERIFY(mode.takeRegistration(1.0).isEmpty()); // nothing to register
    gate.hold();
    DragBox(mode, scene.box, scene.picture);
    mode.finish();
    QVERIFY(!mode.registrationDue());
    gate.letGo();
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, Wait);
    QVERIFY(mode.registrationDue());
    const QList<TMaskOutline> outlines = mode.takeRegistration(1.0);
    QCOMPARE(outlines.size(), 1);
    QCOMPARE(outlines.front().points, SimplifyOutline(InOrder(scene.picture, scene.box, {}).front().points, 1.0));
    QVERIFY(!mode.hasBox()); // registered: the cut goes
    // A stroke after Enter, while the cut runs, asks for Enter again.
    DragBox(mode, scene.box, scene.picture);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 2, Wait);
    mode.finish();
    QVERIFY(mode.registrationDue()); // at once: the cut is there
    gate.hold();
    const QPoint c = scene.box.center();
    Drag(mode, Qt::LeftButton, {TPoint{c.x(), c.y()}, TPoint{c.x() + 9, c.y()}}, scene.picture);
    QVERIFY(!mode.registrationDue());
    mode.finish();
    Drag(mode, Qt::RightButton, {TPoint{scene.box.left() + 3, scene.box.top() + 3}}, scene.picture);
    gate.letGo();
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 3, Wait);
    QVERIFY(!mode.registrationDue());
    // A double click (the press of its second click, then the double
    // click): its first click's mark goes, then as Enter.
    const TPoint corner{scene.box.left() + 3, scene.box.top() + 3};
    QVERIFY(mode.press(Qt::LeftButton, corner));
    QVERIFY(mode.doubleClick());
    QVERIFY(!mode.dragging());
    QCOMPARE(mode.strokes().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 4, Wait);
    QVERIFY(mode.registrationDue());
    // A quick press after a dragged stroke or a box is no double click: it
    // begins the next stroke, and nothing is registered.
    QVERIFY(mode.escape());
    DragBox(mode, scene.box, scene.picture);
    QVERIFY(mode.press(Qt::LeftButton, corner));
    QVERIFY(!mode.doubleClick());
    QVERIFY(mode.dragging());
    mode.release(Qt::LeftButton, corner, scene.picture, 2);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 5, Wait);
    Drag(mode, Qt::LeftButton, {TPoint{c.x(), c.y()}, TPoint{c.x() + 9, c.y()}}, scene.picture);
    QVERIFY(mode.press(Qt::LeftButton, TPoint{c.x(), c.y() + 2}));
    QVERIFY(!mode.doubleClick());
    mode.moveTo(TPoint{c.x() + 9, c.y() + 2});
    mode.release(Qt::LeftButton, TPoint{c.x() + 9, c.y() + 2}, scene.picture, 2);
    QCOMPARE(mode.strokes().size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 6, Wait);
    QVERIFY(!mode.registrationDue() && mode.hasBox());
}

void TestCutoutMode::aFailedCutSaysWhy()
{
    // A box beyond the picture it is cut in (the window keeps boxes inside).
    TCutoutMode mode;
    QSignalSpy arrived(&mode, &TCutoutMode::cutArrived);
    const TBitmap small = TBitmap::Blank(40, 40);
    DragBox(mode, QRect(10, 10, 60, 60), small);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, Wait);
    QVERIFY(!mode.busy() && !mode.hasBox());
    QVERIFY_THROWS_EXCEPTION(ZavikError, mode.rethrowError());
    mode.rethrowError(); // said once
    // And the mode goes on.
    DragBox(mode, scene.box, scene.picture);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 2, Wait);
    QVERIFY(!mode.outlines().isEmpty());
}

void TestCutoutMode::goneWhileCutting()
{
    // The mode goes with a cut under way on a large picture: its thread
    // ends before the mode is gone, and nothing arrives afterwards.
    const TCutoutScene large = MakeCutoutScene(TSceneKind::Textured, 1600, 1200);
    auto mode = std::make_unique<TCutoutMode>();
    DragBox(*mode, large.box, large.picture);
    QVERIFY(mode->busy());
    mode.reset();
    QTest::qWait(10);
}

QTEST_GUILESS_MAIN(TestCutoutMode)
#include "tst_cutoutmode.moc"
