#pragma once

#include "outline/Point.h"

#include <QImage>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;

// Following an edge between the user's clicks (the "live wire"): the
// cheapest path on the grid of pixels, each pixel joined to its eight
// neighbours, where stepping onto a pixel of a strong edge is cheap.
//
// The terms a step costs, computed on the picture extended by repeating its
// border pixels:
// - each channel lightly blurred (1 2 1 by 1 2 1), then its Sobel gradient;
//   a pixel's gradient is that of the channel where it is largest;
// - `strength`: the gradient's magnitude in levels per pixel, 255 at
//   EdgeSaturation and above;
// - `angle`: the direction along the edge (the gradient turned a quarter to
//   the left), 0 to 63 in steps of a 64th of a turn, y pointing down;
// - `zeroCrossing`: the Laplacian of the blurred sum of the channels changes
//   sign at the pixel (it is the nearer to zero of two 4-neighbours of
//   opposite sign, or it is zero between two such);
// - `cost` of entering the pixel: EdgeZeroWeight unless it is a zero crossing,
//   plus EdgeGradientWeight * (255 - strength) / 255, rounded.
// A step from p to neighbour q costs 1 + cost(q) (times 7/5, rounded, for a
// diagonal step) + the direction term: how far the step turns from the edge
// at p and at q, EdgeDirectionWeight at most. Every cost is an integer.

constexpr int EdgeTileShift = 6;
constexpr int EdgeTileSize = 1 << EdgeTileShift; // pixels on a tile's side
constexpr int EdgeTilePixels = EdgeTileSize * EdgeTileSize;
constexpr double EdgeSaturation = 32.0; // levels per pixel
constexpr int EdgeZeroWeight = 24;
constexpr int EdgeGradientWeight = 64;
constexpr int EdgeDirectionWeight = 24;

// The eight steps, clockwise on the screen from east.
constexpr int StepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int StepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

struct TEdgeTerms {
    uint8_t cost = 0;
    uint8_t angle = 0;
    uint8_t strength = 0;
    bool zeroCrossing = false;
    friend bool operator==(const TEdgeTerms&, const TEdgeTerms&) = default;
};

// The cost of the step in direction `step` (an index into StepX/StepY) from
// a pixel of angle `fromAngle` onto a pixel with `to`'s terms.
int EdgeStepCost(uint8_t fromAngle, uint8_t toCost, uint8_t toAngle, int step);
// The largest any step can cost.
int EdgeMaxStepCost();
// The direction along an edge whose gradient is (gx, gy): the angle of
// (gy, -gx) in 64ths of a turn, rounded to the nearest (as
// floor(atan2(-gx, gy) * 32 / pi + 0.5) mod 64); 0 for no gradient.
int EdgeAngle(int gx, int gy);

// The terms of one tile of EdgeTileSize x EdgeTileSize pixels, row by row;
// a tile at the picture's right or bottom edge uses the part inside it.
struct TEdgeTile {
    uint8_t cost[EdgeTilePixels];
    uint8_t angle[EdgeTilePixels];
    uint8_t strength[EdgeTilePixels];
    uint8_t zeroCrossing[EdgeTilePixels];
};

// The terms of a picture, a tile at a time, each computed the first time it
// is asked for: a part of a photo no path goes near costs nothing. Holds its
// own shallow copy of the picture, so a later change to the bitmap leaves
// it as it was.
class TEdgeCosts {
public:
    explicit TEdgeCosts(const TBitmap& bitmap);
    ~TEdgeCosts();
    TEdgeCosts(const TEdgeCosts&) = delete;
    TEdgeCosts& operator=(const TEdgeCosts&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool contains(TPoint p) const { return p.X >= 0 && p.Y >= 0 && p.X < m_width && p.Y < m_height; }

    const TEdgeTile& tile(int tx, int ty)
    {
        std::unique_ptr<TEdgeTile>& t = m_tiles[size_t(ty) * m_tilesAcross + tx];
        if (!t)
            t = computeTile(tx, ty);
        return *t;
    }
    TEdgeTerms at(TPoint p);

    // The pixel within `radius` pixels of p that a path enters most cheaply
    // (the zero crossing of the strongest gradient: where the edge is, not
    // merely near it), the nearest of equally cheap ones; p itself when
    // there is no edge there.
    TPoint snap(TPoint p, int radius);

    int tilesComputed() const { return m_computed; }
    size_t bytes() const;

private:
    std::unique_ptr<TEdgeTile> computeTile(int tx, int ty);

    QImage m_image;
    int m_width;
    int m_height;
    int m_tilesAcross;
    int m_computed = 0;
    std::vector<std::unique_ptr<TEdgeTile>> m_tiles;
    struct TScratch {
        std::vector<int16_t> raw;
        std::vector<int32_t> blur, sum, lap;
    } m_scratch;
};

// The search from one anchor: Dijkstra's shortest paths on integer costs
// with a bucket queue, run outward only until the pixel asked for is
// settled, and resumed from there when a farther one is asked for. What
// it keeps grows with the area searched, a tile of pixels at a time.
class TLiveWire {
public:
    TLiveWire(TEdgeCosts& costs, TPoint anchor);
    ~TLiveWire();
    TLiveWire(const TLiveWire&) = delete;
    TLiveWire& operator=(const TLiveWire&) = delete;

    TPoint anchor() const { return m_anchor; }
    // The cheapest path from the anchor to target (kept inside the
    // picture), both included, one 8-neighbour step at a time.
    QList<TPoint> pathTo(TPoint target);
    // Its cost.
    int64_t costTo(TPoint target);

    int64_t settledPixels() const { return m_settled; }
    size_t bytes() const;

private:
    struct TSearchTile;
    TSearchTile& searchTile(int tx, int ty);
    void settle(TPoint target);

    TEdgeCosts& m_costs;
    TPoint m_anchor;
    int m_tilesAcross;
    std::vector<std::unique_ptr<TSearchTile>> m_tiles;
    int m_searchTiles = 0;
    // Bucket i % size holds the pixels queued at distance i; a step costs
    // less than the number of buckets (a power of two), so the live ones
    // never collide.
    std::vector<std::vector<uint32_t>> m_buckets;
    uint64_t m_distance = 0;
    int64_t m_queued = 0;
    int64_t m_settled = 0;
};

// The pixels of a straight line from a to b, both included, one
// 8-neighbour step at a time (Bresenham).
QList<TPoint> StraightPixels(TPoint a, TPoint b);

// The path through the anchors in their order, back to the first when
// closed, each stretch the cheapest one; a pixel where two stretches meet is
// in it once, and a closed path does not repeat its first pixel at the end.
// `anchorAt`, when given, receives where each anchor is in the path.
// ZavikError when an anchor lies outside the picture or there are fewer
// than two.
QList<TPoint> LiveWirePath(const TBitmap& bitmap, const QList<TPoint>& anchors, bool closed,
                           QList<qsizetype>* anchorAt = nullptr);
