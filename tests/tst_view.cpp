// Seeing a picture as a whole: zooms below 100 % and fitting it in the view,
// with the coordinates, the band, the handles and the modes at those zooms.
#include "support/MainWindowDriver.h"
#include "ui/Memo.h"
#include "ui/PaintBox.h"
#include "ui/Pickers.h"
#include "ui/SpinEdit.h"

#include <functional>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QMenu>
#include <QToolButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QWheelEvent>

class TestView : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyViewPixelIsThePixelUnderIt_data();
    void everyViewPixelIsThePixelUnderIt();
    void pickerShowsAReducedZoomOnlyWhileInUse();
    void stepsAndFit();
    void fitFollowsTheViewsSize();
    void anotherZoomEndsTheFit_data();
    void anotherZoomEndsTheFit();
    void reducedCopyFollowsThePixels();
    void bandAndHandlesBelowOneToOne();
    void modesBelowOneToOne();
    void middlePressAnchorsAndItsDragPans();
    void middlePressDuringADragLeavesItItsRelease();
    void spaceHeldPansAndRegistersNothing();
    void outlinesToldApartOnTheOverlayOnly();
    void outlinesRepaintedInPartAsWhole_data();
    void outlinesRepaintedInPartAsWhole();
    void outlinesOfALabelLookAlike();
    void hiddenOutlinesTakeNoPresses();
    void panelMenuAndRenameByDoubleClick();

private:
    // The zoom in force is the fit for the view as it now is, and the whole
    // picture is in the view.
    bool fitsTheView()
    {
        const QSize area = form->ScrollBox1->maximumViewportSize();
        return form->session().zoomMapping() == form->session().zoomFitting(area)
            && form->Image1->width() <= area.width() && form->Image1->height() <= area.height();
    }
    void newPicture(int width, int height)
    {
        form->SpinEdit1->setValue(width);
        form->SpinEdit2->setValue(height);
        form->SpeedButton_NieuwClick();
    }
    void key(QKeySequence sequence)
    {
        QTest::keySequence(form->ScrollBox1, sequence);
    }
    void wheel(QPoint at, int delta)
    {
        QWheelEvent event(at, overlay()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(overlay(), &event);
    }
};

void TestView::init()
{
    QVERIFY(openWindow(QSize(700, 500)));
    form->ScrollBox1->setFocus();
}

void TestView::cleanup()
{
    closeWindow();
}

void TestView::everyViewPixelIsThePixelUnderIt_data()
{
    QTest::addColumn<int>("outSteps"); // Ctrl+- from 100 %; -1: Ctrl+0
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("panel6");
    // A few view pixels and the bitmap pixel whose area their corner lies in.
    QTest::addColumn<QList<QPoint>>("pairs");
    QTest::newRow("50 %") << 1 << "50 %" << "1:2" << QList<QPoint>{{0, 0}, {1, 2}, {99, 198}};
    QTest::newRow("33 %") << 2 << "33 %" << "1:3" << QList<QPoint>{{1, 3}, {2, 6}, {66, 198}};
    QTest::newRow("25 %") << 3 << "25 %" << "1:4" << QList<QPoint>{{1, 4}, {49, 196}};
    QTest::newRow("12,5 %") << 4 << "12,5 %" << "1:8" << QList<QPoint>{{1, 8}, {24, 192}};
    QTest::newRow("fit") << -1 << QString() << QString() << QList<QPoint>{{0, 0}};
}

void TestView::everyViewPixelIsThePixelUnderIt()
{
    QFETCH(int, outSteps);
    QFETCH(QString, entry);
    QFETCH(QString, panel6);
    QFETCH(QList<QPoint>, pairs);
    // 200 x 1000: at fit the picture is cut to the view's height.
    newPicture(200, 1000);
    if (outSteps < 0) {
        key(QKeySequence(Qt::CTRL | Qt::Key_0));
    } else {
        for (int i = 0; i < outSteps; ++i)
            key(QKeySequence(Qt::CTRL | Qt::Key_Minus));
        QCOMPARE(form->ComboBox_Schaal->currentText(), entry);
        QCOMPARE(panel(6), panel6);
    }
    const TZoomMapping zoom = form->session().zoomMapping();
    QVERIFY(!zoom.whole());
    const QSize view = form->Image1->size();
    QCOMPARE(overlay()->size(), view);
    QCOMPARE(view, zoom.viewSize(QSize(200, 1000)));
    if (outSteps < 0) {
        // The whole picture in sight, no scroll bars, and no room lost to speak of.
        QVERIFY(form->ScrollBox1->viewport()->rect().contains(QRect(QPoint(0, 0), view)));
        QVERIFY(!form->ScrollBox1->verticalScrollBar()->isVisible());
        QVERIFY(view.height() > form->ScrollBox1->maximumViewportSize().height() * 97 / 100);
    }
    // Every view pixel tells the bitmap pixel its top-left corner lies in:
    // x n <= v d < (x + 1) n for the zoom n/d, within the picture.
    const int n = zoom.numerator();
    const int d = zoom.denominator();
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            form->Image1MouseMove(x, y);
            const int bx = form->Label1->text().toInt();
            const int by = form->Label2->text().toInt();
            if (!(int64_t{bx} * n <= int64_t{x} * d && int64_t{x} * d < int64_t{bx + 1} * n && int64_t{by} * n <= int64_t{y} * d
                  && int64_t{y} * d < int64_t{by + 1} * n && bx < 200 && by < 1000))
                QFAIL(qPrintable(QStringLiteral("view %1,%2 gave %3,%4").arg(x).arg(y).arg(bx).arg(by)));
        }
    }
    for (const QPoint& pair : pairs) {
        form->Image1MouseMove(pair.x(), pair.x());
        QCOMPARE(form->Label1->text(), QString::number(pair.y()));
    }
    // A click registers that pixel, the origin added as at any zoom.
    form->SpinEdit3->setValue(10);
    clickAt({view.width() - 1, view.height() - 1});
    const TPoint last = zoom.mapToBitmap(TPoint{view.width() - 1, view.height() - 1});
    QCOMPARE(form->Memo1->text(), QStringLiteral("%1,%2\r\n").arg(last.X + 10).arg(last.Y));
    QVERIFY(last.X < 200 && last.Y < 1000 && last.X >= 200 - d && last.Y >= 1000 - d);
}

void TestView::pickerShowsAReducedZoomOnlyWhileInUse()
{
    QStringList items;
    for (const TZoomItem& item : ZoomItems)
        items << QLatin1String(item.text);
    const auto shown = [&] {
        QStringList texts;
        for (int i = 0; i < form->ComboBox_Schaal->count(); ++i)
            texts << form->ComboBox_Schaal->itemText(i);
        return texts;
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QCOMPARE(shown(), items + QStringList{"50 %"});
    QCOMPARE(form->ComboBox_Schaal->currentIndex(), 6);
    QCOMPARE(form->state().ZoomIndex, uint8_t(6));
    QCOMPARE(form->Image1->size(), QSize(100, 100));
    // Docking again puts the entry back as the zoom in force.
    form->ComboBox_Schaal->setCurrentIndex(0);
    form->Toolbar97_OptiesDockChanged();
    QCOMPARE(form->ComboBox_Schaal->currentText(), QStringLiteral("50 %"));
    // Choosing the entry again keeps the zoom.
    emit form->ComboBox_Schaal->activated(6);
    QCOMPARE(form->Image1->size(), QSize(100, 100));
    // A factor of the picker's own: the entry goes, the factor is as ever.
    form->ComboBox_Schaal->setCurrentIndex(2);
    emit form->ComboBox_Schaal->activated(2);
    QCOMPARE(shown(), items);
    QCOMPARE(form->state().ZoomFactor, uint8_t(3));
    QCOMPARE(form->state().ZoomIndex, uint8_t(2));
    QCOMPARE(panel(6), QStringLiteral("3:1"));
    QCOMPARE(form->Image1->size(), QSize(600, 600));
    // A new picture at 33 % comes back at 1:1 without the entry.
    // A picture that fits at 1:1 is fitted at a factor of the picker's own.
    key(QKeySequence(Qt::CTRL | Qt::Key_0));
    QCOMPARE(shown(), items);
    QVERIFY(form->ScrollBox1->viewport()->rect().contains(form->Image1->geometry()));
    QVERIFY(form->state().ZoomFactor < 3);
    form->ComboBox_Schaal->setCurrentIndex(0);
    emit form->ComboBox_Schaal->activated(0);
    for (int i = 0; i < 2; ++i)
        key(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QCOMPARE(form->ComboBox_Schaal->currentText(), QStringLiteral("33 %"));
    form->SpeedButton_NieuwClick();
    QCOMPARE(shown(), items);
    QCOMPARE(form->ComboBox_Schaal->currentIndex(), 0);
    QCOMPARE(panel(6), QStringLiteral("1:1"));
    QCOMPARE(form->Image1->size(), QSize(200, 200));
}

void TestView::stepsAndFit()
{
    newPicture(1000, 1000);
    // The wheel steps through the reductions and the picker's factors.
    const QPoint at(30, 30);
    const QStringList down{"50 %", "33 %", "25 %", "12,5 %", "12,5 %"};
    for (const QString& expected : down) {
        wheel(overlay()->mapFrom(form->ScrollBox1->viewport(), at), -120);
        QCOMPARE(form->ComboBox_Schaal->currentText(), expected);
    }
    for (const char* expected : {"25 %", "33 %", "50 %", "100 %", "200 %"}) {
        wheel(overlay()->mapFrom(form->ScrollBox1->viewport(), at), 120);
        QCOMPARE(form->ComboBox_Schaal->currentText(), QLatin1String(expected));
    }
    // The point under the pointer stayed there through all of it.
    const QPointF under = form->ScrollBox1->bitmapPointAt(at);
    QVERIFY2(qAbs(under.x() - 30) < 1 && qAbs(under.y() - 30) < 1,
             qPrintable(QStringLiteral("%1,%2").arg(under.x()).arg(under.y())));
    // Fit: the menu's command and its key, and from a fit one step either way
    // goes to the next step beyond it.
    QVERIFY(form->Passend1->text().startsWith(QStringLiteral("Passend\t")));
    QVERIFY(form->Opties1->actions().contains(form->Passend1));
    form->Passend1->trigger();
    const double fit = form->session().zoomMapping().scale();
    QVERIFY(fit > 0.33 && fit < 1);
    QVERIFY(form->findChild<QToolButton*>(QStringLiteral("SpeedButton_Passend")));
    form->Inzoomen1->trigger();
    QCOMPARE(form->ComboBox_Schaal->currentText(), fit < 0.5 ? QStringLiteral("50 %") : QStringLiteral("100 %"));
    form->Passend1->trigger();
    form->Uitzoomen1->trigger();
    QCOMPARE(form->ComboBox_Schaal->currentText(), fit > 0.5 ? QStringLiteral("50 %") : QStringLiteral("33 %"));
    // Ctrl+= and Ctrl++ zoom in alike.
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    key(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    QCOMPARE(form->ComboBox_Schaal->currentText(), fit > 0.5 ? QStringLiteral("200 %") : QStringLiteral("100 %"));
}

void TestView::fitFollowsTheViewsSize()
{
    newPicture(1000, 800);
    form->Passend1->trigger();
    QVERIFY(fitsTheView());
    const double fitted = form->session().zoomMapping().scale();
    const QString fittedText = form->ComboBox_Schaal->currentText();
    // The window made smaller: the picture shrinks with the view, and the
    // picker shows the new zoom as its entry after its own.
    form->resize(420, 330);
    QTRY_VERIFY(form->ScrollBox1->maximumViewportSize().height() < 300);
    QVERIFY(fitsTheView());
    QVERIFY(form->session().zoomMapping().scale() < fitted);
    QCOMPARE(form->ComboBox_Schaal->currentIndex(), 6);
    QVERIFY(form->ComboBox_Schaal->currentText() != fittedText);
    // A dock shown and hidden again: in and out of the fit with it.
    const QSize before = form->ScrollBox1->maximumViewportSize();
    form->DockOmtrekken->setVisible(!form->DockOmtrekken->isVisible());
    QTRY_VERIFY(form->ScrollBox1->maximumViewportSize() != before);
    QVERIFY(fitsTheView());
    form->DockOmtrekken->setVisible(!form->DockOmtrekken->isVisible());
    QTRY_COMPARE(form->ScrollBox1->maximumViewportSize(), before);
    QVERIFY(fitsTheView());
    // Grown back: the picture grows to fill it again, from 100 % on at a
    // whole factor (a small picture), as Ctrl+0 would.
    form->resize(700, 500);
    QTRY_VERIFY(qAbs(form->session().zoomMapping().scale() - fitted) < 1e-9);
    QVERIFY(fitsTheView());
    newPicture(100, 80);
    key(QKeySequence(Qt::CTRL | Qt::Key_0));
    const int enlarged = form->session().zoomMapping().factor();
    QVERIFY(form->session().zoomMapping().whole() && enlarged > 1);
    form->resize(420, 330);
    QTRY_VERIFY(form->session().zoomMapping().factor() < enlarged);
    const QSize area = form->ScrollBox1->maximumViewportSize();
    QVERIFY(form->Image1->width() <= area.width() && form->Image1->height() <= area.height());
    QCOMPARE(form->ComboBox_Schaal->currentText(),
             QStringLiteral("%1 %").arg(100 * form->session().zoomMapping().factor()));
    // A new picture is at 1:1 and stays there as the view changes.
    newPicture(1000, 800);
    form->resize(700, 500);
    QTRY_VERIFY(form->ScrollBox1->maximumViewportSize().height() > 300);
    QCOMPARE(form->session().zoomMapping(), TZoomMapping(1));
}

void TestView::anotherZoomEndsTheFit_data()
{
    QTest::addColumn<int>("how"); // 0 the picker, 1 Ctrl+wheel, 2 Inzoomen, 3 Uitzoomen
    QTest::newRow("picker") << 0;
    QTest::newRow("wheel") << 1;
    QTest::newRow("zoom in") << 2;
    QTest::newRow("zoom out") << 3;
}

void TestView::anotherZoomEndsTheFit()
{
    QFETCH(int, how);
    newPicture(1000, 800);
    form->Passend1->trigger();
    switch (how) {
    case 0:
        form->ComboBox_Schaal->setCurrentIndex(0);
        emit form->ComboBox_Schaal->activated(0);
        break;
    case 1:
        wheel(overlay()->mapFrom(form->ScrollBox1->viewport(), QPoint(30, 30)), -120);
        break;
    case 2:
        form->Inzoomen1->trigger();
        break;
    default:
        form->Uitzoomen1->trigger();
        break;
    }
    const TZoomMapping chosen = form->session().zoomMapping();
    const int index = form->ComboBox_Schaal->currentIndex();
    const QString text = form->ComboBox_Schaal->currentText();
    for (const QSize size : {QSize(420, 330), QSize(900, 700)}) {
        const QSize area = form->ScrollBox1->maximumViewportSize();
        form->resize(size);
        QTRY_VERIFY(form->ScrollBox1->maximumViewportSize() != area);
        QCOMPARE(form->session().zoomMapping(), chosen);
        QCOMPARE(form->ComboBox_Schaal->currentIndex(), index);
        QCOMPARE(form->ComboBox_Schaal->currentText(), text);
        QCOMPARE(int(form->state().ZoomIndex), index);
    }
}

void TestView::reducedCopyFollowsThePixels()
{
    // Stripes of two pixels, black and white: at 50 % each view pixel is the
    // mean of four, so the stripes are seen as grey, not as one of them.
    newPicture(40, 40);
    form->Lijn1Click(); // points only, no lines, while the stripes are made
    QImage stripes(40, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    const QString path = dir->filePath(QStringLiteral("stripes.bmp"));
    QVERIFY(stripes.save(path, "BMP"));
    form->LoadPictureFile(path);
    form->Lijn1Click();
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QCOMPARE(form->Image1->size(), QSize(20, 20));
    const QImage grey = form->Image1->grab().toImage();
    QVERIFY2(qAbs(qRed(grey.pixel(5, 5)) - 128) <= 1, qPrintable(QString::number(qRed(grey.pixel(5, 5)))));
    // A line drawn at 50 % (bitmap row 10) darkens the copy where it lies and
    // nowhere else; the bitmap keeps its own pixels.
    clickAt({0, 5});
    clickAt({19, 5});
    QCOMPARE(form->picture().image().pixel(0, 10), qRgb(0, 0, 0));
    QCOMPARE(form->picture().image().pixel(0, 12), qRgb(255, 255, 255));
    QVERIFY(form->Image1->reduced().size() == QSize(20, 20));
    const QImage after = form->Image1->grab().toImage();
    QVERIFY2(qRed(after.pixel(5, 5)) < 100, qPrintable(QString::number(qRed(after.pixel(5, 5)))));
    QCOMPARE(after.pixel(5, 8), grey.pixel(5, 8));
    // Undo takes the line back from the copy too.
    form->SpeedButton_OngedaanClick();
    QCOMPARE(form->Image1->grab().toImage().pixel(5, 5), grey.pixel(5, 5));
}

void TestView::bandAndHandlesBelowOneToOne()
{
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus)); // 50 %
    // The band's anchor is a view position: at 100 % it is twice as far in.
    QTest::mousePress(overlay(), Qt::RightButton, {}, {21, 15});
    QTest::mouseRelease(overlay(), Qt::RightButton, {}, {21, 15});
    key(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    QCOMPARE(form->state().RubberAnchor, (TPoint{42, 30}));
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus)); // 33 %: 42 / 2 x 2 / 3 = 14, 30 x ... = 10
    QCOMPARE(form->state().RubberAnchor, (TPoint{14, 10}));
    // Points clicked at 33 % are handled where they are shown: a press on a
    // handle takes it, a drag moves it by three bitmap pixels a view pixel.
    clickAt({10, 10});
    clickAt({40, 10});
    clickAt({40, 40});
    QCOMPARE(form->Memo1->text(), QStringLiteral("30,30\r\n120,30\r\n120,120\r\n"));
    form->Puntenbewerken1->trigger();
    QVERIFY(form->session().editing());
    QCOMPARE(overlay()->handles().size(), 3);
    QTest::mousePress(overlay(), Qt::LeftButton, {}, {41, 11});
    QTest::mouseMove(overlay(), {51, 21});
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, {51, 21});
    QCOMPARE(form->session().points()[1], (TPoint{150, 60}));
}

void TestView::modesBelowOneToOne()
{
    newPicture(400, 400);
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus)); // 50 %
    // Rand volgen: the anchors are the pixels under the clicks, and a click
    // back near the first anchor closes it as at 1:1.
    form->Randvolgen1->trigger();
    clickAt({20, 20});
    clickAt({80, 20});
    clickAt({80, 80});
    clickAt({21, 21});
    QVERIFY(form->session().outlineAt(0).size() >= 3);
    QCOMPARE(form->session().outlineAt(0)[0].at, (TPoint{40, 40}));
    QVERIFY(form->session().outlineAt(0).closed());
    form->Randvolgen1->trigger();
    // Object uitsnijden: a box dragged at 50 % is the doubled box in the bitmap.
    form->Objectuitsnijden1->trigger();
    QTest::mousePress(overlay(), Qt::LeftButton, {}, {110, 110});
    QTest::mouseMove(overlay(), {150, 140});
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, {150, 140});
    QCOMPARE(overlay()->cutout().box, QRect(QPoint(220, 220), QPoint(300, 280)));
}

void TestView::middlePressAnchorsAndItsDragPans()
{
    newPicture(1000, 1000);
    auto* view = form->findChild<TPictureView*>(QStringLiteral("ScrollBox1"));
    QVERIFY(view);
    view->horizontalScrollBar()->setValue(100);
    view->verticalScrollBar()->setValue(100);
    // The press anchors the band, as every button's press does.
    QTest::mousePress(overlay(), Qt::MiddleButton, {}, {300, 300});
    QVERIFY(form->state().RubberBandActive);
    QCOMPARE(form->state().RubberAnchor, (TPoint{300, 300}));
    QTest::mouseMove(overlay(), {250, 260});
    // The picture follows the pointer: what was under it is under it still.
    QCOMPARE(view->scrollPosition(), QPoint(150, 140));
    // Further on, from where it was grabbed: 40 to the right of it.
    const QPoint further = overlay()->mapFrom(view->viewport(), QPoint(240, 200));
    QTest::mouseMove(overlay(), further);
    QTest::mouseRelease(overlay(), Qt::MiddleButton, {}, further);
    QCOMPARE(view->scrollPosition(), QPoint(60, 100));
    QVERIFY(!view->panning());
    // Nothing registered; the anchor, in overlay pixels, where it went down,
    // and the band runs from it at the next move.
    QCOMPARE(form->state().PointIndex, 0);
    QCOMPARE(form->Memo1->text(), QString());
    QCOMPARE(form->state().RubberAnchor, (TPoint{300, 300}));
    QTest::mouseMove(overlay(), {320, 310});
    QCOMPARE(overlay()->band(), (TSegment{{300, 300}, {320, 310}}));
    QCOMPARE(overlay()->cursor().shape(), Qt::CrossCursor);
    // The second press of a double click anchors too (the window sends it
    // in the press's place, with a release after it).
    QTest::mouseDClick(overlay(), Qt::MiddleButton, {}, {330, 340});
    QCOMPARE(form->state().RubberAnchor, (TPoint{330, 340}));
    QTest::mouseRelease(overlay(), Qt::MiddleButton, {}, {330, 340});
    QCOMPARE(form->state().PointIndex, 0);
    QVERIFY(!view->panning());
    // The arrow keys still scroll as in any scroll box.
    QTest::keyClick(view, Qt::Key_Right);
    QVERIFY(view->scrollPosition().x() > 60);
}

void TestView::middlePressDuringADragLeavesItItsRelease()
{
    newPicture(400, 400);
    auto* view = form->findChild<TPictureView*>(QStringLiteral("ScrollBox1"));
    // A middle press while the left is held anchors and pans nothing: the
    // left's release still makes the click.
    QTest::mouseMove(overlay(), {20, 20});
    QTest::mousePress(overlay(), Qt::LeftButton, {}, {20, 20});
    QTest::mousePress(overlay(), Qt::MiddleButton, {}, {20, 20});
    QVERIFY(!view->panning());
    QTest::mouseRelease(overlay(), Qt::MiddleButton, {}, {20, 20});
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, {20, 20});
    QCOMPARE(form->Memo1->text(), QStringLiteral("20,20\r\n"));
    clickAt({100, 20});
    // In the edit mode a point dragged with the left button is let go at
    // the left's release, whatever the middle did meanwhile.
    form->findChild<QAction*>(QStringLiteral("Puntenbewerken1"))->trigger();
    QTest::mousePress(overlay(), Qt::LeftButton, {}, {100, 20});
    QTest::mouseMove(overlay(), {110, 30});
    QTest::mousePress(overlay(), Qt::MiddleButton, {}, {110, 30});
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, {110, 30});
    QTest::mouseRelease(overlay(), Qt::MiddleButton, {}, {110, 30});
    QCOMPARE(form->session().points()[1], (TPoint{110, 30}));
    QTest::mouseMove(overlay(), {150, 80});
    QCOMPARE(form->session().points()[1], (TPoint{110, 30}));
    // And a middle press of its own in the mode pans, moving no point.
    QTest::mousePress(overlay(), Qt::MiddleButton, {}, {110, 30});
    QVERIFY(view->panning());
    QTest::mouseMove(overlay(), {60, 60});
    QTest::mouseRelease(overlay(), Qt::MiddleButton, {}, {60, 60});
    QCOMPARE(form->session().points(), (QList<TPoint>{{20, 20}, {110, 30}}));
}

void TestView::spaceHeldPansAndRegistersNothing()
{
    newPicture(1000, 1000);
    QTest::keyPress(form->ScrollBox1, Qt::Key_Space);
    QVERIFY(form->ScrollBox1->spaceHeld());
    QCOMPARE(overlay()->cursor().shape(), Qt::OpenHandCursor);
    // A left drag pans; a click, a right press and a double click register nothing.
    QTest::mousePress(overlay(), Qt::LeftButton, {}, {200, 200});
    QTest::mouseMove(overlay(), {150, 170});
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, {150, 170});
    QCOMPARE(form->ScrollBox1->scrollPosition(), QPoint(50, 30));
    clickAt({300, 300});
    QTest::mouseClick(overlay(), Qt::RightButton, {}, {310, 300});
    QTest::mouseDClick(overlay(), Qt::LeftButton, {}, {320, 300});
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, {320, 300});
    QCOMPARE(form->state().PointIndex, 0);
    QCOMPARE(form->Memo1->text(), QString());
    QVERIFY(!form->state().RubberBandActive);
    // In a mode too: no box is begun while Space is held.
    form->Objectuitsnijden1->trigger();
    form->ScrollBox1->setFocus();
    QTest::keyPress(form->ScrollBox1, Qt::Key_Space);
    QTest::mousePress(overlay(), Qt::RightButton, {}, {100, 100});
    QTest::mouseMove(overlay(), {200, 200});
    QTest::mouseRelease(overlay(), Qt::RightButton, {}, {200, 200});
    QVERIFY(overlay()->cutout().box.isEmpty());
    form->Objectuitsnijden1->trigger();
    // Space let go: a click registers again.
    form->ScrollBox1->setFocus();
    QTest::keyRelease(form->ScrollBox1, Qt::Key_Space);
    QVERIFY(!form->ScrollBox1->spaceHeld());
    QCOMPARE(overlay()->cursor().shape(), Qt::CrossCursor);
    clickAt({10, 10});
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,10\r\n"));
}

namespace {
// Two outlines: a square of the first, then a line of the second.
void TwoOutlines(TForm1& form, const std::function<void(QPoint)>& click)
{
    for (const QPoint p : {QPoint(20, 20), QPoint(80, 20), QPoint(80, 80), QPoint(20, 80)})
        click(p);
    form.NieuweomtrekClick();
    for (const QPoint p : {QPoint(120, 30), QPoint(160, 30)})
        click(p);
}
} // namespace

void TestView::outlinesToldApartOnTheOverlayOnly()
{
    TwoOutlines(*form, [this](QPoint p) { clickAt(p); });
    const QList<TPaintBox::TOutlineLayer> layers = overlay()->outlines();
    QCOMPARE(layers.size(), 2);
    QVERIFY(layers[0].colour != layers[1].colour);
    QVERIFY(!layers[0].current && layers[1].current);
    QCOMPARE(layers[1].colour, form->session().outlineColour(1));
    // On the screen the segments show the outlines' colours; the picture
    // keeps the pen's black.
    const QImage shown = form->ScrollBox1->viewport()->grab().toImage();
    const auto near = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 60;
    };
    QVERIFY(near(shown.pixel(50, 20), layers[0].colour));
    QVERIFY(near(shown.pixel(140, 30), layers[1].colour));
    QCOMPARE(form->picture().image().pixel(50, 20), qRgb(0, 0, 0));
    QCOMPARE(form->picture().image().pixel(140, 30), qRgb(0, 0, 0));
    // The current one stands out: wider, on a dark edge.
    QVERIFY(qGray(shown.pixel(140, 28)) < 120 || near(shown.pixel(140, 28), layers[1].colour));
    QVERIFY(near(shown.pixel(50, 22), qRgb(255, 255, 255)));
    // The panel's row shows the outline's colour beside its eye.
    const QImage icon = form->ListBox_Omtrekken->item(0)->icon().pixmap(form->ListBox_Omtrekken->iconSize()).toImage();
    QVERIFY(near(icon.pixel(16 + 2 + 5, 8), layers[0].colour));
    // Choosing the first makes it the one that stands out.
    form->ListBox_Omtrekken->setCurrentRow(0);
    QVERIFY(overlay()->outlines()[0].current && !overlay()->outlines()[1].current);
}

void TestView::outlinesRepaintedInPartAsWhole_data()
{
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::newRow("1:3") << 1 << 3;
    QTest::newRow("1:1") << 1 << 1;
    QTest::newRow("3:1") << 3 << 1;
    QTest::newRow("8:1") << 8 << 1;
}

void TestView::outlinesRepaintedInPartAsWhole()
{
    // A repaint of any small part draws there what the whole overlay shows:
    // segments whose ends both lie far outside it (across, along an edge,
    // the closing one), a lone point, the current outline over the other.
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    const TZoomMapping mapping(numerator, denominator);
    const QList<TPaintBox::TOutlineLayer> layers{
        {{{2, 3}, {118, 71}, {5, 70}}, true, qRgb(230, 40, 40), false},
        {{{0, 40}, {119, 40}, {60, 0}}, false, qRgb(40, 90, 230), true},
        {{{90, 10}}, false, qRgb(40, 200, 60), false},
    };
    TPaintBox box;
    box.resize(mapping.viewSize(QSize(120, 72)));
    box.setOutlines(layers, mapping);
    const auto paint = [&box](const QRegion& part) {
        QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        box.render(&image, part.boundingRect().topLeft(), part, QWidget::DrawChildren);
        return image;
    };
    const QImage whole = paint(QRegion(box.rect()));
    int inked = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            inked += qAlpha(whole.pixel(x, y)) != 0;
    QVERIFY(inked > 0);
    const QSize tile(37, 23);
    for (int top = 0; top < box.height(); top += tile.height()) {
        for (int left = 0; left < box.width(); left += tile.width()) {
            const QRect part = QRect(QPoint(left, top), tile) & box.rect();
            const QImage drawn = paint(QRegion(part));
            // Lines drawn without smoothing may land a pixel apart where
            // an edge meets the clip; a line left out is many pixels.
            int differ = 0;
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x)
                    differ += drawn.pixel(x, y) != whole.pixel(x, y);
            if (differ > 2)
                QFAIL(qPrintable(QStringLiteral("%1 pixels of the part at %2,%3").arg(differ).arg(left).arg(top)));
        }
    }
    // The lone point is a dot.
    const TPoint dot = mapping.pixelCentre(TPoint{90, 10});
    QCOMPARE(whole.pixel(dot.X, dot.Y), qRgb(40, 200, 60));
}

void TestView::outlinesOfALabelLookAlike()
{
    // Squares labelled cup, saucer, cup, and one without a label.
    newPicture(400, 100);
    const auto square = [this](int x) {
        for (const QPoint p : {QPoint(x, 20), QPoint(x + 40, 20), QPoint(x + 40, 60), QPoint(x, 60)})
            clickAt(p);
    };
    const QStringList labels{"cup", "saucer", "cup", ""};
    for (int i = 0; i < labels.size(); ++i) {
        if (i > 0)
            form->NieuweomtrekClick();
        square(20 + 80 * i);
        if (!labels[i].isEmpty())
            labelOutline(labels[i]);
    }
    QCOMPARE(form->session().outlineAt(2).label(), QStringLiteral("cup"));
    const auto near = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 60;
    };
    const auto shown = [&](int i) { return shownAt({40 + 80 * i, 20}); };
    QVERIFY(near(shown(0), form->session().outlineColour(0)));
    QVERIFY(near(shown(2), shown(0)));
    QVERIFY(!near(shown(1), shown(0)));
    QVERIFY(!near(shown(3), shown(0)) && !near(shown(3), shown(1)));
    // The panel's swatches alike too.
    const auto swatch = [&](int row) {
        return form->ListBox_Omtrekken->item(row)->icon().pixmap(form->ListBox_Omtrekken->iconSize()).toImage().pixel(16 + 2 + 5, 8);
    };
    QCOMPARE(swatch(2), swatch(0));
    QVERIFY(swatch(1) != swatch(0));
    // Labelled anew, an outline takes its new label's colour.
    form->ListBox_Omtrekken->setCurrentRow(0);
    labelOutline(QStringLiteral("saucer"));
    QVERIFY(near(shown(0), shown(1)));
    QVERIFY(near(shown(2), form->session().outlineColour(2)));
}

void TestView::hiddenOutlinesTakeNoPresses()
{
    TwoOutlines(*form, [this](QPoint p) { clickAt(p); });
    QVERIFY(form->Aanpuntenvastklikken1->isChecked());
    // The first outline's eye in the panel hides it.
    QListWidget* list = form->ListBox_Omtrekken;
    const QRect row = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(6, row.height() / 2));
    QVERIFY(form->session().outlineHidden(0));
    QCOMPARE(form->session().currentOutline(), 1); // the eye chooses nothing
    QCOMPARE(overlay()->outlines().size(), 1);
    // A click beside its point lands where it is, not on the hidden point.
    clickAt({82, 82});
    QCOMPARE(form->session().points().last(), (TPoint{82, 82}));
    // In the edit mode a press on its point does not take it.
    form->Puntenbewerken1->trigger();
    QTest::mousePress(overlay(), Qt::LeftButton, {}, {20, 20});
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, {20, 20});
    QCOMPARE(form->session().currentOutline(), 1);
    form->Puntenbewerken1->trigger();
    // Omtrek verbergen hides the current one and follows the choice of row.
    QVERIFY(!form->Omtrekverbergen1->isChecked());
    form->Omtrekverbergen1->trigger();
    QVERIFY(form->session().outlineHidden(1));
    QVERIFY(overlay()->outlines().isEmpty());
    form->ListBox_Omtrekken->setCurrentRow(0);
    QVERIFY(form->Omtrekverbergen1->isChecked()); // the first is hidden too
    QVERIFY(form->Bewerken1->actions().contains(form->Omtrekverbergen1));
    // Shown again, it takes presses again; a click into a hidden current
    // outline shows it, as the click adds to it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(6, row.height() / 2));
    QVERIFY(!form->session().outlineHidden(0));
    form->ListBox_Omtrekken->setCurrentRow(1);
    clickAt({150, 150});
    QVERIFY(!form->session().outlineHidden(1));
    QCOMPARE(overlay()->outlines().size(), 2);
    // Hiding changes no pixel of the picture and nothing of the work.
    const QImage before = form->picture().image().copy();
    form->Omtrekverbergen1->trigger();
    QCOMPARE(form->picture().image(), before);
}

void TestView::panelMenuAndRenameByDoubleClick()
{
    TwoOutlines(*form, [this](QPoint p) { clickAt(p); });
    QListWidget* list = form->ListBox_Omtrekken;
    const QRect first = list->visualItemRect(list->item(0));
    // The context menu holds the outline commands, for the row pressed on.
    QStringList offered;
    QTimer::singleShot(0, this, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                offered << action->objectName();
            menu->close();
        }
    });
    emit list->customContextMenuRequested(first.center());
    QCOMPARE(offered, (QStringList{"Nieuweomtrek1", "Omtrekverwijderen1", "Omtrekhernoemen1", "Gat1",
                                   "Omtreksluiten1", "Omtrekverbergen1"}));
    QCOMPARE(form->session().currentOutline(), 0);
    // A double click on a row's text renames that outline.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("Edit_Naam")) : nullptr) {
            name->setText(QStringLiteral("Lijn"));
            dialog->accept();
        }
    });
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center() + QPoint(20, 0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center() + QPoint(20, 0));
    QCOMPARE(form->session().outlineAt(1).name(), QStringLiteral("Lijn"));
}

QTEST_MAIN(TestView)
#include "tst_view.moc"
