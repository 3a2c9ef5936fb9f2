// What one click costs as the lists grow: the 10,000th click against the 10th.
#include "ui/Memo.h"
#include "ui/PictureView.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <benchmark/benchmark.h>

static void BM_ClickWithPointsInLists(benchmark::State& state)
{
    TForm1 form;
    form.show();
    QApplication::processEvents();
    const int points = int(state.range(0));
    form.Image1MouseMove(12, 7);
    for (int i = 0; i < points; ++i)
        form.Image1Click();
    QApplication::processEvents();
    for (auto _ : state) {
        form.Image1MouseMove(12 + int(state.iterations() % 50), 7);
        form.Image1Click();
        // The repaint the click causes is part of its cost.
        QApplication::processEvents();
        state.PauseTiming();
        // Back to the same length, so every timed click finds `points` points.
        form.Memo1->removeLastLine();
        form.Memo2->removeLastLine();
        form.Memo2->removeLastLine();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_ClickWithPointsInLists)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
