/*
 * Turns polygons into pixel sets held as sorted runs per row, and combines such sets row by row.
 * FromPolygons finds where the edges cross each row of the clip, sorts the crossings and fills the
 * stretches that count as inside. The four set operations share one sweep, combined, and differ
 * only in the test they hand it. Both ways of making rows end in setRows, which trims empty rows
 * so that the reach of a region is exact. FoldRegion chains the two halves: each outline becomes a
 * region and is then added to or cut from the result so far.
 */
#include "outline/RegionFold.h"

#include <algorithm>

namespace {

// Stands in for rows outside a region, so that row() can return a reference for any y; being
// static, it outlives every caller.
const std::vector<TSpanRegion::TRun>& NoRuns()
{
    static const std::vector<TSpanRegion::TRun> none;
    return none;
}

// ceil(p / q) for q > 0.
int64_t CeilDiv(__int128 p, __int128 q)
{
    // Division truncates toward zero, which for a negative quotient is already the ceiling, so
    // only the positive side needs q - 1 added: 7 / 2 gives 8 / 2 = 4, and -7 / 2 gives -(7 / 2) =
    // -3.
    const __int128 d = p >= 0 ? (p + q - 1) / q : -((-p) / q);
    return int64_t(d);
}

int32_t Clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

bool TSpanRegion::isEmpty() const
{
    return std::all_of(m_rows.begin(), m_rows.end(), [](const auto& r) { return r.empty(); });
}

const std::vector<TSpanRegion::TRun>& TSpanRegion::row(int32_t y) const
{
    if (y < m_top || y >= bottom())
        return NoRuns();
    return m_rows[size_t(y - m_top)];
}

bool TSpanRegion::contains(int32_t x, int32_t y) const
{
    for (const TRun& r : row(y))
        if (x >= r.x0 && x < r.x1)
            return true;
    return false;
}

int64_t TSpanRegion::pixelCount() const
{
    int64_t n = 0;
    for (const auto& runs : m_rows)
        for (const TRun& r : runs)
            n += int64_t{r.x1} - r.x0;
    return n;
}

bool operator==(const TSpanRegion& a, const TSpanRegion& b)
{
    // Rows outside either region read as empty, so walking the joint span compares regions of
    // different reach without a special case.
    const int32_t top = std::min(a.top(), b.top());
    const int32_t bottom = std::max(a.bottom(), b.bottom());
    for (int32_t y = top; y < bottom; ++y)
        if (a.row(y) != b.row(y))
            return false;
    return true;
}

void TSpanRegion::setRows(int32_t top, std::vector<std::vector<TRun>> rows)
{
    // Empty rows at either end are dropped, so that equal sets compare and
    // report their reach alike.
    size_t first = 0;
    while (first < rows.size() && rows[first].empty())
        ++first;
    size_t last = rows.size();
    while (last > first && rows[last - 1].empty())
        --last;
    // A region with no runs at all gets top 0 and no rows, whatever top was passed in.
    m_top = first < last ? top + int32_t(first) : 0;
    m_rows.assign(std::make_move_iterator(rows.begin() + qsizetype(first)),
                  std::make_move_iterator(rows.begin() + qsizetype(last)));
}

// Runs kept where `keep(inA, inB)` holds, row by row, by a sweep over the
// two rows' run ends.
template <class Keep>
TSpanRegion TSpanRegion::combined(const TSpanRegion& other, Keep keep) const
{
    if (isEmpty() && other.isEmpty())
        return {};
    // An empty region reports top and bottom 0, which must not stretch the span: joined with rows
    // 500 to 509 it would otherwise add 500 empty rows.
    const int32_t top = isEmpty() ? other.top() : other.isEmpty() ? this->top() : std::min(this->top(), other.top());
    const int32_t bottom =
        isEmpty() ? other.bottom() : other.isEmpty() ? this->bottom() : std::max(this->bottom(), other.bottom());
    std::vector<std::vector<TRun>> rows(size_t(bottom - top));
    std::vector<std::pair<int32_t, int>> ends; // x, and which run set changes there (0 this, 1 other)
    for (int32_t y = top; y < bottom; ++y) {
        const std::vector<TRun>& a = row(y);
        const std::vector<TRun>& b = other.row(y);
        if (a.empty() && b.empty())
            continue;
        ends.clear();
        // Each run contributes two ends, and passing an end flips whether the sweep is inside that
        // set.
        for (const TRun& r : a) {
            ends.emplace_back(r.x0, 0);
            ends.emplace_back(r.x1, 0);
        }
        for (const TRun& r : b) {
            ends.emplace_back(r.x0, 1);
            ends.emplace_back(r.x1, 1);
        }
        std::sort(ends.begin(), ends.end());
        bool in[2] = {false, false};
        std::vector<TRun>& out = rows[size_t(y - top)];
        bool open = false;
        int32_t start = 0;
        for (size_t i = 0; i < ends.size();) {
            const int32_t x = ends[i].first;
            // All ends at one x are taken before the test is asked, so runs that meet leave no
            // seam: [0, 5) united with [5, 9) stays inside at 5 and comes out as the single run
            // [0, 9).
            while (i < ends.size() && ends[i].first == x) {
                in[ends[i].second] = !in[ends[i].second];
                ++i;
            }
            // The test must be false for (false, false): a run is written only when it closes, and
            // after the last end both flags are off.
            const bool now = keep(in[0], in[1]);
            if (now && !open) {
                start = x;
                open = true;
            } else if (!now && open) {
                if (!out.empty() && out.back().x1 == start)
                    out.back().x1 = x;
                else
                    out.push_back(TRun{start, x});
                open = false;
            }
        }
    }
    TSpanRegion result;
    result.setRows(top, std::move(rows));
    return result;
}

TSpanRegion TSpanRegion::united(const TSpanRegion& other) const
{
    return combined(other, [](bool a, bool b) { return a || b; });
}

TSpanRegion TSpanRegion::subtracted(const TSpanRegion& other) const
{
    return combined(other, [](bool a, bool b) { return a && !b; });
}

TSpanRegion TSpanRegion::intersected(const TSpanRegion& other) const
{
    return combined(other, [](bool a, bool b) { return a && b; });
}

TSpanRegion TSpanRegion::xored(const TSpanRegion& other) const
{
    return combined(other, [](bool a, bool b) { return a != b; });
}

TSpanRegion TSpanRegion::FromPolygon(const QList<TPoint>& points, const QRect& clip, bool evenOdd)
{
    return FromPolygons({points}, clip, evenOdd);
}

TSpanRegion TSpanRegion::FromPolygons(const QList<QList<TPoint>>& polygons, const QRect& clip, bool evenOdd)
{
    if (clip.isEmpty())
        return {};
    int64_t top = INT64_MAX;
    int64_t bottom = INT64_MIN;
    for (const QList<TPoint>& points : polygons) {
        if (points.size() < 3)
            continue;
        for (const TPoint& p : points) {
            top = std::min<int64_t>(top, p.Y);
            bottom = std::max<int64_t>(bottom, p.Y);
        }
    }
    // The rows are cut to the clip before anything is allocated, in 64 bits because one past the
    // bottom may not fit in 32. QRect's bottom is inclusive, hence the + 1.
    top = std::max<int64_t>(top, clip.top());
    bottom = std::min<int64_t>(bottom, int64_t{clip.bottom()} + 1);
    if (top >= bottom)
        return {};
    // Every crossing of a row's centre line: the first pixel whose centre
    // lies at or right of it, and the way the edge runs (down +1, up -1).
    std::vector<std::vector<std::pair<int64_t, int>>> crossings(size_t(bottom - top));
    for (const QList<TPoint>& points : polygons) {
        if (points.size() < 3)
            continue;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const TPoint a = points[i];
            const TPoint b = points[(i + 1) % points.size()];
            // A horizontal edge crosses no sample line; its neighbours carry the winding.
            if (a.Y == b.Y)
                continue;
            const int direction = b.Y > a.Y ? 1 : -1;
            const int64_t y0 = std::max<int64_t>(std::min(a.Y, b.Y), top);
            const int64_t y1 = std::min<int64_t>(std::max(a.Y, b.Y), bottom);
            // Row y is sampled along its line y: the edge crosses rows y0
            // to y1 - 1 (its top end counts, its bottom end does not).
            const __int128 dx = int64_t{b.X} - a.X;
            const __int128 dy = int64_t{b.Y} - a.Y;
            for (int64_t y = y0; y < y1; ++y) {
                // x where the edge crosses the line: (a.X dy + (y - a.Y) dx) / dy;
                // the first pixel at or right of it.
                __int128 p = __int128(a.X) * dy + (__int128(y) - a.Y) * dx;
                __int128 q = dy;
                // An edge running up has a negative dy; flipping both signs keeps the quotient and
                // meets CeilDiv's need for q > 0. For the edge (0, 0) to (3, 2), row 1 gives p =
                // 3, q = 2 and so pixel 2.
                if (q < 0) {
                    p = -p;
                    q = -q;
                }
                crossings[size_t(y - top)].emplace_back(CeilDiv(p, q), direction);
            }
        }
    }
    std::vector<std::vector<TRun>> rows(crossings.size());
    for (size_t r = 0; r < crossings.size(); ++r) {
        auto& row = crossings[r];
        std::sort(row.begin(), row.end());
        int winding = 0;
        // Crossings left or right of the clip are still counted, as the winding inside depends on
        // them; only the stretch between two neighbours is cut to the clip. Crossings at the same
        // x make an empty stretch, so their order does not matter.
        for (size_t i = 0; i + 1 < row.size(); ++i) {
            winding += row[i].second;
            const bool inside = evenOdd ? ((i + 1) % 2 == 1) : winding != 0;
            const int32_t x0 = Clamp32(std::max<int64_t>(row[i].first, clip.left()));
            const int32_t x1 = Clamp32(std::min<int64_t>(row[i + 1].first, int64_t{clip.right()} + 1));
            if (!inside || x0 >= x1)
                continue;
            std::vector<TRun>& out = rows[r];
            // Stretches of different winding can touch and must become one run. Crossings 0 and 3
            // going down, 6 and 9 going up give windings 1, 2, 1 and the run [0, 9); with evenOdd
            // the middle is outside and [0, 3) and [6, 9) remain.
            if (!out.empty() && out.back().x1 >= x0)
                out.back().x1 = std::max(out.back().x1, x1);
            else
                out.push_back(TRun{x0, x1});
        }
    }
    TSpanRegion region;
    region.setRows(int32_t(top), std::move(rows));
    return region;
}

TSpanRegion FoldRegion(const QList<TRegionPart>& parts, const QRect& clip)
{
    TSpanRegion region;
    for (const TRegionPart& part : parts) {
        if (part.points.size() < 3)
            continue;
        const TSpanRegion piece = TSpanRegion::FromPolygon(part.points, clip);
        // The order of the parts matters: a hole cuts only what earlier parts added, and a later
        // shape can fill it again.
        region = part.hole ? region.subtracted(piece) : region.united(piece);
    }
    return region;
}
