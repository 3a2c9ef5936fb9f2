// Cutting an object out from a box, as a user waits for it: the outline of
// a 2,000 x 2,000 box on a 6,000 x 4,000 picture from the release of the
// drag (TCutout made, its outlines found), a corrective stroke on it, and
// the most memory `zavik-points cutout` holds beyond reading the picture,
// per box pixel. Beside them, where OpenCV's imgproc is installed, its
// grabCut on the same box (5 rounds), and the quality of both on the
// generated scenes: the overlap of the object found with the true one.
#include "document/PngFile.h"
#include "outline/Cutout.h"
#include "support/CutoutScenes.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <benchmark/benchmark.h>
#include "bench/ToolRun.h"
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#ifdef ZAVIK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif


namespace {

// The object fills a box of about 2,000 x 2,000 on a 6,000 x 4,000 picture.
const TCutoutScene& BigScene()
{
    static const TCutoutScene scene = MakeCutoutScene(TSceneKind::Textured, 6000, 4000, 1, QRect(2000, 420, 3600, 3100));
    return scene;
}

#ifdef ZAVIK_HAVE_OPENCV
std::vector<uint8_t> GrabCut(const TCutoutScene& scene, int rounds)
{
    const QImage& image = scene.picture.image();
    const cv::Mat picture(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()), size_t(image.bytesPerLine()));
    cv::Mat mask, background, foreground;
    cv::grabCut(picture, mask, cv::Rect(scene.box.x(), scene.box.y(), scene.box.width(), scene.box.height()), background,
                foreground, rounds, cv::GC_INIT_WITH_RECT);
    std::vector<uint8_t> object(size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uchar v = mask.at<uchar>(y, x);
            object[size_t(y) * image.width() + size_t(x)] = v == cv::GC_FGD || v == cv::GC_PR_FGD;
        }
    return object;
}
#endif


QString Tool(const char* name)
{
    return QStringLiteral(ZAVIK_TOOLS_DIR "/") + QLatin1String(name);
}

} // namespace

// First, while this process holds little: the most `zavik-points cutout` holds beyond what `zavik-picture info`
// holds reading the same picture (a PNG: its reader keeps no copy of the
// file, so the peak is the bitmap's and then the cut's), per pixel of the
// box; and, as a bound, beyond the bitmap alone (24 bits a pixel), the
// program's own libraries included.
static void BM_CutoutToolMemory(benchmark::State& state)
{
    // Made, written and let go before the tools start: a spawned child
    // counts this process's resident memory at the spawn in its own peak.
    const QString file = QDir::temp().filePath(QStringLiteral("zavik-bench-cutout.png"));
    QRect sceneBox;
    QSize sceneSize;
    {
        const TCutoutScene scene = MakeCutoutScene(TSceneKind::Textured, 6000, 4000, 1, QRect(2000, 420, 3600, 3100));
        SavePngFile(scene.picture, TFilePath(file));
        sceneBox = scene.box;
        sceneSize = scene.picture.image().size();
    }
    const QString box = QStringLiteral("%1,%2,%3,%4").arg(sceneBox.x()).arg(sceneBox.y()).arg(sceneBox.width()).arg(sceneBox.height());
    const double pictureBytes = 3.0 * sceneSize.width() * sceneSize.height();
    const double boxPixels = double(sceneBox.width()) * sceneBox.height();
    int64_t cutPeak = 0, infoPeak = 0;
    for (auto _ : state) {
        const TToolRun info = RunTool(Tool("zavik-picture"), {QStringLiteral("info"), file});
        const TToolRun cut = RunTool(Tool("zavik-points"), {QStringLiteral("cutout"), file, QStringLiteral("--box"), box});
        if (!info.ok || !cut.ok) {
            state.SkipWithError("a tool failed");
            break;
        }
        cutPeak = std::max(cutPeak, cut.peakBytes);
        infoPeak = std::max(infoPeak, info.peakBytes);
        state.SetIterationTime(cut.seconds);
    }
    QFile::remove(file);
    state.counters["cutout_peak_mb"] = double(cutPeak) / (1 << 20);
    state.counters["info_peak_mb"] = double(infoPeak) / (1 << 20);
    state.counters["beyond_info_per_box_pixel"] = double(cutPeak - infoPeak) / boxPixels;
    state.counters["beyond_bitmap_per_box_pixel"] = (double(cutPeak) - pictureBytes) / boxPixels;
}
BENCHMARK(BM_CutoutToolMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_CutoutBigBox(benchmark::State& state)
{
    const TCutoutScene& scene = BigScene();
    double overlap = 0;
    for (auto _ : state) {
        TCutout cut(scene.picture, scene.box);
        benchmark::DoNotOptimize(cut.outlines().size());
        overlap = IntersectionOverUnion(scene, [&](int x, int y) { return cut.objectContains(x, y); });
    }
    state.SetLabel(QStringLiteral("box %1 x %2 on %3 x %4")
                       .arg(scene.box.width())
                       .arg(scene.box.height())
                       .arg(scene.picture.width())
                       .arg(scene.picture.height())
                       .toStdString());
    state.counters["overlap"] = overlap;
}
BENCHMARK(BM_CutoutBigBox)->Unit(benchmark::kMillisecond)->Iterations(5);

// A corrective stroke on the cut of a big box: the noisy scene, whose cut
// from the box alone is the least right, a stroke where it is most wrong
// (of the object or not, as the truth says); timed from the stroke to the
// outlines found again.
static void BM_CutoutStroke(benchmark::State& state)
{
    static const TCutoutScene scene = MakeCutoutScene(TSceneKind::Noisy, 6000, 4000, 1, QRect(2000, 420, 3600, 3100));
    double before = 0, after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto cut = std::make_unique<TCutout>(scene.picture, scene.box);
        before = IntersectionOverUnion(scene, [&](int x, int y) { return cut->objectContains(x, y); });
        const TCutoutStroke stroke = Correction(scene, *cut);
        state.ResumeTiming();
        cut->addStroke(stroke);
        benchmark::DoNotOptimize(cut->outlines().size());
        state.PauseTiming();
        after = IntersectionOverUnion(scene, [&](int x, int y) { return cut->objectContains(x, y); });
        cut.reset();
        state.ResumeTiming();
    }
    state.counters["overlap_before"] = before;
    state.counters["overlap_after"] = after;
}
BENCHMARK(BM_CutoutStroke)->Unit(benchmark::kMillisecond)->Iterations(5);


#ifdef ZAVIK_HAVE_OPENCV
static void BM_OpenCvGrabCutBigBox(benchmark::State& state)
{
    const TCutoutScene& scene = BigScene();
    double overlap = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> object = GrabCut(scene, 5);
        overlap = IntersectionOverUnion(scene, [&](int x, int y) { return object[size_t(y) * scene.picture.width() + size_t(x)] != 0; });
    }
    state.counters["overlap"] = overlap;
}
BENCHMARK(BM_OpenCvGrabCutBigBox)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

// The overlap with the true object on each generated scene, from the box
// alone; with OpenCV, its grabCut's beside it.
static void BM_CutoutQuality(benchmark::State& state)
{
    const TCutoutScene scene = MakeCutoutScene(TSceneKind(state.range(0)), 480, 360);
    double ours = 0;
    for (auto _ : state) {
        TCutout cut(scene.picture, scene.box);
        ours = IntersectionOverUnion(scene, [&](int x, int y) { return cut.objectContains(x, y); });
    }
    state.SetLabel(scene.name.toStdString());
    state.counters["overlap"] = ours;
#ifdef ZAVIK_HAVE_OPENCV
    const std::vector<uint8_t> object = GrabCut(scene, 5);
    const double theirs = IntersectionOverUnion(scene, [&](int x, int y) { return object[size_t(y) * scene.picture.width() + size_t(x)] != 0; });
    state.counters["opencv_overlap"] = theirs;
    state.counters["ours_minus_opencv"] = ours - theirs;
#endif
}
BENCHMARK(BM_CutoutQuality)->DenseRange(0, int(TSceneKind::Hole))->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
#ifndef ZAVIK_HAVE_OPENCV
    std::fprintf(stderr, "OpenCV's imgproc was not found when this was built: no grabCut beside Zavik's cut\n");
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
