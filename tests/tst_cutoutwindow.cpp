// "Object uitsnijden" in the window: a box dragged round an object finds its
// outline, strokes with either button correct it, Backspace takes the last
// one back, Enter registers the outline as one action (undo takes it all
// back), Escape drops what was found and then ends the mode; one mode at a
// time; the commands that change the picture drop the cut. The cut runs off
// the window's thread: the window answers while it works, a newer box takes
// its place, Escape gives it up.
#include "document/BmpFile.h"
#include "outline/RegionFold.h"
#include "registration/CutoutMode.h"
#include "support/CutoutGate.h"
#include "support/CutoutScenes.h"
#include "support/MainWindowDriver.h"
#include "ui/Memo.h"
#include "ui/PictureView.h"

#include <QAction>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include <QTest>
#include <QToolButton>

class TestCutoutWindow : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup()
    {
        gate.letGo();
        closeWindow();
    }
    void boxStrokesAndRegistration();
    void oneModeAtATime();
    void windowAnswersWhileCutting();
    void theModesKeysReachItFromAnyControl();

private:
    // A drag on the overlay with a button, through these overlay points.
    void drag(Qt::MouseButton button, const QList<QPoint>& path)
    {
        QTest::mouseMove(overlay(), path.front());
        QTest::mousePress(overlay(), button, {}, path.front());
        for (const QPoint& p : path.mid(1)) {
            QMouseEvent move(QEvent::MouseMove, p, overlay()->mapToGlobal(p), Qt::NoButton, button, Qt::NoModifier);
            QApplication::sendEvent(overlay(), &move);
        }
        QTest::mouseRelease(overlay(), button, {}, path.back());
    }
    void key(int k) { QTest::keyClick(form->ScrollBox1, Qt::Key(k)); }
    // Until the cut under way has come.
    bool settled()
    {
        return QTest::qWaitFor([this] { return !form->cutoutMode().busy(); }, 30000);
    }
    TCutoutScene scene;
    TCutoutGate gate;
};

void TestCutoutWindow::init()
{
    QSettings().clear();
    QVERIFY(openWindow(QSize(900, 700)));
    scene = MakeCutoutScene(TSceneKind::Textured, 360, 270);
    const QString file = dir->filePath(QStringLiteral("tafel.bmp"));
    SaveBmpFile(scene.picture, file);
    form->LoadPictureFile(file);
    QVERIFY(errors.isEmpty());
    gate.install(form->cutoutMode());
}

void TestCutoutWindow::boxStrokesAndRegistration()
{
    QVERIFY(form->findChild<QToolButton*>(QStringLiteral("SpeedButton_Uitsnijden")));
    QCOMPARE(form->SpeedButton_Uitsnijden->toolTip(), QStringLiteral("Object uitsnijden"));
    form->Objectuitsnijden1->trigger();
    QVERIFY(form->Objectuitsnijden1->isChecked());
    QCOMPARE(panel(7), QStringLiteral("Object uitsnijden: sleep een vak om het object"));
    const QImage before = form->picture().image().copy();
    // The box, dragged corner to corner; nothing is registered yet and the
    // picture is untouched (the outline is on the overlay only).
    drag(Qt::LeftButton, {scene.box.topLeft(), scene.box.center(), scene.box.bottomRight()});
    QVERIFY(settled());
    QVERIFY2(panel(7).contains(QLatin1String(" punten, afwijking 1,0 px")), qPrintable(panel(7)));
    QCOMPARE(form->session().outline().size(), 0);
    QCOMPARE(form->picture().image(), before);
    const QString found = panel(7);
    // A stroke of "not the object" with the right button changes it;
    // Backspace takes it back.
    const QPoint c = scene.box.center();
    drag(Qt::RightButton, {c - QPoint(30, 0), c, c + QPoint(30, 0)});
    QVERIFY(settled());
    QVERIFY(panel(7) != found);
    key(Qt::Key_Backspace);
    QVERIFY(settled());
    QCOMPARE(panel(7), found);
    // Escape drops the outline found, and the mode stays on.
    key(Qt::Key_Escape);
    QCOMPARE(panel(7), QStringLiteral("Object uitsnijden: sleep een vak om het object"));
    QVERIFY(form->Objectuitsnijden1->isChecked());
    // Again, then Enter: one closed outline, simplified, registered.
    drag(Qt::LeftButton, {scene.box.topLeft(), scene.box.bottomRight()});
    key(Qt::Key_Return); // waits for the cut under way
    QTRY_VERIFY_WITH_TIMEOUT(form->session().outline().closed(), 30000);
    const QList<TPoint> points = form->session().outline().points();
    QVERIFY(points.size() >= 3);
    QCOMPARE(form->Memo1->text().count(QLatin1String("\r\n")), points.size());
    const TSpanRegion region = FoldRegion({TRegionPart{points, false}}, QRect(0, 0, 360, 270));
    QVERIFY(IntersectionOverUnion(scene, [&](int x, int y) { return region.contains(x, y); }) >= 0.95);
    QVERIFY(panel(7).endsWith(QLatin1String("punten geregistreerd")));
    QVERIFY(form->picture().image() != before); // its lines drawn
    // One action: undo takes all of it back.
    form->Ongedaanmaken1->trigger();
    QCOMPARE(form->session().outline().size(), 0);
    QCOMPARE(form->picture().image(), before);
    // A double click registers too, the same outline: its first click is
    // no stroke.
    drag(Qt::LeftButton, {scene.box.topLeft(), scene.box.bottomRight()});
    QVERIFY(settled());
    const QPoint inBox = scene.box.topLeft() + QPoint(4, 4);
    QTest::mouseClick(overlay(), Qt::LeftButton, {}, inBox);
    QTest::mouseDClick(overlay(), Qt::LeftButton, {}, inBox);
    QVERIFY(settled());
    QCOMPARE(form->session().outline().points(), points);
    form->Ongedaanmaken1->trigger();
    // A box too small finds nothing, and says how to begin.
    drag(Qt::LeftButton, {QPoint(10, 10), QPoint(11, 11)});
    QCOMPARE(panel(7), QStringLiteral("Object uitsnijden: sleep een vak om het object"));
    // A release after a drag registers no point the way a click would.
    QCOMPARE(form->session().outline().size(), 0);
    // With nothing found, Escape ends the mode.
    key(Qt::Key_Escape);
    QVERIFY(!form->Objectuitsnijden1->isChecked());
    QCOMPARE(panel(7), QString());
    QVERIFY(errors.isEmpty());
}

void TestCutoutWindow::oneModeAtATime()
{
    form->Objectuitsnijden1->trigger();
    drag(Qt::LeftButton, {scene.box.topLeft(), scene.box.bottomRight()});
    // Following an edge ends the cut and its mode.
    form->Randvolgen1->trigger();
    QVERIFY(form->Randvolgen1->isChecked());
    QVERIFY(!form->Objectuitsnijden1->isChecked());
    form->Objectuitsnijden1->trigger();
    QVERIFY(!form->Randvolgen1->isChecked());
    QVERIFY(form->Objectuitsnijden1->isChecked());
    form->Puntenbewerken1->trigger();
    QVERIFY(form->Puntenbewerken1->isChecked());
    QVERIFY(!form->Objectuitsnijden1->isChecked());
    form->Puntenbewerken1->trigger();
    form->Objectuitsnijden1->trigger();
    form->Omtrekzoeken1->trigger();
    QVERIFY(!form->Objectuitsnijden1->isChecked());
    // A new bitmap drops the cut and the mode.
    form->Objectuitsnijden1->trigger();
    drag(Qt::LeftButton, {scene.box.topLeft(), scene.box.bottomRight()});
    form->SpeedButton_NieuwClick();
    QVERIFY(!form->Objectuitsnijden1->isChecked());
    QCOMPARE(panel(7), QString());
    QVERIFY(errors.isEmpty());
}

void TestCutoutWindow::windowAnswersWhileCutting()
{
    QSignalSpy arrived(&form->cutoutMode(), &TCutoutMode::cutArrived);
    form->Objectuitsnijden1->trigger();
    gate.hold();
    drag(Qt::LeftButton, {scene.box.topLeft(), scene.box.bottomRight()});
    QVERIFY(gate.waitForStep(0));
    // The box at once, its cut under way and held there: the window goes on
    // answering, the mark in the box's corner turns, and the pointer says
    // the window is busy but at hand.
    QCOMPARE(panel(7), QStringLiteral("Object uitsnijden: bezig met uitsnijden, Esc breekt af"));
    QCOMPARE(overlay()->cursor().shape(), Qt::BusyCursor);
    const QRect mark(scene.box.topLeft(), QSize(24, 24));
    const QImage first = form->ScrollBox1->grab(QRect(overlay()->mapTo(form->ScrollBox1, mark.topLeft()), mark.size())).toImage();
    QTest::mouseMove(overlay(), QPoint(20, 30));
    QTRY_COMPARE(panel(0), QStringLiteral("X : 20"));
    QTRY_VERIFY(form->ScrollBox1->grab(QRect(overlay()->mapTo(form->ScrollBox1, mark.topLeft()), mark.size())).toImage()
                != first);
    // A newer box takes the place of the one being cut: only its outline
    // comes.
    const QRect newer = scene.box.adjusted(-15, -10, 10, 12);
    drag(Qt::LeftButton, {newer.topLeft(), newer.bottomRight()});
    QCOMPARE(form->cutoutMode().box(), newer);
    gate.letGo();
    QVERIFY(settled());
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(form->cutoutMode().box(), newer);
    const QList<TMaskOutline> outlines = TCutout(scene.picture, newer).outlines();
    QCOMPARE(form->cutoutMode().outlines().front().points, outlines.front().points);
    QVERIFY(panel(7).endsWith(QLatin1String(" punten, afwijking 1,0 px")));
    QCOMPARE(overlay()->cursor().shape(), Qt::CrossCursor);
    // Escape gives up a cut under way at once; the mode stays, and what the
    // cut would have found never shows.
    key(Qt::Key_Escape);
    gate.hold();
    const int steps = gate.steps();
    drag(Qt::LeftButton, {scene.box.topLeft(), scene.box.bottomRight()});
    QVERIFY(gate.waitForStep(steps));
    key(Qt::Key_Escape);
    QCOMPARE(panel(7), QStringLiteral("Object uitsnijden: sleep een vak om het object"));
    QVERIFY(form->Objectuitsnijden1->isChecked());
    QVERIFY(!form->cutoutMode().busy());
    // A command that changes the picture drops a cut under way too.
    drag(Qt::LeftButton, {newer.topLeft(), newer.bottomRight()});
    form->SpeedButton_NieuwClick();
    QVERIFY(!form->Objectuitsnijden1->isChecked());
    gate.letGo();
    form->Objectuitsnijden1->trigger();
    drag(Qt::LeftButton, {QPoint(5, 5), QPoint(60, 50)});
    QVERIFY(settled());
    QCOMPARE(arrived.count(), 2);
    QCOMPARE(form->cutoutMode().box(), QRect(5, 5, 56, 46));
    QVERIFY(errors.isEmpty());
}

// Many strokes, then Backspace as often, from wherever the focus is but a
// text field: each takes back one stroke, and the lists are untouched.
void TestCutoutWindow::theModesKeysReachItFromAnyControl()
{
    form->Memo1->setPlainText(QStringLiteral("1,2\r\n3,4\r\n"));
    const QString comma = form->Memo1->toPlainText();
    form->Objectuitsnijden1->trigger();
    drag(Qt::LeftButton, {scene.box.topLeft(), scene.box.bottomRight()});
    QVERIFY(settled());
    const QPoint c = scene.box.center();
    const QList<QWidget*> controls{form->ScrollBox1, form->ComboBox_Schaal, form->PageControl1->tabBar(),
                                   form->ComboBox1, form->SpeedButton_Uitsnijden};
    for (qsizetype i = 0; i < controls.size(); ++i) {
        drag(i % 2 ? Qt::RightButton : Qt::LeftButton, {c + QPoint(-30, 4 * int(i)), c + QPoint(30, 4 * int(i))});
        QVERIFY(settled());
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        controls[i]->setFocus();
        QTest::keyClick(controls[i], Qt::Key_Backspace);
        QVERIFY(settled());
        QCOMPARE(form->cutoutMode().strokes().size(), controls.size() - 1 - i);
    }
    QCOMPARE(form->Memo1->toPlainText(), comma);
    // In the comma list Backspace is the list's own.
    drag(Qt::LeftButton, {c, c + QPoint(20, 0)});
    QVERIFY(settled());
    form->Memo1->setFocus();
    form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(form->Memo1, Qt::Key_Backspace);
    QCOMPARE(form->cutoutMode().strokes().size(), 1);
    QCOMPARE(form->Memo1->toPlainText(), comma.chopped(1));
    // Enter and Escape from a control: registered, then the mode ends.
    form->ComboBox1->setFocus();
    QTest::keyClick(form->ComboBox1, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!form->cutoutMode().hasBox(), 30000);
    QVERIFY(form->session().outline().closed());
    QTest::keyClick(form->ComboBox1, Qt::Key_Escape);
    QVERIFY(!form->Objectuitsnijden1->isChecked());
    QVERIFY(errors.isEmpty());
}

QTEST_MAIN(TestCutoutWindow)
#include "tst_cutoutwindow.moc"
