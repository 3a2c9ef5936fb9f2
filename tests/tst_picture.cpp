// The picture area of the main window: the outline drawn as the user clicks,
// undo and clear on the screen, the rubber band, and the zoom by the picker
// and by Ctrl and the wheel.
#include "support/JpegMaker.h"
#include "support/MainWindowDriver.h"
#include "ui/ErrorBox.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/SpinEdit.h"
#include "ui/PictureView.h"
#include "ui/StatusBar.h"
#include "ui/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

class TestPictureArea : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clickAtEveryZoom_data();
    void clickAtEveryZoom();
    void zoomSizesAndAnchor_data();
    void zoomSizesAndAnchor();
    void bandAtZoomFour();
    void bandIsWipedByALineAndStartsAfresh();
    void bandRepaintsOnlyItsStrip();
    void clearAtZoomFourKeepsTheZoom();
    void jpegTakesLinesAfterClear();
    void zoomKeepsTheCentre();
    void wheelZoomKeepsThePointUnderThePointer();

private:
    void zoomTo(int index)
    {
        form->ComboBox_Schaal->setCurrentIndex(index);
        form->ComboBox_SchaalChange();
    }

    QStringList errors;
};

void TestPictureArea::init()
{
    errors.clear();
    SetErrorPresenter([this](const QString&, const QString& text) { errors << text; });
    form = new TForm1;
    form->resize(700, 500);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void TestPictureArea::cleanup()
{
    delete form;
    form = nullptr;
    SetErrorPresenter({});
}

void TestPictureArea::clickAtEveryZoom_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("factor");
    int index = 0;
    for (const TZoomItem& item : ZoomItems)
        QTest::newRow(item.text) << index++ << item.factor;
}

void TestPictureArea::clickAtEveryZoom()
{
    QFETCH(int, index);
    QFETCH(int, factor);
    zoomTo(index);
    QCOMPARE(form->ComboBox_Schaal->currentText(), QLatin1String(ZoomItems[index].text));
    QCOMPARE(panel(6), QStringLiteral("%1:1").arg(factor));
    form->ScrollBox1->ensureVisible(0, 0);
    // The first and the last view pixel of bitmap pixel (3, 2)'s block.
    clickAt({3 * factor, 2 * factor});
    clickAt({4 * factor - 1, 3 * factor - 1});
    QCOMPARE(form->Memo1->text(), QStringLiteral("3,2\r\n3,2\r\n"));
    // A line drawn at this zoom lands in bitmap pixels.
    clickAt({10 * factor, 2 * factor});
    QCOMPARE(form->picture().image().pixel(7, 2), qRgb(0, 0, 0));
    QCOMPARE(form->picture().image().pixel(7, 3), qRgb(255, 255, 255));
}

void TestPictureArea::zoomSizesAndAnchor_data()
{
    QTest::addColumn<int>("fromIndex");
    QTest::addColumn<int>("toIndex");
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QPoint>("rescaled");
    QTest::newRow("(5, 7) from 2 to 3") << 1 << 2 << QPoint(5, 7) << QPoint(8, 10);
    QTest::newRow("(5, 3) from 2 to 1") << 1 << 0 << QPoint(5, 3) << QPoint(2, 2);
    QTest::newRow("(10, 0) from 3 to 8") << 2 << 5 << QPoint(10, 0) << QPoint(27, 0);
    QTest::newRow("the same factor again") << 3 << 3 << QPoint(9, 11) << QPoint(9, 11);
}

void TestPictureArea::zoomSizesAndAnchor()
{
    QFETCH(int, fromIndex);
    QFETCH(int, toIndex);
    QFETCH(QPoint, anchor);
    QFETCH(QPoint, rescaled);
    form->SpinEdit1->setValue(200);
    form->SpinEdit2->setValue(150);
    form->SpeedButton_NieuwClick();
    zoomTo(fromIndex);
    form->ScrollBox1->ensureVisible(0, 0);
    QTest::mousePress(overlay(), Qt::RightButton, {}, anchor);
    QTest::mouseRelease(overlay(), Qt::RightButton, {}, anchor);
    QCOMPARE(form->state().PointIndex, 0); // a right press registers nothing
    zoomTo(toIndex);
    QCOMPARE(form->state().RubberAnchor, (TPoint{rescaled.x(), rescaled.y()}));
    QCOMPARE(form->state().RubberEnd, (TPoint{anchor.x(), anchor.y()})); // not rescaled
    const int factor = ZoomItems[toIndex].factor;
    QCOMPARE(form->Image1->size(), QSize(200 * factor, 150 * factor));
    QCOMPARE(overlay()->size(), form->Image1->size());
    QCOMPARE(form->ScrollBox1->mapping().factor(), factor);
    // Never an enlarged copy: the view shows the one 1:1 bitmap.
    QCOMPARE(form->Image1->image(), &form->picture().image());
}

void TestPictureArea::bandAtZoomFour()
{
    zoomTo(3);
    form->ScrollBox1->ensureVisible(0, 0);
    QTest::mouseMove(overlay(), {40, 40});
    QTest::mousePress(overlay(), Qt::LeftButton, {}, {40, 40});
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, {40, 40});
    QCOMPARE(form->state().RubberAnchor, (TPoint{40, 40}));
    QCOMPARE(form->Memo1->text(), QStringLiteral("10,10\r\n"));
    // The band follows the raw overlay position, not snapped to pixels.
    QTest::mouseMove(overlay(), {53, 47});
    QCOMPARE(form->ScrollBox1->rubberBand().shown(), (std::optional<TSegment>{TSegment{{40, 40}, {53, 47}}}));
    QCOMPARE(overlay()->band(), form->ScrollBox1->rubberBand().shown());
    // It is drawn over the picture, never into the bitmap.
    QCOMPARE(form->picture().image().pixel(11, 11), qRgb(255, 255, 255));
}

void TestPictureArea::bandIsWipedByALineAndStartsAfresh()
{
    clickAt({10, 10});
    QTest::mouseMove(overlay(), {30, 20});
    QVERIFY(form->ScrollBox1->rubberBand().shown());
    // A click that draws no line leaves the screen alone...
    form->Lijn1Click();
    clickAt({30, 20});
    QTest::mouseMove(overlay(), {50, 20});
    const std::optional<TSegment> before = form->ScrollBox1->rubberBand().shown();
    QCOMPARE(before, (std::optional<TSegment>{TSegment{{30, 20}, {50, 20}}}));
    // ...a click that draws one repaints the picture, and the band is gone.
    form->Lijn1Click();
    clickAt({50, 20});
    QVERIFY(!form->ScrollBox1->rubberBand().shown());
    QVERIFY(!overlay()->band());
    // The next move draws from the clicked point and erases nothing stale.
    QTest::mouseMove(overlay(), {60, 30});
    QCOMPARE(form->ScrollBox1->rubberBand().shown(), (std::optional<TSegment>{TSegment{{50, 20}, {60, 30}}}));
    // A press elsewhere takes the shown segment away before the anchor moves.
    QTest::mousePress(overlay(), Qt::RightButton, {}, {70, 70});
    QVERIFY(!form->ScrollBox1->rubberBand().shown());
    QTest::mouseRelease(overlay(), Qt::RightButton, {}, {70, 70});
}

void TestPictureArea::bandRepaintsOnlyItsStrip()
{
    // A band across the whole of a zoomed view is a thin strip to repaint,
    // not its bounding box.
    const TSegment diagonal{{0, 0}, {1600, 1600}};
    const QRegion strip = TPictureView::SegmentRegion(diagonal);
    qint64 area = 0;
    for (const QRect& r : strip)
        area += qint64(r.width()) * r.height();
    QVERIFY2(area < 1601 * 1601 / 20, qPrintable(QString::number(area)));
    // Yet it covers every pixel the line passes.
    for (int i = 0; i <= 1600; i += 7)
        QVERIFY(strip.contains(QPoint(i, i)));
    QVERIFY(strip.contains(QPoint(1600, 1600)));
}

void TestPictureArea::clearAtZoomFourKeepsTheZoom()
{
    zoomTo(3);
    form->ScrollBox1->ensureVisible(0, 0);
    clickAt({4, 4});
    clickAt({400, 400});
    QCOMPARE(form->picture().image().pixel(50, 50), qRgb(0, 0, 0));
    form->SpeedButton_WissenClick();
    for (int y = 0; y < 200; y += 9)
        for (int x = 0; x < 200; x += 9)
            QCOMPARE(form->picture().image().pixel(x, y), qRgb(255, 255, 255));
    QCOMPARE(form->Image1->size(), QSize(800, 800));
    QCOMPARE(panel(6), QStringLiteral("4:1"));
    QCOMPARE(form->Memo2->text(), QString());
}

void TestPictureArea::jpegTakesLinesAfterClear()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Foto.Jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(MakeJpeg(TestPicture(120, 90), JpegKind::Baseline420));
    file.close();
    form->LoadPictureFile(path);
    QVERIFY(errors.isEmpty());
    const QImage photo = form->picture().image().copy();
    clickAt({10, 10});
    clickAt({100, 10});
    form->SpeedButton_WissenClick();
    QVERIFY(errors.isEmpty());
    QCOMPARE(form->picture().image(), photo); // read again from disk, lines gone
    clickAt({10, 50});
    clickAt({100, 50});
    QCOMPARE(form->picture().image().pixel(50, 50), qRgb(0, 0, 0));
    QCOMPARE(form->picture().image().pixel(50, 40), photo.pixel(50, 40));
}

void TestPictureArea::zoomKeepsTheCentre()
{
    form->SpinEdit1->setValue(1000);
    form->SpinEdit2->setValue(1000);
    form->SpeedButton_NieuwClick();
    QWidget* viewport = form->ScrollBox1->viewport();
    const QPoint centre = viewport->rect().center();
    zoomTo(1);
    form->ScrollBox1->horizontalScrollBar()->setValue(700);
    form->ScrollBox1->verticalScrollBar()->setValue(300);
    const QPointF before = form->ScrollBox1->bitmapPointAt(centre);
    zoomTo(5);
    const QPointF after = form->ScrollBox1->bitmapPointAt(centre);
    QVERIFY2(qAbs(after.x() - before.x()) < 1 && qAbs(after.y() - before.y()) < 1,
             qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
}

void TestPictureArea::wheelZoomKeepsThePointUnderThePointer()
{
    form->SpinEdit1->setValue(1000);
    form->SpinEdit2->setValue(1000);
    form->SpeedButton_NieuwClick();
    form->ScrollBox1->horizontalScrollBar()->setValue(250);
    form->ScrollBox1->verticalScrollBar()->setValue(100);
    const auto wheel = [&](QPoint at, int delta) {
        QWheelEvent event(at, overlay()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(overlay(), &event);
    };
    const QPoint inView = overlay()->mapFrom(form->ScrollBox1->viewport(), QPoint(70, 40));
    const QPointF under = form->ScrollBox1->bitmapPointAt(QPoint(70, 40));
    wheel(inView, 120);
    QCOMPARE(form->ComboBox_Schaal->currentText(), QStringLiteral("200 %")); // the picker follows
    QCOMPARE(form->state().ZoomFactor, uint8_t(2));
    QCOMPARE(panel(6), QStringLiteral("2:1"));
    const QPointF still = form->ScrollBox1->bitmapPointAt(QPoint(70, 40));
    QVERIFY(qAbs(still.x() - under.x()) < 1 && qAbs(still.y() - under.y()) < 1);
    // Two notches up go two steps, and never past 800 %.
    wheel(overlay()->mapFrom(form->ScrollBox1->viewport(), QPoint(70, 40)), 240);
    QCOMPARE(form->ComboBox_Schaal->currentText(), QStringLiteral("400 %"));
    for (int i = 0; i < 5; ++i)
        wheel(overlay()->mapFrom(form->ScrollBox1->viewport(), QPoint(70, 40)), 120);
    QCOMPARE(form->ComboBox_Schaal->currentText(), QStringLiteral("800 %"));
    // Notch after notch near the bottom of a picture lower than the view:
    // at 200 % the view cannot scroll far enough to keep the point under the
    // pointer, at 800 % it can, and the point of the first notch is kept.
    form->SpinEdit1->setValue(400);
    form->SpinEdit2->setValue(250);
    form->SpeedButton_NieuwClick();
    form->ScrollBox1->horizontalScrollBar()->setValue(0); // the view may be narrower than the picture
    const int viewHeight = form->ScrollBox1->viewport()->height();
    QVERIFY2(viewHeight > 300 && viewHeight < 600, "the window leaves the view an unexpected height");
    const QPoint low(90, 200);
    for (int i = 0; i < 5; ++i)
        wheel(overlay()->mapFrom(form->ScrollBox1->viewport(), low), 120);
    QCOMPARE(form->state().ZoomFactor, uint8_t(8));
    const QPointF kept = form->ScrollBox1->bitmapPointAt(low);
    QVERIFY2(qAbs(kept.x() - 90) < 1 && qAbs(kept.y() - 200) < 1,
             qPrintable(QStringLiteral("%1,%2").arg(kept.x()).arg(kept.y())));
    // Without Ctrl the wheel scrolls, and the zoom stays.
    QWheelEvent plain(QPointF(5, 5), overlay()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(overlay(), &plain);
    QCOMPARE(form->state().ZoomFactor, uint8_t(8));
}

QTEST_MAIN(TestPictureArea)
#include "tst_picture.moc"
