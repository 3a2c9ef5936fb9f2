// Composing the caption bar of a full-HD-wide window: gradient (stretched on
// a true-colour display, strips on a palette one), icon, buttons, mark and text.
#include "caption/CaptionBar.h"
#include "caption/FrameControl.h"
#include "caption/GradientForm.h"
#include "caption/SystemMetrics.h"

#include <QApplication>
#include <benchmark/benchmark.h>

static void Compose(benchmark::State& state, bool paletteDisplay, int colours)
{
    // The metrics object is shared by the whole process, so each run sets the display kind itself;
    // otherwise a strips run would leave its setting to the next stretched one.
    TSystemMetrics::instance().setPaletteDisplay(paletteDisplay);
    TStoredForm stored;
    stored.caption = QStringLiteral("*Zavik 1.5 : Coördinaten registreren");
    // The frame takes 8 pixels of the width: 1928 leaves a bar of 1920, which the check below
    // confirms. When it fails, the timed loop does not run.
    stored.size = QSize(1928, 1000);
    stored.gradientColors = colours;
    TGradientForm form(stored);
    if (form.GetCaptionRect().width() != 1920)
        state.SkipWithError("the bar is not 1920 pixels wide");
    // The composed image is a temporary that lives to the end of the statement; handing on its
    // address keeps the compiler from dropping the work.
    for (auto _ : state)
        benchmark::DoNotOptimize(form.ComposeCaptionBar(true).constBits());
}

static void BM_ComposeBar1920_Stretched(benchmark::State& state)
{
    Compose(state, false, int(state.range(0)));
}
// Each Arg is one run and reaches the function as range(0), here the number of gradient colours.
BENCHMARK(BM_ComposeBar1920_Stretched)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

static void BM_ComposeBar1920_Strips(benchmark::State& state)
{
    Compose(state, true, int(state.range(0)));
}
BENCHMARK(BM_ComposeBar1920_Strips)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// The same bar composed by the widget-free function, as the form composes
// it but without any window.
static void ComposeWithoutWindow(benchmark::State& state, bool paletteDisplay, int colours)
{
    std::array<TColor, 256> row{};
    // The row has room for 256 colours, the larger of the registered counts. The input below only
    // points to it, so it must outlive the loop.
    BuildColorRow(Rgb(0, 84, 227), colours, row);
    TCaptionBarInput in;
    in.size = QSize(1920, 18);
    // The layout reads in.size, which therefore has to be set first.
    in.layout = LayoutCaption(TBorderStyle::bsSizeable, biSystemMenu | biMinimize | biMaximize, false, in.size,
                              TCaptionMetrics{});
    // The display kind travels in the input here, and the shared metrics are asked only for the
    // font.
    in.paletteDisplay = paletteDisplay;
    in.colours = &row;
    in.colourCount = colours;
    in.icon = GenericApplicationIcon();
    in.text = QStringLiteral("*Zavik 1.5 : Coördinaten registreren");
    in.captionFont = TSystemMetrics::instance().captionFont();
    // Layout, icon and font are prepared once outside the loop, so the time is that of composing
    // alone.
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposeCaptionBar(in).constBits());
}

static void BM_ComposeBar1920_NoWindow_Stretched(benchmark::State& state)
{
    ComposeWithoutWindow(state, false, int(state.range(0)));
}
BENCHMARK(BM_ComposeBar1920_NoWindow_Stretched)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

static void BM_ComposeBar1920_NoWindow_Strips(benchmark::State& state)
{
    ComposeWithoutWindow(state, true, int(state.range(0)));
}
BENCHMARK(BM_ComposeBar1920_NoWindow_Strips)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
