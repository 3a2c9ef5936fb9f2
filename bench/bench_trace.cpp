// Finding an outline, each figure beside its reference in one run (best
// with --benchmark_enable_random_interleaving and repetitions):
// - tracing a region that covers most of a 6000 x 4000 photo, against one
//   plain pass that reads every byte of the same bitmap;
// - what the dialog's deviation slider costs on an outline of about 10,000
//   corners: simplifying it, and simplifying and redrawing the dialog.
#include "document/Bitmap.h"
#include "registration/OutlineTrace.h"
#include "ui/TraceDialog.h"

#include <QApplication>
#include <QSlider>
#include <QSpinBox>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// A photo-like background, noisy within a few levels, with dark shapes on
// it: the background is most of the picture.
const TBitmap& Photo()
{
    static const TBitmap photo = [] {
        TBitmap bitmap = TBitmap::Blank(6000, 4000);
        uint32_t seed = 7;
        for (int y = 0; y < 4000; ++y) {
            uchar* p = bitmap.image().scanLine(y);
            for (int x = 0; x < 6000; ++x, p += 3) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 29); // 0..7
                const bool shape = std::hypot(x - 1500, y - 1200) < 500 || (x > 3500 && x < 4600 && y > 2500 && y < 3300);
                p[0] = uchar(shape ? 30 + noise : 200 + noise);
                p[1] = uchar(shape ? 40 + noise : 180 + noise);
                p[2] = uchar(shape ? 50 + noise : 150 + noise);
            }
        }
        return bitmap;
    }();
    return photo;
}

// A wobbly blob whose traced outline has about 10,000 corners.
const TBitmap& Blob()
{
    static const TBitmap blob = [] {
        TBitmap bitmap = TBitmap::Blank(4400, 4400);
        for (int y = 0; y < 4400; ++y) {
            uchar* p = bitmap.image().scanLine(y);
            for (int x = 0; x < 4400; ++x, p += 3) {
                const double a = std::atan2(y - 2200, x - 2200);
                if (std::hypot(x - 2200, y - 2200) < 1900 + 90 * std::sin(9 * a) + 30 * std::cos(23 * a))
                    p[0] = p[1] = p[2] = 0;
            }
        }
        return bitmap;
    }();
    return blob;
}

} // namespace

static void BM_TraceMostOfAPhoto(benchmark::State& state)
{
    const TBitmap& photo = Photo();
    TTraceOptions options;
    options.tolerance = 12;
    size_t corners = 0;
    for (auto _ : state) {
        const QList<TPoint> outline = TraceOutline(photo, TPoint{10, 10}, options);
        corners = size_t(outline.size());
        benchmark::DoNotOptimize(outline.constData());
    }
    state.counters["corners"] = double(corners);
}
BENCHMARK(BM_TraceMostOfAPhoto)->Unit(benchmark::kMillisecond);

// The reference: every byte of the picture read once, by a plain loop the
// compiler vectorises. The tracer compares its rows with AVX2 where the
// processor has it, so the loop is measured built that way as well.
namespace {

uint64_t SumOfBytes(const QImage& image)
{
    const int height = image.height();
    const int rowBytes = image.width() * 3;
    uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        const uchar* p = image.constScanLine(y);
        uint32_t row = 0; // fits: at most 18,000 bytes of 255
        for (int x = 0; x < rowBytes; ++x)
            row += p[x];
        sum += row;
    }
    return sum;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target("avx2"))) uint64_t SumOfBytesAvx2(const QImage& image)
{
    const int height = image.height();
    const int rowBytes = image.width() * 3;
    uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        const uchar* p = image.constScanLine(y);
        uint32_t row = 0;
        for (int x = 0; x < rowBytes; ++x)
            row += p[x];
        sum += row;
    }
    return sum;
}
#endif

} // namespace

static void BM_OnePassOverTheBytes(benchmark::State& state)
{
    const QImage& image = Photo().image();
    for (auto _ : state)
        benchmark::DoNotOptimize(SumOfBytes(image));
}
BENCHMARK(BM_OnePassOverTheBytes)->Unit(benchmark::kMillisecond);

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
static void BM_OnePassOverTheBytesAvx2(benchmark::State& state)
{
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const QImage& image = Photo().image();
    for (auto _ : state)
        benchmark::DoNotOptimize(SumOfBytesAvx2(image));
}
BENCHMARK(BM_OnePassOverTheBytesAvx2)->Unit(benchmark::kMillisecond);
#endif

static void BM_SimplifyTenThousandCorners(benchmark::State& state)
{
    const QList<TPoint> exact = TraceOutline(Blob(), TPoint{2200, 2200}, TTraceOptions{});
    size_t kept = 0;
    for (auto _ : state) {
        const QList<TPoint> simple = SimplifyOutline(exact, state.range(0) / 10.0);
        kept = size_t(simple.size());
        benchmark::DoNotOptimize(simple.constData());
    }
    state.counters["exact"] = double(exact.size());
    state.counters["kept"] = double(kept);
}
BENCHMARK(BM_SimplifyTenThousandCorners)->Arg(5)->Arg(15)->Arg(50)->Unit(benchmark::kMillisecond);

// The slider moved in the dialog: simplify, count, redraw the preview.
static void BM_DialogSliderStep(benchmark::State& state)
{
    TTraceDialog dialog(Blob(), TPoint{2200, 2200});
    dialog.Tolerance->setValue(0);
    int step = 0;
    for (auto _ : state) {
        dialog.Deviation->setValue(10 + step++ % 10);
        QApplication::processEvents();
    }
    state.counters["exact"] = double(dialog.exactOutline().size());
}
BENCHMARK(BM_DialogSliderStep)->Unit(benchmark::kMillisecond);
