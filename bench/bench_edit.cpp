// Editing the points on a 6000 x 4000 photo, as the user drives the window,
// each figure beside its reference in one run (best with
// --benchmark_enable_random_interleaving and repetitions):
// - one drag step at 800 %: the pointer moves a point, its two segments are
//   taken away and drawn again, its three lines rewritten and the view
//   repainted; with 5,000 points against the same step with 50;
// - a point inserted by Ctrl and a press on a segment, and the selected point
//   deleted by the Delete key, with 5,000 points, near the start (every later
//   pair renumbered) and in the middle;
// - how much of the photo's own pixels is kept after 1,000 points with lines.
#include "BenchWindow.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/PictureView.h"

#include <QAction>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Points round an ellipse that fills most of the photo.
QList<TPoint> Ellipse(int count)
{
    QList<TPoint> points;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * i / count;
        points.append(TPoint{int(std::lround(3000 + 2800 * std::cos(a))), int(std::lround(2000 + 1800 * std::sin(a)))});
    }
    return points;
}

// The photo with the points registered as clicks, at 800 %, editing.
std::unique_ptr<TForm1> EditingWindow(int count)
{
    auto form = WindowWith(6000, 4000);
    form->registerPoints(Ellipse(count));
    form->ComboBox_Schaal->setCurrentIndex(5);
    form->ComboBox_SchaalChange();
    form->Puntenbewerken1->trigger();
    QApplication::processEvents();
    return form;
}

// Where a point's handle is on the overlay, scrolled into sight.
QPoint HandleInSight(TForm1& form, int index)
{
    const TPoint c = form.ScrollBox1->mapping().pixelCentre(form.session().points()[index]);
    form.ScrollBox1->ensureVisible(c.X, c.Y, 300, 300);
    QApplication::processEvents();
    return QPoint(c.X, c.Y);
}

TPaintBox* Overlay(TForm1& form)
{
    return form.PaintBox1;
}

} // namespace

static void BM_DragStep(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto form = EditingWindow(count);
    const QPoint handle = HandleInSight(*form, count / 8);
    QTest::mouseMove(Overlay(*form), handle);
    QTest::mousePress(Overlay(*form), Qt::LeftButton, {}, handle);
    // Past the drag distance once, then a bitmap pixel (8 view pixels) to
    // and fro.
    form->Image1MouseMove(handle.x() + 16, handle.y() + 16);
    QApplication::processEvents();
    PaintCounter painted(form->Image1);
    int i = 0;
    for (auto _ : state) {
        const int d = i++ % 2 == 0 ? 8 : 16;
        form->Image1MouseMove(handle.x() + d, handle.y() + 16);
        QApplication::processEvents();
    }
    QTest::mouseRelease(Overlay(*form), Qt::LeftButton, {}, handle);
    state.counters["image_paints"] = double(painted.count) / double(state.iterations());
    state.counters["points"] = count;
}
BENCHMARK(BM_DragStep)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

// A point inserted on segment `index` by Ctrl and a press there (taken
// back outside the timing, so every round inserts into 5,000 points); the
// second argument shows the assignment list's tab, so its text is laid out
// on the screen as it changes.
static void BM_InsertPoint(benchmark::State& state)
{
    const auto form = EditingWindow(5000);
    form->PageControl1->setCurrentIndex(int(state.range(1)));
    const int index = int(state.range(0));
    HandleInSight(*form, index);
    const TZoomMapping& mapping = form->ScrollBox1->mapping();
    const TPoint a = mapping.pixelCentre(form->session().points()[index - 1]);
    const TPoint b = mapping.pixelCentre(form->session().points()[index]);
    const QPoint middle((a.X + b.X) / 2, (a.Y + b.Y) / 2);
    for (auto _ : state) {
        QTest::mousePress(Overlay(*form), Qt::LeftButton, Qt::ControlModifier, middle);
        QTest::mouseRelease(Overlay(*form), Qt::LeftButton, Qt::ControlModifier, middle);
        QApplication::processEvents();
        state.PauseTiming();
        if (form->session().points().size() != 5001)
            state.SkipWithError("no point inserted");
        form->Ongedaanmaken1->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines_renumbered"] = 2 * (5000 - index);
}
BENCHMARK(BM_InsertPoint)->Args({1, 0})->Args({1, 1})->Args({2500, 0})->Unit(benchmark::kMillisecond);

// The selected point deleted by the Delete key in the view.
static void BM_DeletePoint(benchmark::State& state)
{
    const auto form = EditingWindow(5000);
    form->PageControl1->setCurrentIndex(int(state.range(1)));
    const int index = int(state.range(0));
    const QPoint handle = HandleInSight(*form, index);
    for (auto _ : state) {
        state.PauseTiming();
        QTest::mouseClick(Overlay(*form), Qt::LeftButton, {}, handle);
        QApplication::processEvents();
        state.ResumeTiming();
        QTest::keyClick(form->ScrollBox1, Qt::Key_Delete);
        QApplication::processEvents();
        state.PauseTiming();
        if (form->session().points().size() != 4999)
            state.SkipWithError("no point deleted");
        form->Ongedaanmaken1->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines_renumbered"] = 2 * (5000 - index);
}
BENCHMARK(BM_DeletePoint)->Args({0, 0})->Args({0, 1})->Args({2500, 0})->Unit(benchmark::kMillisecond);

// The photo's own pixels kept after 1,000 points with lines round it, as a
// share of the photo.
static void BM_KeptPixels(benchmark::State& state)
{
    double share = 0;
    for (auto _ : state) {
        const auto form = WindowWith(6000, 4000);
        form->registerPoints(Ellipse(1000));
        share = double(form->session().originalPixels().keptPixels()) / (6000.0 * 4000.0);
    }
    state.counters["kept_share"] = share;
}
BENCHMARK(BM_KeptPixels)->Iterations(1)->Unit(benchmark::kMillisecond);
