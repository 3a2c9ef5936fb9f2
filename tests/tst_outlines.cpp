// Several outlines on one picture, without widgets: each outline's lists
// and name, switching, roles, renaming; whole outlines registered closed,
// closing by command; points shared by landing on them, moved together;
// outline commands as steps of undo and redo; and the picture after random
// actions across outlines against a model that draws every segment afresh
// in the order they were drawn.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "exchange/OutlineLimits.h"
#include "registration/LineList.h"
#include "registration/OutlineDrawing.h"
#include "registration/RegistrationSession.h"
#include "support/ErrorOf.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A session whose outlines keep their lists as plain text.
struct Run {
    TRegistrationSession session{[](bool) { return std::make_unique<TStringLineList>(); }};
    const TPen pen{ColorOfIndex(9), 1};

    void click(TPoint at, int32_t xOffset = 0, bool edge = false, std::optional<TPoint> view = std::nullopt,
               const TPen& with = TPen{ColorOfIndex(9), 1}, bool line = true)
    {
        TClickInput input;
        input.current = {QString::number(int64_t{at.X} + xOffset), QString::number(at.Y)};
        input.xOffset = xOffset;
        input.edgeRelative = edge;
        input.view = view;
        session.click(input, with, line);
    }
    QString comma(int outline) const { return session.commaListOf(outline).text(); }
    QString assignment(int outline) const { return session.assignmentListOf(outline).text(); }
};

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
    const QString path = dir.filePath(QStringLiteral("foto-%1x%2.bmp").arg(width).arg(height));
    SaveBmpFile(bitmap, path);
    return path;
}

} // namespace

class TestOutlines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void eachOutlineHasItsLists();
    void namesAreChecked_data();
    void namesAreChecked();
    void aWholeOutlineGoesIntoAnOutlineOfItsOwn();
    void closingByCommand();
    void importedOutlinesAreOneAction();
    void outlineCommandsAreStepsOfUndo();
    void clicksLandOnOtherOutlines();
    void sharedPointsMoveTogether();
    void resetsLeaveOnePunten();
    void randomActionsAgainstAModel();

private:
    QTemporaryDir dir;
};

// Clicks go to the current outline; its lines use its name; switching back
// and on numbers on in each; "Punten" gives exactly the lines of old.
void TestOutlines::eachOutlineHasItsLists()
{
    Run run;
    TRegistrationSession& s = run.session;
    s.formCreate();
    run.click({10, 20});
    run.click({30, 20}, 5);
    QCOMPARE(s.outlineCount(), 1);
    QCOMPARE(s.outlineAt(0).name(), QStringLiteral("Punten"));
    s.newOutline();
    QCOMPARE(s.outlineCount(), 2);
    QCOMPARE(s.currentOutline(), 1);
    QCOMPARE(s.outlineAt(1).name(), QStringLiteral("Punten2"));
    QCOMPARE(s.state().PointIndex, 0);
    QVERIFY(s.state().NoPreviousPoint); // the new outline's first click draws no line
    s.renameOutline(QStringLiteral("Knop"));
    run.click({150, 160}, 0, true);
    run.click({40, 50});
    s.setHole(true);
    QCOMPARE(run.comma(1), QStringLiteral("150,160\r\n40,50\r\n"));
    QCOMPARE(run.assignment(1), QStringLiteral("Knop[0].X:=Width-50;\r\nKnop[0].Y:=Height-40;\r\n"
                                               "Knop[1].X:=40;\r\nKnop[1].Y:=50;\r\n"));
    QVERIFY(s.outlineAt(1).hole());
    QVERIFY(!s.outlineAt(0).hole());
    // Back to the first: its count and last point are its own again.
    s.selectOutline(0);
    QCOMPARE(s.state().PointIndex, 2);
    QCOMPARE(s.state().LastPoint, (TPoint{30, 20}));
    run.click({30, 40});
    QCOMPARE(run.comma(0), QStringLiteral("10,20\r\n35,20\r\n30,40\r\n"));
    QCOMPARE(run.assignment(0), QStringLiteral("Punten[0].X:=10;\r\nPunten[0].Y:=20;\r\nPunten[1].X:=35;\r\n"
                                               "Punten[1].Y:=20;\r\nPunten[2].X:=30;\r\nPunten[2].Y:=40;\r\n"));
    // The line went from the first outline's last point, not the other's.
    QCOMPARE(s.picture().image().pixel(30, 30), qRgb(255, 0, 0));
    QCOMPARE(s.picture().image().pixel(40, 45), qRgb(255, 255, 255));
    // Renaming writes every assignment line anew; typed comma lines stay.
    s.commaListOf(0).appendLine(QStringLiteral("getypt"));
    s.renameOutline(QStringLiteral("Romp"));
    QVERIFY(run.assignment(0).startsWith(QStringLiteral("Romp[0].X:=10;\r\nRomp[0].Y:=20;\r\n")));
    QVERIFY(run.comma(0).endsWith(QStringLiteral("getypt\r\n")));
}

void TestOutlines::namesAreChecked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error"); // empty: taken
    const QString invalid = QStringLiteral(": een naam begint met een letter of _, gevolgd door letters, cijfers en _, "
                                           "en is geen gereserveerd woord van Pascal");
    QTest::newRow("a plain name") << "Knop_2" << QString();
    QTest::newRow("an underscore first") << "_Rand" << QString();
    QTest::newRow("a digit first") << "2Knop" << QStringLiteral("\"2Knop\" is geen geldige naam") + invalid;
    QTest::newRow("a space") << "Mijn knop" << QStringLiteral("\"Mijn knop\" is geen geldige naam") + invalid;
    QTest::newRow("a letter beyond ASCII") << "Kn\u00f6p" << QStringLiteral("\"Kn\u00f6p\" is geen geldige naam") + invalid;
    QTest::newRow("a reserved word") << "Array" << QStringLiteral("\"Array\" is geen geldige naam") + invalid;
    QTest::newRow("empty") << "" << QStringLiteral("\"\" is geen geldige naam") + invalid;
    const QString used = QStringLiteral(" kan geen omtrek noemen: C, C++ of de geschreven code gebruikt die naam al");
    QTest::newRow("a word of C") << "int" << QStringLiteral("\"int\"") + used;
    QTest::newRow("the region's function") << "maakregio" << QStringLiteral("\"maakregio\"") + used;
    QTest::newRow("taken, in another case") << "PUNTEN"
                                            << QStringLiteral("De naam \"Punten\" is al in gebruik voor een andere omtrek");
}

void TestOutlines::namesAreChecked()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    Run run;
    run.session.formCreate();
    run.session.newOutline();
    if (error.isEmpty()) {
        QCOMPARE(ErrorOf([&] { run.session.renameOutline(name); }), QStringLiteral("(no error)"));
        QCOMPARE(run.session.outlineAt(1).name(), name);
    } else {
        QCOMPARE(ErrorOf([&] { run.session.renameOutline(name); }), error);
        QCOMPARE(run.session.outlineAt(1).name(), QStringLiteral("Punten2"));
    }
    // A label beside the name: free text, any name's or repeated, trimmed;
    // name and label one step, one undo.
    if (error.isEmpty()) {
        run.session.renameOutline(name, QStringLiteral("  coffee cup "));
        QCOMPARE(run.session.outlineAt(1).label(), QStringLiteral("coffee cup"));
        run.session.selectOutline(0);
        run.session.renameOutline(QStringLiteral("Punten"), QStringLiteral("coffee cup"));
        QCOMPARE(run.session.outlineAt(0).label(), QStringLiteral("coffee cup"));
        run.session.selectOutline(1);
        run.session.renameOutline(QStringLiteral("Andere"), QStringLiteral("mok"));
        run.session.undo();
        QCOMPARE(run.session.outlineAt(1).name(), name);
        QCOMPARE(run.session.outlineAt(1).label(), QStringLiteral("coffee cup"));
        // No longer than a work keeps a label: such a work could not be saved.
        QCOMPARE(ErrorOf([&] { run.session.renameOutline(name, QString(ImportMaxLabelLength + 1, u'x')); }),
                 QStringLiteral("Een label is ten hoogste 255 tekens lang"));
        QCOMPARE(run.session.outlineAt(1).label(), QStringLiteral("coffee cup"));
        run.session.renameOutline(name, QString(ImportMaxLabelLength, u'x'));
        QCOMPARE(run.session.outlineAt(1).label().size(), ImportMaxLabelLength);
    }
}

// The trace's outline (or a closed path) is whole: into an outline of its
// own when the current one has points, its closing segment drawn; one undo
// takes it all back, the outline with it.
// Outlines from a file: each whole outline in one of its own, the first in
// the empty current one; a name that is taken, no identifier or empty keeps
// the outline's own; roles kept; empty ones passed over; one undo takes the
// whole import back, the filled outline's own name and role included.
void TestOutlines::importedOutlinesAreOneAction()
{
    Run run;
    TRegistrationSession& s = run.session;
    s.openPicture(PhotoFile(dir, 60, 40));
    const QImage original = s.picture().image().copy();
    s.renameOutline(QStringLiteral("Eerst"));
    s.setHole(true);
    const QList<TNamedOutline> file{{QStringLiteral("Lijf"), false, {{5, 5}, {50, 5}, {50, 35}, {5, 35}}, false, QStringLiteral("body"), true},
                                    {QStringLiteral("Leeg"), false, {}},
                                    {QStringLiteral("Scherm"), true, {{15, 10}, {40, 10}, {40, 25}}},
                                    {QStringLiteral("lijf"), false, {{52, 2}, {58, 2}}},
                                    {QStringLiteral("begin"), false, {{55, 30}}},
                                    {QString(), false, {{1, 38}, {3, 38}, {2, 36}}}};
    s.importOutlines(file, 0, 0, false, run.pen, true);
    QCOMPARE(s.outlineCount(), 5);
    QStringList names;
    for (int i = 0; i < s.outlineCount(); ++i)
        names << s.outlineAt(i).name() + (s.outlineAt(i).hole() ? QStringLiteral("/Gat") : QString());
    QCOMPARE(names, (QStringList{"Lijf", "Scherm/Gat", "Punten2", "Punten3", "Punten4"}));
    // Each knows its label and what its points name.
    QCOMPARE(s.outlineAt(0).label(), QStringLiteral("body"));
    QVERIFY(s.outlineAt(0).cornerPoints());
    QVERIFY(!s.outlineAt(1).cornerPoints());
    QVERIFY(s.outlineAt(0).closed());
    QVERIFY(!s.outlineAt(2).closed()); // two points make no whole outline
    QCOMPARE(run.comma(1), QStringLiteral("15,10\r\n40,10\r\n40,25\r\n"));
    QCOMPARE(run.assignment(1).section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Scherm[0].X:=15;"));
    QCOMPARE(s.currentOutline(), 4);
    QCOMPARE(s.picture().image().pixel(20, 5), qRgb(255, 0, 0));
    QVERIFY(s.undoEnabled());
    s.undo();
    QCOMPARE(s.outlineCount(), 1);
    QCOMPARE(s.outlineAt(0).name(), QStringLiteral("Eerst"));
    QVERIFY(s.outlineAt(0).hole());
    QVERIFY(s.outlineAt(0).isEmpty());
    QCOMPARE(s.outlineAt(0).label(), QString());
    QVERIFY(!s.outlineAt(0).cornerPoints());
    QCOMPARE(run.comma(0), QString());
    QCOMPARE(s.picture().image(), original);
    QVERIFY(!s.undoEnabled());
    // Onto an outline with points: all of them after it, and undo leaves it be.
    run.click({2, 2});
    run.click({8, 2});
    const QImage clicked = s.picture().image().copy();
    s.importOutlines(file.mid(0, 1), 0, 0, false, run.pen, true);
    QCOMPARE(s.outlineCount(), 2);
    QCOMPARE(s.outlineAt(0).points(), (QList<TPoint>{{2, 2}, {8, 2}}));
    s.undo();
    QCOMPARE(s.outlineCount(), 1);
    QCOMPARE(s.currentOutline(), 0);
    QCOMPARE(s.picture().image(), clicked);
    QCOMPARE(s.state().PointIndex, 2);
    // Nothing to import is no action.
    s.importOutlines({{QStringLiteral("x"), false, {}}}, 0, 0, false, run.pen, true);
    QCOMPARE(s.outlineCount(), 1);
}

void TestOutlines::aWholeOutlineGoesIntoAnOutlineOfItsOwn()
{
    Run run;
    TRegistrationSession& s = run.session;
    s.openPicture(PhotoFile(dir, 60, 40));
    const QImage original = s.picture().image().copy();
    run.click({2, 2});
    run.click({8, 2});
    const QImage afterClicks = s.picture().image().copy();
    const QList<TPoint> square{{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    s.registerPoints(square, 0, 0, false, run.pen, true, true);
    QCOMPARE(s.outlineCount(), 2);
    QCOMPARE(s.currentOutline(), 1);
    QVERIFY(s.outlineAt(1).closed());
    QCOMPARE(s.outlineAt(1).points(), square);
    QCOMPARE(run.comma(1), QStringLiteral("10,10\r\n30,10\r\n30,30\r\n10,30\r\n"));
    // Every side drawn, the closing one (from 10,30 back to 10,10) too; not
    // joined to the first outline's last point.
    for (const TPoint p : {TPoint{20, 10}, TPoint{30, 20}, TPoint{20, 30}, TPoint{10, 20}})
        QCOMPARE(s.picture().image().pixel(p.X, p.Y), qRgb(255, 0, 0));
    QCOMPARE(s.picture().image().pixel(9, 6), original.pixel(9, 6));
    QVERIFY(s.undoEnabled());
    s.undo();
    QCOMPARE(s.outlineCount(), 1);
    QCOMPARE(s.currentOutline(), 0);
    QCOMPARE(s.picture().image(), afterClicks);
    QCOMPARE(s.state().PointIndex, 2);
    QVERIFY(!s.undoEnabled());
    // Into an empty current outline, it stays there.
    s.newOutline();
    s.registerPoints(square, 0, 0, false, run.pen, true, true);
    QCOMPARE(s.outlineCount(), 2);
    // A click after it starts a new outline: a closed one is whole.
    run.click({50, 5});
    QCOMPARE(s.outlineCount(), 3);
    QCOMPARE(s.outlineAt(2).points(), (QList<TPoint>{{50, 5}}));
    s.undo();
    QCOMPARE(s.outlineCount(), 2);
    QCOMPARE(s.currentOutline(), 1);
}

void TestOutlines::closingByCommand()
{
    Run run;
    TRegistrationSession& s = run.session;
    s.openPicture(PhotoFile(dir, 60, 40));
    run.click({10, 10});
    run.click({40, 10});
    QVERIFY(!s.canCloseOutline()); // two points: nothing to close
    run.click({40, 30});
    const QImage open = s.picture().image().copy();
    const QString lists = run.comma(0) + run.assignment(0);
    const TPen green{ColorOfIndex(10), 2};
    s.closeOutline(green, true);
    QVERIFY(s.outlineAt(0).closed());
    QCOMPARE(run.comma(0) + run.assignment(0), lists); // no point is added
    QCOMPARE(s.picture().image().pixel(25, 20), qRgb(0, 255, 0)); // halfway back to the first
    QVERIFY(!s.canCloseOutline());
    s.undo();
    QVERIFY(!s.outlineAt(0).closed());
    QCOMPARE(s.picture().image(), open);
    // In the edit mode it is an edit: undone and done again.
    s.enterEditMode(false);
    s.closeOutline(green, true);
    s.undo();
    QCOMPARE(s.picture().image(), open);
    s.redo();
    QVERIFY(s.outlineAt(0).closed());
    QCOMPARE(s.picture().image().pixel(25, 20), qRgb(0, 255, 0));
    // Its first point moved: the closing segment follows.
    s.beginDrag(0);
    s.dragTo({10, 30});
    s.endDrag();
    QCOMPARE(s.picture().image().pixel(25, 30), qRgb(0, 255, 0));
}

// Outside the edit mode each outline command is the one step back; in it,
// a step among the edits.
void TestOutlines::outlineCommandsAreStepsOfUndo()
{
    Run run;
    TRegistrationSession& s = run.session;
    s.openPicture(PhotoFile(dir, 60, 40));
    const QImage original = s.picture().image().copy();
    run.click({5, 5});
    run.click({25, 5});
    run.click({25, 25});
    const QImage picture = s.picture().image().copy();
    s.newOutline();
    QVERIFY(s.undoEnabled());
    s.undo();
    QCOMPARE(s.outlineCount(), 1);
    QVERIFY(!s.undoEnabled()); // once
    s.newOutline();
    s.renameOutline(QStringLiteral("Gat"));
    s.undo();
    QCOMPARE(s.outlineAt(1).name(), QStringLiteral("Punten2"));
    s.setHole(true);
    s.undo();
    QVERIFY(!s.outlineAt(1).hole());
    // Removing an outline takes its lines and lists; undo brings them back.
    s.selectOutline(0);
    s.commaListOf(0).appendLine(QStringLiteral("getypt"));
    const QString typed = run.comma(0);
    s.removeOutline();
    QCOMPARE(s.outlineCount(), 1);
    QCOMPARE(s.outlineAt(0).name(), QStringLiteral("Punten2"));
    QCOMPARE(s.picture().image(), original); // its lines went with it
    s.undo();
    QCOMPARE(s.outlineCount(), 2);
    QCOMPARE(s.currentOutline(), 0);
    QCOMPARE(run.comma(0), typed);
    QCOMPARE(s.picture().image(), picture);
    // The last one cannot go.
    s.removeOutline();
    s.removeOutline();
    QCOMPARE(s.outlineCount(), 1);
    // In the edit mode: every command a step, walked back and forth.
    s.undo();
    s.enterEditMode(false);
    s.newOutline();
    s.renameOutline(QStringLiteral("Knop"));
    s.setHole(true);
    s.undo();
    s.undo();
    s.undo();
    QCOMPARE(s.outlineCount(), 2);
    s.redo();
    s.redo();
    s.redo();
    QCOMPARE(s.outlineCount(), 3);
    QCOMPARE(s.outlineAt(2).name(), QStringLiteral("Knop"));
    QVERIFY(s.outlineAt(2).hole());
}

// With other outlines on the picture, a click near one of their points
// lands on it and shares it; near a segment, on its nearest pixel; far from
// both, where it is. Off, it lands where it is.
void TestOutlines::clicksLandOnOtherOutlines()
{
    Run run;
    TRegistrationSession& s = run.session;
    s.formCreate();
    s.zoomChange(2, 3); // 300 %
    run.click({10, 10}, 0, false, TPoint{31, 31});
    run.click({40, 10}, 0, false, TPoint{121, 31});
    s.newOutline();
    // 4 view pixels from 40,10's centre (121, 31): on it, shared.
    run.click({41, 11}, 7, false, TPoint{124, 34});
    QCOMPARE(s.outlineAt(1)[0].at, (TPoint{40, 10}));
    QCOMPARE(run.comma(1), QStringLiteral("47,10\r\n"));
    QVERIFY(s.outlineAt(1)[0].share != 0);
    QCOMPARE(s.outlineAt(1)[0].share, s.outlineAt(0)[1].share);
    // Near the segment from 10,10 to 40,10: on its pixel under the pointer.
    run.click({25, 11}, 0, false, TPoint{76, 35});
    QCOMPARE(s.outlineAt(1)[1].at, (TPoint{25, 10}));
    QCOMPARE(s.outlineAt(1)[1].share, 0u);
    // Six view pixels away: where it is.
    run.click({25, 12}, 0, false, TPoint{76, 37});
    QCOMPARE(s.outlineAt(1)[2].at, (TPoint{25, 12}));
    s.setSnapping(false);
    run.click({41, 11}, 0, false, TPoint{124, 34});
    QCOMPARE(s.outlineAt(1)[3].at, (TPoint{41, 11}));

    // After a whole outline (a closed one, current), the click that starts
    // the next outline lands on it too: a button begins on the body's edge.
    s.setSnapping(true);
    s.newBitmap(100, 100);
    s.registerPoints({{10, 10}, {60, 10}, {60, 60}, {10, 60}}, 0, 0, false, run.pen, true, true);
    QCOMPARE(s.outlineCount(), 1);
    run.click({62, 31}, 0, false, TPoint{62, 31});
    QCOMPARE(s.outlineCount(), 2);
    QCOMPARE(s.outlineAt(1)[0].at, (TPoint{60, 31}));
}

// A shared point moved in the edit mode moves in every outline that holds
// it, both outlines' lines rewritten; one edit, undone and redone; deleted
// from one outline, it stays in the other. Dragged near another outline's
// point, a point lands on it and, let go there, becomes one with it.
void TestOutlines::sharedPointsMoveTogether()
{
    Run run;
    TRegistrationSession& s = run.session;
    s.openPicture(PhotoFile(dir, 80, 60));
    run.click({10, 10}, 0, false, TPoint{10, 10});
    run.click({50, 10}, 0, false, TPoint{50, 10});
    run.click({50, 40}, 0, false, TPoint{50, 40});
    s.newOutline();
    run.click({50, 10}, 0, false, TPoint{51, 12}); // lands on 50,10
    run.click({70, 30}, 0, false, TPoint{70, 30});
    s.newOutline();
    run.click({50, 41}, 0, false, TPoint{50, 41}); // lands on 50,40
    run.click({20, 50}, 0, false, TPoint{20, 50});
    const QImage before = s.picture().image().copy();
    const QString lists = run.comma(0) + run.comma(1) + run.assignment(0) + run.assignment(1);
    s.enterEditMode(false);
    s.selectOutline(1);
    s.beginDrag(0);
    s.dragTo({55, 15});
    s.endDrag();
    QCOMPARE(s.outlineAt(0)[1].at, (TPoint{55, 15}));
    QCOMPARE(s.outlineAt(1)[0].at, (TPoint{55, 15}));
    QCOMPARE(run.comma(0), QStringLiteral("10,10\r\n55,15\r\n50,40\r\n"));
    QCOMPARE(run.comma(1), QStringLiteral("55,15\r\n70,30\r\n"));
    QVERIFY(run.assignment(0).contains(QStringLiteral("Punten[1].X:=55;\r\nPunten[1].Y:=15;")));
    QVERIFY(run.assignment(1).contains(QStringLiteral("Punten2[0].X:=55;\r\nPunten2[0].Y:=15;")));
    s.undo();
    QCOMPARE(run.comma(0) + run.comma(1) + run.assignment(0) + run.assignment(1), lists);
    QCOMPARE(s.picture().image(), before);
    s.redo();
    QCOMPARE(s.outlineAt(0)[1].at, (TPoint{55, 15}));
    // The arrows move it everywhere too.
    s.selectOutline(0);
    s.select(1);
    s.nudgeSelected(1, 0);
    QCOMPARE(s.outlineAt(1)[0].at, (TPoint{56, 15}));
    // Deleted here, it stays in the other.
    s.removeSelected();
    QCOMPARE(s.outlineAt(0).size(), 2);
    QCOMPARE(s.outlineAt(1)[0].at, (TPoint{56, 15}));
    s.undo();
    s.undo();
    s.undo();
    QCOMPARE(s.picture().image(), before);
    // A point of the third outline dragged near the second's 70,30: it
    // lands there and, let go, is held by both.
    s.selectOutline(2);
    s.beginDrag(1);
    s.dragTo({69, 31});
    QCOMPARE(s.outlineAt(2)[1].at, (TPoint{70, 30}));
    s.endDrag();
    QVERIFY(s.outlineAt(2)[1].share != 0);
    QCOMPARE(s.outlineAt(2)[1].share, s.outlineAt(1)[1].share);
    s.beginDrag(1);
    s.dragTo({72, 33});
    s.endDrag();
    QCOMPARE(s.outlineAt(1)[1].at, (TPoint{72, 33}));
    // Undone twice: apart again, where they were.
    s.undo();
    s.undo();
    QCOMPARE(s.outlineAt(2)[1].share, 0u);
    QCOMPARE(s.outlineAt(1)[1].share, 0u);
    QCOMPARE(s.outlineAt(2)[1].at, (TPoint{20, 50}));
    QCOMPARE(s.picture().image(), before);
}

// New, open and a clear end every outline: "Punten" remains, empty, a shape.
void TestOutlines::resetsLeaveOnePunten()
{
    Run run;
    TRegistrationSession& s = run.session;
    const QString file = PhotoFile(dir, 40, 30);
    for (int reset = 0; reset < 3; ++reset) {
        s.openPicture(file);
        run.click({1, 1});
        s.renameOutline(QStringLiteral("Eerste"));
        s.setHole(true);
        s.newOutline();
        run.click({5, 5});
        if (reset == 0)
            s.clear();
        else if (reset == 1)
            s.newBitmap(30, 20);
        else
            s.openPicture(file);
        QCOMPARE(s.outlineCount(), 1);
        QCOMPARE(s.currentOutline(), 0);
        QCOMPARE(s.outlineAt(0).name(), QStringLiteral("Punten"));
        QVERIFY(!s.outlineAt(0).hole());
        QVERIFY(s.outlineAt(0).isEmpty());
        QCOMPARE(run.comma(0), QString());
        QCOMPARE(run.assignment(0), QString());
        QVERIFY(!s.undoEnabled());
    }
}

namespace {

// The model's outline: points as clicks made them, with the time each
// segment was drawn; a closing segment of its own.
struct TModelPoint {
    TPoint at;
    TPen pen;
    bool drawn;
    uint64_t order;
};
struct TModelOutline {
    QList<TModelPoint> points;
    std::optional<TModelPoint> closing; // its pen, drawn and order
};

// The picture the model says: the original, every drawn segment of every
// outline drawn on it in the order they were drawn.
QImage Drawn(const TBitmap& original, const std::vector<TModelOutline>& outlines)
{
    struct TSegment {
        uint64_t order;
        TPoint from, to;
        TPen pen;
    };
    QList<TSegment> segments;
    for (const TModelOutline& o : outlines) {
        for (qsizetype i = 1; i < o.points.size(); ++i)
            if (o.points[i].drawn)
                segments << TSegment{o.points[i].order, o.points[i - 1].at, o.points[i].at, o.points[i].pen};
        if (o.closing && o.closing->drawn && o.points.size() >= 2)
            segments << TSegment{o.closing->order, o.points.back().at, o.points.front().at, o.closing->pen};
    }
    std::stable_sort(segments.begin(), segments.end(), [](const TSegment& a, const TSegment& b) { return a.order < b.order; });
    TBitmap picture = original;
    picture.image().detach();
    for (const TSegment& s : segments)
        DrawPenLine(picture, s.from, s.to, s.pen);
    return picture.image();
}

} // namespace

// Random clicks, new outlines, switches, closings and edits (moves,
// inserts, removals, undo and redo) across outlines: the picture always the
// original with every outline's segments drawn afresh in their order, and
// the lists every outline's points written out.
void TestOutlines::randomActionsAgainstAModel()
{
    const QString file = PhotoFile(dir, 90, 70);
    const TBitmap original = ReadBmpFile(file);
    QRandomGenerator random(29);
    Run run;
    TRegistrationSession& s = run.session;
    s.openPicture(file);
    s.setSnapping(false); // landing is its own test; here points go where they are put
    // Plain vectors: a reference into a shared QList would write through to
    // the copies kept for undo.
    std::vector<TModelOutline> model(1);
    int current = 0;
    uint64_t order = 1;
    // The model's edits: the outlines before each, and the outline it was in.
    QList<std::pair<std::vector<TModelOutline>, int>> undos, redos;
    const auto point = [&] { return TPoint{int(random.bounded(91)), int(random.bounded(71))}; };
    const auto pen = [&] { return TPen{ColorOfIndex(int(random.bounded(16))), 1 + int(random.bounded(4))}; };
    for (int step = 0; step < 1500; ++step) {
        const quint32 kind = random.bounded(100);
        TModelOutline& o = model[current];
        if (!s.editing()) {
            if (kind < 55) {
                // A click; on a closed outline it starts a new one.
                if (o.closing) {
                    model.push_back(TModelOutline());
                    current = int(model.size()) - 1;
                }
                TModelOutline& target = model[current];
                const TPoint at = point();
                const TPen p = pen();
                const bool line = random.bounded(6) != 0;
                const bool drawn = line && !target.points.isEmpty();
                target.points.append(TModelPoint{at, p, drawn, drawn ? order++ : 0});
                run.click(at, 0, false, std::nullopt, p, line);
            } else if (kind < 62) {
                s.newOutline();
                model.push_back(TModelOutline());
                current = int(model.size()) - 1;
            } else if (kind < 72 && model.size() > 1) {
                current = int(random.bounded(quint32(model.size())));
                s.selectOutline(current);
            } else if (kind < 77 && o.points.size() >= 3 && !o.closing) {
                const TPen p = pen();
                const bool line = random.bounded(5) != 0;
                o.closing = TModelPoint{{}, p, line, line ? order++ : 0};
                s.closeOutline(p, line);
            } else if (kind < 80) {
                undos.clear();
                redos.clear();
                s.enterEditMode(false);
            }
        } else {
            const int n = int(o.points.size());
            const auto edited = [&](const std::vector<TModelOutline>& before, int in) {
                undos.append({before, in});
                redos.clear();
            };
            const std::vector<TModelOutline> before = model;
            if (kind < 30 && n > 0) {
                const int i = int(random.bounded(quint32(n)));
                s.beginDrag(i);
                o.points[i].at = point();
                s.dragTo(o.points[i].at);
                s.endDrag();
                if (!(o.points[i].at == before[current].points[i].at))
                    edited(before, current);
            } else if (kind < 45 && o.points.size() >= 2) {
                // On a segment, the closing one included.
                const int segments = int(o.points.size()) - 1 + (o.closing ? 1 : 0);
                const int i = 1 + int(random.bounded(quint32(segments)));
                const TModelPoint split = i < n ? o.points[i] : *o.closing;
                const TPoint at = point();
                o.points.insert(i, TModelPoint{at, split.pen, split.drawn, split.order});
                s.insertPoint(i, at);
                s.endDrag();
                edited(before, current);
            } else if (kind < 55 && n > 0) {
                const int i = int(random.bounded(quint32(n)));
                s.select(i);
                o.points.removeAt(i);
                s.removeSelected();
                edited(before, current);
            } else if (kind < 70 && !undos.isEmpty()) {
                // Undo shows the outline the edit was in.
                const auto [earlier, in] = undos.takeLast();
                redos.append({model, in});
                model = earlier;
                current = in;
                s.undo();
            } else if (kind < 80 && !redos.isEmpty()) {
                const auto [later, in] = redos.takeLast();
                undos.append({model, in});
                model = later;
                current = in;
                s.redo();
            } else if (kind < 88 && model.size() > 1) {
                current = int(random.bounded(quint32(model.size())));
                s.selectOutline(current);
            } else if (kind < 95) {
                s.leaveEditMode();
            }
        }
        QCOMPARE(s.outlineCount(), int(model.size()));
        QCOMPARE(s.currentOutline(), current);
        for (int k = 0; k < s.outlineCount(); ++k) {
            QList<TPoint> expected;
            for (const TModelPoint& p : model[k].points)
                expected << p.at;
            QCOMPARE(s.outlineAt(k).points(), expected);
            QCOMPARE(s.outlineAt(k).closed(), model[k].closing.has_value());
            QString comma;
            for (const TPoint& p : expected)
                comma += QStringLiteral("%1,%2\r\n").arg(p.X).arg(p.Y);
            QCOMPARE(run.comma(k), comma);
        }
        if (step % 10 == 0 || step == 1499)
            QVERIFY2(s.picture().image() == Drawn(original, model), qPrintable(QStringLiteral("step %1").arg(step)));
    }
}

QTEST_GUILESS_MAIN(TestOutlines)
#include "tst_outlines.moc"
