// The keys people expect, the help the status bar gives in each mode, the
// keys in the tooltips, and the short help of F1.
#include "support/MainWindowDriver.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/SpinEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

class TestKeys : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commandKeys_data();
    void commandKeys();
    void newAndQuitKeys();
    void undoKeyGoesWhereItBelongs();
    void selectAllAndCopyInTheLists();
    void statusHelpPerMode();
    void tooltipsNameTheKeys();
    void f1ShowsTheKeys();

private:
    // The title of the modal dialog a key opens, which is then closed.
    QString dialogOpenedBy(QWidget* target, const QKeySequence& key)
    {
        QString title;
        QTimer::singleShot(0, this, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                title = dialog->windowTitle();
                static_cast<QDialog*>(dialog)->reject();
            }
        });
        QTest::keySequence(target, key);
        form->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(form)); }();
        return title;
    }
};

void TestKeys::init()
{
    QVERIFY(openWindow(QSize(800, 600)));
    form->ScrollBox1->setFocus();
}

void TestKeys::cleanup()
{
    closeWindow();
}

void TestKeys::commandKeys_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Ctrl+Shift+O") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O) << "Bitmap openen";
    QTest::newRow("Ctrl+Shift+S") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) << "Werk opslaan";
    QTest::newRow("Ctrl+O") << QKeySequence(Qt::CTRL | Qt::Key_O) << "Werk openen";
}

void TestKeys::commandKeys()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, dialog);
    // From the picture and from a list alike.
    QCOMPARE(dialogOpenedBy(form->ScrollBox1, key), dialog);
    form->Memo1->setFocus();
    QCOMPARE(dialogOpenedBy(form->Memo1, key), dialog);
}

void TestKeys::newAndQuitKeys()
{
    // Ctrl+N: a new picture of the size set, the points gone.
    clickAt({5, 5});
    form->SpinEdit1->setValue(120);
    form->ScrollBox1->setFocus();
    QTest::keySequence(form->ScrollBox1, QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(form->state().PointIndex, 0);
    QCOMPARE(form->picture().image().width(), 120);
    // Ctrl+Q closes the window, as Afsluiten does.
    QTest::keySequence(form->ScrollBox1, QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVERIFY(!form->isVisible());
}

void TestKeys::undoKeyGoesWhereItBelongs()
{
    const QKeySequence undo(Qt::CTRL | Qt::Key_Z);
    // On the picture: the undo command, one step.
    clickAt({10, 10});
    clickAt({30, 10});
    QTest::keySequence(form->ScrollBox1, undo);
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,10\r\n"));
    QCOMPARE(form->picture().image().pixel(20, 10), qRgb(255, 255, 255));
    QTest::keySequence(form->ScrollBox1, undo); // spent: nothing more
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,10\r\n"));
    // From a button of the toolbar too.
    clickAt({50, 10});
    form->SpeedButton_Wissen->setFocus();
    QTest::keySequence(form->SpeedButton_Wissen, undo);
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,10\r\n"));
    // In the comma list it takes back what was typed there, not a registration.
    form->Memo1->setFocus();
    form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->Memo1, "7,7");
    QTest::keySequence(form->Memo1, undo);
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,10\r\n"));
    // In the edit mode: its own history, and Ctrl+Y and Ctrl+Shift+Z redo.
    form->ScrollBox1->setFocus();
    clickAt({60, 40});
    form->Puntenbewerken1->trigger();
    QVERIFY(form->session().editing());
    form->session().select(1);
    QTest::keyClick(form->ScrollBox1, Qt::Key_Right);
    QCOMPARE(form->session().points()[1], (TPoint{61, 40}));
    form->SpeedButton_Wissen->setFocus(); // wherever the focus is but in a text field
    QTest::keySequence(form->SpeedButton_Wissen, undo);
    QCOMPARE(form->session().points()[1], (TPoint{60, 40}));
    QTest::keySequence(form->SpeedButton_Wissen, QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(form->session().points()[1], (TPoint{61, 40}));
    QTest::keySequence(form->SpeedButton_Wissen, undo);
    QTest::keySequence(form->SpeedButton_Wissen, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(form->session().points()[1], (TPoint{61, 40}));
    form->Puntenbewerken1->trigger();
    // A path being followed: Ctrl+Z takes its last anchor back, as Backspace.
    form->Randvolgen1->trigger();
    clickAt({100, 100});
    clickAt({150, 100});
    clickAt({150, 150});
    QCOMPARE(overlay()->trailAnchors().size(), 3);
    QTest::keySequence(form->ScrollBox1, undo);
    QCOMPARE(overlay()->trailAnchors().size(), 2);
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,10\r\n61,40\r\n")); // no registration undone
}

void TestKeys::selectAllAndCopyInTheLists()
{
    clickAt({10, 10});
    clickAt({30, 20});
    form->PageControl1->setCurrentIndex(1);
    // The toolbar's select-all and copy...
    form->SpeedButton_AllesSelecterenClick();
    form->SpeedButton_KopierenClick();
    const QString byCommands = QApplication::clipboard()->text();
    QVERIFY(byCommands.contains(QStringLiteral("[1].X")));
    // ...and the keys in the list give the same.
    QApplication::clipboard()->clear();
    form->Memo2->setFocus();
    form->Memo2->moveCursor(QTextCursor::Start);
    QTest::keySequence(form->Memo2, QKeySequence(Qt::CTRL | Qt::Key_A));
    QTest::keySequence(form->Memo2, QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(QApplication::clipboard()->text(), byCommands);
}

void TestKeys::statusHelpPerMode()
{
    const auto help = [&] { return form->findChild<QLabel*>(QStringLiteral("StatusHelp"))->text(); };
    QCOMPARE(help(), QString()); // no mode, no help
    QCOMPARE(form->StatusBar1->panelCount(), 8);
    clickAt({10, 10});
    form->Puntenbewerken1->trigger();
    QCOMPARE(help(), QStringLiteral("Punten bewerken: slepen verplaatst, Ctrl+klik voegt in, Delete wist"));
    form->Puntenbewerken1->trigger();
    QCOMPARE(help(), QString());
    form->Randvolgen1->trigger();
    QCOMPARE(help(), QStringLiteral("klik op de rand: eerste anker, Esc: uit"));
    clickAt({40, 40});
    QCOMPARE(help(), QStringLiteral("klik: anker, Shift: recht, klik op het eerste anker sluit, Enter registreert, "
                                    "Backspace terug, Esc laat vallen"));
    form->Objectuitsnijden1->trigger(); // one mode at a time
    QCOMPARE(help(), QStringLiteral("sleep een vak om het object, Esc: uit"));
    QTest::mousePress(overlay(), Qt::LeftButton, {}, {20, 20});
    QTest::mouseMove(overlay(), {120, 120});
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, {120, 120});
    // Once the cut, made off the window's thread, has come.
    QTRY_COMPARE_WITH_TIMEOUT(help(), QStringLiteral("links: wel object, rechts: geen object, Enter registreert, "
                                                     "Backspace terug, Esc laat vallen"), 30000);
    QTest::keyClick(form->ScrollBox1, Qt::Key_Escape);
    QCOMPARE(help(), QStringLiteral("sleep een vak om het object, Esc: uit"));
    form->Objectuitsnijden1->trigger();
    QCOMPARE(help(), QString());
    // Space held says what a drag does then.
    QTest::keyPress(form->ScrollBox1, Qt::Key_Space);
    QCOMPARE(help(), QStringLiteral("Spatie: slepen verschuift het beeld"));
    QTest::keyRelease(form->ScrollBox1, Qt::Key_Space);
    QCOMPARE(help(), QString());
}

void TestKeys::tooltipsNameTheKeys()
{
    const auto shownTip = [](QToolButton* button) {
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &event);
        const QString text = QToolTip::text();
        QToolTip::hideText();
        return text;
    };
    // The hint stays as given; the tip shown names the key.
    QCOMPARE(form->SpeedButton_Nieuw->toolTip(), QStringLiteral("Nieuwe bitmap"));
    QCOMPARE(shownTip(form->SpeedButton_Nieuw), QStringLiteral("Nieuwe bitmap (Ctrl+N)"));
    QCOMPARE(shownTip(form->SpeedButton_Openen), QStringLiteral("Bitmap openen (Ctrl+Shift+O)"));
    QCOMPARE(shownTip(form->SpeedButton_Ongedaan), QStringLiteral("Ongedaan maken (Ctrl+Z)"));
    QCOMPARE(shownTip(form->SpeedButton_WerkOpslaan), QStringLiteral("Werk opslaan (Ctrl+S)"));
    // A button without a key shows its hint alone.
    QCOMPARE(shownTip(form->SpeedButton_Wissen), QStringLiteral("Coördinaten en lijnen wissen"));
    for (QComboBox* picker : {static_cast<QComboBox*>(form->ComboBox1), static_cast<QComboBox*>(form->ComboBox2),
                              static_cast<QComboBox*>(form->ComboBox_Schaal)})
        QVERIFY2(!picker->toolTip().isEmpty(), qPrintable(picker->objectName()));
    QVERIFY(form->ComboBox_Schaal->toolTip().contains(QStringLiteral("Ctrl+0")));
}

void TestKeys::f1ShowsTheKeys()
{
    QTest::keyClick(form->ScrollBox1, Qt::Key_F1);
    auto* dialog = form->findChild<QDialog*>(QStringLiteral("SneltoetsenDialog"));
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(!dialog->isModal());
    const QString text = dialog->findChild<QTextBrowser*>()->toPlainText();
    for (const char* named : {"Ctrl+Shift+O", "Ctrl+Z", "Spatie", "Middelste knop", "Punten bewerken", "Rand volgen",
                              "Object uitsnijden", "Ctrl+0", "F10"})
        QVERIFY2(text.contains(QLatin1String(named)), named);
    // On the menu bar beside Info, which stays last and acts at once.
    QMenuBar* bar = form->DockHost->menuBar();
    QCOMPARE(bar->actions().last(), form->Info1);
    QCOMPARE(bar->actions().at(bar->actions().size() - 2), form->Sneltoetsen1);
    dialog->close();
    form->Sneltoetsen1->trigger();
    QVERIFY(dialog->isVisible());
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
