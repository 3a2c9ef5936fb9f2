// Several outlines on one picture, as the user drives the window, each
// figure beside its reference in one run (best with
// --benchmark_enable_random_interleaving and repetitions):
// - a click with 100 outlines of 100 points each on the picture, against a
//   click with one outline of 100 points (the click looks for other
//   outlines' points and segments to land on);
// - the current outline switched by choosing its row in the panel when each
//   list holds 5,000 points, with the comma list's tab shown, and with both
//   tabs shown in turn so that both lists' text is laid out;
// - one drag step at 800 % on a 6000 x 4000 photo of a point four outlines
//   hold as one (it moves in all four, eight segments drawn again, four
//   outlines' lines rewritten), against the same step of a point of one.
#include "BenchWindow.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"

#include <QAction>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// `count` points round a circle.
QList<TPoint> Ring(QPoint centre, int radius, int count)
{
    QList<TPoint> points;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * i / count;
        points.append(TPoint{int(std::lround(centre.x() + radius * std::cos(a))),
                             int(std::lround(centre.y() + radius * std::sin(a)))});
    }
    return points;
}

// A window on a width x height picture with `outlines` open outlines of
// `points` points each, in a grid of rings; the last one is current.
std::unique_ptr<TForm1> WindowWithOutlines(int width, int height, int outlines, int points, int radius)
{
    auto form = WindowWith(width, height);
    const int columns = int(std::ceil(std::sqrt(double(outlines))));
    for (int k = 0; k < outlines; ++k) {
        if (k > 0)
            form->Nieuweomtrek1->trigger();
        const QPoint centre(radius + 10 + (k % columns) * (2 * radius + 20), radius + 10 + (k / columns) * (2 * radius + 20));
        form->registerPoints(Ring(centre, radius, points));
    }
    QApplication::processEvents();
    return form;
}

TPaintBox* Overlay(TForm1& form)
{
    return form.PaintBox1;
}

} // namespace

// A click away from every outline, its line drawn from the current
// outline's last point, the repaint included; taken back outside the timing.
static void BM_ClickAmongOutlines(benchmark::State& state)
{
    const int outlines = int(state.range(0));
    const auto form = WindowWithOutlines(2600, 2600, outlines, 100, 100);
    if (form->session().outlineCount() != outlines)
        state.SkipWithError("outlines not made");
    const int before = int(form->session().points().size());
    for (auto _ : state) {
        form->Image1MouseMove(2590, 2590 - int(state.iterations() % 50));
        form->Image1Click();
        QApplication::processEvents();
        state.PauseTiming();
        if (int(form->session().points().size()) != before + 1)
            state.SkipWithError("no point registered");
        form->Ongedaanmaken1->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["outlines"] = outlines;
    state.counters["points_in_all"] = double(outlines) * 100;
}
BENCHMARK(BM_ClickAmongOutlines)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// The other of two outlines of 5,000 points chosen in the panel; with the
// second argument 1 the assignment tab is shown too and then the comma
// tab again, so both lists' text is laid out on the screen.
static void BM_SwitchOutline(benchmark::State& state)
{
    const auto form = WindowWithOutlines(6000, 4000, 2, 5000, 1900);
    const bool bothTabs = state.range(0) != 0;
    int row = form->session().currentOutline();
    for (auto _ : state) {
        row = 1 - row;
        form->ListBox_Omtrekken->setCurrentRow(row);
        QApplication::processEvents();
        if (bothTabs) {
            form->PageControl1->setCurrentIndex(1);
            QApplication::processEvents();
            form->PageControl1->setCurrentIndex(0);
            QApplication::processEvents();
        }
        state.PauseTiming();
        if (form->session().currentOutline() != row || form->Memo1->document()->blockCount() < 5000)
            state.SkipWithError("the outline's lists not shown");
        state.ResumeTiming();
    }
    state.counters["lines_per_list"] = 5000;
}
BENCHMARK(BM_SwitchOutline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One drag step at 800 % of a point of the first outline: with the
// argument 4 a point three more outlines hold (their first points, landed
// on it by clicks), with 1 a point of that outline alone.
static void BM_DragSharedPoint(benchmark::State& state)
{
    const int holders = int(state.range(0));
    const auto form = WindowWith(6000, 4000);
    const QList<TPoint> ring = Ring(QPoint(3000, 2000), 1800, 50);
    form->registerPoints(ring);
    // Three outlines, each beginning on point 0 (clicked 2 pixels off, at
    // 1:1, it lands there) and going on to two points of their own.
    const TPoint shared = ring[0];
    for (int k = 1; k < 4; ++k) {
        form->Nieuweomtrek1->trigger();
        form->Image1MouseMove(shared.X - 2, shared.Y + 1);
        form->Image1Click();
        form->Image1MouseMove(shared.X - 300 * k, shared.Y + 200);
        form->Image1Click();
        form->Image1MouseMove(shared.X - 300 * k, shared.Y - 200);
        form->Image1Click();
    }
    form->ListBox_Omtrekken->setCurrentRow(0);
    form->ComboBox_Schaal->setCurrentIndex(5);
    form->ComboBox_SchaalChange();
    form->Puntenbewerken1->trigger();
    QApplication::processEvents();
    const int index = holders == 4 ? 0 : 25;
    const TPoint c = form->ScrollBox1->mapping().pixelCentre(form->session().points()[index]);
    form->ScrollBox1->ensureVisible(c.X, c.Y, 300, 300);
    QApplication::processEvents();
    const QPoint handle(c.X, c.Y);
    int sharers = 0;
    for (int o = 1; o < form->session().outlineCount(); ++o)
        sharers += form->session().outlineAt(o)[0].share != 0 && form->session().outlineAt(o)[0].share == form->session().outline()[index].share;
    if (sharers + 1 != holders)
        state.SkipWithError("the point is not held as asked");
    QTest::mouseMove(Overlay(*form), handle);
    QTest::mousePress(Overlay(*form), Qt::LeftButton, {}, handle);
    // Past the drag distance once, then a bitmap pixel (8 view pixels) to
    // and fro.
    form->Image1MouseMove(handle.x() + 16, handle.y() + 16);
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        const int d = i++ % 2 == 0 ? 8 : 16;
        form->Image1MouseMove(handle.x() + d, handle.y() + 16);
        QApplication::processEvents();
    }
    QTest::mouseRelease(Overlay(*form), Qt::LeftButton, {}, handle);
    state.counters["outlines_holding_it"] = holders;
}
BENCHMARK(BM_DragSharedPoint)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
