// Editing the outline without widgets: moves, inserts, deletes and nudges
// rewrite both lists in place, the picture always equals the original drawn
// on afresh by the outline as it now is, and the edits' undo and redo walk
// back to exactly where they started.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "registration/LineList.h"
#include "registration/OutlineDrawing.h"
#include "registration/RegistrationSession.h"
#include "support/BmpBuilder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <optional>

namespace {

// What the test knows of a point: its click, written down plainly.
struct Click {
    TPoint at;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    bool edge = false;
    TPen pen = {};
    bool line = true; // line mode at its click
};

void Register(TRegistrationSession& session, const Click& c)
{
    TClickInput input;
    input.current = {QString::number(int64_t{c.at.X} + c.xOffset), QString::number(int64_t{c.at.Y} + c.yOffset)};
    input.xOffset = c.xOffset;
    input.yOffset = c.yOffset;
    input.edgeRelative = c.edge;
    session.click(input, c.pen, c.line);
}

// A picture with a different colour in every pixel, so a pixel put back
// from the wrong place shows.
QString PhotoFile(const QTemporaryDir& dir, int width, int height)
{
    TBitmap bitmap = TBitmap::Blank(width, height);
    for (int y = 0; y < height; ++y) {
        uchar* p = bitmap.image().scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = uchar(x * 7 + y);
            p[1] = uchar(y * 5 + x / 3);
            p[2] = uchar(x ^ (y * 3));
        }
    }
    const QString path = dir.filePath(QStringLiteral("photo-%1x%2.bmp").arg(width).arg(height));
    SaveBmpFile(bitmap, path);
    return path;
}

// A session with its two lists, as the window has them.
struct Run {
    TStringLineList comma;
    TStringLineList assignment;
    TRegistrationSession session{comma, assignment};
};

// The expected outcome of any edits: a new run on the same picture file
// that registers the outline's points by clicks, in order.
struct Fresh : Run {
    Fresh(const QString& file, const QList<Click>& clicks, const std::optional<TPen>& closing = std::nullopt)
    {
        session.openPicture(file);
        for (const Click& c : clicks)
            Register(session, c);
        if (closing)
            session.closeOutline(*closing, true);
    }
};

// Where a click lands on the view at a zoom: the middle of its pixel's block.
TPoint ViewOf(TPoint at, int zoom)
{
    return TPoint{at.X * zoom + (zoom - 1) / 2, at.Y * zoom + (zoom - 1) / 2};
}

} // namespace

class TestEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void editsRewriteTheLists_data();
    void editsRewriteTheLists();
    void pictureIsAFreshDrawing();
    void randomEditsAgainstAModel_data();
    void randomEditsAgainstAModel();
    void dragIsOneEdit();
    void pressesPickWithinFiveViewPixels();
    void editModeSpendsTheOneStepUndo();
    void registrationAndResetsEndTheHistory();
    void outlineCommandsOutsideTheModeEndTheHistory_data();
    void outlineCommandsOutsideTheModeEndTheHistory();
    void typedListsAreDetected();
    void paletteBmpKeepsItsBytesWhereNoLineLies();
    void keptPixelsStayNearTheLines();

private:
    QTemporaryDir dir;
};

// Each edit against the exact text both lists must then hold. The points:
// (10, 20) plain with offsets 0; (30, 5) edge-relative with offsets -5 and
// 100; (150, 150) plain with offsets 7 and -3, on a 200 x 200 picture.
namespace {
const QString BeforeComma = "10,20\r\n25,105\r\n157,147\r\n";
const QString BeforeAssignment = "Punten[0].X:=10;\r\nPunten[0].Y:=20;\r\n"
                                 "Punten[1].X:=Left+25;\r\nPunten[1].Y:=Height-95;\r\n"
                                 "Punten[2].X:=157;\r\nPunten[2].Y:=147;\r\n";
} // namespace

void TestEdit::editsRewriteTheLists_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("comma");
    QTest::addColumn<QString>("assignment");
    const QString a0 = "Punten[0].X:=10;\r\nPunten[0].Y:=20;\r\n";
    const QString a1 = "Punten[1].X:=Left+25;\r\nPunten[1].Y:=Height-95;\r\n";
    for (const int zoom : {1, 4}) {
        const QByteArray z = " @" + QByteArray::number(zoom);
        QTest::newRow("move plain" + z)
            << zoom << "move 0 12 22" << "12,22\r\n25,105\r\n157,147\r\n"
            << "Punten[0].X:=12;\r\nPunten[0].Y:=22;\r\n" + a1 + "Punten[2].X:=157;\r\nPunten[2].Y:=147;\r\n";
        // Past the middle, an edge-relative line counts from the far edge.
        QTest::newRow("move edge-relative" + z)
            << zoom << "move 1 180 190" << "10,20\r\n175,290\r\n157,147\r\n"
            << a0 + "Punten[1].X:=Width-25;\r\nPunten[1].Y:=Height--90;\r\nPunten[2].X:=157;\r\nPunten[2].Y:=147;\r\n";
        // The new point takes the offsets and edge choice of the click that
        // made its segment, and every later pair is numbered one on.
        QTest::newRow("insert" + z)
            << zoom << "insert 1 20 12" << "10,20\r\n15,112\r\n25,105\r\n157,147\r\n"
            << a0 + "Punten[1].X:=Left+15;\r\nPunten[1].Y:=Height-88;\r\nPunten[2].X:=Left+25;\r\n"
                    "Punten[2].Y:=Height-95;\r\nPunten[3].X:=157;\r\nPunten[3].Y:=147;\r\n";
        QTest::newRow("delete first" + z)
            << zoom << "delete 0" << "25,105\r\n157,147\r\n"
            << "Punten[0].X:=Left+25;\r\nPunten[0].Y:=Height-95;\r\nPunten[1].X:=157;\r\nPunten[1].Y:=147;\r\n";
        QTest::newRow("delete middle" + z)
            << zoom << "delete 1" << "10,20\r\n157,147\r\n" << a0 + "Punten[1].X:=157;\r\nPunten[1].Y:=147;\r\n";
        QTest::newRow("delete last" + z) << zoom << "delete 2" << "10,20\r\n25,105\r\n" << a0 + a1;
        QTest::newRow("nudge" + z) << zoom << "nudge 2 -10 1" << "10,20\r\n25,105\r\n147,148\r\n"
                                   << a0 + a1 + "Punten[2].X:=147;\r\nPunten[2].Y:=148;\r\n";
        // A nudge stops at the picture's far edge, a corner of its pixels.
        QTest::newRow("nudge to the edge" + z) << zoom << "nudge 2 80 80" << "10,20\r\n25,105\r\n207,197\r\n"
                                               << a0 + a1 + "Punten[2].X:=207;\r\nPunten[2].Y:=197;\r\n";
    }
}

void TestEdit::editsRewriteTheLists()
{
    QFETCH(int, zoom);
    QFETCH(QString, edit);
    QFETCH(QString, comma);
    QFETCH(QString, assignment);
    Run run;
    TRegistrationSession& session = run.session;
    session.formCreate();
    session.zoomChange(uint8_t(zoom == 4 ? 3 : 0), uint8_t(zoom));
    Register(session, Click{{10, 20}, 0, 0, false});
    Register(session, Click{{30, 5}, -5, 100, true});
    Register(session, Click{{150, 150}, 7, -3, false});
    QCOMPARE(run.comma.text(), BeforeComma);
    QCOMPARE(run.assignment.text(), BeforeAssignment);
    QVERIFY(session.listsMatchOutline());
    session.enterEditMode(false);

    const QStringList words = edit.split(u' ');
    const int index = words[1].toInt();
    if (words[0] == "move") {
        // Taken by its handle at this zoom, dragged to the new pixel.
        const TOutlineHit hit = session.hitTest(ViewOf(session.points()[index], zoom), false);
        QCOMPARE(hit.kind, TOutlineHit::Kind::Point);
        QCOMPARE(hit.index, index);
        session.beginDrag(hit.index);
        session.dragTo(TPoint{words[2].toInt(), words[3].toInt()});
        session.endDrag();
    } else if (words[0] == "insert") {
        const TPoint at{words[2].toInt(), words[3].toInt()};
        QCOMPARE(session.hitTest(ViewOf(at, zoom), false).kind, TOutlineHit::Kind::None);
        const TOutlineHit hit = session.hitTest(ViewOf(at, zoom), true);
        QCOMPARE(hit.kind, TOutlineHit::Kind::Segment);
        QCOMPARE(hit.index, index);
        session.insertPoint(hit.index, at);
        session.endDrag();
    } else if (words[0] == "delete") {
        session.select(index);
        session.removeSelected();
    } else {
        session.select(index);
        session.nudgeSelected(words[2].toInt(), words[3].toInt());
    }
    QCOMPARE(run.comma.text(), comma);
    QCOMPARE(run.assignment.text(), assignment);
    QVERIFY(session.listsMatchOutline());
    // The count and the last point follow: the next click numbers on.
    QCOMPARE(session.state().PointIndex, int(session.points().size()));
    QCOMPARE(session.state().LastPoint, session.points().constLast());
    // Taken back, both lists are as they were; done again, as edited.
    session.undo();
    QCOMPARE(run.comma.text(), BeforeComma);
    QCOMPARE(run.assignment.text(), BeforeAssignment);
    session.redo();
    QCOMPARE(run.comma.text(), comma);
    QCOMPARE(run.assignment.text(), assignment);
}

namespace {

// The test's own record of the outline, edited as plainly as can be.
void CompareWithFresh(const Run& run, const QString& file, const QList<Click>& clicks,
                      const std::optional<TPen>& closing = std::nullopt)
{
    Fresh fresh(file, clicks, closing);
    QCOMPARE(run.session.points(), fresh.session.points());
    QCOMPARE(run.comma.text(), fresh.comma.text());
    QCOMPARE(run.assignment.text(), fresh.assignment.text());
    QVERIFY(run.session.picture().image() == fresh.session.picture().image());
}

} // namespace

void TestEdit::pictureIsAFreshDrawing()
{
    const QString file = PhotoFile(dir, 120, 90);
    Run run;
    TRegistrationSession& session = run.session;
    session.openPicture(file);
    // Lines that cross and overlap, of every width, one click in between
    // with line mode off, and a last line back over the first.
    QList<Click> clicks{
        {{10, 10}, 0, 0, false, TPen{ColorOfIndex(9), 1}},   {{100, 80}, 0, 0, false, TPen{ColorOfIndex(10), 5}},
        {{100, 10}, 3, 4, true, TPen{ColorOfIndex(12), 2}},  {{10, 80}, 0, 0, false, TPen{ColorOfIndex(0), 4}, false},
        {{60, 5}, -2, 0, false, TPen{ColorOfIndex(14), 3}},  {{60, 85}, 0, 0, false, TPen{ColorOfIndex(15), 1}},
        {{12, 12}, 0, 0, false, TPen{ColorOfIndex(5), 3}},
    };
    for (const Click& c : clicks)
        Register(session, c);
    CompareWithFresh(run, file, clicks);
    session.enterEditMode(false);

    // A point dragged across the picture in steps, every step exact.
    session.beginDrag(1);
    for (const TPoint at : {TPoint{90, 70}, TPoint{50, 40}, TPoint{0, 89}, TPoint{119, 0}, TPoint{70, 60}}) {
        session.dragTo(at);
        clicks[1].at = at;
        CompareWithFresh(run, file, clicks);
    }
    session.endDrag();
    // A new point splits the crossing segment; both halves keep its pen.
    session.insertPoint(3, TPoint{40, 50});
    session.endDrag();
    clicks.insert(3, clicks[3]);
    clicks[3].at = TPoint{40, 50};
    CompareWithFresh(run, file, clicks);
    // The first point goes: its segment with it.
    session.select(0);
    session.removeSelected();
    clicks.removeFirst();
    CompareWithFresh(run, file, clicks);
    // A middle point goes: its neighbours join with the later segment's pen.
    session.select(3);
    session.removeSelected();
    clicks.removeAt(3);
    CompareWithFresh(run, file, clicks);
    // Off the picture's far corner.
    session.select(int(clicks.size()) - 1);
    session.nudgeSelected(500, 500);
    clicks.last().at = TPoint{120, 90};
    CompareWithFresh(run, file, clicks);
}

void TestEdit::randomEditsAgainstAModel_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("open") << false;
    // Its first point taken and put back moves the closing segment's end.
    QTest::newRow("closed") << true;
}

void TestEdit::randomEditsAgainstAModel()
{
    QFETCH(bool, closed);
    const QString file = PhotoFile(dir, 80, 60);
    QRandomGenerator random(closed ? 20270105 : 20261214);
    Run run;
    TRegistrationSession& session = run.session;
    session.openPicture(file);
    const auto randomPoint = [&] { return TPoint{int(random.bounded(80)), int(random.bounded(60))}; };
    QList<Click> model;
    for (int i = 0; i < 24; ++i) {
        model.append(Click{randomPoint(), int(random.bounded(7)) - 3, int(random.bounded(7)) - 3, random.bounded(2) == 1,
                           TPen{ColorOfIndex(int(random.bounded(16))), 1 + int(random.bounded(5))},
                           random.bounded(5) != 0});
        Register(session, model.last());
    }
    std::optional<TPen> closing;
    if (closed) {
        closing = TPen{ColorOfIndex(11), 3};
        session.closeOutline(*closing, true);
    }
    const QImage startPicture = session.picture().image().copy();
    const QString startComma = run.comma.text();
    const QString startAssignment = run.assignment.text();
    session.enterEditMode(false);

    // The model's history: whole outlines, the plainest undo there is.
    QList<QList<Click>> undos;
    QList<QList<Click>> redos;
    const auto edited = [&](const QList<Click>& before) {
        undos.append(before);
        redos.clear();
    };
    for (int step = 0; step < 1000; ++step) {
        const QList<Click> before = model;
        const int n = int(model.size());
        const quint32 kind = random.bounded(100);
        if (kind < 25 && n > 0) { // drag through a few places
            const int i = int(random.bounded(n));
            session.beginDrag(i);
            for (int k = 0, moves = 1 + int(random.bounded(3)); k < moves; ++k) {
                model[i].at = randomPoint();
                session.dragTo(model[i].at);
            }
            session.endDrag();
            if (!(model[i].at == before[i].at))
                edited(before);
        } else if (kind < 40 && n >= 2) {
            const int i = 1 + int(random.bounded(n - 1));
            Click c = model[i];
            c.at = randomPoint();
            model.insert(i, c);
            session.insertPoint(i, c.at);
            session.endDrag();
            edited(before);
        } else if (kind < 55 && n > (closed ? 3 : 0)) { // a closed outline keeps three points
            const int i = int(random.bounded(n));
            model.removeAt(i);
            session.select(i);
            session.removeSelected();
            edited(before);
        } else if (kind < 70 && n > 0) {
            const int i = int(random.bounded(n));
            const int dx = int(random.bounded(21)) - 10;
            const int dy = int(random.bounded(21)) - 10;
            model[i].at = TPoint{std::clamp(model[i].at.X + dx, 0, 80), std::clamp(model[i].at.Y + dy, 0, 60)};
            session.select(i);
            session.nudgeSelected(dx, dy);
            if (!(model[i].at == before[i].at))
                edited(before);
        } else if (kind < 88) {
            QCOMPARE(session.undoEnabled(), !undos.isEmpty());
            session.undo();
            if (!undos.isEmpty()) {
                redos.append(model);
                model = undos.takeLast();
            }
        } else {
            QCOMPARE(session.redoEnabled(), !redos.isEmpty());
            session.redo();
            if (!redos.isEmpty()) {
                undos.append(model);
                model = redos.takeLast();
            }
        }
        CompareWithFresh(run, file, model, closing);
        if (QTest::currentTestFailed()) {
            qWarning("after step %d", step);
            return;
        }
    }
    // Every edit taken back: where it all began.
    while (session.undoEnabled())
        session.undo();
    QVERIFY(session.picture().image() == startPicture);
    QCOMPARE(run.comma.text(), startComma);
    QCOMPARE(run.assignment.text(), startAssignment);
}

void TestEdit::dragIsOneEdit()
{
    Run run;
    TRegistrationSession& session = run.session;
    session.formCreate();
    for (const TPoint p : {TPoint{20, 20}, TPoint{120, 30}, TPoint{60, 150}})
        Register(session, Click{p});
    const QImage start = session.picture().image().copy();
    session.enterEditMode(false);
    QVERIFY(!session.undoEnabled());

    // Many steps, one edit; taken back in one.
    session.beginDrag(1);
    for (int x = 121; x < 180; x += 7)
        session.dragTo(TPoint{x, x / 2});
    session.endDrag();
    QVERIFY(session.undoEnabled());
    session.undo();
    QVERIFY(!session.undoEnabled());
    QCOMPARE(session.points()[1], (TPoint{120, 30}));
    QVERIFY(session.picture().image() == start);

    // A drag that comes back where it began is no edit.
    session.beginDrag(1);
    session.dragTo(TPoint{10, 10});
    session.dragTo(TPoint{120, 30});
    session.endDrag();
    QVERIFY(!session.undoEnabled());

    // Escape in a drag puts the point back.
    session.beginDrag(2);
    session.dragTo(TPoint{190, 190});
    session.cancelDrag();
    QCOMPARE(session.points()[2], (TPoint{60, 150}));
    QVERIFY(session.picture().image() == start);
    QVERIFY(!session.undoEnabled());

    // Inserted and dragged: one edit, and undo takes the point away whole.
    session.insertPoint(1, TPoint{70, 25});
    session.dragTo(TPoint{75, 5});
    session.endDrag();
    QCOMPARE(session.points().size(), 4);
    QCOMPARE(session.points()[1], (TPoint{75, 5}));
    session.undo();
    QCOMPARE(session.points().size(), 3);
    QVERIFY(!session.undoEnabled());
    QVERIFY(session.picture().image() == start);
    session.redo();
    QCOMPARE(session.points()[1], (TPoint{75, 5}));

    // An insert given up with Escape leaves nothing behind.
    session.insertPoint(3, TPoint{90, 90});
    session.cancelDrag();
    QCOMPARE(session.points().size(), 4);
    session.undo();
    QCOMPARE(session.points().size(), 3);
    QVERIFY(session.picture().image() == start);
}

void TestEdit::pressesPickWithinFiveViewPixels()
{
    Run run;
    TRegistrationSession& session = run.session;
    session.formCreate();
    Register(session, Click{{50, 50}});
    Register(session, Click{{52, 50}});
    Register(session, Click{{52, 150}});
    session.enterEditMode(false);
    // At 1:1 two points two pixels apart: the nearer one; a tie goes to
    // the later, whose handle is drawn on top.
    QCOMPARE(session.hitTest(TPoint{49, 50}, false).index, 0);
    QCOMPARE(session.hitTest(TPoint{51, 50}, false).index, 1);
    QCOMPARE(session.hitTest(TPoint{57, 50}, false).index, 1);
    QCOMPARE(session.hitTest(TPoint{58, 50}, false).kind, TOutlineHit::Kind::None);
    QCOMPARE(session.hitTest(TPoint{55, 54}, false).index, 1); // 3-4-5
    QCOMPARE(session.hitTest(TPoint{56, 54}, false).kind, TOutlineHit::Kind::None);
    // Segments only with insert, and only where no point is in reach.
    QCOMPARE(session.hitTest(TPoint{57, 100}, false).kind, TOutlineHit::Kind::None);
    const TOutlineHit onSegment = session.hitTest(TPoint{57, 100}, true);
    QCOMPARE(onSegment.kind, TOutlineHit::Kind::Segment);
    QCOMPARE(onSegment.index, 2);
    QCOMPARE(session.hitTest(TPoint{58, 100}, true).kind, TOutlineHit::Kind::None);
    // At 800 % the same five view pixels are less than a bitmap pixel.
    session.zoomChange(7, 8);
    const TPoint centre{52 * 8 + 3, 50 * 8 + 3};
    QCOMPARE(session.hitTest(TPoint{centre.X + 5, centre.Y}, false).index, 1);
    QCOMPARE(session.hitTest(TPoint{centre.X + 6, centre.Y}, false).kind, TOutlineHit::Kind::None);
    QCOMPARE(session.hitTest(TPoint{centre.X, centre.Y + 400}, true).index, 2);
}

void TestEdit::editModeSpendsTheOneStepUndo()
{
    Run run;
    TRegistrationSession& session = run.session;
    session.formCreate();
    Register(session, Click{{20, 20}});
    Register(session, Click{{100, 20}});
    QVERIFY(session.undoEnabled());
    const QImage twoPoints = session.picture().image().copy();
    session.enterEditMode(false);
    // After edits the snapshot would restore a stale picture: it is gone.
    QVERIFY(!session.undoEnabled());
    QVERIFY(session.state().UndoDone);
    session.select(1);
    session.nudgeSelected(0, 50); // the last point now at (100, 70)
    QVERIFY(session.undoEnabled());
    session.leaveEditMode();
    QVERIFY(!session.undoEnabled());
    QVERIFY(!session.redoEnabled());
    const QImage edited = session.picture().image().copy();
    session.undo(); // the one step back is spent: nothing happens
    QVERIFY(session.picture().image() == edited);
    QCOMPARE(session.points().size(), 2);
    // Back in the mode, the edits are still there to take back.
    session.enterEditMode(false);
    QVERIFY(session.undoEnabled());
    session.undo();
    QVERIFY(session.picture().image() == twoPoints);
    session.redo();
    session.leaveEditMode();
    // The next click draws from where the last point is now, numbers on,
    // and its own undo is the one step back again.
    Register(session, Click{{100, 120}});
    QCOMPARE(run.comma.text(), QString("20,20\r\n100,70\r\n100,120\r\n"));
    QCOMPARE(session.picture().image().pixel(100, 95), qRgb(0, 0, 0));
    QCOMPARE(session.picture().image().pixel(100, 45), qRgb(255, 255, 255));
    QVERIFY(session.undoEnabled());
    session.undo();
    QVERIFY(session.picture().image() == edited);
}

void TestEdit::registrationAndResetsEndTheHistory()
{
    const QString file = PhotoFile(dir, 60, 40);
    Run run;
    TRegistrationSession& session = run.session;
    session.openPicture(file);
    const auto editSome = [&] {
        for (const TPoint p : {TPoint{5, 5}, TPoint{50, 30}})
            Register(session, Click{p});
        session.enterEditMode(false);
        session.select(0);
        session.nudgeSelected(1, 1);
        QVERIFY(session.undoEnabled());
    };
    editSome();
    // A registration: the mode and its history end.
    session.leaveEditMode();
    Register(session, Click{{30, 30}});
    session.enterEditMode(false);
    QVERIFY(!session.undoEnabled());
    session.leaveEditMode();

    for (const char* reset : {"clear", "new", "open"}) {
        editSome();
        if (qstrcmp(reset, "clear") == 0)
            session.clear();
        else if (qstrcmp(reset, "new") == 0)
            session.newBitmap(60, 40);
        else
            session.openPicture(file);
        QVERIFY2(!session.editing(), reset);
        QVERIFY2(session.points().isEmpty(), reset);
        session.enterEditMode(false);
        QVERIFY2(!session.undoEnabled(), reset);
        session.leaveEditMode();
    }
    // A clear whose file is gone changes nothing but still ends the mode.
    editSome();
    QVERIFY(QFile::remove(file));
    QVERIFY_THROWS_EXCEPTION(std::exception, session.clear());
    QVERIFY(!session.editing());
    QCOMPARE(session.points().size(), 2);
}

// The edits' steps name outlines and points by their places: an outline
// command between two stays in the mode (one removed, say) would have them
// act on the wrong outline, or on points it no longer has.
void TestEdit::outlineCommandsOutsideTheModeEndTheHistory_data()
{
    QTest::addColumn<QString>("command");
    for (const char* command : {"new", "remove", "rename", "hole", "close"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void TestEdit::outlineCommandsOutsideTheModeEndTheHistory()
{
    QFETCH(QString, command);
    Run run;
    TRegistrationSession& session = run.session;
    session.openPicture(PhotoFile(dir, 60, 40));
    for (const TPoint p : {TPoint{5, 5}, TPoint{50, 5}, TPoint{50, 30}, TPoint{5, 30}})
        Register(session, Click{p});
    // Edits of two outlines: one added, a point of the first removed.
    session.enterEditMode(false);
    session.newOutline();
    session.selectOutline(0);
    session.select(3);
    session.removeSelected();
    session.leaveEditMode();
    if (command == QLatin1String("new"))
        session.newOutline();
    else if (command == QLatin1String("remove"))
        session.removeOutline(); // the first: the second takes its place
    else if (command == QLatin1String("rename"))
        session.renameOutline(QStringLiteral("Knop"));
    else if (command == QLatin1String("hole"))
        session.setHole(true);
    else
        session.closeOutline(TPen{}, true);
    session.enterEditMode(false);
    QVERIFY(!session.undoEnabled());
    const int outlines = session.outlineCount();
    const QList<TPoint> points = session.points();
    session.undo();
    QCOMPARE(session.outlineCount(), outlines);
    QCOMPARE(session.points(), points);
}

void TestEdit::typedListsAreDetected()
{
    Run run;
    TRegistrationSession& session = run.session;
    session.formCreate();
    Register(session, Click{{10, 10}});
    Register(session, Click{{20, 25}, 5, 5, true});
    QVERIFY(session.listsMatchOutline());
    const QString assignment = run.assignment.text();
    // Typed into the comma list: no longer the lines the points wrote.
    run.comma = TStringLineList("10,10\r\n25,30\r\n99,99");
    QVERIFY(!session.listsMatchOutline());
    // Asked to, the mode writes both lists anew from the points.
    session.enterEditMode(true);
    QCOMPARE(run.comma.text(), QString("10,10\r\n25,30\r\n"));
    QCOMPARE(run.assignment.text(), assignment);
    QVERIFY(session.listsMatchOutline());
}

void TestEdit::paletteBmpKeepsItsBytesWhereNoLineLies()
{
    // An 8-bit file whose palette has two entries of the same colour, so
    // only the kept bits, not the colour, can say which index was there.
    BmpFields fields;
    fields.width = 64;
    fields.height = 48;
    fields.bitCount = 8;
    for (int i = 0; i < 256; ++i)
        fields.palette.append(qRgb(i, 255 - i, (i * 3) & 0xFF));
    fields.palette[201] = fields.palette[200];
    QByteArray rows;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            rows.append(char(x < 32 ? 200 + (x + y) % 2 : (x * 4 + y) & 0xFF));
    fields.pixels = rows;
    const QString file = dir.filePath(QStringLiteral("palette.bmp"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(BuildBmp(fields));
    }
    Run run;
    TRegistrationSession& session = run.session;
    session.openPicture(file);
    // A line across the top rows, then moved down and away from them.
    QList<Click> clicks{{{2, 3}, 0, 0, false, TPen{ColorOfIndex(12), 3}},
                        {{60, 6}, 0, 0, false, TPen{ColorOfIndex(12), 3}},
                        {{60, 40}, 0, 0, false, TPen{ColorOfIndex(9), 1}}};
    for (const Click& c : clicks)
        Register(session, c);
    const QString drawn = dir.filePath(QStringLiteral("drawn.bmp"));
    session.document().save(drawn);
    session.enterEditMode(false);
    session.select(0);
    session.nudgeSelected(0, 40); // the first segment now runs from (2, 43)
    clicks[0].at = TPoint{2, 43};
    const QString edited = dir.filePath(QStringLiteral("edited.bmp"));
    session.document().save(edited);

    // Byte for byte the file a fresh drawing of the final outline writes.
    Fresh fresh(file, clicks);
    const QString expected = dir.filePath(QStringLiteral("fresh.bmp"));
    fresh.session.document().save(expected);
    QFile a(edited);
    QFile b(expected);
    QFile original(file);
    QFile before(drawn);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly)
            && before.open(QIODevice::ReadOnly));
    const QByteArray editedBytes = a.readAll();
    QCOMPARE(editedBytes, b.readAll());
    // Where the line stood (rows 2 to 4 of the picture, bottom-up in the
    // file) and no line lies now, the file's own indices are back,
    // duplicates included.
    const QByteArray originalBytes = original.readAll();
    const int offset = int(originalBytes.size()) - 48 * 64;
    const QByteArray drawnBytes = before.readAll();
    for (int y = 2; y <= 4; ++y) {
        const int fileRow = 47 - y;
        QVERIFY(drawnBytes.mid(offset + fileRow * 64, 56) != originalBytes.mid(offset + fileRow * 64, 56));
        QCOMPARE(editedBytes.mid(offset + fileRow * 64, 56), originalBytes.mid(offset + fileRow * 64, 56));
    }
}

void TestEdit::keptPixelsStayNearTheLines()
{
    Run run;
    TRegistrationSession& session = run.session;
    session.formCreate();
    session.newBitmap(3000, 2000);
    // Three hundred points round an ellipse that fills the picture.
    for (int i = 0; i < 300; ++i) {
        const double a = 2 * M_PI * i / 300;
        Register(session, Click{{int(1500 + 1400 * std::cos(a)), int(1000 + 900 * std::sin(a))}, 0, 0, false,
                                TPen{0, 5}});
    }
    const int64_t kept = session.originalPixels().keptPixels();
    QVERIFY(kept > 0);
    QVERIFY2(kept * 10 <= int64_t{3000} * 2000, qPrintable(QString::number(kept)));
    // Edits keep what their new lines cover, and no more than that.
    session.enterEditMode(false);
    session.beginDrag(0);
    session.dragTo(TPoint{1500, 1000});
    session.endDrag();
    const int64_t afterEdit = session.originalPixels().keptPixels();
    QVERIFY(afterEdit > kept);
    QVERIFY(afterEdit - kept <= 2 * 1500 / 32 * 3 * 32 * 32);
}

QTEST_GUILESS_MAIN(TestEdit)
#include "tst_edit.moc"
