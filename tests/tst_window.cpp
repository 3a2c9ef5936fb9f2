// The main window as a whole: what a user sees at start, every command
// through its button and through its menu item, commands kept in step, the
// toggles, and the options toolbar moved between docks.
#include "support/MainWindowDriver.h"
#include "support/WindowDriver.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"
#include "ui/SpinEdit.h"
#include "ui/StatusBar.h"
#include "ui/Toolbar97.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QSplitter>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

// Drives a real TForm1 with simulated mouse and menu input, then compares what its widgets show.
// init builds a new form for each test function and each data row, and cleanup deletes it, so no
// test inherits another's picture, lists or toggles. The commands live in one table:
// everyCommand_data turns it into rows by name, and everyCommand looks each name up again,
// arranges, triggers and checks. A command that opens a modal window needs answerModal armed
// before the click, because the answer has to arrive while that window is up.
class TestWindow : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startState();
    void menusAsTabled();
    // Qt Test pairs this with everyCommand through the _data suffix; renaming one without the
    // other cuts the test off from its rows.
    void everyCommand_data();
    void everyCommand();
    void undoAndCopyInStep();
    void togglesFromMenuAndButton();
    void floatingAndDockingKeepThePickers();
    void draggingAlongTheDockIsNoDockChange();
    void pickersDrawTheirItems();

private:
    // Answers the next modal window (a file dialog or the About box) as
    // soon as it is up.
    void answerModal(std::function<void(QWidget*)> answer)
    {
        // A timer is used because a modal window runs its own event loop: the code that triggered
        // it is still waiting, but timers go on firing. The 10 ms poll repeats until a visible
        // modal widget turns up.
        auto* poll = new QTimer(this);
        // poll and answer are captured by value, since answerModal has returned long before the
        // first timeout.
        connect(poll, &QTimer::timeout, this, [poll, answer] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                // deleteLater, because the timer is in the middle of emitting its own signal. It
                // is also stopped before answer runs, so an event loop entered by the answer
                // cannot bring a second call.
                poll->deleteLater();
                poll->stop();
                answer(modal);
            }
        });
        poll->start(10);
    }
};

void TestWindow::init()
{
    // Created without a parent, so the test owns the form and cleanup has to delete it.
    form = new TForm1;
    form->show();
    // Mouse positions and visibility mean little until the window is really on screen, so no test
    // starts before it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void TestWindow::cleanup()
{
    // Deleted at once rather than through deleteLater, so the old window is gone before the next
    // init shows another.
    delete form;
    form = nullptr;
}

void TestWindow::startState()
{
    // The window.
    QCOMPARE(form->Caption(), QStringLiteral("*Zavik 1.5 : Coördinaten registreren"));
    // Caption() keeps the leading asterisk and windowTitle() comes without it; otherwise the two
    // texts are the same.
    QCOMPARE(form->windowTitle(), QStringLiteral("Zavik 1.5 : Coördinaten registreren"));
    QCOMPARE(form->BorderStyle(), TBorderStyle::bsSizeable);
    QVERIFY(form->clientArea()->isAncestorOf(form->DockHost));
    QVERIFY(!form->DockHost->isWindow());
    form->activateWindow();
    // Activation goes through the window system and may take a while, and there is no focus widget
    // until it has happened; hence the retrying compare.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->ScrollBox1));

    // Commands: undo and copy disabled in button and menu, the rest enabled.
    for (QToolButton* button : {form->SpeedButton_Ongedaan, form->SpeedButton_Kopieren})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(!form->Ongedaanmaken1->isEnabled());
    QVERIFY(!form->Kopiren1->isEnabled());
    for (QToolButton* button : {form->SpeedButton_Openen, form->SpeedButton_Nieuw, form->SpeedButton_BitmapOpslaan,
                                form->SpeedButton_CoordOpslaan, form->SpeedButton_AllesSelecteren,
                                form->SpeedButton_Wissen, form->SpeedButton_Info})
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));

    // Toggles: edge-relative off, line mode on, and the cross on in button,
    // item and pointer alike.
    QVERIFY(!form->SpeedButton_Rand->isChecked() && !form->Randen1->isChecked());
    QVERIFY(form->SpeedButton_Lijn->isChecked() && form->Lijn1->isChecked());
    QVERIFY(form->ComboBox1->isEnabled() && form->ComboBox2->isEnabled());
    QVERIFY(form->SpeedButton_Kruis->isChecked() && form->Kruis1->isChecked());
    QCOMPARE(form->PaintBox1->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(form->Image1->cursor().shape(), Qt::CrossCursor);

    // Pickers, fields, lists, status bar, picture.
    QCOMPARE(form->ComboBox1->currentIndex(), 0);
    QCOMPARE(form->ComboBox2->currentIndex(), 0);
    QCOMPARE(form->ComboBox_Schaal->currentText(), QStringLiteral("100 %"));
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE((QList<int>{form->SpinEdit1->value(), form->SpinEdit2->value(), form->SpinEdit3->value(),
                         form->SpinEdit4->value()}),
             (QList<int>{200, 200, 0, 0}));
    QCOMPARE(form->PageControl1->currentIndex(), 0);
    QCOMPARE(form->Memo1->text(), QString());
    QCOMPARE(form->Memo2->text(), QString());
    // Panels 4 and 5 have to agree with the 200 by 200 picture checked further down. X and Y carry
    // no number yet, as the pointer has not been over the picture.
    const QStringList panels{"X : ", "Y : ", "Nulpunt X : 0", "Nulpunt Y : 0", "Breedte : 200", "Hoogte : 200",
                             "1:1", ""};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(panel(i), panels[i]);
    QCOMPARE(form->Image1->size(), QSize(200, 200));
    QCOMPARE(form->PaintBox1->geometry(), form->Image1->geometry());
    QVERIFY(!form->Image5->isVisible());

    // The three toolbars sit in the top dock; the other docks take no room.
    for (TToolbar97* toolbar : {form->Toolbar97_Standaard, form->Toolbar97_Opties, form->Toolbar97_Bitmapinstellingen})
        QCOMPARE(form->DockHost->toolBarArea(toolbar), TForm1::Dock971);
    QCOMPARE(form->Splitter1->widget(0), form->Panel2);
    // A left edge of 0 shows that the left dock is empty: a toolbar docked there would push the
    // central widget to the right.
    QCOMPARE(form->DockHost->centralWidget()->geometry().left(), 0);
}

void TestWindow::menusAsTabled()
{
    // What a user reads in the menus, in order; "-" is a separator.
    const auto entries = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    // The menus' own items come first, as tabled; what Zavik adds comes after.
    QCOMPARE(form->Bestand1->title(), QStringLiteral("Bestand"));
    QCOMPARE(entries(form->Bestand1).mid(0, 7), (QStringList{"Bitmap openen ...", "Nieuwe bitmap", "-",
                                                             "Bitmap opslaan als ...", "Coördinaten opslaan als ...",
                                                             "-", "Afsluiten"}));
    // mid(7) runs to the end of the menu, so an item added, dropped or moved there fails the test.
    // Keys such as Ctrl+O follow a tab inside the text itself, which Qt draws in the shortcut
    // column; they are not set as the action's shortcut.
    QCOMPARE(entries(form->Bestand1).mid(7), (QStringList{"-", "Exporteren als", "Importeren...", "-", "Werk openen...\tCtrl+O",
                                                          "Werk opslaan\tCtrl+S", "Werk opslaan als...\tCtrl+Shift+S", "-", "Recente bestanden",
                                                          "-", "Map openen...", "Map exporteren als", "Map importeren...",
                                                          "Vorige afbeelding\tAlt+Left", "Volgende afbeelding\tAlt+Right", "Klaar"}));
    QCOMPARE(form->Bewerken1->title(), QStringLiteral("Bewerken"));
    QCOMPARE(entries(form->Bewerken1).mid(0, 5), (QStringList{"Alles selecteren", "Kopiëren", "-",
                                                              "Coördinaten en lijnen wissen",
                                                              "Laatste bewerking ongedaan maken"}));
    QCOMPARE(entries(form->Bewerken1).mid(5),
             (QStringList{"Opnieuw", "-", "Kopiëren als", "-", "Nieuwe omtrek", "Omtrek verwijderen",
                          "Omtrek hernoemen...", "Gat", "Omtrek sluiten", "Omtrek verbergen", "Vorige omtrek\tCtrl+PgUp",
                          "Volgende omtrek\tCtrl+PgDown", "-", "Vorig werk terughalen"}));
    QCOMPARE(form->Opties1->title(), QStringLiteral("Opties"));
    QCOMPARE(entries(form->Opties1).mid(0, 3),
             (QStringList{"Coördinaten t.o.v randen", "Kruisvormige muispijl", "Lijn tekenen"}));
    // Here just the four entries after the tabled three are compared; whatever follows them in
    // this menu is left open.
    QCOMPARE(entries(form->Opties1).mid(3, 4),
             (QStringList{"Punten bewerken", "-", "Vorm bekijken", "Pixelraster"}));
    // Info sits on the bar itself, last, with no drop-down.
    QMenuBar* bar = form->DockHost->menuBar();
    QCOMPARE(bar->actions().last(), form->Info1);
    QCOMPARE(form->Info1->text(), QStringLiteral("Info"));
    QVERIFY(!form->Info1->menu());
    // No shortcuts and no accelerator letters.
    for (QAction* action : form->findChildren<QAction*>()) {
        // This holds although some items show a key, because that key is part of text() and
        // shortcut() stays empty.
        QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->objectName()));
        QVERIFY2(!action->text().contains(u'&'), qPrintable(action->objectName()));
    }
}

namespace {

// One command: how to set the scene, which button and item offer it, and
// what the user sees afterwards.
struct TCommandCase {
    // Object name of the button, looked up with findChild. Null means the command has no button,
    // and then no button row is made.
    const char* button;
    // The menu and the item are pointers to members, not to objects, so the table can be built
    // without a form and applied to whichever form init has just made.
    QMenu* TForm1::*menu; // null: on the menu bar itself
    QAction* TForm1::*item;
    // May be empty, and is then skipped; the command runs from the start state.
    std::function<void(TForm1&)> arrange;
    // Leaves its finding in seen, which check receives afterwards. Empty for commands that open no
    // modal window.
    std::function<void(TForm1&, QString& seen)> answer; // for a modal window, from inside it
    std::function<void(TForm1&, const QString& seen)> check;
};

// p is in PaintBox1's own coordinates. The move comes first so that the form sees the pointer
// arrive at p before the button goes down, as with a real mouse.
void ClickAt(TForm1& form, QPoint p)
{
    QTest::mouseMove(form.PaintBox1, p);
    QTest::mouseClick(form.PaintBox1, Qt::LeftButton, {}, p);
}

QMap<QString, TCommandCase> Commands()
{
    // Notes the title and then rejects the dialog, so no file is chosen and the waiting command
    // can go on. If the modal window is something else, seen becomes "no dialog" and the later
    // compare fails with a readable text.
    const auto dialogTitle = [](TForm1&, QString& seen) {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        seen = dialog ? dialog->windowTitle() : QStringLiteral("no dialog");
        if (dialog)
            dialog->reject();
    };
    QMap<QString, TCommandCase> cases;
    cases["open"] = {"SpeedButton_Openen", &TForm1::Bestand1, &TForm1::Bitmapopenen1, {}, dialogTitle,
                     [](TForm1&, const QString& seen) { QCOMPARE(seen, QStringLiteral("Bitmap openen")); }};
    // The width goes in as text in the line edit, not through setValue, so the command must pick
    // up a number that was merely typed: 21 typed, picture 21 wide.
    cases["new"] = {"SpeedButton_Nieuw", &TForm1::Bestand1, &TForm1::Nieuwebitmap1,
                    [](TForm1& f) { f.SpinEdit1->lineEdit()->setText(QStringLiteral("21")); }, {},
                    [](TForm1& f, const QString&) { QCOMPARE(f.picture().width(), 21); }};
    cases["save picture"] = {"SpeedButton_BitmapOpslaan", &TForm1::Bestand1, &TForm1::Bitmapopslaanals1, {},
                             dialogTitle,
                             [](TForm1&, const QString& seen) { QCOMPARE(seen, QStringLiteral("Bitmap opslaan")); }};
    cases["save coordinates"] = {
        "SpeedButton_CoordOpslaan", &TForm1::Bestand1, &TForm1::Cordinatenopslaanals1, {}, dialogTitle,
        [](TForm1&, const QString& seen) { QCOMPARE(seen, QStringLiteral("Coördinaten opslaan")); }};
    cases["select all"] = {"SpeedButton_AllesSelecteren", &TForm1::Bewerken1, &TForm1::Allesselecteren1,
                           [](TForm1& f) { ClickAt(f, {4, 5}); }, {},
                           [](TForm1& f, const QString&) {
                               // QTextCursor gives a line break as U+2029, so this selection is
                               // the one point plus the break after it.
                               QCOMPARE(f.Memo1->textCursor().selectedText(), QStringLiteral("4,5\u2029"));
                           }};
    cases["copy"] = {"SpeedButton_Kopieren", &TForm1::Bewerken1, &TForm1::Kopiren1,
                     [](TForm1& f) {
                         ClickAt(f, {6, 7});
                         f.SpeedButton_AllesSelecterenClick();
                         // With a known text already on the clipboard, a copy that does nothing
                         // leaves "before" and cannot pass by luck.
                         QApplication::clipboard()->setText(QStringLiteral("before"));
                     },
                     {},
                     [](TForm1&, const QString&) {
                         // The clipboard text has plain \n, whereas Memo1->text() gives \r\n for
                         // the same list.
                         QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("6,7\n"));
                     }};
    cases["clear"] = {"SpeedButton_Wissen", &TForm1::Bewerken1, &TForm1::Cordinatenenlijnenwissen1,
                      [](TForm1& f) { ClickAt(f, {8, 9}); }, {},
                      [](TForm1& f, const QString&) { QCOMPARE(f.Memo1->text(), QString()); }};
    // Two points are needed to show that undo takes back the last one alone: of 1,1 and 2,2 the
    // first must remain.
    cases["undo"] = {"SpeedButton_Ongedaan", &TForm1::Bewerken1, &TForm1::Ongedaanmaken1,
                     [](TForm1& f) {
                         ClickAt(f, {1, 1});
                         ClickAt(f, {2, 2});
                     },
                     {}, [](TForm1& f, const QString&) { QCOMPARE(f.Memo1->text(), QStringLiteral("1,1\r\n")); }};
    cases["edge-relative"] = {"SpeedButton_Rand", &TForm1::Opties1, &TForm1::Randen1, {}, {},
                              [](TForm1& f, const QString&) {
                                  QVERIFY(f.SpeedButton_Rand->isChecked());
                                  // The picture is 200 wide, so x = 150 lies 200 - 150 = 50 from
                                  // the right edge and is written as Width-50. y = 20 is counted
                                  // from the top and becomes Top+20.
                                  ClickAt(f, {150, 20});
                                  QCOMPARE(f.Memo2->text(),
                                           QStringLiteral("Punten[0].X:=Width-50;\r\nPunten[0].Y:=Top+20;\r\n"));
                              }};
    // The cross is on at start, so one use of the command turns it off and the arrow pointer comes
    // back. The line command works the same way round.
    cases["cross"] = {"SpeedButton_Kruis", &TForm1::Opties1, &TForm1::Kruis1, {}, {},
                      [](TForm1& f, const QString&) {
                          QVERIFY(!f.Kruis1->isChecked());
                          QCOMPARE(f.PaintBox1->cursor().shape(), Qt::ArrowCursor);
                      }};
    cases["line"] = {"SpeedButton_Lijn", &TForm1::Opties1, &TForm1::Lijn1, {}, {},
                     [](TForm1& f, const QString&) {
                         QVERIFY(!f.Lijn1->isChecked());
                         QVERIFY(!f.ComboBox1->isEnabled());
                     }};
    cases["info"] = {"SpeedButton_Info", nullptr, &TForm1::Info1, {},
                     [](TForm1&, QString& seen) {
                         QWidget* modal = QApplication::activeModalWidget();
                         seen = modal ? modal->objectName() : QStringLiteral("no modal window");
                         if (modal)
                             modal->close();
                     },
                     [](TForm1&, const QString& seen) { QCOMPARE(seen, QStringLiteral("AboutBox")); }};
    // The check reads the form after it has closed, so closing may hide it but must not delete it;
    // cleanup still has to do that.
    cases["exit"] = {nullptr, &TForm1::Bestand1, &TForm1::Afsluiten1, {}, {},
                     [](TForm1& f, const QString&) { QVERIFY(!f.isVisible()); }};
    return cases;
}

} // namespace

void TestWindow::everyCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("byMenu");
    // QMap iterates in key order, so the rows run alphabetically and not in the order of the
    // table. Twelve of the thirteen commands have a button, which makes 25 rows.
    const QMap<QString, TCommandCase> cases = Commands();
    for (auto it = cases.cbegin(); it != cases.cend(); ++it) {
        if (it->button)
            QTest::newRow(qPrintable(it.key() + QStringLiteral(" by button"))) << it.key() << false;
        QTest::newRow(qPrintable(it.key() + QStringLiteral(" by menu"))) << it.key() << true;
    }
}

void TestWindow::everyCommand()
{
    QFETCH(QString, command);
    QFETCH(bool, byMenu);
    // Taken by value, as the map returned by Commands() is gone at the end of this statement.
    const TCommandCase c = Commands().value(command);
    if (c.arrange)
        c.arrange(*form);
    QString seen;
    // Armed before the click, since a click that opens a modal window does not return until that
    // window closes. The lambda refers to c and seen in this function, so the answer has to be
    // finished before check reads seen.
    if (c.answer)
        answerModal([&](QWidget*) { c.answer(*form, seen); });
    QAction* item = form->*c.item;
    if (byMenu) {
        if (c.menu) {
            // Makes sure the item really is in the menu the table names, before the driver goes
            // looking for it there.
            QVERIFY((form->*c.menu)->actions().contains(item));
            ChooseMenuItem(form->*c.menu, item);
        } else {
            ChooseMenuBarItem(form->DockHost->menuBar(), item);
        }
    } else {
        auto* button = form->findChild<QToolButton*>(QLatin1String(c.button));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Lets events still queued by the click take effect before anything is compared.
    QApplication::processEvents();
    // A failing compare inside check leaves only that lambda, not this function; the failure is
    // recorded all the same. Keep this call last, so nothing runs on after it.
    c.check(*form, seen);
}

void TestWindow::undoAndCopyInStep()
{
    // Each step, then whether undo and copy are enabled, in button and menu
    // item alike.
    struct Step {
        // Name of the step, used as the start of the failure message.
        const char* what;
        std::function<void()> act;
        bool undo;
        bool copy;
    };
    // The steps build on one another, so their order matters. Undo reaches back one click: after
    // 1,1 and 2,2 a single undo disables it although 1,1 is still listed. Copy stays enabled then,
    // because the list has text. Typing a line does not bring undo back; the next click does.
    // Button and menu handlers are mixed on purpose to cover both.
    const Step steps[] = {
        {"a click", [&] { clickAt({10, 10}); }, true, true},
        {"undo", [&] { form->SpeedButton_OngedaanClick(); }, false, false},
        {"two clicks", [&] { clickAt({1, 1}); clickAt({2, 2}); }, true, true},
        {"undo once", [&] { form->Ongedaanmaken1Click(); }, false, true},
        {"typing into the comma list", [&] { form->Memo1->appendLine(QStringLiteral("9,9")); }, false, true},
        {"a click", [&] { clickAt({3, 3}); }, true, true},
        {"clear", [&] { form->SpeedButton_WissenClick(); }, false, false},
        {"a click", [&] { clickAt({4, 4}); }, true, true},
        {"new bitmap", [&] { form->Nieuwebitmap1Click(); }, false, false},
    };
    for (const Step& step : steps) {
        step.act();
        // Builds the expected outcome as the message, for example "undo disables copy (menu)".
        const auto says = [&](bool b) { return QByteArray(step.what) + (b ? " enables" : " disables"); };
        QVERIFY2(form->SpeedButton_Ongedaan->isEnabled() == step.undo, says(step.undo) + " undo (button)");
        QVERIFY2(form->Ongedaanmaken1->isEnabled() == step.undo, says(step.undo) + " undo (menu)");
        QVERIFY2(form->SpeedButton_Kopieren->isEnabled() == step.copy, says(step.copy) + " copy (button)");
        QVERIFY2(form->Kopiren1->isEnabled() == step.copy, says(step.copy) + " copy (menu)");
    }
}

void TestWindow::togglesFromMenuAndButton()
{
    // "Lijn tekenen" chosen twice in the menu: as at start.
    form->Lijn1Click();
    // The menu handler was called directly, so this checks that it brings button, item and both
    // pickers along together.
    QVERIFY(!form->SpeedButton_Lijn->isChecked());
    QVERIFY(!form->Lijn1->isChecked());
    QVERIFY(!form->ComboBox1->isEnabled() && !form->ComboBox2->isEnabled());
    form->Lijn1Click();
    QVERIFY(form->SpeedButton_Lijn->isChecked() && form->Lijn1->isChecked());
    QVERIFY(form->ComboBox1->isEnabled() && form->ComboBox2->isEnabled());

    // The cross switched off by its button, then on again from the menu.
    QTest::mouseClick(form->SpeedButton_Kruis, Qt::LeftButton);
    // This time the button got a real click and the menu item has to follow; the step after it
    // goes the other way.
    QVERIFY(!form->Kruis1->isChecked());
    QCOMPARE(form->PaintBox1->cursor().shape(), Qt::ArrowCursor);
    form->Kruis1Click();
    QVERIFY(form->SpeedButton_Kruis->isChecked() && form->Kruis1->isChecked());
    QCOMPARE(form->PaintBox1->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(form->Image1->cursor().shape(), Qt::CrossCursor);
}

void TestWindow::floatingAndDockingKeepThePickers()
{
    QTRY_VERIFY(form->Toolbar97_Opties->isVisible());
    // The count is cumulative over the whole test: 1 after floating, 2 after docking left, 3 after
    // docking on top. An extra signal from one move would upset the compares that follow.
    QSignalSpy changes(form->Toolbar97_Opties, &TToolbar97::dockChanged);
    // The user picks red, width 3 and 300 %.
    form->ComboBox1->setCurrentIndex(9);
    // The handler is called after each selection so that the form takes note of the choice; that
    // is the value expected back after a move.
    form->ComboBox1Change();
    form->ComboBox2->setCurrentIndex(2);
    form->ComboBox2Change();
    form->ComboBox_Schaal->setCurrentIndex(2);
    form->ComboBox_SchaalChange();
    // A picker that lost its selection in the move gets it back.
    const auto scramble = [&] {
        // Plain index changes, without the Change handlers, so the form's own record of the
        // choices stays at 9, 2 and 2.
        form->ComboBox1->setCurrentIndex(0);
        form->ComboBox2->setCurrentIndex(0);
        form->ComboBox_Schaal->setCurrentIndex(0);
    };
    // All three are compared by index. For width and zoom the index is one less than the number
    // picked: 2 stands for width 3 and for 300 %.
    const auto shows = [&](int colour, int width, int zoom) {
        return form->ComboBox1->currentIndex() == colour && form->ComboBox2->currentIndex() == width
            && form->ComboBox_Schaal->currentIndex() == zoom;
    };

    // Float it: over the picture, away from the docks.
    QObject::connect(form->Toolbar97_Opties, &TToolbar97::topLevelChanged, this, scramble);
    // The connection stays in place, so later changes between floating and docked scramble the
    // pickers again. The form must restore them after this lambda has run, or the zeros would
    // remain.
    DragToolbar(form->Toolbar97_Opties, form->ScrollBox1->mapToGlobal(form->ScrollBox1->rect().center()));
    QTRY_COMPARE(changes.count(), 1);
    QVERIFY(form->Toolbar97_Opties->isFloating());
    QVERIFY(shows(9, 2, 2));
    // Floating, its window has one size, smallest and largest alike, so no
    // window manager offers to resize or maximise it; every button shows.
    QCOMPARE(form->Toolbar97_Opties->minimumSize(), form->Toolbar97_Opties->maximumSize());
    QVERIFY(form->SpeedButton_Bewerken->isVisible());
    QVERIFY(form->Toolbar97_Opties->rect().contains(form->SpeedButton_Bewerken->geometry()));

    // Dock it on the left side.
    const QPoint left = form->DockHost->mapToGlobal(QPoint(2, form->DockHost->height() / 2));
    DragToolbar(form->Toolbar97_Opties, left);
    QTRY_COMPARE(changes.count(), 2);
    QCOMPARE(form->DockHost->toolBarArea(form->Toolbar97_Opties), TForm1::Dock973);
    QVERIFY(shows(9, 2, 2));
    // The fixed size belongs to floating only; once docked, smallest and largest must differ
    // again.
    QVERIFY(form->Toolbar97_Opties->minimumSize() != form->Toolbar97_Opties->maximumSize());

    // After a new picture the zoom picker comes back as "100 %".
    form->SpeedButton_NieuwClick();
    // A point 40 pixels past the right end of the standard toolbar, at half its height, so the
    // drop lands in the top dock.
    const QPoint top = form->Toolbar97_Standaard->mapToGlobal(
        QPoint(form->Toolbar97_Standaard->width() + 40, form->Toolbar97_Standaard->height() / 2));
    DragToolbar(form->Toolbar97_Opties, top);
    QTRY_COMPARE(changes.count(), 3);
    QCOMPARE(form->DockHost->toolBarArea(form->Toolbar97_Opties), TForm1::Dock971);
    // Colour and width outlive the new picture, while the zoom is expected at index 0.
    QVERIFY(shows(9, 2, 0));
}

void TestWindow::draggingAlongTheDockIsNoDockChange()
{
    QTRY_VERIFY(form->Toolbar97_Opties->isVisible());
    QSignalSpy changes(form->Toolbar97_Opties, &TToolbar97::dockChanged);
    // Set without calling ComboBox1Change, so the form has not taken note of 3. A dock change
    // would put its own recorded colour back, which the last compare would catch.
    form->ComboBox1->setCurrentIndex(3);
    const QPoint before = form->Toolbar97_Opties->pos();
    // Along the top dock, staying within the toolbar's own row.
    DragToolbar(form->Toolbar97_Opties,
                form->Toolbar97_Opties->mapToGlobal(QPoint(60, form->Toolbar97_Opties->height() / 2)));
    QApplication::processEvents();
    QCOMPARE(form->DockHost->toolBarArea(form->Toolbar97_Opties), TForm1::Dock971);
    // Proves that the drag moved the toolbar; without it, a drag that did nothing would also give
    // a count of 0.
    QVERIFY(form->Toolbar97_Opties->pos() != before);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(form->ComboBox1->currentIndex(), 3); // untouched, as no dock change ran
}

void TestWindow::pickersDrawTheirItems()
{
    // A swatch: inset by 2 and outlined in black; item 15 is white inside.
    QImage canvas(40, 16, QImage::Format_RGB32);
    // Grey is neither the outline nor the fill colour, so a pixel the drawing left alone can be
    // told apart.
    canvas.fill(Qt::gray);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&canvas);
        form->ComboBox1DrawItem(painter, 15, QRect(0, 0, 40, 16));
    }
    // The rectangle covers x 0 to 39 and y 0 to 15. Inset by 2, the swatch runs from (2, 2) to
    // (37, 13), so those corners are black, while (1, 1) and (38, 14) just outside stay grey.
    QCOMPARE(canvas.pixel(1, 1), QColor(Qt::gray).rgb());
    QCOMPARE(canvas.pixel(2, 2), qRgb(0, 0, 0));
    QCOMPARE(canvas.pixel(37, 13), qRgb(0, 0, 0));
    QCOMPARE(canvas.pixel(20, 8), qRgb(255, 255, 255));
    QCOMPARE(canvas.pixel(38, 14), QColor(Qt::gray).rgb());

    // A width: item 0 a 1-pixel line at Top + 7, item 4 five pixels thick.
    const auto thickness = [&](int index) {
        // Wiped on each call, so lines from an earlier item are not counted. The canvas keeps the
        // last item drawn, and the pixel checks after thickness(0) rely on that.
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        form->ComboBox2DrawItem(painter, index, QRect(0, 0, 40, 16));
        painter.end();
        // Counts the pure black pixels in the column at x = 20, the middle of the canvas; for a
        // horizontal line that is its thickness.
        int rows = 0;
        for (int y = 0; y < 16; ++y)
            rows += canvas.pixel(20, y) == qRgb(0, 0, 0);
        return rows;
    };
    QCOMPARE(thickness(0), 1);
    QCOMPARE(canvas.pixel(20, 7), qRgb(0, 0, 0));
    // The line is inset by 4: x = 3 is still white and x = 4 is its first black pixel.
    QCOMPARE(canvas.pixel(3, 7), qRgb(255, 255, 255));
    QCOMPARE(canvas.pixel(4, 7), qRgb(0, 0, 0));
    // Thickness is the index plus one, so index 4 gives five rows.
    QCOMPARE(thickness(4), 5);
}

// QTEST_MAIN supplies main() with a QApplication, which widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
