// Following an edge on a 6000 x 4000 picture of a textured shape on a
// textured, noisy background (no colour tolerance separates them):
// Each on two pictures (the second argument): the hard case, and a clearer
// edge.
// - BM_LiveWireAlongEdge/N: an anchor on the edge, then the pointer moved
//   along the edge 4 pixels a move, out to N pixels of edge; each move is
//   what the window does for it (snap the pointer, resume the search, walk
//   the path back). Counters: the moves' 95th percentile and slowest time,
//   the pixels searched, the memory the search and its terms hold against
//   the picture's.
// - BM_LiveWireJump/N: a new anchor on a picture nothing was computed for,
//   and the pointer at once N pixels of edge away: one segment, cold.
// - BM_OpenCvScissorsSegment/N, when OpenCV is installed: its
//   IntelligentScissorsMB for the same segment (buildMap from the anchor,
//   getContour to the pointer), applyImage done once beforehand and not
//   timed. BM_OpenCvScissorsApplyImage times that step alone.
// - BM_PathCloseness: both on the test shapes (400 x 360), closed through
//   eight anchors on the true boundary: how near each path is to it.
#include "document/Bitmap.h"
#include "outline/LiveWire.h"
#include "tests/support/ShapeMaker.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#ifdef ZAVIK_HAVE_OPENCV
#include <opencv2/imgproc/segmentation.hpp>
#endif

namespace {

const TShape PhotoShape{3000, 2000, 1500};

// 0: the hard case, as the tests' "all three": textured on textured, a soft
// 2-pixel edge, noise. 1: a clearer edge, as an object photographed against
// a busy background mostly has: a sharp edge, lighter texture and noise.
const TBitmap& Photo(int64_t style = 0)
{
    static const TBitmap hard = DrawShape(PhotoShape, TShapeStyle{2.0, 50.0, 12.0}, 6000, 4000, 2026);
    if (style == 0)
        return hard;
    static const TBitmap clear = DrawShape(PhotoShape, TShapeStyle{1.0, 30.0, 4.0}, 6000, 4000, 2027);
    return clear;
}

// Pixels along the shape's edge, one every `spacing` pixels of its length,
// from the angle `from` onward.
std::vector<TPoint> EdgeWalk(const TShape& shape, double from, double length, double spacing)
{
    std::vector<TPoint> points;
    double travelled = 0;
    double next = 0;
    QPointF last = shape.boundary(from);
    for (double theta = from; travelled <= length; theta += 0.01 / shape.radius) {
        const QPointF p = shape.boundary(theta);
        travelled += std::hypot(p.x() - last.x(), p.y() - last.y());
        last = p;
        if (travelled >= next) {
            points.push_back({int(std::floor(p.x())), int(std::floor(p.y()))});
            next += spacing;
        }
    }
    return points;
}

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_LiveWireAlongEdge(benchmark::State& state)
{
    const TBitmap& photo = Photo(state.range(1));
    const std::vector<TPoint> walk = EdgeWalk(PhotoShape, 0.3, double(state.range(0)), 4);
    std::vector<double> moves;
    double searched = 0;
    double memory = 0;
    for (auto _ : state) {
        TEdgeCosts costs(photo);
        TLiveWire wire(costs, walk.front());
        for (size_t i = 1; i < walk.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            const QList<TPoint> path = wire.pathTo(costs.snap(walk[i], 3));
            moves.push_back(Ms(std::chrono::steady_clock::now() - start));
            benchmark::DoNotOptimize(path.size());
        }
        searched = double(wire.settledPixels());
        memory = double(costs.bytes() + wire.bytes());
    }
    state.counters["p95_ms"] = Percentile(moves, 0.95);
    state.counters["max_ms"] = Percentile(moves, 1.0);
    state.counters["searched_px"] = searched;
    state.counters["memory_of_picture"] = memory / (double(photo.width()) * photo.height() * 3);
    state.counters["bytes_per_searched_px"] = memory / searched;
}
// Args: pixels of edge, style (0 hard, 1 clear).
BENCHMARK(BM_LiveWireAlongEdge)->ArgsProduct({{500, 2000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3);

TPoint EdgePointAway(int length)
{
    return EdgeWalk(PhotoShape, 0.3, length, double(length)).back();
}

void BM_LiveWireJump(benchmark::State& state)
{
    const TBitmap& photo = Photo(state.range(1));
    const TPoint anchor = EdgeWalk(PhotoShape, 0.3, 0, 1).front();
    const TPoint target = EdgePointAway(int(state.range(0)));
    for (auto _ : state) {
        TEdgeCosts costs(photo);
        TLiveWire wire(costs, anchor);
        benchmark::DoNotOptimize(wire.pathTo(costs.snap(target, 3)).size());
    }
}
BENCHMARK(BM_LiveWireJump)->ArgsProduct({{500, 2000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZAVIK_HAVE_OPENCV
cv::Mat MatOf(const TBitmap& bitmap)
{
    // Our rows are OpenCV's BGR order already.
    return cv::Mat(bitmap.height(), bitmap.width(), CV_8UC3, const_cast<uchar*>(bitmap.image().constBits()),
                   size_t(bitmap.image().bytesPerLine()));
}

// As OpenCV's own example sets it up.
cv::segmentation::IntelligentScissorsMB Scissors()
{
    cv::segmentation::IntelligentScissorsMB tool;
    tool.setEdgeFeatureCannyParameters(32, 100).setGradientMagnitudeMaxLimit(200);
    return tool;
}

void BM_OpenCvScissorsApplyImage(benchmark::State& state)
{
    const cv::Mat image = MatOf(Photo());
    for (auto _ : state) {
        cv::segmentation::IntelligentScissorsMB tool = Scissors();
        tool.applyImage(image);
    }
}
BENCHMARK(BM_OpenCvScissorsApplyImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_OpenCvScissorsSegment(benchmark::State& state)
{
    cv::segmentation::IntelligentScissorsMB tool = Scissors();
    tool.applyImage(MatOf(Photo(state.range(1))));
    const TPoint anchor = EdgeWalk(PhotoShape, 0.3, 0, 1).front();
    const TPoint target = EdgePointAway(int(state.range(0)));
    for (auto _ : state) {
        tool.buildMap(cv::Point(anchor.X, anchor.Y));
        std::vector<cv::Point> contour;
        tool.getContour(cv::Point(target.X, target.Y), contour);
        benchmark::DoNotOptimize(contour.size());
    }
}
BENCHMARK(BM_OpenCvScissorsSegment)
    ->ArgsProduct({{500, 2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

QList<TPoint> OpenCvClosedPath(const TBitmap& bitmap, const QList<TPoint>& anchors)
{
    cv::segmentation::IntelligentScissorsMB tool = Scissors();
    tool.applyImage(MatOf(bitmap));
    QList<TPoint> path;
    for (qsizetype i = 0; i < anchors.size(); ++i) {
        const TPoint a = anchors[i];
        const TPoint b = anchors[(i + 1) % anchors.size()];
        tool.buildMap(cv::Point(a.X, a.Y));
        std::vector<cv::Point> contour;
        tool.getContour(cv::Point(b.X, b.Y), contour);
        for (const cv::Point& p : contour)
            path.append({p.x, p.y});
    }
    return path;
}
#endif

void BM_PathCloseness(benchmark::State& state)
{
    static const TShapeStyle styles[] = {{1.0, 60.0, 0.0}, {2.0, 50.0, 0.0}, {1.0, 0.0, 16.0}, {2.0, 50.0, 12.0}};
    const TShapeStyle& style = styles[state.range(0)];
    const TShape shape{200, 180, 120};
    const TBitmap bitmap = DrawShape(shape, style, 400, 360, 77);
    QList<TPoint> anchors;
    for (int i = 0; i < 8; ++i) {
        const QPointF b = shape.boundary(0.3 + i * 2 * M_PI / 8);
        anchors.append({int(std::floor(b.x())), int(std::floor(b.y()))});
    }
    TCloseness ours{};
    for (auto _ : state)
        ours = PathCloseness(shape, LiveWirePath(bitmap, anchors, true));
    state.counters["zavik_on_edge_pct"] = ours.onEdge * 100;
    state.counters["zavik_covered_pct"] = ours.coverage * 100;
#ifdef ZAVIK_HAVE_OPENCV
    const TCloseness peer = PathCloseness(shape, OpenCvClosedPath(bitmap, anchors));
    state.counters["opencv_on_edge_pct"] = peer.onEdge * 100;
    state.counters["opencv_covered_pct"] = peer.coverage * 100;
#endif
}
// 0 textured on textured, 1 a soft 2-pixel edge, 2 noise, 3 all three.
BENCHMARK(BM_PathCloseness)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
#ifndef ZAVIK_HAVE_OPENCV
    std::printf("OpenCV's imgproc was not found when this was built: the comparison with its "
                "IntelligentScissorsMB is skipped (install libopencv-imgproc-dev and configure again).\n");
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
