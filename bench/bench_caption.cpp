// Composing the caption bar of a full-HD-wide window: gradient (stretched on
// a true-colour display, strips on a palette one), icon, buttons, mark and text.
#include "caption/GradientForm.h"
#include "caption/SystemMetrics.h"

#include <QApplication>
#include <benchmark/benchmark.h>

static void Compose(benchmark::State& state, bool paletteDisplay, int colours)
{
    TSystemMetrics::instance().setPaletteDisplay(paletteDisplay);
    TStoredForm stored;
    stored.caption = QStringLiteral("*Zavik 1.5 : Coördinaten registreren");
    stored.size = QSize(1928, 1000);
    stored.gradientColors = colours;
    TGradientForm form(stored);
    if (form.GetCaptionRect().width() != 1920)
        state.SkipWithError("the bar is not 1920 pixels wide");
    for (auto _ : state)
        benchmark::DoNotOptimize(form.ComposeCaptionBar(true).constBits());
}

static void BM_ComposeBar1920_Stretched(benchmark::State& state)
{
    Compose(state, false, int(state.range(0)));
}
BENCHMARK(BM_ComposeBar1920_Stretched)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

static void BM_ComposeBar1920_Strips(benchmark::State& state)
{
    Compose(state, true, int(state.range(0)));
}
BENCHMARK(BM_ComposeBar1920_Strips)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
