// The widgets behind the lists and the origin fields, held to the plain rules.
#include "registration/LineList.h"
#include "ui/ErrorBox.h"
#include "ui/Memo.h"
#include "ui/SpinEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>
#include <QTextLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTest>
#include <QWheelEvent>
#include <QTimer>

// Compares the list widgets with a plain list that serves as their model, and checks the number
// field and the error box against fixed expectations. The list tests drive TMemo and TPairedMemo
// through ILineList, the interface TStringLineList has too, so one edit can run on widget and
// model and the resulting texts must match, along random steps and along a table of cases. The
// tests make their own widgets; what outlasts a test is the clipboard and the application's
// display name. A slot ending in _data fills the rows for its namesake, which runs once per row.
class TestLists : public QObject {
    Q_OBJECT
private slots:
    void memoFollowsTheListRules();
    void memoCountsTypedLines();
    void memoShowsListsMadeWhereOthersLay();
    void pairedMemoShowsAndCopiesLines();
    void linesInTheMiddle_data();
    void linesInTheMiddle();
    void spinEditReading_data();
    void spinEditReading();
    void spinEditRangeOnFocusLoss();
    void spinEditStepsByOneWhateverTheWay_data();
    void spinEditStepsByOneWhateverTheWay();
    void spinEditArrowsHoldTheRange();
    void spinEditRefusesOtherCharacters();
    void errorBoxText_data();
    void errorBoxText();
    void errorBoxShowsIconAndTitle();
};

// Random runs of append and remove, of changes to lines in the middle, now
// and then replacing the text as a user would type it: the memo must always
// equal the plain list. The memo of pairs, whose text only the program
// writes, runs beside them and is emptied where the user would type.
void TestLists::memoFollowsTheListRules()
{
    // The fixed seed gives the same runs each time, so a failure can be repeated. One draw more or
    // less in the loop shifts the steps after it.
    QRandomGenerator random(20261214);
    const QStringList typed{"", "a", "a\r\nb", "a\r\n", "\r\n", "x\r\n\r\ny", "12,7\r\n13,8"};
    for (int run = 0; run < 100; ++run) {
        TMemo memo;
        TStringLineList plain;
        TPairedMemo paired;
        TStringLineList plainPairs;
        // Runs one edit on both pairs of widget and model. Each widget needs its own model because
        // the typed texts reach only the first pair, after which the two pairs hold different
        // lists.
        const auto both = [&](const auto& edit) {
            edit(static_cast<ILineList&>(memo), static_cast<ILineList&>(plain));
            edit(static_cast<ILineList&>(paired), static_cast<ILineList&>(plainPairs));
        };
        for (int step = 0; step < 40; ++step) {
            // Draws 0 to 4 append and 9 types a text. Draws 5 to 7 toss a coin for an edit in the
            // middle; those that lose it join 8 and remove the last line. Of 100 steps about 50
            // append, 15 edit the middle, 25 remove and 10 type.
            const quint32 r = random.bounded(10);
            if (r < 5) {
                const QString line = QStringLiteral("Punten[%1].X:=%2;").arg(step).arg(r);
                both([&](ILineList& a, ILineList& b) {
                    a.appendLine(line);
                    b.appendLine(line);
                });
            } else if (r < 8 && random.bounded(2)) {
                // A line in the middle, as editing a point changes it; an
                // index one past the end appends, one beyond does nothing.
                const quint32 edit = random.bounded(4);
                const quint32 at = random.bounded(1000);
                const QString line = QStringLiteral("%1,%2").arg(step).arg(at);
                both([&](ILineList& a, ILineList& b) {
                    // The index comes from the model before either list changes, so both get the
                    // same one. The + 2 keeps the divisor above zero for an empty list and reaches
                    // past the end: with 3 lines the index runs from 0 to 4.
                    const int index = int(at % quint32(b.lineCount() + 2));
                    for (ILineList* list : {&a, &b}) {
                        switch (edit) {
                        case 0: list->replaceLine(index, line); break;
                        case 1: list->insertLine(index, line); break;
                        case 2: list->removeLine(index); break;
                        default: list->replaceLinesFrom(index, {line, line + u'!', line + u'?'}); break;
                        }
                    }
                });
            } else if (r < 9) {
                both([&](ILineList& a, ILineList& b) {
                    a.removeLastLine();
                    b.removeLastLine();
                });
            } else {
                const QString text = typed[int(random.bounded(typed.size()))];
                // The editor gets bare line feeds while the model keeps CR LF; text() has to give
                // back CR LF for the two to compare equal.
                memo.setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
                plain = TStringLineList(text);
                paired.clear();
                plainPairs.clear();
            }
            QCOMPARE(memo.text(), plain.text());
            QCOMPARE(memo.lineCount(), plain.lineCount());
            QCOMPARE(paired.text(), plainPairs.text());
            QCOMPARE(paired.lineCount(), plainPairs.lineCount());
        }
    }
}

void TestLists::pairedMemoShowsAndCopiesLines()
{
    // Two lines to a block, shown as two lines and copied as two lines.
    TPairedMemo memo;
    memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    for (const char* line : {"Punten[0].X:=1;", "Punten[0].Y:=2;", "Punten[1].X:=3;"})
        memo.appendLine(QLatin1String(line));
    QCOMPARE(memo.document()->blockCount(), 3);
    memo.show();
    // A plain text editor lays out its blocks when it needs them for display, so the first block's
    // line count can be relied on only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QCOMPARE(memo.document()->firstBlock().layout()->lineCount(), 2);
    memo.selectAll();
    memo.copy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Punten[0].X:=1;\nPunten[0].Y:=2;\nPunten[1].X:=3;\n"));
    QCOMPARE(memo.text(), QStringLiteral("Punten[0].X:=1;\r\nPunten[0].Y:=2;\r\nPunten[1].X:=3;\r\n"));
}

void TestLists::linesInTheMiddle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("replace") << "a\r\nb\r\nc\r\n" << "replace" << 1 << "a\r\nX\r\nc\r\n";
    QTest::newRow("replace a typed last line") << "a\r\nb" << "replace" << 1 << "a\r\nX";
    // Index 1 is one past the only line. Replacing there changes nothing, while insert and from
    // accept that index and append.
    QTest::newRow("replace beyond") << "a\r\n" << "replace" << 1 << "a\r\n";
    QTest::newRow("insert first") << "a\r\nb\r\n" << "insert" << 0 << "X\r\na\r\nb\r\n";
    QTest::newRow("insert at the end") << "a\r\nb\r\n" << "insert" << 2 << "a\r\nb\r\nX\r\n";
    QTest::newRow("insert after a typed line") << "a\r\nb" << "insert" << 2 << "a\r\nb\r\nX";
    QTest::newRow("remove middle") << "a\r\nb\r\nc\r\n" << "remove" << 1 << "a\r\nc\r\n";
    QTest::newRow("remove last") << "a\r\nb\r\n" << "remove" << 1 << "a\r\n";
    // The break before b goes with it, so a becomes the open last line.
    QTest::newRow("remove a typed last line") << "a\r\nb" << "remove" << 1 << "a";
    QTest::newRow("remove the only line") << "a" << "remove" << 0 << "";
    QTest::newRow("from the middle") << "a\r\nb\r\nc\r\n" << "from" << 1 << "a\r\nX\r\nY\r\n";
    // Unlike replace, from ends its lines with a break even where the old last line was open.
    QTest::newRow("from a typed line") << "a\r\nb" << "from" << 1 << "a\r\nX\r\nY\r\n";
    QTest::newRow("from the end") << "a\r\n" << "from" << 1 << "a\r\nX\r\nY\r\n";
}

// The plain rules by hand, and the memo held to the same table.
void TestLists::linesInTheMiddle()
{
    QFETCH(QString, text);
    QFETCH(QString, edit);
    QFETCH(int, index);
    QFETCH(QString, expected);
    TStringLineList plain(text);
    TMemo memo;
    memo.setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // The memo of pairs holds only text the program wrote: every line ended.
    TPairedMemo paired;
    std::vector<ILineList*> lists{&plain, &memo};
    if (text.isEmpty() || text.endsWith(QLatin1String("\r\n"))) {
        // Splitting "a\r\n" leaves an empty piece after the break, which would be appended as a
        // line of its own. Skipping empty parts would drop blank lines inside a text too, so a row
        // that has one would give this memo a different start.
        for (const QString& line : text.split(QLatin1String("\r\n"), Qt::SkipEmptyParts))
            paired.appendLine(line);
        lists.push_back(&paired);
    }
    for (ILineList* list : lists) {
        if (edit == "replace")
            list->replaceLine(index, QStringLiteral("X"));
        else if (edit == "insert")
            list->insertLine(index, QStringLiteral("X"));
        else if (edit == "remove")
            list->removeLine(index);
        else
            list->replaceLinesFrom(index, {QStringLiteral("X"), QStringLiteral("Y")});
        QCOMPARE(list->text(), expected);
    }
}

void TestLists::memoCountsTypedLines()
{
    TMemo memo;
    memo.show();
    memo.setFocus();
    QTest::keyClicks(&memo, "10,20");
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "30,40");
    // Shift+Return makes Qt's editor put a line separator inside the block instead of starting a
    // new block; text() and lineCount() must take it for a line break all the same.
    QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&memo, "5");
    QCOMPARE(memo.text(), "10,20\r\n30,40\r\n5");
    QCOMPARE(memo.lineCount(), 3);
    memo.appendLine(QStringLiteral("1,1"));
    QCOMPARE(memo.text(), "10,20\r\n30,40\r\n5\r\n1,1");
}

// An outline's lists replaced by new ones (a picture of a set shown, an
// outline removed) are often made in the memory the old ones left: the
// memo shows the new text, never the old one that goes a moment later.
void TestLists::memoShowsListsMadeWhereOthersLay()
{
    QObject owner;
    TMemo memo;
    // Storage for both lists in turn, so the second surely has the address of the first; the heap
    // would reuse it only by chance. A memo that compared pointers alone would take the new list
    // for the one it already shows.
    alignas(TTextLines) unsigned char place[sizeof(TTextLines)];
    auto* old = new (place) TTextLines(&owner);
    old->appendLine(QStringLiteral("1,1"));
    memo.showLines(old);
    // Placement new has no matching delete, so the destructor is called by hand, before the
    // storage is used again.
    old->~TTextLines();
    auto* lines = new (place) TTextLines(&owner);
    lines->appendLine(QStringLiteral("2,2"));
    memo.showLines(lines);
    QCOMPARE(memo.document(), lines->document());
    // Deferred deletions wait for an event loop, which this test does not run, so they are sent
    // out here. A memo still tied to the old document would be caught by the copy that follows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old text goes
    memo.selectAll();
    memo.copy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("2,2\n"));
    lines->~TTextLines();
}

void TestLists::spinEditReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("number") << "12" << 12;
    QTest::newRow("negative") << "-40" << -40;
    QTest::newRow("lone minus reads the minimum") << "-" << -500;
    QTest::newRow("empty reads the minimum") << "" << -500;
    QTest::newRow("typed beyond the range is read as typed") << "9999" << 9999;
    QTest::newRow("decimal separator") << "1.5" << -500;
}

void TestLists::spinEditReading()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    TSpinEdit edit(-500, 500, 0);
    edit.lineEdit()->setText(text);
    QCOMPARE(edit.value(), value);
}

void TestLists::spinEditRangeOnFocusLoss()
{
    QWidget window;
    auto* size = new TSpinEdit(20, 1000, 200, &window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    size->setFocus();
    size->lineEdit()->selectAll();
    QTest::keyClicks(size->lineEdit(), "9999");
    // While typing goes on the value may lie outside 20 to 1000; it is brought into the range when
    // the focus leaves.
    QCOMPARE(size->value(), 9999);
    other->setFocus();
    QTRY_COMPARE(size->lineEdit()->text(), QStringLiteral("1000"));
    QCOMPARE(size->value(), 1000);
    size->setFocus();
    size->lineEdit()->selectAll();
    QTest::keyClicks(size->lineEdit(), "-");
    other->setFocus();
    QTRY_VERIFY(!size->hasFocus());
    // A text that is no number is left as typed; it reads as the minimum.
    QCOMPARE(size->lineEdit()->text(), QStringLiteral("-"));
    QCOMPARE(size->value(), 20);
}

void TestLists::spinEditStepsByOneWhateverTheWay_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("wheel");
    QTest::addColumn<int>("expected");
    QTest::newRow("arrow up") << int(Qt::Key_Up) << 0 << 201;
    // Qt's own spin boxes step by ten on the page keys; here a page is one step.
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << 201;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 199;
    QTest::newRow("wheel a notch up") << 0 << 120 << 201;
    // A wheel notch is 120 units, so -240 is two steps, from 200 to 198.
    QTest::newRow("wheel two notches down") << 0 << -240 << 198;
}

void TestLists::spinEditStepsByOneWhateverTheWay()
{
    QFETCH(int, key);
    QFETCH(int, wheel);
    QFETCH(int, expected);
    TSpinEdit edit(20, 1000, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    if (key) {
        QTest::keyClick(&edit, Qt::Key(key));
    } else {
        // With Ctrl, Qt's own spin boxes would step by ten.
        QWheelEvent event(QPointF(5, 5), edit.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, wheel), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&edit, &event);
    }
    QCOMPARE(edit.value(), expected);
}

void TestLists::spinEditArrowsHoldTheRange()
{
    TSpinEdit edit(-500, 500, 499);
    int changes = 0;
    connect(&edit, &TSpinEdit::changed, this, [&] { ++changes; });
    edit.stepBy(1);
    QCOMPARE(edit.value(), 500);
    edit.stepBy(1);
    QCOMPARE(edit.value(), 500);
    edit.lineEdit()->setText(QStringLiteral("-"));
    edit.stepBy(-1);
    QCOMPARE(edit.value(), -500);
    // A lower bound only, so an edit may signal more than once.
    QVERIFY(changes >= 3);
}

void TestLists::spinEditRefusesOtherCharacters()
{
    TSpinEdit edit(-500, 500, 0);
    edit.show();
    edit.lineEdit()->selectAll();
    QTest::keyClicks(edit.lineEdit(), "1a2b34567");
    QCOMPARE(edit.lineEdit()->text(), QStringLiteral("1234")); // letters refused, at most 4 characters
}

void TestLists::errorBoxText_data()
{
    // In these rows the last character decides: a letter or a digit gets a full stop, a
    // parenthesis or a full stop does not, and an empty message stays empty.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gets a full stop") << "Bitmap image is not valid" << "Bitmap image is not valid.";
    QTest::newRow("parenthesis does not") << "Unknown picture file extension (.)" << "Unknown picture file extension (.)";
    QTest::newRow("digit does") << "JPEG error #53" << "JPEG error #53.";
    QTest::newRow("full stop stays single") << "Done." << "Done.";
    QTest::newRow("empty") << "" << "";
}

void TestLists::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

void TestLists::errorBoxShowsIconAndTitle()
{
    QApplication::setApplicationDisplayName(QString::fromUtf16(ApplicationTitle));
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Set before the call because the box blocks it: the timer fires in the box's own event loop,
    // reads the box and accepts it, without which RunGuarded would not return. The findings go
    // into locals and are compared afterwards, since a failed check in here leaves only the
    // lambda.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    RunGuarded([] { throw std::runtime_error("Stream read error"); });
    QCOMPARE(title, QStringLiteral("Coördinaten registreren"));
    QCOMPARE(text, QStringLiteral("Stream read error."));
    QCOMPARE(icon, QMessageBox::Critical);
}

QTEST_MAIN(TestLists)
#include "tst_lists.moc"
