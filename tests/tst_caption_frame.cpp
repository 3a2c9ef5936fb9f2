// The caption form's pieces on their own: the bar composed without a window,
// the one table of frame zones walked for every border style, and the text
// messages in the Windows code page.
#include "caption/CaptionBar.h"
#include "caption/FrameZones.h"
#include "caption/GradientForm.h"
#include "caption/SystemMetrics.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QTest>
#include <cstring>

using namespace WindowMessage;

namespace {

constexpr TColor Active = Rgb(0, 0, 128);

TStoredForm Form(TBorderStyle style)
{
    TStoredForm s;
    s.caption = QStringLiteral("Venster");
    s.borderStyle = style;
    s.size = QSize(400, 300);
    s.position = QPoint(50, 50);
    return s;
}

} // namespace

class TestCaptionFrame : public QObject {
    Q_OBJECT
private slots:
    void init();
    void composedWithoutAWindow();
    void frameZonesForEveryBorderStyle_data();
    void frameZonesForEveryBorderStyle();
    void textMessagesInWindows1252();
    void frameAndBarAfterEverySizeChange();
};

void TestCaptionFrame::init()
{
    TSystemMetrics& system = TSystemMetrics::instance();
    system.setMetrics(TCaptionMetrics{});
    system.setCaptionColors(Active, Rgb(128, 128, 128));
    system.setPaletteDisplay(false);
}

void TestCaptionFrame::composedWithoutAWindow()
{
    // The layout example: a 392 x 18 bar with icon and three buttons.
    std::array<TColor, 256> colours{};
    BuildColorRow(Active, 64, colours);
    TCaptionBarInput in;
    in.size = QSize(392, 18);
    in.layout = LayoutCaption(TBorderStyle::bsSizeable, biSystemMenu | biMinimize | biMaximize, false, in.size,
                              TCaptionMetrics{});
    in.colours = &colours;
    in.colourCount = 64;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    in.icon = QIcon(red);
    in.text = QStringLiteral("*Zavik");
    QRect seen;
    in.onCaptionPaint = [&](QPainter&, QRect& R) {
        seen = R;
        R.setLeft(R.left() + 100); // the callback narrows the text area
    };
    const int windowsBefore = int(QApplication::topLevelWidgets().size());
    const QImage bar = ComposeCaptionBar(in);
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsBefore); // no window made
    QCOMPARE(bar.size(), QSize(392, 18));
    QCOMPARE(bar.pixel(0, 17), qRgb(0, 0, 0));       // the gradient's dark end
    QCOMPARE(bar.pixel(391, 17), qRgb(0, 0, 128));   // its bright end, below the buttons
    QCOMPARE(bar.pixel(5, 5), qRgb(255, 0, 0));      // the icon at (2, 1)
    QCOMPARE(seen, QRect(QPoint(18, 0), QPoint(338, 17))); // icon and buttons taken off
    // The mark starts at the narrowed area: nothing light blue before it.
    for (int x = 0; x < 118; ++x)
        for (int y = 0; y < 18; ++y)
            QVERIFY(bar.pixel(x, y) != qRgb(0, 200, 255));
    bool marked = false;
    for (int x = 118; x < 150 && !marked; ++x)
        for (int y = 0; y < 18; ++y)
            marked = marked || (qBlue(bar.pixel(x, y)) > 200 && qGreen(bar.pixel(x, y)) > 150 && qRed(bar.pixel(x, y)) < 80);
    QVERIFY(marked);

    // Solid when no gradient is due; strips on a palette display.
    in.gradient = false;
    in.solid = Rgb(10, 20, 30);
    in.onCaptionPaint = {};
    QCOMPARE(ComposeCaptionBar(in).pixel(0, 17), qRgb(10, 20, 30));
    in.gradient = true;
    in.paletteDisplay = true;
    in.size = QSize(100, 18);
    in.layout = LayoutCaption(TBorderStyle::bsToolWindow, 0, false, in.size, TCaptionMetrics{});
    const QImage strips = ComposeCaptionBar(in);
    // Strip edges 0, 2, 3, 5, 6, 8, 9, 11, 12, 14: column 11 is strip 7, 12 is strip 8.
    const auto rgbOf = [](TColor c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); };
    QCOMPARE(strips.pixel(11, 17), rgbOf(colours[7]));
    QCOMPARE(strips.pixel(12, 17), rgbOf(colours[8]));
}

void TestCaptionFrame::frameZonesForEveryBorderStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("sizes");
    QTest::newRow("bsNone") << int(TBorderStyle::bsNone) << false;
    QTest::newRow("bsSingle") << int(TBorderStyle::bsSingle) << false;
    QTest::newRow("bsSizeable") << int(TBorderStyle::bsSizeable) << true;
    QTest::newRow("bsDialog") << int(TBorderStyle::bsDialog) << false;
    QTest::newRow("bsToolWindow") << int(TBorderStyle::bsToolWindow) << false;
    QTest::newRow("bsSizeToolWin") << int(TBorderStyle::bsSizeToolWin) << true;
}

void TestCaptionFrame::frameZonesForEveryBorderStyle()
{
    QFETCH(int, style);
    QFETCH(bool, sizes);
    const auto borderStyle = TBorderStyle(style);
    TGradientForm form(Form(borderStyle));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int w = form.width();
    const int h = form.height();
    // A point of each zone, and for the corners also a point along an edge
    // within the corner's reach of the bar's height.
    const QList<std::pair<int, QPoint>> points{
        {HTLEFT, {1, h / 2}},          {HTRIGHT, {w - 2, h / 2}},         {HTTOP, {w / 2, 1}},
        {HTBOTTOM, {w / 2, h - 2}},    {HTTOPLEFT, {1, 1}},               {HTTOPLEFT, {12, 1}},
        {HTTOPLEFT, {1, 12}},          {HTBOTTOMRIGHT, {w - 2, h - 2}},   {HTBOTTOMRIGHT, {w - 12, h - 2}},
        {HTTOPRIGHT, {w - 2, 1}},      {HTTOPRIGHT, {w - 2, 12}},         {HTBOTTOMLEFT, {1, h - 2}},
        {HTBOTTOMLEFT, {12, h - 2}},
    };
    for (const auto& [code, point] : points) {
        const TFrameZone* zone = ZoneOfCode(code);
        QVERIFY(zone);
        const int hit = form.HitTest(point);
        if (sizes) {
            QCOMPARE(hit, code);
        } else {
            QVERIFY2(!ZoneOfCode(hit), qPrintable(QStringLiteral("%1 at %2,%3").arg(hit).arg(point.x()).arg(point.y())));
            continue;
        }
        // The cursor of the zone...
        QCOMPARE(form.Perform(WM_SETCURSOR, 0, hit), intptr_t(1));
        QCOMPARE(form.cursor().shape(), zone->cursor);
        // ...and the edges a drag there moves (the form's own resize, as
        // offscreen there is no window manager to do it).
        const QRect before = form.geometry();
        QTest::mousePress(&form, Qt::LeftButton, {}, point);
        QMouseEvent move(QEvent::MouseMove, QPointF(point + QPoint(20, 20)),
                         QPointF(form.mapToGlobal(point + QPoint(20, 20))), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&form, &move);
        QTest::mouseRelease(&form, Qt::LeftButton, {}, point + QPoint(20, 20));
        const QRect after = form.geometry();
        QCOMPARE(after.left() != before.left(), bool(zone->edges & Qt::LeftEdge));
        QCOMPARE(after.right() != before.right(), bool(zone->edges & Qt::RightEdge));
        QCOMPARE(after.top() != before.top(), bool(zone->edges & Qt::TopEdge));
        QCOMPARE(after.bottom() != before.bottom(), bool(zone->edges & Qt::BottomEdge));
        form.setGeometry(before);
    }
    // Every code of the table is a zone of its own edges, and back.
    for (const TFrameZone& zone : FrameZones)
        QCOMPARE(ZoneOfEdges(zone.edges), &zone);
}

void TestCaptionFrame::textMessagesInWindows1252()
{
    if (!TGradientForm::CaptionCodePageIsWindows1252())
        QSKIP("Qt was built without ICU: the text messages use Latin-1 (see the README)");
    TGradientForm form(Form(TBorderStyle::bsSizeable));
    form.SetCaption(QStringLiteral("Prijs €5"));
    QCOMPARE(form.Perform(WM_GETTEXTLENGTH), intptr_t(8));
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(form.Perform(WM_GETTEXT, sizeof buffer, reinterpret_cast<intptr_t>(buffer)), intptr_t(8));
    QCOMPARE(QByteArray(buffer), QByteArray("Prijs \x80" "5"));
    QCOMPARE(form.Perform(WM_SETTEXT, 0, reinterpret_cast<intptr_t>("\x91" "Citaat\x92 \x80" "3, caf\xe9")), intptr_t(1));
    QCOMPARE(form.Caption(), QStringLiteral("‘Citaat’ €3, café"));
    // What the code page cannot hold still becomes "?".
    form.SetCaption(QStringLiteral("Łódź"));
    std::memset(buffer, 'x', sizeof buffer);
    form.Perform(WM_GETTEXT, sizeof buffer, reinterpret_cast<intptr_t>(buffer));
    QCOMPARE(QByteArray(buffer), QByteArray("?\xf3" "d?"));
}

// Resized as a drag does, maximised and restored: after each change, once
// the events are through, what the window shows has the whole frame and the
// whole bar, buttons included, at the new size.
void TestCaptionFrame::frameAndBarAfterEverySizeChange()
{
    TGradientForm form(Form(TBorderStyle::bsSizeable));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPalette palette = form.palette();
    const auto check = [&](const char* step) {
        // Frame and bar are painted again once the change has settled.
        const int paintsBefore = form.captionPaintCount();
        QTRY_VERIFY2(form.captionPaintCount() > paintsBefore, step);
        const QImage shown = form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), form.size());
        const int right = shown.width() - 1;
        const int bottom = shown.height() - 1;
        for (const int y : {bottom / 3, bottom / 2, bottom - 1}) {
            QVERIFY2(shown.pixel(right, y) == palette.color(QPalette::Shadow).rgb(), step);
            QVERIFY2(shown.pixel(right - 1, y) == palette.color(QPalette::Mid).rgb(), step);
        }
        for (const int x : {1, right / 2, right - 1})
            QVERIFY2(shown.pixel(x, bottom) == palette.color(QPalette::Shadow).rgb(), step);
        const QRect bar = form.GetCaptionRect();
        QVERIFY2(shown.copy(bar) == form.ComposeCaptionBar(form.IsFormActive()).convertToFormat(QImage::Format_RGB32),
                 step);
    };
    form.resize(520, 380); // a corner dragged outward
    check("resized");
    form.showMaximized();
    check("maximised");
    form.showNormal();
    check("restored");
    form.resize(430, 310);
    check("resized again");
}

QTEST_MAIN(TestCaptionFrame)
#include "tst_caption_frame.moc"
