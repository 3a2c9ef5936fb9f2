// The registration core without widgets: the current coordinate, the line
// grammar, the list rules, and the state writers row by row.
#include "outline/CoordinateText.h"
#include "registration/LineList.h"
#include "registration/Registration.h"
#include "registration/RegistrationState.h"

#include <QTest>

// Checks how a pointer position becomes a registered point, from single functions up to a whole
// click. Qt Test runs a slot once for each row that the slot of the same name with "_data" builds,
// so the two names and the column types have to stay in step. The middle tests call the writers of
// TRegistrationState directly. The last ones go through Session, where a move stores the
// coordinate texts and a click turns them into list lines and a new state. Each test builds its
// own objects, so none depends on another having run.
class TestRegistration : public QObject {
    Q_OBJECT
private slots:
    void currentCoordinate_data();
    void currentCoordinate();
    void parseInteger_data();
    void parseInteger();
    void assignmentLines_data();
    void assignmentLines();
    void listRules_data();
    void listRules();
    void startValues();
    void writersTable();
    void undoRow();
    void zoomRescalesAnchor_data();
    void zoomRescalesAnchor();
    void registerPlainAndEdge();
    void registerNeedsACoordinate();
    void offsetChangedAfterMove();
    void typedLinesInCommaList();
};

// The position is divided by the zoom, rounding towards zero, and the offset is added after that.
// So 7 at zoom 3 with offset -5 gives 2 - 5 = -3, and -3 at zoom 2 gives -1, where rounding down
// would give -2.
void TestRegistration::currentCoordinate_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("offset");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("1:1") << 12 << 1 << 0 << qint64(12);
    QTest::newRow("zoom 2, -1 truncates to 0") << -1 << 2 << 0 << qint64(0);
    QTest::newRow("zoom 2, -3 gives -1") << -3 << 2 << 0 << qint64(-1);
    QTest::newRow("zoom 3, 7 with offset -5") << 7 << 3 << -5 << qint64(-3);
    QTest::newRow("zoom 8, 7 still pixel 0") << 7 << 8 << 0 << qint64(0);
    QTest::newRow("zoom 8, 8 is pixel 1") << 8 << 8 << 0 << qint64(1);
    QTest::newRow("typed offset beyond range") << 10 << 1 << 9999 << qint64(10009);
    // The cast comes before the subtraction, so the expected -2147484148 is worked out in 64 bits.
    // A sum kept in 32 bits could not hold it.
    QTest::newRow("no overflow at the extremes") << INT32_MIN << 1 << -500 << qint64(INT32_MIN) - 500;
}

void TestRegistration::currentCoordinate()
{
    QFETCH(int, position);
    QFETCH(int, zoom);
    QFETCH(int, offset);
    QFETCH(qint64, expected);
    // QCOMPARE wants the same type on both sides, which is why the expected column is qint64. The
    // zoom is narrowed to 8 bits here, so rows must keep it within 255.
    QCOMPARE(CurrentCoordinate(position, uint8_t(zoom), offset), expected);
}

// Rows that are not valid carry 0 only to fill the column; it is not compared. The two extremes of
// 32 bits parse, and one past the largest is refused rather than wrapped or clamped.
void TestRegistration::parseInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "42" << true << 42;
    QTest::newRow("negative") << "-500" << true << -500;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("lone minus") << "-" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("initial caption") << "Label1" << false << 0;
    QTest::newRow("decimal") << "1.5" << false << 0;
    QTest::newRow("largest") << "2147483647" << true << INT32_MAX;
    QTest::newRow("smallest") << "-2147483648" << true << INT32_MIN;
    QTest::newRow("too large") << "2147483648" << false << 0;
}

void TestRegistration::parseInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const std::optional<int32_t> parsed = ParseInteger(text);
    // This comes before the value is read: on a mismatch QCOMPARE leaves the function, and for
    // refused text there is no value, so dereferencing would be undefined.
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

// In the edge form a coordinate is written from the near side up to and including the middle, and
// from the far side past it. With width 200, 100 gives Left+100 and 101 gives Width-99; with width
// 201, 101 gives Width-100. The sign of the number is kept after the operator, so 230 on a width
// of 200 reads Width--30.
void TestRegistration::assignmentLines_data()
{
    QTest::addColumn<bool>("edge");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("i");
    QTest::addColumn<QString>("xLine");
    QTest::addColumn<QString>("yLine");
    QTest::addColumn<QString>("commaLine");
    QTest::newRow("plain") << false << 12 << 7 << 200 << 200 << 0 << "Punten[0].X:=12;" << "Punten[0].Y:=7;" << "12,7";
    QTest::newRow("edge, half and just past") << true << 100 << 101 << 200 << 200 << 3 << "Punten[3].X:=Left+100;"
                                             << "Punten[3].Y:=Height-99;" << "100,101";
    QTest::newRow("edge, negative keeps its sign") << true << -5 << 150 << 201 << 301 << 4 << "Punten[4].X:=Left+-5;"
                                                  << "Punten[4].Y:=Top+150;" << "-5,150";
    QTest::newRow("edge, beyond the width") << true << 230 << 20 << 200 << 200 << 5 << "Punten[5].X:=Width--30;"
                                           << "Punten[5].Y:=Top+20;" << "230,20";
    QTest::newRow("W 200, x 101") << true << 101 << 0 << 200 << 200 << 0 << "Punten[0].X:=Width-99;"
                                  << "Punten[0].Y:=Top+0;" << "101,0";
    QTest::newRow("W 201, x 100") << true << 100 << 0 << 201 << 200 << 0 << "Punten[0].X:=Left+100;"
                                  << "Punten[0].Y:=Top+0;" << "100,0";
    QTest::newRow("W 201, x 101") << true << 101 << 0 << 201 << 200 << 0 << "Punten[0].X:=Width-100;"
                                  << "Punten[0].Y:=Top+0;" << "101,0";
    QTest::newRow("plain negative") << false << -3 << -1 << 200 << 200 << 12 << "Punten[12].X:=-3;"
                                    << "Punten[12].Y:=-1;" << "-3,-1";
    QTest::newRow("difference beyond 32 bits") << true << INT32_MIN << 0 << INT32_MAX << 200 << 0
                                               << "Punten[0].X:=Left+-2147483648;" << "Punten[0].Y:=Top+0;"
                                               << "-2147483648,0";
    // The distance to the far side is -2 - 2147483647 = -2147483649, one below the smallest 32-bit
    // number, so the subtraction has to be done in a wider type.
    QTest::newRow("far side beyond 32 bits") << true << INT32_MAX << 0 << -2 << 200 << 0
                                             << "Punten[0].X:=Width--2147483649;" << "Punten[0].Y:=Top+0;"
                                             << "2147483647,0";
}

void TestRegistration::assignmentLines()
{
    QFETCH(bool, edge);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, i);
    QFETCH(QString, xLine);
    QFETCH(QString, yLine);
    QFETCH(QString, commaLine);
    const QString xText = QString::number(x);
    const QString yText = QString::number(y);
    // The plain form takes the text as it stands, while the edge form takes numbers because it has
    // to compare with the size. Plain rows therefore ignore w and h.
    QCOMPARE(edge ? EdgeXLine(i, x, w) : PlainXLine(i, xText), xLine);
    QCOMPARE(edge ? EdgeYLine(i, y, h) : PlainYLine(i, yText), yLine);
    QCOMPARE(CommaLine(xText, yText), commaLine);
}

// A list is driven by a script of operations: "+text" appends a line, "-"
// removes the last line, "=text" replaces the whole text (what the user
// typed). Afterwards text and line count are compared.
void TestRegistration::listRules_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << QStringList{} << "" << 0;
    QTest::newRow("append to empty") << QStringList{"+12,7"} << "12,7\r\n" << 1;
    QTest::newRow("append twice") << QStringList{"+a", "+b"} << "a\r\nb\r\n" << 2;
    // An append keeps the way the text ended: typed text without a final line end gets one before
    // the new line, and the new last line has none either. An empty list starts out with ended
    // lines, as "+12,7" shows.
    QTest::newRow("after a typed line without end") << QStringList{"=a\r\nb", "+c"} << "a\r\nb\r\nc" << 3;
    QTest::newRow("twice after a typed line") << QStringList{"=x", "+c", "+d"} << "x\r\nc\r\nd" << 3;
    QTest::newRow("remove last with its end") << QStringList{"+a", "+b", "-"} << "a\r\n" << 1;
    QTest::newRow("remove line without end") << QStringList{"=a\r\nb", "-"} << "a\r\n" << 1;
    QTest::newRow("remove the only line") << QStringList{"+a", "-"} << "" << 0;
    QTest::newRow("remove from empty") << QStringList{"-"} << "" << 0;
    QTest::newRow("remove an empty line") << QStringList{"=\r\n"} << "\r\n" << 1;
    QTest::newRow("remove an empty line, then") << QStringList{"=\r\n", "-"} << "" << 0;
    // The text holds two lines, "a" and an empty one. Removing the last takes only the empty line
    // and its end, so the end of "a" must survive.
    QTest::newRow("empty middle line") << QStringList{"=a\r\n\r\n", "-"} << "a\r\n" << 1;
    QTest::newRow("three removes of a pair") << QStringList{"+1", "+2", "+3", "-", "-", "-"} << "" << 0;
}

void TestRegistration::listRules()
{
    QFETCH(QStringList, script);
    QFETCH(QString, text);
    QFETCH(int, lines);
    TStringLineList list;
    for (const QString& step : script) {
        // Only the first character selects the operation, and the rest is taken literally. A step
        // that is neither "+..." nor exactly "-" replaces the whole list, so a mistyped script
        // line would not be reported.
        if (step.startsWith(u'+'))
            list.appendLine(step.mid(1));
        else if (step == u"-")
            list.removeLastLine();
        else
            list = TStringLineList(step.mid(1));
    }
    QCOMPARE(list.text(), text);
    QCOMPARE(list.lineCount(), lines);
}

void TestRegistration::startValues()
{
    TRegistrationState state;
    // Set before formCreate, so that the checks at the end can tell fields left alone from fields
    // reset to zero.
    state.LastPoint = {3, 4};
    state.RubberAnchor = {5, 6};
    state.formCreate(200, 200);
    QCOMPARE(state.PointIndex, 0);
    QCOMPARE(state.BitmapWidth, 200);
    QCOMPARE(state.BitmapHeight, 200);
    QVERIFY(state.BlankBitmap);
    QVERIFY(state.NoPreviousPoint);
    QVERIFY(!state.UndoDone);
    QCOMPARE(state.ZoomFactor, uint8_t(1));
    QCOMPARE(state.PreviousZoomFactor, uint8_t(1));
    QCOMPARE(state.PenColorIndex, uint8_t(0));
    QCOMPARE(state.PenWidthIndex, uint8_t(0));
    QCOMPARE(state.ZoomIndex, uint8_t(0));
    // Form creation leaves the points and the band alone.
    QCOMPARE(state.LastPoint, (TPoint{3, 4}));
    QCOMPARE(state.RubberAnchor, (TPoint{5, 6}));
    QVERIFY(!state.RubberBandActive);
}

// Each row of the writers table, applied to a state whose every field holds
// a value no writer would set; a field the row does not name must keep it.
void TestRegistration::writersTable()
{
    // The values differ from field to field where the type allows it, so a writer that mixes up
    // two fields, such as width and height, shows up in the comparison.
    const auto odd = [] {
        TRegistrationState s;
        s.PointIndex = 7;
        s.BitmapHeight = 11;
        s.BitmapWidth = 13;
        s.LastPoint = {1, 2};
        s.PreviousPoint = {3, 4};
        s.BlankBitmap = false;
        s.NoPreviousPoint = false;
        s.UndoDone = true;
        s.ZoomFactor = 3;
        s.PreviousZoomFactor = 3;
        s.PenColorIndex = 9;
        s.PenWidthIndex = 2;
        s.ZoomIndex = 2;
        s.RubberAnchor = {5, 6};
        s.RubberEnd = {7, 8};
        s.RubberBandActive = false;
        return s;
    };
    // Compares all sixteen fields that odd() fills. A field added to the state has to be added in
    // both places, or a writer that changes it by mistake goes unnoticed.
    const auto same = [](const TRegistrationState& a, const TRegistrationState& b) {
        return a.PointIndex == b.PointIndex && a.BitmapHeight == b.BitmapHeight && a.BitmapWidth == b.BitmapWidth
            && a.LastPoint == b.LastPoint && a.PreviousPoint == b.PreviousPoint && a.BlankBitmap == b.BlankBitmap
            && a.NoPreviousPoint == b.NoPreviousPoint && a.UndoDone == b.UndoDone && a.ZoomFactor == b.ZoomFactor
            && a.PreviousZoomFactor == b.PreviousZoomFactor && a.PenColorIndex == b.PenColorIndex
            && a.PenWidthIndex == b.PenWidthIndex && a.ZoomIndex == b.ZoomIndex && a.RubberAnchor == b.RubberAnchor
            && a.RubberEnd == b.RubberEnd && a.RubberBandActive == b.RubberBandActive;
    };

    { // New bitmap
        // In each block s goes through the writer and e is changed by hand from the same start.
        // Here LastPoint stays {1, 2} after a new bitmap, so NoPreviousPoint is what says that it
        // no longer counts.
        TRegistrationState s = odd(), e = odd();
        s.newBitmap(300, 150);
        e.BitmapWidth = 300, e.BitmapHeight = 150, e.BlankBitmap = true, e.PointIndex = 0;
        e.ZoomIndex = 0, e.ZoomFactor = 1, e.PreviousZoomFactor = 1, e.NoPreviousPoint = true;
        QVERIFY(same(s, e));
    }
    { // Open, file read
        TRegistrationState s = odd(), e = odd();
        // odd() already holds false, the value that opening a picture writes. Both start from true
        // here, or the row would pass even if openPicture left the flag alone.
        s.BlankBitmap = e.BlankBitmap = true;
        s.openPicture(640, 480);
        e.PointIndex = 0, e.BlankBitmap = false, e.NoPreviousPoint = true, e.BitmapWidth = 640;
        e.BitmapHeight = 480, e.ZoomIndex = 0, e.ZoomFactor = 1, e.PreviousZoomFactor = 1;
        QVERIFY(same(s, e));
    }
    { // Clear that restarts the run, and one that cannot
        TRegistrationState s = odd(), e = odd();
        s.clear(true);
        e.NoPreviousPoint = true, e.PointIndex = 0;
        QVERIFY(same(s, e));
        TRegistrationState t = odd(), f = odd();
        t.clear(false);
        // PointIndex stays 7 here, so the numbering goes on although the next point has no line
        // leading to it.
        f.NoPreviousPoint = true;
        QVERIFY(same(t, f));
    }
    { // Pointer move: the band end only once a button has gone down
        TRegistrationState s = odd(), e = odd();
        s.pointerMove({40, 41});
        QVERIFY(same(s, e));
        s.RubberBandActive = e.RubberBandActive = true;
        s.pointerMove({40, 41});
        e.RubberEnd = {40, 41};
        QVERIFY(same(s, e));
    }
    { // Button down
        TRegistrationState s = odd(), e = odd();
        s.buttonDown({9, 10});
        // Anchor and end start at the same place, so the band has no length until the pointer
        // moves.
        e.RubberAnchor = {9, 10}, e.RubberEnd = {9, 10}, e.RubberBandActive = true;
        QVERIFY(same(s, e));
    }
    { // Click
        TRegistrationState s = odd(), e = odd();
        const bool lineDue = s.click({20, 21});
        QVERIFY(lineDue);
        // The old LastPoint {1, 2} moves to PreviousPoint before the new point replaces it; the
        // other order would leave both at {20, 21}. Clearing UndoDone belongs to the click too.
        e.PointIndex = 8, e.PreviousPoint = {1, 2}, e.LastPoint = {20, 21}, e.NoPreviousPoint = false;
        e.UndoDone = false;
        QVERIFY(same(s, e));
        // click() reports whether there was an earlier point to draw from, so the first point of a
        // run asks for no line.
        s.NoPreviousPoint = true;
        QVERIFY(!s.click({22, 23}));
    }
    { // Zoom change, zoom reset and the two pickers
        TRegistrationState s = odd(), e = odd();
        s.zoomChange(5, 8);
        e.ZoomIndex = 5, e.ZoomFactor = 8, e.PreviousZoomFactor = 8;
        // The divisor is the factor from before the change, 3, so the anchor must be rescaled
        // before PreviousZoomFactor becomes 8. It is rescaled even while no band is active.
        e.RubberAnchor = {RescaleByZoom(5, 8, 3), RescaleByZoom(6, 8, 3)};
        QVERIFY(same(s, e));
        s.colorPickerChange(15);
        s.widthPickerChange(4);
        e.PenColorIndex = 15, e.PenWidthIndex = 4;
        QVERIFY(same(s, e));
    }
}

// Only one earlier point is remembered. After undoing {3, 3}, both LastPoint and PreviousPoint are
// {2, 2} and {1, 1} is gone from the state, so a second undo would have nothing to step back to
// and must leave the index at 2.
void TestRegistration::undoRow()
{
    TRegistrationState s;
    s.formCreate(200, 200);
    s.click({1, 1});
    s.click({2, 2});
    s.click({3, 3});
    QVERIFY(s.canUndo());
    s.undo(4);
    QCOMPARE(s.LastPoint, (TPoint{2, 2}));
    QCOMPARE(s.PreviousPoint, (TPoint{2, 2}));
    QCOMPARE(s.PointIndex, 2);
    QVERIFY(s.UndoDone);
    QVERIFY(!s.NoPreviousPoint);
    // A second undo in a row does nothing.
    QVERIFY(!s.canUndo());
    s.undo(2);
    QCOMPARE(s.PointIndex, 2);

    // Undoing the only point leaves no point to draw from.
    TRegistrationState t;
    t.formCreate(200, 200);
    t.click({5, 5});
    t.undo(0);
    QCOMPARE(t.PointIndex, 0);
    QVERIFY(t.NoPreviousPoint);
}

// The anchor becomes position times new factor over old, with exact halves going to the even
// number. From 2 to 3, 5 gives 7.5 and becomes 8, while 7 gives 10.5 and becomes 10; from 2 to 1,
// -5 gives -2.5 and becomes -2.
void TestRegistration::zoomRescalesAnchor_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("newX");
    QTest::addColumn<int>("newY");
    QTest::newRow("2 to 3, halves to even") << 2 << 3 << 5 << 7 << 8 << 10;
    QTest::newRow("2 to 1") << 2 << 1 << 5 << 3 << 2 << 2;
    QTest::newRow("3 to 8") << 3 << 8 << 10 << 0 << 27 << 0;
    QTest::newRow("same factor") << 4 << 4 << 13 << 17 << 13 << 17;
    QTest::newRow("negative half to even") << 2 << 1 << -5 << -3 << -2 << -2;
}

void TestRegistration::zoomRescalesAnchor()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, newX);
    QFETCH(int, newY);
    TRegistrationState s;
    s.formCreate(200, 200);
    // Sets the old factor before the press, so the anchor is laid down in that zoom's coordinates.
    // The first argument is only the stored index and need not match the factor.
    s.zoomChange(1, uint8_t(from));
    s.buttonDown({x, y});
    // Moves the end away from the anchor. It needs the press before it, because a move without an
    // active band does not write RubberEnd.
    s.pointerMove({99, 99});
    s.zoomChange(2, uint8_t(to));
    QCOMPARE(s.RubberAnchor, (TPoint{newX, newY}));
    QCOMPARE(s.RubberEnd, (TPoint{99, 99})); // the end is not rescaled
    QCOMPARE(s.PreviousZoomFactor, uint8_t(to));
}

// Clicks after pointer moves, as the window makes them.
struct Session {
    TRegistrationState state;
    TStringLineList comma;
    TStringLineList assignment;
    // Until the first move these hold captions that do not parse as integers, which is what makes
    // an early click register nothing.
    TCoordinateTexts current{QStringLiteral("Label1"), QStringLiteral("Label2")};
    int xOffset = 0;
    int yOffset = 0;
    bool edge = false;

    Session() { state.formCreate(200, 200); }
    void move(int x, int y) { current = PointerMove(state, {x, y}, xOffset, yOffset); }
    std::optional<TRegisteredPoint> click()
    {
        // The texts come from the last move, but the offsets are read now. A test can change an
        // offset in between, and the two then disagree.
        return RegisterClick(state, comma, assignment, TClickInput{current, xOffset, yOffset, edge, std::nullopt});
    }
};

// Two clicks on the same spot give two points, numbered 0 and 1; duplicates are not dropped.
void TestRegistration::registerPlainAndEdge()
{
    Session s;
    s.move(12, 7);
    QVERIFY(s.click());
    s.move(12, 7);
    QVERIFY(s.click());
    QCOMPARE(s.comma.text(), "12,7\r\n12,7\r\n");
    QCOMPARE(s.assignment.text(), "Punten[0].X:=12;\r\nPunten[0].Y:=7;\r\nPunten[1].X:=12;\r\nPunten[1].Y:=7;\r\n");

    // Edge-relative on a 200 x 200 bitmap at zoom 4: the shown 800 plays no part.
    Session z;
    z.state.zoomChange(3, 4);
    z.edge = true;
    // 600 / 4 = 150 is past the middle of 200, so X is written as 200 - 150 = 50 from the far
    // side; 8 / 4 = 2 stays with Top.
    z.move(600, 8);
    const auto registered = z.click();
    QVERIFY(registered);
    QCOMPARE(z.assignment.text(), "Punten[0].X:=Width-50;\r\nPunten[0].Y:=Top+2;\r\n");
    QCOMPARE(z.comma.text(), "150,2\r\n");
    QCOMPARE(registered->to, (TPoint{150, 2}));
    QVERIFY(!registered->lineDue);

    // At zoom 3 with an X offset of -5, overlay X 7 registers -3.
    Session o;
    o.state.zoomChange(2, 3);
    o.xOffset = -5;
    o.edge = true;
    o.move(7, 0);
    QVERIFY(o.click());
    QCOMPARE(o.comma.text(), "-3,0\r\n");
    QVERIFY(o.assignment.text().startsWith("Punten[0].X:=Left+-3;\r\n"));
    // The lists carry the offset but the stored point does not: -3 - (-5) = 2, the bitmap pixel
    // under the pointer.
    QCOMPARE(o.state.LastPoint, (TPoint{2, 0}));
}

// A refused click must leave everything untouched, in both line forms: no half-written pair in the
// lists, no number used up and no previous point set.
void TestRegistration::registerNeedsACoordinate()
{
    for (bool edge : {false, true}) {
        Session s;
        s.edge = edge;
        QVERIFY(!s.click());
        QCOMPARE(s.comma.text(), QString());
        QCOMPARE(s.assignment.text(), QString());
        QCOMPARE(s.state.PointIndex, 0);
        QVERIFY(s.state.NoPreviousPoint);
    }
}

void TestRegistration::offsetChangedAfterMove()
{
    Session s;
    s.xOffset = 10;
    s.move(50, 60);
    s.xOffset = 100; // typed after the move, before the click
    // The move stored 50 + 10 = 60 as text. The click subtracts the offset of 100 it finds now, so
    // the point lands on -40 and not on the 50 that was pointed at.
    const auto registered = s.click();
    QVERIFY(registered);
    QCOMPARE(s.comma.text(), "60,60\r\n");                  // the texts keep the old offset
    QCOMPARE(s.state.LastPoint, (TPoint{-40, 60}));         // the point takes off the new one
}

// Typed lines need not be coordinates and are kept. The typed text had no final line end, so the
// registered line has none either. One click adds one line here and two to the assignment list, so
// the line counts of the lists need not correspond.
void TestRegistration::typedLinesInCommaList()
{
    Session s;
    s.comma = TStringLineList(QStringLiteral("mijn punt\r\nnog een"));
    s.move(1, 2);
    QVERIFY(s.click());
    QCOMPARE(s.comma.text(), "mijn punt\r\nnog een\r\n1,2");
    QCOMPARE(s.assignment.lineCount(), 2);
}

// Creates no application object, so tests here cannot use widgets or rely on an event loop; one
// that does needs another main macro.
QTEST_APPLESS_MAIN(TestRegistration)
#include "tst_registration.moc"
