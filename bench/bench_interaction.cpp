// A photo of 6000 x 4000 in the window: painting the view when the picture
// is fitted in it (drawn from the reduced copy) against painting it at
// 100 %, a click that registers and draws at fit against one at 100 %, and
// what fitting costs once, the reduced copy made.
#include "BenchWindow.h"
#include "ui/PictureView.h"

#include <QAction>
#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;

TForm1& Window()
{
    static std::unique_ptr<TForm1> form = WindowWith(Width, Height);
    return *form;
}

void AtOneToOne(TForm1& form)
{
    form.SpeedButton_NieuwClick(); // not timed: back to a state with no points
    form.LoadPictureFile(PicturePath(Width, Height));
    QApplication::processEvents();
}

void AtFit(TForm1& form)
{
    AtOneToOne(form);
    form.Passend1Click();
    QApplication::processEvents();
}

void Repaint(benchmark::State& state, bool fit)
{
    TForm1& form = Window();
    fit ? AtFit(form) : AtOneToOne(form);
    PaintCounter paints(form.Image1);
    for (auto _ : state)
        form.Image1->repaint(); // what the window system asks for: the whole view
    state.counters["paints"] = double(paints.count);
    state.counters["view_pixels"] = double(form.ScrollBox1->viewport()->width()) * form.ScrollBox1->viewport()->height();
}

void BM_RepaintAtOneToOne(benchmark::State& state)
{
    Repaint(state, false);
}
BENCHMARK(BM_RepaintAtOneToOne)->Unit(benchmark::kMicrosecond);

void BM_RepaintAtFit(benchmark::State& state)
{
    Repaint(state, true);
}
BENCHMARK(BM_RepaintAtFit)->Unit(benchmark::kMicrosecond);

// A click with the line mode on: the point registered, the line drawn into
// the bitmap and its pixels repainted (at fit, carried into the copy).
void Click(benchmark::State& state, bool fit)
{
    TForm1& form = Window();
    fit ? AtFit(form) : AtOneToOne(form);
    int i = 0;
    for (auto _ : state) {
        // Lines of about a hundred view pixels across the view, never the same.
        const int x = 20 + (i % 2) * 100 + (i / 2) % 300;
        const int y = 20 + (i / 2) % 300;
        ++i;
        form.Image1MouseMove(x, y);
        form.Image1Click();
        QApplication::processEvents(); // the repaint the click causes
    }
}

void BM_ClickAtOneToOne(benchmark::State& state)
{
    Click(state, false);
}
BENCHMARK(BM_ClickAtOneToOne)->Unit(benchmark::kMicrosecond);

void BM_ClickAtFit(benchmark::State& state)
{
    Click(state, true);
}
BENCHMARK(BM_ClickAtFit)->Unit(benchmark::kMicrosecond);

// Fitting from 100 %, painted: the one time the reduced copy is made.
void BM_FitOnce(benchmark::State& state)
{
    TForm1& form = Window();
    for (auto _ : state) {
        state.PauseTiming();
        AtOneToOne(form);
        state.ResumeTiming();
        form.Passend1Click();
        form.Image1->repaint();
    }
}
BENCHMARK(BM_FitOnce)->Unit(benchmark::kMillisecond);

} // namespace
