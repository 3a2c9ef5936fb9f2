// Cutting an object out from a box, as a user waits for it: the outline of
// a 2,000 x 2,000 box on a 6,000 x 4,000 picture from the release of the
// drag (TCutout made, its outlines found), a corrective stroke on it, and
// the most memory `zavik-points cutout` holds beyond reading the picture,
// per box pixel. Beside them, where OpenCV's imgproc is installed, its
// grabCut on the same box (5 rounds), and the quality of both on the
// generated scenes: the overlap of the object found with the true one.
//
// With the folder of real photos beside the repository (or named by
// ZAVIK_CUTOUT_PHOTOS): the protocol of interactive cutting on each photo,
// Zavik's and grabCut's side by side (the box, then up to two marks where
// the result is most wrong), a table for each half of the photos and for
// all; and each photo enlarged to about 24 MP, for the same cut at every
// size and the times there. ZAVIK_CUTOUT_HALF=0|1 takes one half,
// ZAVIK_CUTOUT_ONLY=NAME the photos whose names begin so, ZAVIK_CUTOUT_EACH
// prints every photo's figures, ZAVIK_CUTOUT_GRABCUT=0 leaves grabCut out,
// ZAVIK_CUTOUT_LARGE=N enlarges every Nth photo only.
#include "document/PictureFile.h"
#include "document/PngFile.h"
#include "document/ZavikError.h"
#include "outline/Cutout.h"
#include "support/CutoutScenes.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <benchmark/benchmark.h>
#include "bench/ToolRun.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <numbers>
#include <optional>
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

// ---- Real photos with their true outlines --------------------------------

// One photo of the folder as a scene: its true object, and the box the
// protocol draws round it (the object's tight box widened by 5 % of its
// size each side, clipped to the photo, inset by a pixel where it would
// cover it all).
using TPhoto = TCutoutScene;

// Beside the repository (or beside a worktree's folder), or as told.
QString PhotoFolder()
{
    if (const QByteArray set = qgetenv("ZAVIK_CUTOUT_PHOTOS"); !set.isEmpty())
        return QString::fromLocal8Bit(set);
    for (const char* up : {"/../shared/data/cutout-photos", "/../../shared/data/cutout-photos"})
        if (QDir(QStringLiteral(ZAVIK_SOURCE_DIR) + QLatin1String(up)).exists())
            return QDir::cleanPath(QStringLiteral(ZAVIK_SOURCE_DIR) + QLatin1String(up));
    return QDir::cleanPath(QStringLiteral(ZAVIK_SOURCE_DIR "/../shared/data/cutout-photos"));
}

QRect ProtocolBox(const std::vector<uint8_t>& truth, int w, int h)
{
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (truth[size_t(y) * w + size_t(x)])
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0)
        return {};
    const int dx = int(std::lround(0.05 * (x1 - x0 + 1))), dy = int(std::lround(0.05 * (y1 - y0 + 1)));
    QRect box(QPoint(std::max(0, x0 - dx), std::max(0, y0 - dy)), QPoint(std::min(w - 1, x1 + dx), std::min(h - 1, y1 + dy)));
    if (box == QRect(0, 0, w, h))
        box.adjust(1, 1, -1, -1);
    return box;
}

// The photos in the order of their names; `half` 0 or 1 keeps every other
// one (each category has two photos, one in each half), -1 keeps them all.
std::vector<TPhoto> Photos(int half)
{
    std::vector<TPhoto> photos;
    const QDir folder(PhotoFolder());
    const QStringList names = QDir(folder.filePath(QStringLiteral("images"))).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (half >= 0 && i % 2 != half)
            continue;
        const QString base = names[i].chopped(4);
        if (const QString only = qEnvironmentVariable("ZAVIK_CUTOUT_ONLY"); !only.isEmpty() && !base.startsWith(only))
            continue;
        TPhoto photo;
        photo.name = base;
        try {
            photo.picture = LoadPictureFile(TFilePath(folder.filePath(QStringLiteral("images/") + names[i])));
            const TBitmap mask = LoadPictureFile(TFilePath(folder.filePath(QStringLiteral("masks/") + base + QStringLiteral(".png"))));
            if (mask.width() != photo.picture.width() || mask.height() != photo.picture.height())
                continue;
            const int w = mask.width(), h = mask.height();
            photo.truth.assign(size_t(w) * h, 0);
            for (int y = 0; y < h; ++y) {
                const uchar* row = mask.image().constScanLine(y);
                for (int x = 0; x < w; ++x)
                    photo.truth[size_t(y) * w + size_t(x)] = row[3 * x + 1] >= 128;
            }
            photo.box = ProtocolBox(photo.truth, w, h);
        } catch (const ZavikError&) {
            continue;
        }
        if (photo.box.width() >= TCutout::MinBoxSide && photo.box.height() >= TCutout::MinBoxSide)
            photos.push_back(std::move(photo));
    }
    return photos;
}

double Iou(const std::vector<uint8_t>& truth, const std::vector<uint8_t>& found)
{
    int64_t both = 0, either = 0;
    for (size_t k = 0; k < truth.size(); ++k) {
        both += truth[k] && found[k];
        either += truth[k] || found[k];
    }
    return either ? double(both) / double(either) : 1.0;
}

// The protocol's corrective mark: in the largest connected region the
// result got wrong, the pixel deepest inside it (farthest from its border)
// whose disc of radius 3 lies wholly on the true side; an object mark where
// the object was missed, a background mark where something else was taken.
std::optional<TCutoutStroke> ProtocolMark(const std::vector<uint8_t>& truth, const std::vector<uint8_t>& found, int w, int h)
{
    constexpr int Radius = 3;
    std::vector<int32_t> region(truth.size(), -1);
    int32_t largest = -1;
    int64_t largestSize = 0;
    std::vector<int32_t> stack;
    int32_t count = 0;
    for (int32_t start = 0; start < int32_t(truth.size()); ++start) {
        if (region[size_t(start)] >= 0 || truth[size_t(start)] == found[size_t(start)])
            continue;
        const uint8_t kind = truth[size_t(start)];
        int64_t size = 0;
        stack.push_back(start);
        region[size_t(start)] = count;
        while (!stack.empty()) {
            const int32_t k = stack.back();
            stack.pop_back();
            ++size;
            const int x = k % w, y = k / w;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const int32_t n = ny * w + nx;
                    if (region[size_t(n)] < 0 && truth[size_t(n)] != found[size_t(n)] && truth[size_t(n)] == kind) {
                        region[size_t(n)] = count;
                        stack.push_back(n);
                    }
                }
        }
        if (size > largestSize)
            largestSize = size, largest = count;
        ++count;
    }
    if (largest < 0)
        return std::nullopt;
    // Distance to the region's border, by a two-pass chamfer (3-4): close
    // enough to Euclidean to find its middle.
    std::vector<float> depth(truth.size(), 0);
    {
        const float inf = 1e9f;
        for (size_t k = 0; k < depth.size(); ++k)
            depth[k] = region[k] == largest ? inf : 0;
        const auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : depth[size_t(y) * w + size_t(x)]; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float& d = depth[size_t(y) * w + size_t(x)];
                if (d == 0)
                    continue;
                d = std::min({d, at(x - 1, y) + 3, at(x, y - 1) + 3, at(x - 1, y - 1) + 4, at(x + 1, y - 1) + 4});
            }
        for (int y = h - 1; y >= 0; --y)
            for (int x = w - 1; x >= 0; --x) {
                float& d = depth[size_t(y) * w + size_t(x)];
                if (d == 0)
                    continue;
                d = std::min({d, at(x + 1, y) + 3, at(x, y + 1) + 3, at(x + 1, y + 1) + 4, at(x - 1, y + 1) + 4});
            }
    }
    const auto discTrue = [&](int cx, int cy, uint8_t kind) {
        for (int dy = -Radius; dy <= Radius; ++dy)
            for (int dx = -Radius; dx <= Radius; ++dx) {
                if (dx * dx + dy * dy > Radius * Radius)
                    continue;
                const int x = cx + dx, y = cy + dy;
                if (x < 0 || y < 0 || x >= w || y >= h || truth[size_t(y) * w + size_t(x)] != kind)
                    return false;
            }
        return true;
    };
    int best = -1, fallback = -1;
    for (int32_t k = 0; k < int32_t(truth.size()); ++k) {
        if (region[size_t(k)] != largest)
            continue;
        if (fallback < 0 || depth[size_t(k)] > depth[size_t(fallback)])
            fallback = k;
        if ((best < 0 || depth[size_t(k)] > depth[size_t(best)]) && discTrue(k % w, k / w, truth[size_t(k)]))
            best = k;
    }
    if (best < 0)
        best = fallback;
    return TCutoutStroke{{TPoint{best % w, best / w}}, Radius, truth[size_t(best)] != 0};
}

// What one way of cutting did on one photo.
struct TPhotoRun {
    double box = 0, one = 0, two = 0; // IoU from the box, after one mark, after up to two
    int marks = 0, worse = 0, muchWorse = 0; // marks made; how many lowered IoU; by more than 0.02
    int discWrong = 0; // marks whose disc is not on their side afterwards
    double seconds = 0; // from the box to the result
};

// A way of cutting: the result from the box, then with each mark added
// (the marks so far all given), as a mask of the whole photo.
class TCutter {
public:
    virtual ~TCutter() = default;
    virtual std::vector<uint8_t> fromBox(const TBitmap& picture, const QRect& box) = 0;
    virtual std::vector<uint8_t> withMark(const TCutoutStroke& mark) = 0;
};

class TZavikCutter : public TCutter {
public:
    std::vector<uint8_t> fromBox(const TBitmap& picture, const QRect& box) override
    {
        m_w = picture.width(), m_h = picture.height();
        m_cut = std::make_unique<TCutout>(picture, box);
        return result();
    }
    std::vector<uint8_t> withMark(const TCutoutStroke& mark) override
    {
        m_cut->addStroke(mark);
        return result();
    }

private:
    std::vector<uint8_t> result() const
    {
        std::vector<uint8_t> found(size_t(m_w) * m_h, 0);
        const QRect box = m_cut->box();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                found[size_t(y) * m_w + size_t(x)] = m_cut->objectContains(x, y);
        return found;
    }
    std::unique_ptr<TCutout> m_cut;
    int m_w = 0, m_h = 0;
};

#ifdef ZAVIK_HAVE_OPENCV
// OpenCV's grabCut as its users call it: five rounds from the box, then
// each mark a disc of certain object or background in its mask and five
// rounds more from that mask.
class TGrabCutter : public TCutter {
public:
    std::vector<uint8_t> fromBox(const TBitmap& picture, const QRect& box) override
    {
        const QImage& image = picture.image();
        m_picture = cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()), size_t(image.bytesPerLine()));
        m_rect = cv::Rect(box.x(), box.y(), box.width(), box.height());
        m_mask = cv::Mat();
        cv::grabCut(m_picture, m_mask, m_rect, m_background, m_foreground, 5, cv::GC_INIT_WITH_RECT);
        return result();
    }
    std::vector<uint8_t> withMark(const TCutoutStroke& mark) override
    {
        cv::circle(m_mask, cv::Point(mark.points.front().X, mark.points.front().Y), mark.radius, cv::Scalar(mark.object ? cv::GC_FGD : cv::GC_BGD), -1);
        cv::grabCut(m_picture, m_mask, m_rect, m_background, m_foreground, 5, cv::GC_INIT_WITH_MASK);
        return result();
    }

private:
    std::vector<uint8_t> result() const
    {
        std::vector<uint8_t> found(size_t(m_mask.rows) * m_mask.cols);
        for (int y = 0; y < m_mask.rows; ++y)
            for (int x = 0; x < m_mask.cols; ++x) {
                const uchar v = m_mask.at<uchar>(y, x);
                found[size_t(y) * m_mask.cols + size_t(x)] = v == cv::GC_FGD || v == cv::GC_PR_FGD;
            }
        return found;
    }
    cv::Mat m_picture, m_mask, m_background, m_foreground;
    cv::Rect m_rect;
};
#endif

// Whether the disc's pixels within the box are on its side of the result
// (a thin object's disc may reach beyond its box).
bool DiscOnItsSide(const TCutoutStroke& mark, const std::vector<uint8_t>& found, int w, const QRect& box)
{
    const TPoint c = mark.points.front();
    for (int y = std::max(box.top(), c.Y - mark.radius); y <= std::min(box.bottom(), c.Y + mark.radius); ++y)
        for (int x = std::max(box.left(), c.X - mark.radius); x <= std::min(box.right(), c.X + mark.radius); ++x)
            if ((x - c.X) * (x - c.X) + (y - c.Y) * (y - c.Y) <= mark.radius * mark.radius && (found[size_t(y) * w + size_t(x)] != 0) != mark.object)
                return false;
    return true;
}

// The protocol on one photo: the box, then up to two marks, each where the
// result before it is most wrong.
TPhotoRun RunProtocol(TCutter& cutter, const TPhoto& photo)
{
    const int w = photo.picture.width(), h = photo.picture.height();
    TPhotoRun run;
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> found = cutter.fromBox(photo.picture, photo.box);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.box = run.one = run.two = Iou(photo.truth, found);
    double before = run.box;
    for (int k = 0; k < 2 && before < 0.99; ++k) {
        const std::optional<TCutoutStroke> mark = ProtocolMark(photo.truth, found, w, h);
        if (!mark)
            break;
        found = cutter.withMark(*mark);
        const double after = Iou(photo.truth, found);
        ++run.marks;
        run.worse += after < before - 1e-9;
        run.muchWorse += after < before - 0.02;
        run.discWrong += !DiscOnItsSide(*mark, found, w, photo.box);
        if (k == 0)
            run.one = after;
        run.two = after;
        before = after;
    }
    if (run.marks == 0)
        run.one = run.two = run.box;
    else if (run.marks == 1)
        run.two = run.one;
    return run;
}

struct TSummary {
    double mean = 0, median = 0, worst = 0;
};

TSummary Summarise(std::vector<double> v)
{
    TSummary s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    for (const double x : v)
        s.mean += x;
    s.mean /= double(v.size());
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    s.worst = v.front();
    return s;
}

void PrintTable(const char* title, const std::vector<TPhotoRun>& ours, const std::vector<TPhotoRun>& theirs)
{
    const auto column = [](const std::vector<TPhotoRun>& runs, auto field) {
        std::vector<double> v;
        for (const TPhotoRun& r : runs)
            v.push_back(field(r));
        return Summarise(v);
    };
    std::printf("\n%s (%zu photos)\n", title, ours.size());
    std::printf("%-44s %-24s %-24s\n", "", "Zavik", theirs.empty() ? "grabCut (not built in)" : "grabCut");
    const auto row = [&](const char* name, auto text) {
        std::printf("%-44s %-24s %-24s\n", name, text(ours).c_str(), theirs.empty() ? "" : text(theirs).c_str());
    };
    const auto three = [&](auto field) {
        return [=](const std::vector<TPhotoRun>& runs) {
            const TSummary s = column(runs, field);
            return QString::asprintf("%.3f / %.3f / %.3f", s.mean, s.median, s.worst).toStdString();
        };
    };
    row("IoU from the box, mean / median / worst", three([](const TPhotoRun& r) { return r.box; }));
    row("after one mark, mean / median / worst", three([](const TPhotoRun& r) { return r.one; }));
    row("after up to two marks, mean / median / worst", three([](const TPhotoRun& r) { return r.two; }));
    row("marks that lowered the IoU (by > 0.02)", [](const std::vector<TPhotoRun>& runs) {
        int marks = 0, worse = 0, much = 0;
        for (const TPhotoRun& r : runs)
            marks += r.marks, worse += r.worse, much += r.muchWorse;
        return QString::asprintf("%d (%d) of %d", worse, much, marks).toStdString();
    });
    row("marks whose disc ends on the wrong side", [](const std::vector<TPhotoRun>& runs) {
        int wrong = 0;
        for (const TPhotoRun& r : runs)
            wrong += r.discWrong;
        return QString::asprintf("%d", wrong).toStdString();
    });
    row("time per photo from the box, median", [&](const std::vector<TPhotoRun>& runs) {
        return QString::asprintf("%.3f s", column(runs, [](const TPhotoRun& r) { return r.seconds; }).median).toStdString();
    });
    if (!theirs.empty()) {
        std::vector<double> ratio;
        for (size_t i = 0; i < ours.size(); ++i)
            ratio.push_back(theirs[i].seconds / std::max(1e-6, ours[i].seconds));
        const TSummary s = Summarise(ratio);
        std::printf("%-44s %.1fx median, %.1fx on the slowest\n", "grabCut's time over Zavik's per photo", s.median, s.worst);
    }
    std::fflush(stdout);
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

bool GrabCutWanted()
{
#ifdef ZAVIK_HAVE_OPENCV
    return qgetenv("ZAVIK_CUTOUT_GRABCUT") != "0";
#else
    return false;
#endif
}

// The protocol on every photo of the folder with Zavik's cut and, with
// OpenCV, grabCut's, side by side; the table for each half of the photos
// (every other one by name: one of each category in each) and for all.
// ZAVIK_CUTOUT_HALF=0 or 1 runs one half only.
static void BM_CutoutPhotos(benchmark::State& state)
{
    const int half = qEnvironmentVariableIsSet("ZAVIK_CUTOUT_HALF") ? qEnvironmentVariableIntValue("ZAVIK_CUTOUT_HALF") : -1;
    const std::vector<TPhoto> photos = Photos(half);
    if (photos.empty()) {
        std::printf("No photos in %s: the table is not made\n", qPrintable(PhotoFolder()));
        state.SkipWithError("no photos");
        return;
    }
    std::vector<TPhotoRun> ours(photos.size()), theirs;
    for (auto _ : state) {
        for (size_t i = 0; i < photos.size(); ++i) {
            TZavikCutter zavik;
            ours[i] = RunProtocol(zavik, photos[i]);
        }
#ifdef ZAVIK_HAVE_OPENCV
        if (GrabCutWanted()) {
            theirs.resize(photos.size());
            for (size_t i = 0; i < photos.size(); ++i) {
                TGrabCutter grabCut;
                theirs[i] = RunProtocol(grabCut, photos[i]);
            }
        }
#endif
    }
    if (qEnvironmentVariableIsSet("ZAVIK_CUTOUT_EACH"))
        for (size_t i = 0; i < photos.size(); ++i)
            std::printf("%-40s %.3f %.3f %.3f  %.3fs%s%s\n", qPrintable(photos[i].name), ours[i].box, ours[i].one, ours[i].two,
                        ours[i].seconds, ours[i].discWrong ? " (a disc on the wrong side)" : "",
                        theirs.empty() ? ""
                                       : QString::asprintf("   grabCut %.3f %.3f %.3f %.3fs", theirs[i].box, theirs[i].one, theirs[i].two, theirs[i].seconds)
                                             .toUtf8()
                                             .constData());
    const auto pick = [&](const std::vector<TPhotoRun>& runs, int which) {
        std::vector<TPhotoRun> kept;
        for (size_t i = 0; i < runs.size(); ++i)
            if (which < 0 || int(i % 2) == which)
                kept.push_back(runs[i]);
        return kept;
    };
    if (half < 0) {
        PrintTable("The first half of the photos", pick(ours, 0), pick(theirs, 0));
        PrintTable("The second half of the photos", pick(ours, 1), pick(theirs, 1));
    }
    PrintTable(half < 0 ? "All the photos" : "The photos of one half", ours, theirs);
    std::vector<double> box;
    for (const TPhotoRun& r : ours)
        box.push_back(r.box);
    state.counters["iou_box_mean"] = Summarise(box).mean;
}
BENCHMARK(BM_CutoutPhotos)->Unit(benchmark::kSecond)->Iterations(1);

// The factor that takes a photo to about 24 million pixels.
int FactorTo24Mp(const TBitmap& picture)
{
    return std::max(1, int(std::lround(std::sqrt(24.0e6 / (double(picture.width()) * picture.height())))));
}

// The size rule and the times at 24 MP: every photo (ZAVIK_CUTOUT_LARGE=N
// takes every Nth) scaled to about 24 MP, cut from its box and then with
// the marks of the photo's protocol at 1x scaled with it; the overlap with
// the truth beside the overlap at 1x, the time from the box, each mark's
// update. grabCut at 24 MP on the first few (ZAVIK_CUTOUT_LARGE_GRABCUT,
// 2 unless told), for the ratio of times.
static void BM_CutoutPhotosLarge(benchmark::State& state)
{
    const int step = std::max(1, qEnvironmentVariableIsSet("ZAVIK_CUTOUT_LARGE") ? qEnvironmentVariableIntValue("ZAVIK_CUTOUT_LARGE") : 1);
    const int half = qEnvironmentVariableIsSet("ZAVIK_CUTOUT_HALF") ? qEnvironmentVariableIntValue("ZAVIK_CUTOUT_HALF") : -1;
    const std::vector<TPhoto> photos = Photos(half);
    if (photos.empty()) {
        std::printf("No photos in %s: the size rule is not checked\n", qPrintable(PhotoFolder()));
        state.SkipWithError("no photos");
        return;
    }
    const int grabCuts = GrabCutWanted() ? (qEnvironmentVariableIsSet("ZAVIK_CUTOUT_LARGE_GRABCUT") ? qEnvironmentVariableIntValue("ZAVIK_CUTOUT_LARGE_GRABCUT") : 2) : 0;
    std::vector<double> drift, boxSeconds, markSeconds, ratios;
    double worstDrift = 0;
    QString worstName;
    int done = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < photos.size(); i += size_t(step)) {
            const TPhoto& photo = photos[i];
            const int k = FactorTo24Mp(photo.picture);
            // At 1x: the result and the marks the protocol makes.
            TCutout small(photo.picture, photo.box);
            const int w = photo.picture.width(), h = photo.picture.height();
            const auto maskOf = [](const TCutout& cut, int mw, int mh) {
                std::vector<uint8_t> found(size_t(mw) * mh, 0);
                const QRect b = cut.box();
                for (int y = b.top(); y <= b.bottom(); ++y)
                    for (int x = b.left(); x <= b.right(); ++x)
                        found[size_t(y) * mw + size_t(x)] = cut.objectContains(x, y);
                return found;
            };
            std::vector<uint8_t> found = maskOf(small, w, h);
            const double smallIou = Iou(photo.truth, found);
            QList<TCutoutStroke> marks;
            for (int m = 0; m < 2; ++m) {
                const std::optional<TCutoutStroke> mark = ProtocolMark(photo.truth, found, w, h);
                if (!mark)
                    break;
                marks << *mark;
                small.addStroke(*mark);
                found = maskOf(small, w, h);
            }
            const TPhoto big = ScaledUp(photo, k);
            const int W = big.picture.width(), H = big.picture.height();
            const auto start = std::chrono::steady_clock::now();
            TCutout cut(big.picture, big.box);
            benchmark::DoNotOptimize(cut.outlines().size());
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double bigIou = Iou(big.truth, maskOf(cut, W, H));
            for (const TCutoutStroke& mark : marks) {
                TCutoutStroke scaled{{TPoint{mark.points.front().X * k + k / 2, mark.points.front().Y * k + k / 2}}, mark.radius * k, mark.object};
                const auto markStart = std::chrono::steady_clock::now();
                cut.addStroke(scaled);
                benchmark::DoNotOptimize(cut.outlines().size());
                markSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - markStart).count());
            }
            boxSeconds.push_back(seconds);
            drift.push_back(std::abs(bigIou - smallIou));
            if (drift.back() >= worstDrift)
                worstDrift = drift.back(), worstName = photo.name;
            std::printf("%-40s x%d %5d x %5d  IoU %.3f at 1x, %.3f large; %.2f s", qPrintable(photo.name), k, W, H, smallIou, bigIou, seconds);
#ifdef ZAVIK_HAVE_OPENCV
            if (done < grabCuts) {
                TGrabCutter grabCut;
                const auto gcStart = std::chrono::steady_clock::now();
                const std::vector<uint8_t> theirs = grabCut.fromBox(big.picture, big.box);
                const double gcSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - gcStart).count();
                ratios.push_back(gcSeconds / seconds);
                std::printf("; grabCut %.1f s (%.1fx ours), IoU %.3f", gcSeconds, gcSeconds / seconds, Iou(big.truth, theirs));
            }
#endif
            std::printf("\n");
            std::fflush(stdout);
            ++done;
        }
    }
    const TSummary d = Summarise(drift), b = Summarise(boxSeconds), m = Summarise(markSeconds);
    std::printf("\nAt about 24 MP (%d photos): IoU against 1x differs by %.3f at most (%s), %.3f mean; "
                "from the box %.2f s median, %.2f s slowest; a mark's update %.3f s median, %.3f s slowest",
                done, worstDrift, qPrintable(worstName), d.mean, b.median, *std::max_element(boxSeconds.begin(), boxSeconds.end()), m.median,
                markSeconds.empty() ? 0.0 : *std::max_element(markSeconds.begin(), markSeconds.end()));
    if (!ratios.empty())
        std::printf("; grabCut %.1fx ours at the least (%zu photos)", *std::min_element(ratios.begin(), ratios.end()), ratios.size());
    std::printf("\n");
    state.counters["largest_iou_drift"] = worstDrift;
    state.counters["box_seconds_slowest"] = *std::max_element(boxSeconds.begin(), boxSeconds.end());
}
BENCHMARK(BM_CutoutPhotosLarge)->Unit(benchmark::kSecond)->Iterations(1);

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
