// Finding an outline, each figure beside its reference in one run (best
// with --benchmark_enable_random_interleaving and repetitions):
// - tracing a region that covers most of a 6000 x 4000 photo, against one
//   plain pass that reads every byte of the same bitmap;
// - what the dialog's deviation slider costs on an outline of about 10,000
//   corners: simplifying it, and simplifying and redrawing the dialog;
// - the worst cases, a checkerboard and a serpentine at the size cap, traced
//   by the command-line tool against `zavik-picture info` reading the same
//   file: time and peak memory of the two processes.
#include "document/Bitmap.h"
#include "outline/OutlineTrace.h"
#include "ui/TraceDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSlider>
#include <QSpinBox>
#include <benchmark/benchmark.h>
#include "bench/ToolRun.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>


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

// The worst cases, at the size cap (ZAVIK_BENCH_WORST_SIDE sets another
// side), as 24-bit BMPs. Each
// iteration runs `zavik-picture info` on it (which reads the whole picture
// and holds it) and then the trace a user would run, each as its own
// process; the time is the trace's, the counters the median ratio of each
// pair's times and the most the trace held beyond what info held, per pixel.
namespace {


int WorstSide()
{
    bool ok = false;
    const int side = qEnvironmentVariableIntValue("ZAVIK_BENCH_WORST_SIDE", &ok);
    return ok && side > 1 && side < 16384 ? side : 16384; // the size cap is the most a tool opens
}

// A worst-case picture's file, written once a run; empty when it cannot be.
// The checkerboard: every run one pixel long. The serpentine: upright
// strokes a pixel wide joined at alternate ends, one region that the fill
// must go down and up a full height for every second column.
QString WriteWorstCase(QTemporaryDir& dir, bool serpentine)
{
    const int side = WorstSide();
    const QString name = dir.filePath(serpentine ? QStringLiteral("serpentine.bmp") : QStringLiteral("checker.bmp"));
    FILE* out = std::fopen(QFile::encodeName(name).constData(), "wb");
    if (!out)
        return QString();
    const uint32_t rowBytes = (uint32_t(side) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(side);
    unsigned char header[54] = {'B', 'M'};
    const auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = uchar(v >> (8 * i));
    };
    put32(2, 54 + imageBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(side));
    put32(22, uint32_t(side));
    header[26] = 1;
    header[28] = 24;
    put32(34, imageBytes);
    bool written = std::fwrite(header, 1, sizeof header, out) == sizeof header;
    std::vector<unsigned char> row(rowBytes, 0);
    for (int y = 0; y < side && written; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool black = serpentine ? x % 2 == 0 || (y == 0 && x % 4 == 1) || (y == side - 1 && x % 4 == 3)
                                          : (x + y) % 2 == 0;
            std::fill_n(row.begin() + 3 * x, 3, black ? 0 : 255);
        }
        written = std::fwrite(row.data(), 1, rowBytes, out) == rowBytes;
    }
    written = std::fclose(out) == 0 && written;
    return written ? name : QString();
}

const QString& WorstCaseFile(bool serpentine)
{
    static QTemporaryDir dir;
    if (serpentine) {
        static const QString winding = WriteWorstCase(dir, true);
        return winding;
    }
    static const QString checker = WriteWorstCase(dir, false);
    return checker;
}

QString Tool(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/") + QLatin1String(name));
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

// Argument 0: the checkerboard, 8-connected; 1: its shape; 2: the
// serpentine, 4-connected.
static void BM_TraceWorstCaseTool(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const QString& file = WorstCaseFile(kind == 2);
    if (file.isEmpty()) {
        state.SkipWithError("could not write the picture");
        return;
    }
    QStringList trace{QStringLiteral("trace"), file, QStringLiteral("--seed"), QStringLiteral("0,0"),
                      QStringLiteral("--connect"), kind == 2 ? QStringLiteral("4") : QStringLiteral("8")};
    if (kind == 1)
        trace << QStringLiteral("--shape");
    const double pixels = double(WorstSide()) * WorstSide();
    std::vector<double> infoSeconds, ratios;
    double extraPerPixel = std::numeric_limits<double>::lowest();
    double infoPerPixel = 0;
    for (auto _ : state) {
        const TToolRun info = RunTool(Tool("zavik-picture"), {QStringLiteral("info"), file});
        const TToolRun traced = RunTool(Tool("zavik-points"), trace);
        if (!info.ok || !traced.ok) {
            state.SkipWithError(info.ok ? "the trace failed" : "zavik-picture info failed");
            return;
        }
        infoSeconds.push_back(info.seconds);
        ratios.push_back(traced.seconds / info.seconds);
        extraPerPixel = std::max(extraPerPixel, double(traced.peakBytes - info.peakBytes) / pixels);
        infoPerPixel = double(info.peakBytes) / pixels;
        state.SetIterationTime(traced.seconds);
    }
    const char* what[] = {"checkerboard", "checkerboard, shape", "serpentine"};
    state.SetLabel(QStringLiteral("%1 %2 x %2").arg(QLatin1String(what[kind])).arg(WorstSide()).toStdString());
    state.counters["info_median_ms"] = Median(infoSeconds) * 1000;
    state.counters["ratio_to_info"] = Median(ratios);
    state.counters["extra_bytes_per_pixel"] = extraPerPixel;
    state.counters["info_bytes_per_pixel"] = infoPerPixel;
}
BENCHMARK(BM_TraceWorstCaseTool)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
