#pragma once

#include "outline/BitFill.h"
#include "outline/Point.h"
#include "outline/Simplify.h"

#include <QList>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

class TBitmap;

// Finding an outline in the picture: the connected region of pixels whose
// colour is near the seed's, traced along pixel edges into the polygon of its
// outer boundary, then as few points as a deviation allows.

enum class TConnectivity { Four = 4, Eight = 8 };

struct TTraceOptions {
    int tolerance = 0; // per channel, 0 to 255
    TConnectivity connectivity = TConnectivity::Eight;
    // The seed lies on the background: trace the shape the background
    // surrounds (the largest part of the rest that touches no border).
    bool shape = false;
    // How many runs the trace may hold before it takes one bit a pixel
    // instead (a picture of many short runs); unset, a sixty-fourth of the
    // pixels of the rows looked at so far, and at least 65,536. Both ways
    // find the same region.
    std::optional<int64_t> runLimit;
};

// A stretch of pixels [left, end) of one row.
struct TPixelRun {
    int32_t left;
    int32_t end;
};

// Which pixels a trace found (its holes not included), row by row as runs:
// the runs of row y are runs[rowStart[y]] up to runs[rowStart[y + 1]], in
// order from left to right. A region of very many runs is held as one bit a
// pixel instead: `bits` not empty, pixel x of row y bit x % 64 of
// bits[(x / 64) * size.height() + y] (a column of words at a time, as
// TBitPlane keeps them), wordsPerRow words to a row.
struct TTraceRegion {
    QSize size;
    std::vector<int32_t> rowStart;
    std::vector<TPixelRun> runs;
    TBitWords bits;
    int wordsPerRow = 0;
    TConnectivity connectivity = TConnectivity::Eight; // how its pixels hold together
    bool contains(int x, int y) const;
};

// The region around the seed. ZavikError when the seed lies outside the
// picture, when the region is the whole picture, or, for a shape, when the
// background around the seed surrounds nothing.
TTraceRegion TraceRegion(const TBitmap& bitmap, TPoint seed, const TTraceOptions& options);

// The outer boundary of a region, along pixel edges: the corner points in
// order, clockwise on the screen, starting at the top-left corner of the
// region's first pixel in reading order. Pixel (x, y) is the square from
// (x, y) to (x + 1, y + 1), so the polygon's region, made with the winding
// rule, is exactly the region's pixels plus its holes. Where two pixels of
// the region touch only at a corner, an eight-connected region keeps them
// together and the outline passes through that corner twice.
QList<TPoint> TraceBoundary(const TTraceRegion& region);

// Both at once.
QList<TPoint> TraceOutline(const TBitmap& bitmap, TPoint seed, const TTraceOptions& options);
