// Following an edge in the window, as a user does it: the toggle, anchors
// clicked at a zoom, the path closed on the first anchor or by a double
// click, ended open with Enter, Backspace, Escape, Shift for a straight
// stretch, scrolling at the border, and how the mode meets the other
// commands. The registered points are checked against the picture's true
// edge, not against the algorithm.
#include "document/BmpFile.h"
#include "outline/LiveWire.h"
#include "support/MainWindowDriver.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/SpinEdit.h"
#include "ui/Toolbar97.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QSettings>
#include <QToolButton>

namespace {

// A black rectangle on white; its edge is the ring of white pixels round it
// (the gradient is as strong on either side; the path takes this one).
constexpr QRect Box(30, 20, 60, 50); // pixels 30..89 x 20..69

// How far a registered point lies from the rectangle's ring of edge pixels.
double DistanceToEdge(TPoint p)
{
    const QRect ring = Box.adjusted(-1, -1, 1, 1);
    const double dx = std::max({ring.left() - p.X, 0, p.X - ring.right()});
    const double dy = std::max({ring.top() - p.Y, 0, p.Y - ring.bottom()});
    if (dx > 0 || dy > 0)
        return std::hypot(dx, dy);
    return std::min({p.X - ring.left(), ring.right() - p.X, p.Y - ring.top(), ring.bottom() - p.Y});
}

} // namespace

class TestFollow : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneToggleForButtonAndMenu();
    void closedOnTheFirstAnchorAndRegisteredAsClicks();
    void doubleClickClosesAndZoomKeepsThePath();
    void enterBackspaceAndEscape();
    void shiftGivesAStraightStretch();
    void theViewScrollsAtItsBorder();
    void theModeMeetsTheOtherCommands();
    void aPathIsOneRegistrationForUndo();
    void theModesKeysReachTheModeFromAnyControl();

private:
    void zoomTo(int item)
    {
        form->ComboBox_Schaal->setCurrentIndex(item);
        form->ComboBox_SchaalChange();
    }
    // The view position of a bitmap pixel's centre at the current zoom.
    QPoint viewOf(TPoint pixel) const
    {
        const TPoint c = form->ScrollBox1->mapping().pixelCentre(pixel);
        return QPoint(c.X, c.Y);
    }
    void clickPixel(TPoint pixel) { clickAt(viewOf(pixel)); }
    void key(int key) { QTest::keyClick(form->ScrollBox1, Qt::Key(key)); }
    void startFollowing()
    {
        form->SpeedButton_Randvolgen->click();
        QVERIFY(form->Randvolgen1->isChecked());
    }
    QList<TPoint> registered() const { return form->session().points(); }
    void openBox(QSize size = QSize(120, 100))
    {
        TBitmap bitmap = TBitmap::Blank(size.width(), size.height());
        for (int y = Box.top(); y <= Box.bottom(); ++y)
            std::fill_n(bitmap.image().scanLine(y) + Box.left() * 3, Box.width() * 3, uchar(0));
        const QString file = dir->filePath(QStringLiteral("box.bmp"));
        SaveBmpFile(bitmap, file);
        form->LoadPictureFile(file);
    }
};

void TestFollow::init()
{
    QSettings().clear();
    QVERIFY(openWindow(QSize(900, 700)));
    openBox();
}

void TestFollow::cleanup()
{
    closeWindow();
}

void TestFollow::oneToggleForButtonAndMenu()
{
    QCOMPARE(form->SpeedButton_Randvolgen->defaultAction(), form->Randvolgen1);
    QCOMPARE(form->Randvolgen1->toolTip(), QStringLiteral("Rand volgen"));
    QCOMPARE(form->Randvolgen1->text(), QStringLiteral("Rand volgen"));
    QVERIFY(form->Toolbar97_Opties->isAncestorOf(form->SpeedButton_Randvolgen));
    const QList<QAction*> options = form->Opties1->actions();
    QCOMPARE(options.indexOf(form->Randvolgen1), options.indexOf(form->Omtrekzoeken1) + 1);
    QVERIFY(!form->Randvolgen1->isChecked());
    QVERIFY(form->Randvangen1->isChecked()); // snapping is on at first

    startFollowing();
    QCOMPARE(panel(7), QStringLiteral("Rand volgen: klik op de rand om te beginnen"));
    form->Randvolgen1Click(); // the menu item
    QVERIFY(!form->Randvolgen1->isChecked());
    QCOMPARE(panel(7), QString());
    form->Randvolgen1Click();
    QVERIFY(form->SpeedButton_Randvolgen->isChecked());

    // The settings are remembered.
    form->Randvangen1->setChecked(false);
    QCOMPARE(QSettings().value("randVolgen/naarRand").toBool(), false);
    form->setEdgeFollowDeviation(2.5);
    QCOMPARE(form->edgeFollowDeviation(), 2.5);
}

void TestFollow::closedOnTheFirstAnchorAndRegisteredAsClicks()
{
    zoomTo(1); // 200 %
    startFollowing();
    form->SpinEdit3->setValue(10); // origin offsets apply, as for clicks
    const uchar* pixels = form->picture().image().constBits();
    // Near the four corners, a pixel or two off: the pointer snaps to the edge.
    const QList<TPoint> near{{31, 21}, {88, 18}, {91, 68}, {31, 71}};
    for (const TPoint& p : near) {
        QTest::mouseMove(overlay(), viewOf(p));
        clickPixel(p);
    }
    QCOMPARE(form->state().PointIndex, 0); // anchors register nothing
    QCOMPARE(form->ScrollBox1->PaintBox1->trailAnchors().size(), 4);
    QVERIFY(panel(7).startsWith(QStringLiteral("Rand volgen: ")));
    QVERIFY(panel(7).endsWith(QStringLiteral(" punten, afwijking 1,0 px")));

    // Within five view pixels of the first anchor: closed.
    const TPoint first = form->ScrollBox1->PaintBox1->trailAnchors().first();
    clickAt(viewOf(first) + QPoint(3, 2));
    const QList<TPoint> points = registered();
    QVERIFY2(points.size() >= 4 && points.size() <= 12, qPrintable(QString::number(points.size())));
    for (const TPoint& p : points)
        QVERIFY2(DistanceToEdge(p) <= 1.0, qPrintable(QStringLiteral("%1,%2").arg(p.X).arg(p.Y)));
    // Round the whole box: its far corners are reached.
    const auto reaches = [&](int x, int y) {
        return std::any_of(points.begin(), points.end(),
                           [&](TPoint p) { return std::abs(p.X - x) <= 2 && std::abs(p.Y - y) <= 2; });
    };
    QVERIFY(reaches(Box.left() - 1, Box.top() - 1) && reaches(Box.right() + 1, Box.bottom() + 1));
    QVERIFY(reaches(Box.right() + 1, Box.top() - 1) && reaches(Box.left() - 1, Box.bottom() + 1));

    // As clicks: both lists with the offsets, lines in the pickers' pen.
    QCOMPARE(form->state().PointIndex, points.size());
    QCOMPARE(form->Memo1->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).first(),
             QStringLiteral("%1,%2").arg(points[0].X + 10).arg(points[0].Y));
    QVERIFY(form->Memo2->text().contains(QStringLiteral("Punten[%1].Y:=").arg(points.size() - 1)));
    const QRgb pen = form->picture().image().pixel(points[1].X, points[1].Y);
    QCOMPARE(pen, qRgb(0, 0, 0));
    QVERIFY(form->ScrollBox1->PaintBox1->trailFixed().isEmpty()); // the path on the screen is gone
    // The path's hold on the picture went before the lines were drawn: the
    // picture was drawn on in place, never copied.
    QCOMPARE(form->picture().image().constBits(), pixels);
    QVERIFY(form->Randvolgen1->isChecked()); // ready for the next outline

    // Undo takes back the whole path, one action (aPathIsOneRegistrationForUndo).
    form->SpeedButton_OngedaanClick();
    QCOMPARE(form->state().PointIndex, 0);
}

void TestFollow::doubleClickClosesAndZoomKeepsThePath()
{
    zoomTo(1);
    startFollowing();
    form->Randvangen1->setChecked(false); // the anchors exactly where clicked
    clickPixel({29, 19});
    clickPixel({90, 19});
    const QList<TPoint> before = form->ScrollBox1->PaintBox1->trailFixed();
    zoomTo(3); // 400 %: the same path, at the new scale
    QCOMPARE(form->ScrollBox1->PaintBox1->trailFixed(), before);
    QCOMPARE(form->ScrollBox1->PaintBox1->trailAnchors(), (QList<TPoint>{{29, 19}, {90, 19}}));

    form->setEdgeFollowDeviation(0); // every pixel of the path a point
    const QPoint last = viewOf({90, 70});
    QTest::mouseMove(overlay(), last);
    QTest::mouseClick(overlay(), Qt::LeftButton, {}, last);
    QTest::mouseDClick(overlay(), Qt::LeftButton, {}, last);
    const QList<TPoint> points = registered();
    // The whole ring but the left side's straight run the closing stretch
    // may cut: each pixel once, one step apart, round the box.
    QVERIFY2(points.size() > 2 * (Box.width() + 2) + Box.height(), qPrintable(QString::number(points.size())));
    for (qsizetype i = 0; i < points.size(); ++i) {
        const TPoint a = points[i];
        const TPoint b = points[(i + 1) % points.size()];
        QVERIFY(std::max(std::abs(a.X - b.X), std::abs(a.Y - b.Y)) == 1);
        QVERIFY(DistanceToEdge(a) <= 1.0);
    }
}

void TestFollow::enterBackspaceAndEscape()
{
    startFollowing();
    form->Randvangen1->setChecked(false);
    clickPixel({29, 19});
    clickPixel({90, 19});
    clickPixel({90, 70});
    QCOMPARE(form->ScrollBox1->PaintBox1->trailAnchors().size(), 3);
    key(Qt::Key_Backspace);
    QCOMPARE(form->ScrollBox1->PaintBox1->trailAnchors(), (QList<TPoint>{{29, 19}, {90, 19}}));
    // The stretch to the third anchor went with it.
    QCOMPARE(form->ScrollBox1->PaintBox1->trailFixed().last(), (TPoint{90, 19}));

    // Escape: the path goes, nothing is registered, the mode stays.
    key(Qt::Key_Escape);
    QVERIFY(form->ScrollBox1->PaintBox1->trailAnchors().isEmpty());
    QCOMPARE(form->state().PointIndex, 0);
    QVERIFY(form->Randvolgen1->isChecked());

    // Enter ends it open: the first and the last anchor are its ends.
    clickPixel({29, 19});
    clickPixel({90, 19});
    clickPixel({90, 70});
    // With the pointer back on the last anchor, the count the status bar
    // promises is what Enter registers; a live stretch adds to it.
    QTest::mouseMove(overlay(), viewOf({60, 70}));
    const QString withStretch = panel(7);
    QTest::mouseMove(overlay(), viewOf({90, 70}));
    const QString promised = panel(7);
    QVERIFY(withStretch != promised);
    key(Qt::Key_Return);
    const QList<TPoint> points = registered();
    QCOMPARE(promised, QStringLiteral("Rand volgen: %1 punten, afwijking 1,0 px").arg(points.size()));
    QCOMPARE(points.first(), (TPoint{29, 19}));
    QCOMPARE(points.last(), (TPoint{90, 70}));
    QVERIFY(points.contains(TPoint{90, 19}));
    QCOMPARE(form->Memo1->lineCount(), points.size());

    // Enter with one anchor registers nothing; Backspace past the first
    // leaves nothing to register either.
    clickPixel({29, 70});
    key(Qt::Key_Enter);
    QCOMPARE(registered().size(), points.size());
    clickPixel({29, 70});
    key(Qt::Key_Backspace);
    QVERIFY(form->ScrollBox1->PaintBox1->trailAnchors().isEmpty());
    key(Qt::Key_Return);
    QCOMPARE(registered().size(), points.size());

    // Escape with no path under way ends the mode.
    key(Qt::Key_Escape);
    QVERIFY(!form->Randvolgen1->isChecked());

    // A press in the mode, Escape while it is held (the mode ends), the
    // release: no point is registered.
    startFollowing();
    const int before = form->state().PointIndex;
    QTest::mouseMove(overlay(), viewOf({29, 70}));
    QTest::mousePress(overlay(), Qt::LeftButton, {}, viewOf({29, 70}));
    key(Qt::Key_Escape);
    QVERIFY(!form->Randvolgen1->isChecked());
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, viewOf({29, 70}));
    QCOMPARE(form->state().PointIndex, before);
}

void TestFollow::shiftGivesAStraightStretch()
{
    startFollowing();
    clickPixel({29, 19});
    const TPoint anchor = form->ScrollBox1->PaintBox1->trailAnchors().first(); // on the edge
    const TPoint target{60, 45}; // inside the black, off every edge
    QTest::keyPress(form->ScrollBox1, Qt::Key_Shift);
    QTest::mouseMove(overlay(), viewOf(target));
    QCOMPARE(form->ScrollBox1->PaintBox1->trailLive(), StraightPixels(anchor, target));
    // Let go: the same pointer, along the edge again (it runs round the box).
    QTest::keyRelease(form->ScrollBox1, Qt::Key_Shift);
    const QList<TPoint> along = form->ScrollBox1->PaintBox1->trailLive();
    QVERIFY(along != StraightPixels(anchor, along.last()));
    QVERIFY(along.size() > 10);
}

void TestFollow::theViewScrollsAtItsBorder()
{
    openBox(QSize(600, 400));
    zoomTo(3); // 400 %: far larger than the view
    startFollowing();
    clickPixel({29, 19});
    QScrollBar* across = form->ScrollBox1->horizontalScrollBar();
    const int before = across->value();
    const int right = form->ScrollBox1->viewport()->width() - 4;
    const QPoint nearBorder = form->ScrollBox1->PaintBox1->mapFrom(form->ScrollBox1->viewport(), QPoint(right, 100));
    QTest::mouseMove(overlay(), nearBorder);
    QTRY_VERIFY(across->value() > before + 40);
    // The path follows the pointer's pixel as the picture moves under it.
    const QPoint now = form->ScrollBox1->PaintBox1->mapFrom(form->ScrollBox1->viewport(), QPoint(right, 100));
    const TPoint under = form->ScrollBox1->mapping().mapToBitmap(TPoint{now.x(), now.y()});
    QTRY_VERIFY(std::abs(form->ScrollBox1->PaintBox1->trailLive().last().X - under.X) <= 8);
    // Away from the border it stops.
    QTest::mouseMove(overlay(), form->ScrollBox1->PaintBox1->mapFrom(form->ScrollBox1->viewport(), QPoint(200, 100)));
    const int stopped = across->value();
    QTest::qWait(120);
    QCOMPARE(across->value(), stopped);
}

void TestFollow::theModeMeetsTheOtherCommands()
{
    // Clicks outside the mode register as ever.
    clickAt(viewOf({5, 5}));
    QCOMPARE(form->state().PointIndex, 1);

    // Entering it leaves the edit mode and unticks "Omtrek zoeken"; entering
    // either of them leaves it.
    form->Puntenbewerken1Click();
    QVERIFY(form->session().editing());
    startFollowing();
    QVERIFY(!form->session().editing());
    form->Omtrekzoeken1->trigger();
    QVERIFY(!form->Randvolgen1->isChecked());
    startFollowing();
    QVERIFY(!form->Omtrekzoeken1->isChecked());
    clickPixel({29, 19});
    form->Puntenbewerken1Click();
    QVERIFY(!form->Randvolgen1->isChecked());
    QVERIFY(form->ScrollBox1->PaintBox1->trailAnchors().isEmpty());
    form->Puntenbewerken1Click();

    // Undo takes the path under way with it (the one step back of the
    // click was spent by the edit mode).
    startFollowing();
    clickPixel({29, 19});
    clickPixel({90, 19});
    form->SpeedButton_OngedaanClick();
    QVERIFY(form->ScrollBox1->PaintBox1->trailAnchors().isEmpty());
    QVERIFY(form->Randvolgen1->isChecked());
    QCOMPARE(form->state().PointIndex, 1);

    // New, open and clear end the mode.
    clickPixel({29, 19});
    form->SpeedButton_WissenClick();
    QVERIFY(!form->Randvolgen1->isChecked());
    startFollowing();
    form->SpeedButton_NieuwClick();
    QVERIFY(!form->Randvolgen1->isChecked());
    startFollowing();
    openBox();
    QVERIFY(!form->Randvolgen1->isChecked());
    QVERIFY(errors.isEmpty());
}

// A closed path is a whole outline: with points in the current outline it
// goes into an outline of its own, closed, its closing side drawn. One undo
// takes it all back, the outline with it, and the panel's word about it
// goes; a click after it is still its own step.
void TestFollow::aPathIsOneRegistrationForUndo()
{
    // A click first, to see the path's undo stop at it.
    clickPixel({5, 5});
    const QImage before = form->picture().image().copy();
    const QString commaBefore = form->Memo1->text();
    const QString assignmentBefore = form->Memo2->text();
    startFollowing();
    form->Randvangen1->setChecked(false);
    clickPixel({29, 19});
    clickPixel({90, 19});
    clickPixel({90, 70});
    clickPixel({29, 19}); // on the first anchor: closed and registered
    QCOMPARE(form->session().outlineCount(), 2);
    QCOMPARE(form->session().currentOutline(), 1);
    QVERIFY(form->session().outline().closed());
    const int count = registered().size();
    QVERIFY(count > 3);
    QCOMPARE(panel(7), QStringLiteral("Rand volgen: %1 punten geregistreerd").arg(count));
    // Its lists are the tabs' now.
    QCOMPARE(form->Memo1->lineCount(), count);
    QVERIFY(form->Memo2->text().startsWith(QStringLiteral("Punten2[0].X:=29;")));
    QVERIFY(form->Ongedaanmaken1->isEnabled());

    form->Ongedaanmaken1->trigger();
    QCOMPARE(form->session().outlineCount(), 1);
    QCOMPARE(registered(), (QList<TPoint>{{5, 5}}));
    QCOMPARE(form->Memo1->text(), commaBefore);
    QCOMPARE(form->Memo2->text(), assignmentBefore);
    QCOMPARE(form->state().PointIndex, 1);
    QCOMPARE(form->picture().image(), before);
    QVERIFY(!form->Ongedaanmaken1->isEnabled());
    QVERIFY(!form->Opnieuw1->isEnabled());
    QCOMPARE(panel(7), QStringLiteral("Rand volgen: klik op de rand om te beginnen"));

    // The next click draws from the point before the path, as before it.
    form->SpeedButton_Randvolgen->click();
    QVERIFY(!form->Randvolgen1->isChecked());
    clickPixel({8, 5});
    QCOMPARE(form->Memo2->text(), assignmentBefore + QStringLiteral("Punten[1].X:=8;\r\nPunten[1].Y:=5;\r\n"));
    QCOMPARE(form->picture().image().pixel(6, 5), form->ColorOfIndex(0) | 0xFF000000);
    form->Ongedaanmaken1->trigger();
    QCOMPARE(registered(), (QList<TPoint>{{5, 5}}));
    QCOMPARE(form->picture().image(), before);
}

// After the zoom was chosen, a list clicked or a tab picked while the mode
// is on, Escape, Backspace and Enter still reach it; in a text field they
// are the field's.
void TestFollow::theModesKeysReachTheModeFromAnyControl()
{
    startFollowing();
    form->Randvangen1->setChecked(false);
    clickPixel({29, 19});
    clickPixel({90, 19});
    clickPixel({90, 70});
    // A zoom chosen: the picture has the focus again, and Backspace acts.
    form->ComboBox_Schaal->setFocus();
    form->ComboBox_Schaal->setCurrentIndex(1);
    emit form->ComboBox_Schaal->activated(1);
    QVERIFY(form->ScrollBox1->hasFocus());
    // The zoom picker keeps the focus (chosen by the keyboard, say): the key
    // still reaches the mode.
    form->ComboBox_Schaal->setFocus();
    QTest::keyClick(form->ComboBox_Schaal, Qt::Key_Backspace);
    QCOMPARE(form->ScrollBox1->PaintBox1->trailAnchors().size(), 2);
    QCOMPARE(form->ComboBox_Schaal->currentIndex(), 1);
    // The tabs of the lists: Enter registers the path.
    form->PageControl1->tabBar()->setFocus();
    QTest::keyClick(form->PageControl1->tabBar(), Qt::Key_Return);
    QVERIFY(form->ScrollBox1->PaintBox1->trailAnchors().isEmpty());
    const int registeredCount = registered().size();
    QVERIFY(registeredCount >= 2);
    // In the comma list Backspace is the list's own.
    clickPixel({29, 70});
    form->Memo1->setFocus();
    form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(form->Memo1, Qt::Key_Backspace);
    QCOMPARE(form->ScrollBox1->PaintBox1->trailAnchors().size(), 1);
    // Escape from the colour picker: the path goes, then the mode ends.
    form->ComboBox1->setFocus();
    QTest::keyClick(form->ComboBox1, Qt::Key_Escape);
    QVERIFY(form->ScrollBox1->PaintBox1->trailAnchors().isEmpty());
    QVERIFY(form->Randvolgen1->isChecked());
    QTest::keyClick(form->ComboBox1, Qt::Key_Escape);
    QVERIFY(!form->Randvolgen1->isChecked());
    // With no mode on, the picker has its keys again.
    QTest::keyClick(form->ComboBox_Schaal, Qt::Key_Down);
    QCOMPARE(registered().size(), registeredCount);
}

QTEST_MAIN(TestFollow)
#include "tst_follow.moc"
