// Editing the points in the window, as a user does it: the toggle, presses
// and drags on the handles at a zoom, Ctrl and a press on a segment, the
// keys in the picture view, undo and redo, the question before typed lists
// are written anew, and how the mode meets the other commands.
#include "document/BmpFile.h"
#include "support/MainWindowDriver.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/QuestionBox.h"
#include "ui/ShapePreview.h"
#include "ui/Toolbar97.h"
#include "ui/SpinEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QToolButton>

class TestPoints : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneToggleForButtonAndMenu();
    void dragAPointAtFourHundredPercent();
    void insertWithCtrlAndDragAtOnce();
    void keysInThePictureView();
    void handlesAreOnTheScreenOnly();
    void typedListsAreAskedAbout();
    void theModeMeetsTheOtherCommands();
    void previewAndExportsFollowTheEdits();

private:
    // Where a point's handle is on the overlay.
    QPoint handleOf(int index) const
    {
        const TPoint c = form->ScrollBox1->mapping().pixelCentre(form->session().points()[index]);
        return QPoint(c.X, c.Y);
    }
    void zoomTo(int item)
    {
        form->ComboBox_Schaal->setCurrentIndex(item);
        form->ComboBox_SchaalChange();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(form->ScrollBox1, Qt::Key(key), modifiers);
    }
    void threePoints()
    {
        for (const QPoint p : {QPoint(20, 20), QPoint(100, 20), QPoint(100, 90)})
            clickAt(p);
    }
    QStringList asked;
};

void TestPoints::init()
{
    QVERIFY(openWindow(QSize(900, 700)));
    asked.clear();
    SetQuestionPresenter([this](const QString& text) {
        asked << text;
        return false;
    });
}

void TestPoints::cleanup()
{
    SetQuestionPresenter({});
    closeWindow();
}

void TestPoints::oneToggleForButtonAndMenu()
{
    QCOMPARE(form->SpeedButton_Bewerken->defaultAction(), form->Puntenbewerken1);
    QCOMPARE(form->SpeedButton_Bewerken->parent(), static_cast<QObject*>(form->Toolbar97_Opties));
    QCOMPARE(form->Puntenbewerken1->toolTip(), QStringLiteral("Punten bewerken"));
    QVERIFY(!form->Puntenbewerken1->isChecked()); // off at start
    threePoints();
    // The button, then the menu's mirror, then Escape in the view.
    QTest::mouseClick(form->SpeedButton_Bewerken, Qt::LeftButton);
    QVERIFY(form->session().editing());
    QVERIFY(form->SpeedButton_Bewerken->isChecked());
    QVERIFY(form->Memo1->isReadOnly());
    form->Puntenbewerken1Click();
    QVERIFY(!form->session().editing());
    QVERIFY(!form->Memo1->isReadOnly());
    form->Puntenbewerken1Click();
    QVERIFY(form->session().editing());
    // A click on the picture registers nothing while the mode is on.
    clickAt({150, 150});
    QCOMPARE(form->Memo1->lineCount(), 3);
    key(Qt::Key_Escape);
    QVERIFY(!form->session().editing());
    QVERIFY(!form->Puntenbewerken1->isChecked());
    clickAt({150, 150});
    QCOMPARE(form->Memo1->lineCount(), 4);
}

void TestPoints::dragAPointAtFourHundredPercent()
{
    threePoints();
    zoomTo(3); // 400 %
    QCOMPARE(form->state().ZoomFactor, 4);
    form->SpeedButton_Bewerken->click();
    QTest::qWait(1);
    const QPoint start = handleOf(1);
    form->ScrollBox1->ensureVisible(start.x(), start.y(), 200, 200);

    // A press that stays within the drag distance only selects.
    QTest::mouseMove(overlay(), start + QPoint(2, 1));
    QTest::mousePress(overlay(), Qt::LeftButton, {}, start + QPoint(2, 1));
    QTest::mouseMove(overlay(), start + QPoint(3, 1));
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, start + QPoint(3, 1));
    QCOMPARE(form->session().selectedPoint(), 1);
    QCOMPARE(form->Memo1->text(), QStringLiteral("20,20\r\n100,20\r\n100,90\r\n"));
    QVERIFY(!form->Ongedaanmaken1->isEnabled());

    // Taken 2 view pixels off its middle, dragged 40 and 20 view pixels:
    // 10 and 5 bitmap pixels at 400 %, wherever it was taken.
    QTest::mousePress(overlay(), Qt::LeftButton, {}, start + QPoint(2, 1));
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(overlay(), start + QPoint(2 + 10 * i, 1 + 5 * i));
    // While it moves, panels 0 and 1 show where it is.
    QCOMPARE(panel(0), QStringLiteral("X : 110"));
    QCOMPARE(panel(1), QStringLiteral("Y : 25"));
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, start + QPoint(42, 21));
    QCOMPARE(form->Memo1->text(), QStringLiteral("20,20\r\n110,25\r\n100,90\r\n"));
    QCOMPARE(form->Memo2->text().section(QStringLiteral("\r\n"), 2, 3),
             QStringLiteral("Punten[1].X:=110;\r\nPunten[1].Y:=25;"));
    QCOMPARE(form->picture().image().pixel(65, 23), qRgb(0, 0, 0)); // the line follows
    QVERIFY(form->picture().image().pixel(60, 20) != qRgb(0, 0, 0)); // and left its old place
    // One edit, taken back by the undo command and done again by "Opnieuw".
    QVERIFY(form->Ongedaanmaken1->isEnabled());
    QVERIFY(!form->Opnieuw1->isEnabled());
    form->Ongedaanmaken1->trigger();
    QCOMPARE(form->Memo1->text(), QStringLiteral("20,20\r\n100,20\r\n100,90\r\n"));
    QVERIFY(form->Opnieuw1->isEnabled());
    form->Opnieuw1->trigger();
    QCOMPARE(form->Memo1->text(), QStringLiteral("20,20\r\n110,25\r\n100,90\r\n"));
}

void TestPoints::insertWithCtrlAndDragAtOnce()
{
    threePoints();
    zoomTo(1); // 200 %
    form->SpeedButton_Bewerken->click();
    // Halfway along the first segment, 3 view pixels below it.
    const QPoint onSegment = (handleOf(0) + handleOf(1)) / 2 + QPoint(0, 3);
    QTest::mouseMove(overlay(), onSegment, 0);
    QTest::mousePress(overlay(), Qt::LeftButton, Qt::ControlModifier, onSegment);
    QCOMPARE(form->Memo1->lineCount(), 4);
    QTest::mouseMove(overlay(), onSegment + QPoint(0, 40));
    QTest::mouseRelease(overlay(), Qt::LeftButton, Qt::ControlModifier, onSegment + QPoint(0, 40));
    QCOMPARE(form->Memo1->text(), QStringLiteral("20,20\r\n60,41\r\n100,20\r\n100,90\r\n"));
    // The later pairs are numbered on.
    QVERIFY(form->Memo2->text().endsWith(QStringLiteral("Punten[3].X:=100;\r\nPunten[3].Y:=90;\r\n")));
    QCOMPARE(form->state().PointIndex, 4);
    // Without Ctrl, the same press only misses.
    const QPoint elsewhere = (handleOf(2) + handleOf(3)) / 2 + QPoint(2, 0);
    QTest::mouseClick(overlay(), Qt::LeftButton, {}, elsewhere);
    QCOMPARE(form->Memo1->lineCount(), 4);
    QCOMPARE(form->session().selectedPoint(), -1);
    // Press, drag and release made one edit: one undo takes the point away.
    form->SpeedButton_OngedaanClick();
    QCOMPARE(form->Memo1->text(), QStringLiteral("20,20\r\n100,20\r\n100,90\r\n"));
}

void TestPoints::keysInThePictureView()
{
    threePoints();
    form->SpeedButton_Bewerken->click();
    QVERIFY(form->ScrollBox1->hasFocus());
    // Tab and Shift+Tab pick points round the outline; the focus stays.
    key(Qt::Key_Tab);
    QCOMPARE(form->session().selectedPoint(), 0);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(form->session().selectedPoint(), 2);
    QVERIFY(form->ScrollBox1->hasFocus());
    // Arrows by one pixel, with Shift by ten.
    key(Qt::Key_Left);
    key(Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(form->Memo1->text(), QStringLiteral("20,20\r\n100,20\r\n99,80\r\n"));
    QCOMPARE(panel(0), QStringLiteral("X : 99"));
    QCOMPARE(panel(1), QStringLiteral("Y : 80"));
    // Delete, and Backspace, take the selected point.
    key(Qt::Key_Tab);
    QCOMPARE(form->session().selectedPoint(), 0);
    key(Qt::Key_Delete);
    QCOMPARE(form->Memo1->text(), QStringLiteral("100,20\r\n99,80\r\n"));
    QCOMPARE(form->Memo2->text(),
             QStringLiteral("Punten[0].X:=100;\r\nPunten[0].Y:=20;\r\nPunten[1].X:=99;\r\nPunten[1].Y:=80;\r\n"));
    key(Qt::Key_Tab);
    key(Qt::Key_Backspace);
    QCOMPARE(form->Memo1->text(), QStringLiteral("99,80\r\n"));
    // Ctrl+Z twice, then Ctrl+Shift+Z and Ctrl+Y.
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->Memo1->text(), QStringLiteral("20,20\r\n100,20\r\n99,80\r\n"));
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form->Memo1->text(), QStringLiteral("100,20\r\n99,80\r\n"));
    key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form->Memo1->text(), QStringLiteral("99,80\r\n"));
    // With nothing selected the arrows scroll as ever, and move no point.
    key(Qt::Key_Escape);
    form->SpeedButton_Bewerken->click();
    key(Qt::Key_Right);
    QCOMPARE(form->Memo1->text(), QStringLiteral("99,80\r\n"));
}

void TestPoints::handlesAreOnTheScreenOnly()
{
    threePoints();
    const QImage picture = form->picture().image().copy();
    const QPoint h = handleOf(1);
    const QImage before = form->ScrollBox1->viewport()->grab().toImage();
    form->SpeedButton_Bewerken->click();
    QApplication::processEvents();
    const QImage shown = form->ScrollBox1->viewport()->grab().toImage();
    // A black square round the point, a white one inside it, the point's
    // own pixel showing through; nothing of it in the picture.
    const QPoint at = form->PaintBox1->mapTo(form->ScrollBox1->viewport(), h);
    QCOMPARE(shown.pixel(at + QPoint(-4, 0)), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(at + QPoint(-3, 0)), qRgb(255, 255, 255));
    QCOMPARE(shown.pixel(at + QPoint(4, 4)), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(at), before.pixel(at));
    QVERIFY(form->picture().image() == picture);
    // The selected one is filled.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    QApplication::processEvents();
    const QImage selected = form->ScrollBox1->viewport()->grab().toImage();
    QVERIFY(selected.pixel(at) != before.pixel(at));
    QCOMPARE(selected.pixel(at), qRgb(255, 200, 0));
    // Gone with the mode.
    key(Qt::Key_Escape);
    QApplication::processEvents();
    QCOMPARE(form->ScrollBox1->viewport()->grab().toImage(), before);
}

void TestPoints::typedListsAreAskedAbout()
{
    threePoints();
    form->Memo1->moveCursor(QTextCursor::End);
    form->Memo1->insertPlainText(QStringLiteral("7,7"));
    // Answered "no": the mode stays off and the typing stays.
    form->SpeedButton_Bewerken->click();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].contains(QStringLiteral("gewijzigd")));
    QVERIFY(!form->session().editing());
    QVERIFY(!form->Puntenbewerken1->isChecked());
    QCOMPARE(form->Memo1->text(), QStringLiteral("20,20\r\n100,20\r\n100,90\r\n7,7"));
    // Answered "yes": both lists written anew from the points.
    SetQuestionPresenter([this](const QString& text) {
        asked << text;
        return true;
    });
    form->SpeedButton_Bewerken->click();
    QCOMPARE(asked.size(), 2);
    QVERIFY(form->session().editing());
    QCOMPARE(form->Memo1->text(), QStringLiteral("20,20\r\n100,20\r\n100,90\r\n"));
    // Lists that match are not asked about.
    key(Qt::Key_Escape);
    form->SpeedButton_Bewerken->click();
    QCOMPARE(asked.size(), 2);
    QVERIFY(form->session().editing());
}

void TestPoints::theModeMeetsTheOtherCommands()
{
    const QString file = dir->filePath(QStringLiteral("foto.bmp"));
    TBitmap bitmap = TBitmap::Blank(120, 100);
    bitmap.image().fill(QColor(10, 120, 200));
    SaveBmpFile(bitmap, file);
    form->LoadPictureFile(file);
    const auto editing = [&] {
        threePoints();
        form->SpeedButton_Bewerken->click();
        QVERIFY(form->session().editing());
    };
    // The undo of the last click is spent by the mode.
    threePoints();
    QVERIFY(form->Ongedaanmaken1->isEnabled());
    form->SpeedButton_Bewerken->click();
    QVERIFY(!form->Ongedaanmaken1->isEnabled());
    key(Qt::Key_Tab);
    key(Qt::Key_Right);
    QVERIFY(form->Ongedaanmaken1->isEnabled());
    key(Qt::Key_Escape);
    QVERIFY(!form->Ongedaanmaken1->isEnabled());
    QVERIFY(!form->Opnieuw1->isEnabled());

    // Clear, new, open and the trace all work, and leave the mode.
    form->SpeedButton_Bewerken->click();
    form->SpeedButton_WissenClick();
    QVERIFY(!form->session().editing());
    QVERIFY(!form->Puntenbewerken1->isChecked());
    QCOMPARE(form->Memo1->text(), QString());
    editing();
    form->SpeedButton_NieuwClick();
    QVERIFY(!form->session().editing());
    QCOMPARE(form->picture().width(), 200);
    editing();
    form->LoadPictureFile(file);
    QVERIFY(!form->session().editing());
    QCOMPARE(form->picture().width(), 120);
    editing();
    form->Omtrekzoeken1->trigger();
    QVERIFY(!form->session().editing());
    QVERIFY(form->Omtrekzoeken1->isChecked());
    // And the other way round: editing ends the seed's pick.
    form->SpeedButton_Bewerken->click();
    QVERIFY(!form->Omtrekzoeken1->isChecked());
    QVERIFY(form->session().editing());
    // A file that fails to open changes nothing, the mode included.
    errors.clear();
    form->OpenHandedFile(dir->filePath(QStringLiteral("weg.bmp")));
    QCOMPARE(errors.size(), 1);
    QVERIFY(form->session().editing());
    QVERIFY(form->Puntenbewerken1->isChecked());
}

void TestPoints::previewAndExportsFollowTheEdits()
{
    threePoints();
    form->Vormbekijken1->trigger();
    QVERIFY(form->ShapePreview && form->ShapePreview->isVisible());
    form->SpeedButton_Bewerken->click();
    key(Qt::Key_Tab);
    key(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(form->ShapePreview->region(),
             QRegion(QPolygon({QPoint(20, 30), QPoint(100, 20), QPoint(100, 90)}), Qt::WindingFill));
    form->copyOutline(TOutlineFormat::Json);
    QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("[[20, 30], [100, 20], [100, 90]]")));
}

QTEST_MAIN(TestPoints)
#include "tst_points.moc"
