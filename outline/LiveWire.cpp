/*
 * Finds the cheapest path of neighbouring pixels along the edges of a picture. TEdgeCosts turns
 * the picture into entry costs and edge angles, computing a tile when it is first asked for;
 * TLiveWire searches over those terms outward from one anchor, and pathTo walks the recorded steps
 * back from the target. A search holds its TEdgeCosts by reference, so several can share one and
 * it must outlive them. The bucket queue works only while EdgeMaxStepCost is a true upper bound of
 * StepCost, so weights, table and bound change together. LiveWirePath joins one search per
 * stretch; StraightPixels stands apart from all this.
 */
#include "outline/LiveWire.h"

#include "document/Bitmap.h"
#include "document/ZavikError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The constants 16, 32 and 64 in EdgeAngle and the mask 63 in EdgeStepCost are tied to this value,
// so it cannot change alone.
constexpr int AngleSteps = 64;

// The direction term of every pair of angles and step, worked out once in
// floating point: the search itself only adds small integers.
struct TDirectionTable {
    std::array<uint8_t, AngleSteps * AngleSteps * 8> term;
    TDirectionTable()
    {
        for (int a = 0; a < AngleSteps; ++a) {
            for (int b = 0; b < AngleSteps; ++b) {
                for (int k = 0; k < 8; ++k) {
                    const double ta = a * 2 * M_PI / AngleSteps;
                    const double tb = b * 2 * M_PI / AngleSteps;
                    double link = k * M_PI / 4;
                    // The step is taken along the edge's direction at the
                    // pixel it leaves, whichever way round that is.
                    double dp = std::cos(ta - link);
                    if (dp < 0) {
                        link += M_PI;
                        dp = -dp;
                    }
                    // Measured against the step as possibly reversed above, so edges that run
                    // opposite ways cost more than edges that agree: with a = 0 and k = 0, b = 0
                    // gives a term of 0 and b = 32 gives 16.
                    const double dq = std::cos(tb - link);
                    // With dp no longer negative the first angle is at most a quarter turn and the
                    // second at most a half turn, so the factor brings the sum into 0 to 1. For a
                    // = 0 and k = 2, b = 0 gives two quarter turns, f = 2/3 and a term of 16; b =
                    // 48 gives the full 24.
                    const double f = (std::acos(std::clamp(dp, -1.0, 1.0)) + std::acos(std::clamp(dq, -1.0, 1.0)))
                                     * 2 / (3 * M_PI);
                    term[size_t((a * AngleSteps + b) * 8 + k)] = uint8_t(std::lround(EdgeDirectionWeight * f));
                }
            }
        }
    }
};

// Built on the first call and kept until the program ends, so the search can hold a raw pointer
// into it.
const TDirectionTable& DirectionTable()
{
    static const TDirectionTable table;
    return table;
}

// A step's cost with the table at hand: the search's inner loop.
inline int StepCost(const uint8_t* table, uint8_t fromAngle, uint8_t toCost, uint8_t toAngle, int step)
{
    // Odd steps are the diagonal ones. Adding 2 before dividing by 5 rounds to the nearest: a cost
    // of 10 becomes 72 / 5 = 14.
    const int enter = (step & 1) ? (toCost * 7 + 2) / 5 : toCost;
    // The 1 keeps every step above zero even along a perfect edge, so distances grow with each
    // step and no pixel is queued into the bucket being emptied.
    return 1 + enter + table[(fromAngle * AngleSteps + toAngle) * 8 + step];
}

// Bits of a search tile's `from`.
constexpr uint8_t Settled = 0x80;
// Step 0 (east) is a real step, so the three low bits alone could not say that there is none.
constexpr uint8_t HasStep = 0x08;

} // namespace

int EdgeStepCost(uint8_t fromAngle, uint8_t toCost, uint8_t toAngle, int step)
{
    // The masks keep the index inside the table for angles above 63, which wrap round: 64 counts
    // as 0. The step must already be 0 to 7.
    return StepCost(DirectionTable().term.data(), fromAngle & 63, toCost, toAngle & 63, step);
}

namespace {

// tan((j + 0.5) * pi / 32): where the nearest 64th of a turn changes, in
// the first eighth of the turn.
struct TSectorBounds {
    double bound[8];
    TSectorBounds()
    {
        for (int j = 0; j < 8; ++j)
            bound[j] = std::tan((j + 0.5) * M_PI / 32);
    }
};

// The nearest 64th of a turn to atan(small / large), 0 <= small <= large.
inline int EighthSector(int64_t small, int64_t large)
{
    static const TSectorBounds bounds;
    int sector = 0;
    // Multiplying by large instead of dividing by it keeps the test free of a quotient. For 1 and
    // 10, 0.1 passes the first bound (about 0.049) but not the second (about 0.148), giving sector
    // 1; equal values pass all eight.
    while (sector < 8 && double(small) >= bounds.bound[sector] * double(large))
        ++sector;
    return sector;
}

} // namespace

int EdgeAngle(int gx, int gy)
{
    if (gx == 0 && gy == 0)
        return 0;
    // The direction along the edge is (gy, -gx); its angle by symmetry from
    // the first eighth of the turn, without a trigonometric call.
    const int64_t x = gy;
    // Widened before it is negated, so that even the smallest int has a negative that fits.
    const int64_t y = -int64_t{gx};
    const int64_t ax = x < 0 ? -x : x;
    const int64_t ay = y < 0 ? -y : y;
    // Past the diagonal the ratio is turned over and the sector counted back from a quarter turn.
    // A gradient of (10, 0) has x = 0 and y = -10: the quarter is 16 - 0 = 16 and the angle 64 -
    // 16 = 48, up on the screen.
    const int quarter = ay <= ax ? EighthSector(ay, ax) : 16 - EighthSector(ax, ay); // 0 to 16
    int angle;
    if (x >= 0)
        angle = y >= 0 ? quarter : 64 - quarter;
    else
        angle = y >= 0 ? 32 - quarter : 32 + quarter;
    // A direction just short of a full turn rounds to 64, which must become 0: the gradient (1,
    // 100) gives quarter 0 with y negative.
    return angle & (AngleSteps - 1);
}

int EdgeMaxStepCost()
{
    // The dearest pixel to enter costs 24 + 64 = 88, diagonally 618 / 5 = 123; with the 1 and the
    // largest direction term that makes 148.
    return 1 + ((EdgeZeroWeight + EdgeGradientWeight) * 7 + 2) / 5 + EdgeDirectionWeight;
}

// ---------------------------------------------------------------------------
// The terms, a tile at a time

TEdgeCosts::TEdgeCosts(const TBitmap& bitmap)
    : m_image(bitmap.image()), m_width(bitmap.width()), m_height(bitmap.height()),
      m_tilesAcross((m_width + EdgeTileSize - 1) / EdgeTileSize)
{
    const int down = (m_height + EdgeTileSize - 1) / EdgeTileSize;
    // Only empty pointers so far. The vector keeps this size and the tiles lie on the heap, so a
    // reference from tile() holds while other tiles are computed.
    m_tiles.resize(size_t(m_tilesAcross) * down);
}

TEdgeCosts::~TEdgeCosts() = default;

size_t TEdgeCosts::bytes() const
{
    // Counts the pointers and the computed tiles; the picture and the scratch buffers are left
    // out.
    return m_tiles.size() * sizeof(m_tiles[0]) + size_t(m_computed) * sizeof(TEdgeTile);
}

TEdgeTerms TEdgeCosts::at(TPoint p)
{
    const TEdgeTile& t = tile(p.X >> EdgeTileShift, p.Y >> EdgeTileShift);
    // The low six bits of each coordinate are the place within the tile: (70, 130) is in tile (1,
    // 2) at column 6, row 2, index 134. p must lie inside the picture.
    const int i = (p.Y & (EdgeTileSize - 1)) * EdgeTileSize + (p.X & (EdgeTileSize - 1));
    return {t.cost[i], t.angle[i], t.strength[i], t.zeroCrossing[i] != 0};
}

std::unique_ptr<TEdgeTile> TEdgeCosts::computeTile(int tx, int ty)
{
    // Each stage needs its input a pixel further out: the Laplacian's sign
    // at the tile's neighbours, the blur under the Laplacian and the
    // gradient, the picture under the blur.
    constexpr int Pad = 3;
    // Also the row stride of every buffer, even for a narrower tile at the picture's edge.
    constexpr int Side = EdgeTileSize + 2 * Pad;
    const int x0 = tx * EdgeTileSize;
    const int y0 = ty * EdgeTileSize;
    const int tw = std::min(EdgeTileSize, m_width - x0);
    const int th = std::min(EdgeTileSize, m_height - y0);
    const int rw = tw + 2 * Pad;
    const int rh = th + 2 * Pad;

    // The picture around the tile, its border pixels repeated beyond it.
    // The buffers are kept from tile to tile: a search computes thousands.
    std::vector<int16_t>& raw = m_scratch.raw;
    std::vector<int32_t>& blur = m_scratch.blur;
    std::vector<int32_t>& sum = m_scratch.sum;
    std::vector<int32_t>& lap = m_scratch.lap;
    // The sizes are the same for every tile, so only the first call allocates. Values of the
    // previous tile stay behind; each stage may read only what the stage before it wrote this
    // time, which is why the loops below shrink by a pixel at a time.
    raw.resize(size_t(3) * Side * Side);
    blur.resize(size_t(3) * Side * Side);
    sum.resize(size_t(Side) * Side);
    lap.resize(size_t(Side) * Side);
    for (int j = 0; j < rh; ++j) {
        const int y = std::clamp(y0 - Pad + j, 0, m_height - 1);
        // The const access keeps Qt from making a deep copy of the shared image. The loop below
        // relies on three bytes a pixel.
        const uchar* row = m_image.constScanLine(y);
        for (int i = 0; i < rw; ++i) {
            const int x = std::clamp(x0 - Pad + i, 0, m_width - 1);
            for (int c = 0; c < 3; ++c)
                raw[size_t(c) * Side * Side + size_t(j) * Side + i] = row[x * 3 + c];
        }
    }
    // Blurred, sixteen times the levels, from one pixel in.
    for (int c = 0; c < 3; ++c) {
        const int16_t* r = raw.data() + size_t(c) * Side * Side;
        int32_t* b = blur.data() + size_t(c) * Side * Side;
        for (int j = 1; j < rh - 1; ++j) {
            for (int i = 1; i < rw - 1; ++i) {
                const int16_t* m = r + j * Side + i;
                const int above = m[-Side - 1] + 2 * m[-Side] + m[-Side + 1];
                const int here = m[-1] + 2 * m[0] + m[1];
                const int below = m[Side - 1] + 2 * m[Side] + m[Side + 1];
                // The weights add up to 16 and are not divided out, so no rounding enters the
                // gradient or the Laplacian.
                b[j * Side + i] = above + 2 * here + below;
            }
        }
    }
    for (int j = 1; j < rh - 1; ++j)
        for (int i = 1; i < rw - 1; ++i) {
            const size_t k = size_t(j) * Side + i;
            sum[k] = blur[k] + blur[size_t(Side) * Side + k] + blur[size_t(2) * Side * Side + k];
        }
    // The Laplacian of the sum, from two pixels in.
    for (int j = 2; j < rh - 2; ++j)
        for (int i = 2; i < rw - 2; ++i) {
            const int32_t* s = sum.data() + j * Side + i;
            // Positive where the pixel is brighter than its surroundings. Only changes of sign and
            // relative sizes are used, so the orientation does not matter.
            lap[size_t(j) * Side + i] = 4 * s[0] - s[-1] - s[1] - s[-Side] - s[Side];
        }

    auto tile = std::make_unique<TEdgeTile>();
    std::memset(tile.get(), 0, sizeof(TEdgeTile));
    for (int j = 0; j < th; ++j) {
        for (int i = 0; i < tw; ++i) {
            const size_t k = size_t(j + Pad) * Side + (i + Pad);
            // Below any real magnitude, so the first channel is taken even when it is flat; of
            // equal channels the earlier one stays.
            int64_t best = -1;
            int gx = 0;
            int gy = 0;
            for (int c = 0; c < 3; ++c) {
                const int32_t* b = blur.data() + size_t(c) * Side * Side + k;
                const int x = (b[-Side + 1] + 2 * b[1] + b[Side + 1]) - (b[-Side - 1] + 2 * b[-1] + b[Side - 1]);
                const int y = (b[Side - 1] + 2 * b[Side] + b[Side + 1]) - (b[-Side - 1] + 2 * b[-Side] + b[-Side + 1]);
                const int64_t m = int64_t{x} * x + int64_t{y} * y;
                if (m > best) {
                    best = m;
                    gx = x;
                    gy = y;
                }
            }
            // Sobel reads a slope of one level a pixel as 8, the blur as 16.
            const double levels = std::sqrt(double(best)) / 128.0;
            // One level a pixel gives 255 / 32 + 0.5, cut to 8; 16 levels give 128 and 32 give
            // 255.
            const int strength = std::min(255, int(levels * 255.0 / EdgeSaturation + 0.5));
            const int angle = EdgeAngle(gx, gy);

            const int32_t* l = lap.data() + k;
            const auto opposite = [](int32_t a, int32_t b) { return (a < 0 && b > 0) || (a > 0 && b < 0); };
            bool zero = false;
            // In a flat area the neighbours are zero too, so nothing is marked there.
            if (l[0] == 0) {
                zero = opposite(l[-1], l[1]) || opposite(l[-Side], l[Side]);
            } else {
                // Of a pair 10 and -30 only the pixel with 10 is marked; of 10 and -10 both are,
                // so the line of crossings has no gap there.
                for (const int n : {-1, 1, -Side, Side})
                    if (opposite(l[0], l[n]) && std::abs(l[0]) <= std::abs(l[n]))
                        zero = true;
            }
            const int o = j * EdgeTileSize + i;
            tile->strength[o] = uint8_t(strength);
            tile->angle[o] = uint8_t(angle);
            tile->zeroCrossing[o] = zero;
            // The 127 rounds the division to the nearest. A crossing at full strength costs 0, one
            // at strength 128 costs 8255 / 255 = 32, and a flat pixel 24 + 64 = 88.
            tile->cost[o] = uint8_t((zero ? 0 : EdgeZeroWeight) + (EdgeGradientWeight * (255 - strength) + 127) / 255);
        }
    }
    ++m_computed;
    return tile;
}

TPoint TEdgeCosts::snap(TPoint p, int radius)
{
    // After this p is a pixel of the picture, so it can be returned as it is when nothing better
    // turns up.
    p.X = std::clamp(p.X, 0, m_width - 1);
    p.Y = std::clamp(p.Y, 0, m_height - 1);
    TPoint best = p;
    int bestCost = INT_MAX;
    int bestDistance = 0;
    for (int y = std::max(0, p.Y - radius); y <= std::min(m_height - 1, p.Y + radius); ++y) {
        for (int x = std::max(0, p.X - radius); x <= std::min(m_width - 1, p.X + radius); ++x) {
            const int d = (x - p.X) * (x - p.X) + (y - p.Y) * (y - p.Y);
            if (d > radius * radius)
                continue;
            const TEdgeTerms terms = at({x, y});
            // No edge at all is no reason to move.
            if (terms.strength == 0)
                continue;
            // At equal cost and equal distance the pixel met first, in reading order, stays.
            if (terms.cost < bestCost || (terms.cost == bestCost && d < bestDistance)) {
                best = {x, y};
                bestCost = terms.cost;
                bestDistance = d;
            }
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// The search

struct TLiveWire::TSearchTile {
    // The cheapest known cost from the anchor; UINT32_MAX means not reached yet, so any real
    // distance replaces it.
    uint32_t distance[EdgeTilePixels];
    // Settled, HasStep, and the step (0 to 7) that reached the pixel.
    uint8_t from[EdgeTilePixels];
    TSearchTile()
    {
        std::fill(std::begin(distance), std::end(distance), UINT32_MAX);
        std::fill(std::begin(from), std::end(from), uint8_t{0});
    }
};

namespace {

int BitsFor(int n)
{
    // The bits that hold 0 to n - 1, at least one: 64 gives 6, 65 gives 7, 1 gives 1. Queue
    // entries pack y above x in 32 bits, so the bits of both together must not exceed that.
    return std::max(1, int(std::bit_width(unsigned(std::max(n - 1, 1)))));
}

} // namespace

TLiveWire::TLiveWire(TEdgeCosts& costs, TPoint anchor)
    : m_costs(costs), m_anchor(anchor), m_tilesAcross((costs.width() + EdgeTileSize - 1) / EdgeTileSize),
      m_buckets(std::bit_ceil(size_t(EdgeMaxStepCost()) + 1))
{
    // Checked before the anchor is used as an index below.
    if (!costs.contains(anchor))
        throw ZavikError(QStringLiteral("Het ankerpunt %1,%2 ligt buiten het plaatje").arg(anchor.X).arg(anchor.Y),
                         QStringLiteral("the anchor %1,%2 lies outside the picture").arg(anchor.X).arg(anchor.Y));
    const int down = (costs.height() + EdgeTileSize - 1) / EdgeTileSize;
    m_tiles.resize(size_t(m_tilesAcross) * down);
    // The anchor gets distance 0 but no step, which is where pathTo stops. Its tile must exist
    // now: settle takes the tile of a queued pixel without checking.
    TSearchTile& t = searchTile(anchor.X >> EdgeTileShift, anchor.Y >> EdgeTileShift);
    t.distance[(anchor.Y & (EdgeTileSize - 1)) * EdgeTileSize + (anchor.X & (EdgeTileSize - 1))] = 0;
    const int xBits = BitsFor(costs.width());
    m_buckets[0].push_back(uint32_t(anchor.Y) << xBits | uint32_t(anchor.X));
    m_queued = 1;
}

TLiveWire::~TLiveWire() = default;

TLiveWire::TSearchTile& TLiveWire::searchTile(int tx, int ty)
{
    // A tile appears when a search first touches it; its address then stays the same, which settle
    // relies on for the pointers it keeps.
    std::unique_ptr<TSearchTile>& t = m_tiles[size_t(ty) * m_tilesAcross + tx];
    if (!t) {
        t = std::make_unique<TSearchTile>();
        ++m_searchTiles;
    }
    return *t;
}

size_t TLiveWire::bytes() const
{
    size_t queued = 0;
    for (const std::vector<uint32_t>& b : m_buckets)
        queued += b.capacity() * sizeof(uint32_t);
    return m_tiles.size() * sizeof(m_tiles[0]) + size_t(m_searchTiles) * sizeof(TSearchTile) + queued;
}

// Takes pixels off the queue in order of distance until the target is final. The queue, m_distance
// and the tiles stay as they are at the end, so the next call continues from there, and a target
// already settled returns at once.
void TLiveWire::settle(TPoint target)
{
    constexpr int Mask = EdgeTileSize - 1;
    const int w = m_costs.width();
    const int h = m_costs.height();
    const int xBits = BitsFor(w);
    const uint32_t xMask = (uint32_t{1} << xBits) - 1;
    const uint8_t* table = DirectionTable().term.data();
    // A power of two: the bucket of a distance is a mask away, not a division.
    const size_t bucketMask = m_buckets.size() - 1;
    // Makes the target's tile if need be, so that its flag can be watched before the search gets
    // there.
    uint8_t* targetFrom = &searchTile(target.X >> EdgeTileShift, target.Y >> EdgeTileShift)
                               .from[(target.Y & Mask) * EdgeTileSize + (target.X & Mask)];

    while (!(*targetFrom & Settled) && m_queued > 0) {
        // Queued distances run from m_distance to at most 148 above it, fewer than the 256
        // buckets, so a bucket holds one distance at a time and an empty one can be passed for
        // good.
        std::vector<uint32_t>& bucket = m_buckets[m_distance & bucketMask];
        if (bucket.empty()) {
            ++m_distance;
            continue;
        }
        const uint32_t packed = bucket.back();
        bucket.pop_back();
        --m_queued;
        const int x = int(packed & xMask);
        const int y = int(packed >> xBits);
        const int tx = x >> EdgeTileShift;
        const int ty = y >> EdgeTileShift;
        TSearchTile& here = *m_tiles[size_t(ty) * m_tilesAcross + tx];
        const int i = (y & Mask) * EdgeTileSize + (x & Mask);
        // A pixel is queued again each time a cheaper way reaches it; only
        // the entry of its final distance counts.
        if ((here.from[i] & Settled) || here.distance[i] != m_distance)
            continue;
        // Added to the step bits, not put in their place: pathTo still needs them.
        here.from[i] |= Settled;
        ++m_settled;
        const TEdgeTile& terms = m_costs.tile(tx, ty);
        const uint8_t angle = terms.angle[i];
        // Such a pixel has all eight neighbours in its own tile and inside the picture, so the
        // checks below can be skipped. That holds for 62 x 62 of the 4096 pixels of a full tile.
        const bool inner = (x & Mask) != 0 && (x & Mask) != Mask && (y & Mask) != 0 && (y & Mask) != Mask
                           && x + 1 < w && y + 1 < h;
        for (int k = 0; k < 8; ++k) {
            const int qx = x + StepX[k];
            const int qy = y + StepY[k];
            TSearchTile* st = &here;
            const TEdgeTile* et = &terms;
            if (!inner) {
                if (qx < 0 || qy < 0 || qx >= w || qy >= h)
                    continue;
                if ((qx >> EdgeTileShift) != tx || (qy >> EdgeTileShift) != ty) {
                    st = &searchTile(qx >> EdgeTileShift, qy >> EdgeTileShift);
                    et = &m_costs.tile(qx >> EdgeTileShift, qy >> EdgeTileShift);
                }
            }
            const int j = (qy & Mask) * EdgeTileSize + (qx & Mask);
            // A settled distance is final, as no step costs less than zero; this also protects the
            // recorded step from being overwritten.
            if (st->from[j] & Settled)
                continue;
            const uint64_t d = m_distance + StepCost(table, angle, et->cost[j], et->angle[j], k);
            // Only a path of tens of millions of pixels (a picture that
            // wide) gets here; better an error than a wrong path.
            if (d >= UINT32_MAX) [[unlikely]]
                throw ZavikError(QStringLiteral("Het pad is te lang om te volgen"), QStringLiteral("the path is too long to follow"));
            // Strictly less, so of equally cheap ways the first one found stays and the pixel is
            // not queued again for nothing.
            if (d < st->distance[j]) {
                st->distance[j] = uint32_t(d);
                st->from[j] = uint8_t(HasStep | k);
                m_buckets[d & bucketMask].push_back(uint32_t(qy) << xBits | uint32_t(qx));
                // Must keep pace with the pushes and pops, outdated entries included: the outer
                // loop trusts it to know that some bucket still holds a pixel.
                ++m_queued;
            }
        }
    }
}

int64_t TLiveWire::costTo(TPoint target)
{
    target.X = std::clamp(target.X, 0, m_costs.width() - 1);
    target.Y = std::clamp(target.Y, 0, m_costs.height() - 1);
    // Only once the target is settled is its stored distance the least one.
    settle(target);
    return searchTile(target.X >> EdgeTileShift, target.Y >> EdgeTileShift)
        .distance[(target.Y & (EdgeTileSize - 1)) * EdgeTileSize + (target.X & (EdgeTileSize - 1))];
}

QList<TPoint> TLiveWire::pathTo(TPoint target)
{
    target.X = std::clamp(target.X, 0, m_costs.width() - 1);
    target.Y = std::clamp(target.Y, 0, m_costs.height() - 1);
    settle(target);
    QList<TPoint> path{target};
    TPoint p = target;
    for (;;) {
        // The tile is there: it was made before any step to this pixel could be recorded.
        const TSearchTile& t = *m_tiles[size_t(p.Y >> EdgeTileShift) * m_tilesAcross + (p.X >> EdgeTileShift)];
        const uint8_t from = t.from[(p.Y & (EdgeTileSize - 1)) * EdgeTileSize + (p.X & (EdgeTileSize - 1))];
        if (!(from & HasStep))
            break;
        // Undoes the step that reached the pixel: with step 1 (right and down) at (5, 5) the pixel
        // before it is (4, 4).
        p.X -= StepX[from & 7];
        p.Y -= StepY[from & 7];
        path.append(p);
    }
    // Collected from the target back, so turned round to start at the anchor. When the target is
    // the anchor the path is that one pixel.
    std::reverse(path.begin(), path.end());
    return path;
}

// ---------------------------------------------------------------------------

QList<TPoint> StraightPixels(TPoint a, TPoint b)
{
    QList<TPoint> line;
    const int dx = std::abs(b.X - a.X);
    // Kept negative, so that error weighs both directions in a single sum.
    const int dy = -std::abs(b.Y - a.Y);
    const int sx = a.X < b.X ? 1 : -1;
    const int sy = a.Y < b.Y ? 1 : -1;
    int error = dx + dy;
    TPoint p = a;
    // Each round moves one pixel along the longer side, which gives the exact count.
    line.reserve(std::max(dx, -dy) + 1);
    for (;;) {
        line.append(p);
        if (p == b)
            break;
        // Taken once, before error changes, so both tests judge the same state and both may pass,
        // for a diagonal step. From (0, 0) to (3, 1), e2 is 4, 2 and 6, giving (1, 0), (2, 1) and
        // (3, 1).
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            p.X += sx;
        }
        if (e2 <= dx) {
            error += dx;
            p.Y += sy;
        }
    }
    return line;
}

QList<TPoint> LiveWirePath(const TBitmap& bitmap, const QList<TPoint>& anchors, bool closed,
                           QList<qsizetype>* anchorAt)
{
    if (anchors.size() < 2)
        throw ZavikError(QStringLiteral("Een pad heeft minstens twee ankerpunten nodig"),
                         QStringLiteral("a path needs two or more anchors"));
    // One set of terms serves all the stretches, so a tile near several of them is computed once.
    TEdgeCosts costs(bitmap);
    for (const TPoint& a : anchors)
        if (!costs.contains(a))
            throw ZavikError(QStringLiteral("Het ankerpunt %1,%2 ligt buiten het plaatje").arg(a.X).arg(a.Y),
                             QStringLiteral("the anchor %1,%2 lies outside the picture").arg(a.X).arg(a.Y));
    QList<TPoint> path{anchors.first()};
    if (anchorAt)
        *anchorAt = {0};
    // Three anchors make two stretches when open and three when closed, the last leading back to
    // the first through the modulo below.
    const qsizetype stretches = closed ? anchors.size() : anchors.size() - 1;
    for (qsizetype i = 0; i < stretches; ++i) {
        TLiveWire wire(costs, anchors[i]);
        const QList<TPoint> stretch = wire.pathTo(anchors[(i + 1) % anchors.size()]);
        // The first pixel of a stretch is the last of the one before it. Two equal anchors in a
        // row therefore add nothing.
        path.append(stretch.mid(1));
        // The path now ends at anchor i + 1, so its last index is that anchor's place. The closing
        // stretch adds no entry, as the first anchor already has one.
        if (anchorAt && i + 1 < anchors.size())
            anchorAt->append(path.size() - 1);
    }
    // The size test keeps the one pixel that is left when all the anchors coincide.
    if (closed && path.size() > 1 && path.last() == path.first())
        path.removeLast();
    return path;
}
