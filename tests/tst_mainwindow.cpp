// The main window driven as a user drives it: pointer events on the overlay,
// read back from the lists and the status panels.
#include "ui/Memo.h"
#include "ui/PictureView.h"
#include "ui/SpinEdit.h"
#include "ui/StatusBar.h"
#include "ui/Unit1.h"
#include "support/MainWindowDriver.h"
#include "ui/ShapePreview.h"
#include "ui/Toolbar97.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QMessageBox>
#include <QScreen>

// Drives a main window through its overlay and reads the outcome from the two lists, the status
// panels and state(). init() makes and shows the window before each test and data row, cleanup()
// deletes it, and the form pointer in the driver base is what they share with the tests.
// clickAt(), panel() and overlay() come from that base too, so a test is largely positions and
// expected text. Where no pointer event is wanted, a test calls the window's own slot or triggers
// the menu action. The placement table goes straight to a static function and needs nothing from
// the window.
class TestMainWindow : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startState();
    void namedControls();
    void firstClickWritesIndexZero();
    void zoomAndOffset();
    void edgeThresholds_data();
    void edgeThresholds();
    void doubleClickRegistersOnePoint();
    void pressReleasedOutside();
    void rightButtonIsNoClick();
    void typedLinesInCommaList();
    void offsetChangedAfterLastMove();
    void loneMinusInOffset();
    void clickWithoutCoordinate();
    void edgeToggleFromMenuAndButton();
    void tabLeavesTheListsAndCtrlZUndoesTyping();
    void f10OpensTheMenuBar();
    void spinEditsShowTheirRangeWhole();
    void restoredSizeShowsEveryToolbar();
    void errorBoxShowsItsCaptionWhole();
    void previewPlacedBeside_data();
    void previewPlacedBeside();
    void previewAboveTheWindowOnly();
};

// Runs before each test and each data row, so no test sees the points or settings of another.
// Waiting until the window is exposed lets it be laid out before a test reads sizes or sends
// clicks.
void TestMainWindow::init()
{
    form = new TForm1;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void TestMainWindow::cleanup()
{
    delete form;
    // This runs after a failed test too; the null keeps form from pointing at a deleted window
    // until the next init().
    form = nullptr;
}

void TestMainWindow::startState()
{
    const QStringList panels{"X : ", "Y : ", "Nulpunt X : 0", "Nulpunt Y : 0", "Breedte : 200", "Hoogte : 200", "1:1", ""};
    QCOMPARE(form->StatusBar1->panelCount(), 8);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(panel(i), panels[i]);
    const QList<int> widths{50, 50, 90, 90, 90, 90, 30, 50};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(form->StatusBar1->panel(i)->width(), widths[i]);
    QCOMPARE(form->picture().width(), 200);
    QCOMPARE(form->picture().height(), 200);
    QCOMPARE(form->picture().image().pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(form->picture().image().pixel(199, 199), qRgb(255, 255, 255));
    // The overlay lies exactly over the picture, so at 1:1 a position sent to it is a pixel of the
    // picture; the clicks in the other tests rest on this.
    QCOMPARE(overlay()->geometry(), form->Image1->geometry());
    QCOMPARE(overlay()->size(), QSize(200, 200));
    QCOMPARE(form->Label1->text(), QStringLiteral("Label1"));
    QVERIFY(!form->Label1->isVisible());
    QCOMPARE(form->PageControl1->currentIndex(), 0);
    QCOMPARE(form->PageControl1->tabText(0), QStringLiteral("Komma's"));
    QCOMPARE(form->PageControl1->tabText(1), QStringLiteral("Array TPoint"));
    QVERIFY(form->Memo2->isReadOnly());
    QCOMPARE(form->Memo2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(!form->Memo1->isReadOnly());
    QCOMPARE(form->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(!form->SpeedButton_Rand->isChecked());
    QVERIFY(!form->findChild<QAction*>("Randen1")->isChecked());
    QCOMPARE(form->state().ZoomFactor, uint8_t(1));
    QVERIFY(form->state().BlankBitmap);
}

void TestMainWindow::namedControls()
{
    for (const char* name : {"ScrollBox1", "Image1", "PaintBox1", "PageControl1", "Memo1", "Memo2", "SpinEdit3",
                             "SpinEdit4", "Label1", "Label2", "SpeedButton_Rand", "StatusBar1",
                             "Toolbar97_Standaard", "Toolbar97_Opties", "Toolbar97_Bitmapinstellingen"})
        QVERIFY2(form->findChild<QWidget*>(name), name);
    QVERIFY(form->findChild<QAction*>("Randen1"));
    QCOMPARE(form->SpinEdit3->toolTip(), QStringLiteral("Nulpunt X-as"));
    QCOMPARE(form->SpinEdit4->toolTip(), QStringLiteral("Nulpunt Y-as"));
    QCOMPARE(form->SpeedButton_Rand->toolTip(), QStringLiteral("Coördinaten t.o.v de randen"));
    QCOMPARE(form->Randen1->text(), QStringLiteral("Coördinaten t.o.v randen"));
    QCOMPARE(form->SpinEdit3->minValue(), -500);
    QCOMPARE(form->SpinEdit3->maxValue(), 500);
    QCOMPARE(form->SpinEdit3->lineEdit()->maxLength(), 4);
}

void TestMainWindow::firstClickWritesIndexZero()
{
    clickAt({12, 7});
    QCOMPARE(panel(0), QStringLiteral("X : 12"));
    QCOMPARE(panel(1), QStringLiteral("Y : 7"));
    QCOMPARE(form->Memo1->text(), QStringLiteral("12,7\r\n"));
    QCOMPARE(form->Memo2->text(), QStringLiteral("Punten[0].X:=12;\r\nPunten[0].Y:=7;\r\n"));
    // The same spot again is a second point, not a duplicate to drop. PointIndex is the index the
    // next point will get, hence 2 after Punten[1].
    clickAt({12, 7});
    QCOMPARE(form->Memo1->text(), QStringLiteral("12,7\r\n12,7\r\n"));
    QVERIFY(form->Memo2->text().endsWith("Punten[1].X:=12;\r\nPunten[1].Y:=7;\r\n"));
    QCOMPARE(form->state().PointIndex, 2);
    QCOMPARE(form->state().LastPoint, (TPoint{12, 7}));
}

void TestMainWindow::zoomAndOffset()
{
    form->state().zoomChange(2, 3);
    form->SpinEdit3->lineEdit()->setText(QStringLiteral("-5"));
    QCOMPARE(panel(2), QStringLiteral("Nulpunt X : -5"));
    form->SpeedButton_Rand->click();
    // At zoom 3, position 7 is picture column 2 (7 / 3, cut down), and the offset of -5 makes it
    // -3. The panel and both lists take the number with the offset, LastPoint keeps the 2. With
    // the edges on, the sign simply follows the plus, hence Left+-3.
    clickAt({7, 0});
    QCOMPARE(panel(0), QStringLiteral("X : -3"));
    QCOMPARE(form->Memo1->text(), QStringLiteral("-3,0\r\n"));
    QVERIFY(form->Memo2->text().startsWith("Punten[0].X:=Left+-3;\r\n"));
    QCOMPARE(form->state().LastPoint, (TPoint{2, 0}));
}

void TestMainWindow::edgeThresholds_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("line");
    // Up to half the width, cut to a whole number, x is counted from the left; beyond it from the
    // right, as the width less x. Both widths have 100 as their half, so at 101 a width of 200
    // gives 99 and one of 201 gives 100.
    QTest::newRow("W 200, x 100") << 200 << 100 << "Punten[0].X:=Left+100;";
    QTest::newRow("W 200, x 101") << 200 << 101 << "Punten[0].X:=Width-99;";
    QTest::newRow("W 201, x 100") << 201 << 100 << "Punten[0].X:=Left+100;";
    QTest::newRow("W 201, x 101") << 201 << 101 << "Punten[0].X:=Width-100;";
}

void TestMainWindow::edgeThresholds()
{
    QFETCH(int, width);
    QFETCH(int, x);
    QFETCH(QString, line);
    // Only the number in the state changes while the picture stays 200 wide, so the edge rule has
    // to take the width from the state. The height is still 200: y 150 lies past 100 and becomes
    // Height-50.
    form->state().BitmapWidth = width;
    form->Randen1Click();
    QVERIFY(form->SpeedButton_Rand->isChecked());
    clickAt({x, 150});
    QCOMPARE(form->Memo2->text(), line + "\r\nPunten[0].Y:=Height-50;\r\n");
}

void TestMainWindow::doubleClickRegistersOnePoint()
{
    // What the toolkit delivers for a double click: press, release, then the
    // second press as a double-click event, and its release.
    QTest::mouseMove(overlay(), {30, 40});
    QTest::mouseClick(overlay(), Qt::LeftButton, {}, {30, 40});
    // The press and release before this have registered the point; the double-click event and its
    // release must add nothing.
    QTest::mouseDClick(overlay(), Qt::LeftButton, {}, {30, 40});
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, {30, 40});
    QCOMPARE(form->Memo1->text(), QStringLiteral("30,40\r\n"));
    QCOMPARE(form->state().PointIndex, 1);
    QVERIFY(form->state().RubberBandActive);
}

void TestMainWindow::pressReleasedOutside()
{
    QTest::mouseMove(overlay(), {10, 10});
    QTest::mousePress(overlay(), Qt::LeftButton, {}, {10, 10});
    QTest::mouseMove(overlay(), {-7, -3});
    QCOMPARE(panel(0), QStringLiteral("X : -7"));
    QCOMPARE(panel(1), QStringLiteral("Y : -3"));
    QTest::mouseMove(overlay(), {230, 250});
    QCOMPARE(panel(0), QStringLiteral("X : 230"));
    // A click needs its release on the picture as well. Released outside, it registers nothing,
    // but the press at 10,10 has already set the rubber band's anchor, and that stays.
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, {230, 250});
    QCOMPARE(form->Memo1->text(), QString());
    QCOMPARE(form->Memo2->text(), QString());
    QCOMPARE(form->state().PointIndex, 0);
    QCOMPARE(form->state().RubberAnchor, (TPoint{10, 10}));
}

void TestMainWindow::rightButtonIsNoClick()
{
    QTest::mouseMove(overlay(), {20, 20});
    QTest::mouseClick(overlay(), Qt::RightButton, {}, {20, 20});
    QCOMPARE(form->state().PointIndex, 0);
    // The right button still sets the anchor and starts the rubber band; it just registers no
    // point.
    QCOMPARE(form->state().RubberAnchor, (TPoint{20, 20}));
    QVERIFY(form->state().RubberBandActive);
}

void TestMainWindow::typedLinesInCommaList()
{
    form->Memo1->setFocus();
    QTest::keyClicks(form->Memo1, "1,1");
    QTest::keyClick(form->Memo1, Qt::Key_Return);
    QTest::keyClicks(form->Memo1, "2,2");
    clickAt({5, 6});
    // The typed 2,2 has no line break, so one goes in before 5,6 and the list still ends open.
    // Typed lines are no points: the other list holds just the two lines of the click, and
    // PointIndex is 1.
    QCOMPARE(form->Memo1->text(), QStringLiteral("1,1\r\n2,2\r\n5,6"));
    QCOMPARE(form->Memo2->lineCount(), 2);
    QCOMPARE(form->state().PointIndex, 1);
}

void TestMainWindow::offsetChangedAfterLastMove()
{
    form->SpinEdit4->lineEdit()->setText(QStringLiteral("10"));
    QTest::mouseMove(overlay(), {50, 60});
    // Changed between the move and the click, with no move after it. The click registers what the
    // move worked out, 60 + 10 = 70, while LastPoint takes off the offset as it is now, 70 - 20 =
    // 50.
    form->SpinEdit4->lineEdit()->setText(QStringLiteral("20"));
    QTest::mouseClick(overlay(), Qt::LeftButton, {}, {50, 60});
    QCOMPARE(form->Memo1->text(), QStringLiteral("50,70\r\n"));
    QCOMPARE(form->state().LastPoint, (TPoint{50, 50}));
    QCOMPARE(panel(3), QStringLiteral("Nulpunt Y : 20"));
}

void TestMainWindow::loneMinusInOffset()
{
    form->SpinEdit3->setFocus();
    form->SpinEdit3->lineEdit()->selectAll();
    QTest::keyClicks(form->SpinEdit3->lineEdit(), "-");
    // A lone minus reads as the minimum of the range and takes effect while typing, so a click at
    // 1 gives 1 - 500 = -499.
    QCOMPARE(panel(2), QStringLiteral("Nulpunt X : -500"));
    clickAt({1, 1});
    QCOMPARE(form->Memo1->text(), QStringLiteral("-499,1\r\n"));
}

void TestMainWindow::clickWithoutCoordinate()
{
    // Called directly, with no pointer move before it, so there is no coordinate to register. The
    // call must change neither list, with the edges off or on.
    form->Image1Click();
    QCOMPARE(form->Memo1->text(), QString());
    QCOMPARE(form->Memo2->text(), QString());
    QCOMPARE(form->state().PointIndex, 0);
    form->Randen1Click();
    form->Image1Click();
    QCOMPARE(form->Memo2->text(), QString());
}

void TestMainWindow::edgeToggleFromMenuAndButton()
{
    form->Randen1->trigger();
    QVERIFY(form->SpeedButton_Rand->isChecked());
    QVERIFY(form->Randen1->isChecked());
    form->SpeedButton_Rand->click();
    QVERIFY(!form->SpeedButton_Rand->isChecked());
    QVERIFY(!form->Randen1->isChecked());
    // Two calls bring the switch back to off, and the click shows that the list follows it: plain
    // numbers, no Left+.
    form->Randen1Click();
    form->Randen1Click();
    QVERIFY(!form->SpeedButton_Rand->isChecked());
    clickAt({3, 4});
    QCOMPARE(form->Memo2->text(), QStringLiteral("Punten[0].X:=3;\r\nPunten[0].Y:=4;\r\n"));
}

void TestMainWindow::restoredSizeShowsEveryToolbar()
{
    // Shown un-maximised, as the window comes back from maximised: every
    // toolbar whole in one row, none with buttons hidden behind its "»";
    // on a screen too narrow for that, as wide as the screen.
    QApplication::processEvents();
    const QRect screen = form->screen()->availableGeometry();
    int needed = 0;
    for (TToolbar97* toolbar : {form->Toolbar97_Standaard, form->Toolbar97_Opties, form->Toolbar97_Bitmapinstellingen})
        needed += toolbar->sizeHint().width();
    // The size hints and 16 pixels more must fit the screen before whole toolbars are asked for;
    // otherwise the window has to take the full width of the screen.
    if (needed + 16 <= screen.width()) {
        for (TToolbar97* toolbar :
             {form->Toolbar97_Standaard, form->Toolbar97_Opties, form->Toolbar97_Bitmapinstellingen})
            QVERIFY2(toolbar->width() >= toolbar->sizeHint().width(), qPrintable(toolbar->objectName()));
    } else {
        QCOMPARE(form->width(), screen.width());
    }
    QVERIFY(form->width() >= 663 && form->height() >= 291);
    // Still centred on the screen.
    QVERIFY(qAbs(form->geometry().center().x() - screen.center().x()) <= 1);
}

void TestMainWindow::errorBoxShowsItsCaptionWhole()
{
    // A short text, so the box starts out narrower than its caption needs and WidenForCaption has
    // something to do.
    QMessageBox box(QMessageBox::Critical, ApplicationTitleText(), QStringLiteral("Fout."), QMessageBox::Ok);
    box.adjustSize();
    const int narrow = box.sizeHint().width();
    WidenForCaption(box);
    box.adjustSize();
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    QVERIFY(box.sizeHint().width() > narrow);
    QVERIFY(box.sizeHint().width() >= title.horizontalAdvance(ApplicationTitleText()) + CaptionButtonsRoom);
}

void TestMainWindow::previewPlacedBeside_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("place");
    const QRect screen(0, 0, 1920, 1080);
    // The gap is 8 pixels: 100 + 800 + 8 = 908, and 300 more still fits in 1920. The top lines up
    // with the window's.
    QTest::newRow("room on the right") << QRect(100, 100, 800, 600) << QPoint(500, 400) << QPoint(908, 100);
    // On the right 1900 + 8 + 300 would pass 1920, so it goes to the left: 1000 - 8 - 300 = 692.
    QTest::newRow("room on the left only") << QRect(1000, 100, 900, 600) << QPoint(1200, 400) << QPoint(692, 100);
    // The window fills the width of the screen, so the preview goes under it at 700 + 8 = 708,
    // lined up on the left.
    QTest::newRow("room below only") << QRect(0, 0, 1920, 700) << QPoint(900, 300) << QPoint(0, 708);
    // Maximised: the corner farthest from the pointer.
    QTest::newRow("none, pointer top left") << screen << QPoint(100, 100) << QPoint(1920 - 8 - 300, 1080 - 8 - 200);
    QTest::newRow("none, pointer bottom right") << screen << QPoint(1800, 1000) << QPoint(8, 8);
}

void TestMainWindow::previewPlacedBeside()
{
    QFETCH(QRect, window);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, place);
    // The rows count on this screen and on a preview of 300 by 200; changing either here means
    // working out the places again.
    QCOMPARE(TShapePreview::PlaceBeside(QRect(0, 0, 1920, 1080), window, QSize(300, 200), pointer), place);
}

void TestMainWindow::previewAboveTheWindowOnly()
{
    // A closed outline, shown as a window: a tool window of the main
    // window, above it and its dialogs' owner only, never always on top.
    for (const QPoint p : {QPoint(20, 20), QPoint(120, 20), QPoint(120, 120)})
        clickAt(p);
    form->Vormbekijken1->trigger();
    QVERIFY(form->ShapePreview && form->ShapePreview->isVisible());
    QCOMPARE(form->ShapePreview->parentWidget(), form);
    QVERIFY(form->ShapePreview->windowFlags() & Qt::Tool);
    QVERIFY(!(form->ShapePreview->windowFlags() & Qt::WindowStaysOnTopHint));
    // Not on the picture: beside the window, or where the screen has no
    // room, at a corner.
    const QRect screen = form->screen()->availableGeometry();
    const QRect shown = form->ShapePreview->frameGeometry();
    // QRect gives the last pixel inside as right() and bottom(), so the same 8 comes off both. On
    // a screen 1920 wide, a preview 300 wide at 1612 ends at 1911, which is 1919 - 8.
    QVERIFY(!shown.intersects(form->frameGeometry()) || shown.topLeft() == QPoint(screen.left() + 8, screen.top() + 8)
            || shown.right() == screen.right() - 8 || shown.bottom() == screen.bottom() - 8);
}

// Needs only the class declared above, so slots may be defined after it as well.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

void TestMainWindow::tabLeavesTheListsAndCtrlZUndoesTyping()
{
    // Tab moves the focus on from either list and types nothing.
    for (TMemo* list : {form->Memo1, form->Memo2}) {
        // A list on a page that is not in front cannot take the focus, so its page comes forward
        // first.
        form->PageControl1->setCurrentIndex(list == form->Memo1 ? 0 : 1);
        list->setFocus();
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Tab);
        QVERIFY(!list->hasFocus());
        QCOMPARE(list->text(), QString());
    }
    form->PageControl1->setCurrentIndex(0);

    // Typing, even a whole list replaced by one key, is taken back by Ctrl+Z.
    clickAt({10, 12});
    clickAt({30, 40});
    form->Memo1->setFocus();
    form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->Memo1, "5,6");
    form->Memo1->selectAll();
    // One key replaces the whole selection in a single undo step, so one Ctrl+Z brings all three
    // lines back, the typed 5,6 included.
    QTest::keyClick(form->Memo1, Qt::Key_X);
    QCOMPARE(form->Memo1->text(), QStringLiteral("x"));
    QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,12\r\n30,40\r\n5,6"));
    // What the program wrote is never taken back by the editor: after a
    // registration nothing typed before it is left to undo.
    clickAt({50, 60});
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,12\r\n30,40\r\n5,6\r\n50,60"));
    form->Memo1->setFocus();
    // With the focus in the list, the key must not reach the command that undoes a registration
    // either: 50,60 stays and its point still counts.
    QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,12\r\n30,40\r\n5,6\r\n50,60"));
    QVERIFY(!form->Memo1->document()->isUndoAvailable());
    // The registration's own undo command is untouched.
    QVERIFY(form->Ongedaanmaken1->isEnabled());
}

void TestMainWindow::f10OpensTheMenuBar()
{
    auto* key = form->findChild<QShortcut*>(QStringLiteral("MenuKey"));
    QVERIFY(key);
    QCOMPARE(key->key(), QKeySequence(Qt::Key_F10));
    QMenuBar* bar = form->DockHost->menuBar();
    bool opened = false;
    // Set before the key, to look at the menu while it is open. It then closes the menu, as an
    // open popup would go on holding the keyboard and the mouse.
    QTimer::singleShot(0, this, [&] {
        opened = bar->activeAction() == form->Bestand1->menuAction() && form->Bestand1->isVisible();
        form->Bestand1->close();
    });
    // The shortcut has to work from inside a list too, where the editor has the focus.
    form->Memo1->setFocus();
    QTest::keyClick(form->Memo1, Qt::Key_F10);
    QTRY_VERIFY(opened);
    // Still no item has a shortcut of its own.
    for (QAction* action : form->findChildren<QAction*>())
        QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->objectName()));
}

void TestMainWindow::spinEditsShowTheirRangeWhole()
{
    // The widest value each can hold, typed: all of it is in sight, none of
    // it scrolled away.
    const std::pair<TSpinEdit*, const char*> edits[] = {
        {form->SpinEdit1, "1000"}, {form->SpinEdit2, "1000"}, {form->SpinEdit3, "-500"}, {form->SpinEdit4, "-500"}};
    for (const auto& [edit, widest] : edits) {
        QLineEdit* field = edit->lineEdit();
        field->setText(QLatin1String(widest));
        field->setCursorPosition(0);
        // The cursor's place at either end of the text measures what is in sight. Had the field
        // scrolled, the cursor at the end would stand at the right edge and the distance would
        // fall short of the text's own width.
        const int start = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        field->setCursorPosition(int(qstrlen(widest)));
        const int end = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        QCOMPARE(end - start, field->fontMetrics().horizontalAdvance(QLatin1String(widest)));
        QVERIFY(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().right() <= field->rect().right());
        // No wider than the design asks where the font allows it.
        QVERIFY(edit->width() <= std::max(43, edit->rangeWidth()));
    }
}
