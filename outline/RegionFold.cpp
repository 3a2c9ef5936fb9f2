#include "outline/RegionFold.h"

#include <algorithm>
#include <functional>

namespace {

using TRun = TSpanRegion::TRun;
using TBand = TSpanRegion::TBand;

const std::vector<TRun>& NoRuns()
{
    static const std::vector<TRun> none;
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

// An edge of a polygon that is not level, from its top end: row y's line
// meets it at tx + (y - ty) dx / dy, and it spans rows y0 to y1 - 1 (its
// top end counts, its bottom end does not), cut to the clip.
struct TEdge {
    int64_t tx, ty, dx, dy; // dy > 0
    int64_t y0, y1;
    int direction; // down +1, up -1, as the polygon runs
};

// The first pixel whose sample lies at or right of where the edge crosses
// row y's line, kept within [left, right]: a crossing beyond the clip
// counts as on its edge.
int64_t CrossingAt(const TEdge& e, int64_t y, int64_t left, int64_t right)
{
    return std::clamp(CeilDiv(__int128(e.tx) * e.dy + (__int128(y) - e.ty) * e.dx, e.dy), left, right);
}

// The first row after the one whose crossing (kept within [left, right])
// is `c` where it is another pixel; INT64_MAX when it never is.
int64_t NextChange(const TEdge& e, int64_t c, int64_t left, int64_t right)
{
    if (e.dx > 0 && c < right) {
        // The least y with (y - ty) dx > (c - tx) dy.
        const __int128 n = (__int128(c) - e.tx) * e.dy;
        return e.ty + int64_t(n / e.dx) + 1;
    }
    if (e.dx < 0 && c > left) {
        // The least y with (y - ty) (-dx) >= (tx + 1 - c) dy.
        const __int128 n = (__int128(e.tx) + 1 - c) * e.dy;
        const __int128 m = -__int128(e.dx);
        return e.ty + int64_t((n + m - 1) / m);
    }
    return INT64_MAX;
}

// Appends [x0, x1) to runs in order, joining it to the last where they meet.
void AddRun(std::vector<TRun>& runs, int32_t x0, int32_t x1)
{
    if (x0 >= x1)
        return;
    if (!runs.empty() && runs.back().x1 >= x0)
        runs.back().x1 = std::max(runs.back().x1, x1);
    else
        runs.push_back(TRun{x0, x1});
}

// The runs kept where `keep(inA, inB)` holds, by a sweep over both rows' ends.
template <class Keep>
void CombineRuns(const std::vector<TRun>& a, const std::vector<TRun>& b, Keep keep, std::vector<TRun>& out)
{
    out.clear();
    size_t i = 0, j = 0;
    bool inA = false, inB = false;
    bool open = false;
    int32_t start = 0;
    while (i < 2 * a.size() || j < 2 * b.size()) {
        const int32_t xa = i < 2 * a.size() ? (i % 2 == 0 ? a[i / 2].x0 : a[i / 2].x1) : INT32_MAX;
        const int32_t xb = j < 2 * b.size() ? (j % 2 == 0 ? b[j / 2].x0 : b[j / 2].x1) : INT32_MAX;
        const int32_t x = std::min(xa, xb);
        if (xa == x) {
            inA = !inA;
            ++i;
        }
        if (xb == x) {
            inB = !inB;
            ++j;
        }
        const bool now = keep(inA, inB);
        if (now && !open) {
            start = x;
            open = true;
        } else if (!now && open) {
            AddRun(out, start, x);
            open = false;
        }
    }
}

// Pairs put in order of their first, the second ascending among equals: by
// counting where the firsts span little more than there are pairs (a mask
// far wider than it is tall has millions of flips over a few rows), else
// by sorting.
void SortByX(std::vector<std::pair<int32_t, size_t>>& pairs)
{
    if (pairs.empty())
        return;
    const auto [lo, hi] = std::minmax_element(pairs.begin(), pairs.end());
    const int64_t low = lo->first;
    const int64_t span = int64_t{hi->first} - low + 1;
    if (span > 4 * int64_t(pairs.size()) + 1024) {
        std::sort(pairs.begin(), pairs.end());
        return;
    }
    std::vector<size_t> start(size_t(span) + 1, 0);
    for (const auto& p : pairs)
        ++start[size_t(p.first - low) + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<std::pair<int32_t, size_t>> sorted(pairs.size());
    for (const auto& p : pairs) // in order of the seconds already, so they stay so
        sorted[start[size_t(p.first - low)]++] = p;
    pairs = std::move(sorted);
}

} // namespace

const std::vector<TRun>& TSpanRegion::row(int32_t y) const
{
    const auto it = std::upper_bound(m_bands.begin(), m_bands.end(), y, [](int32_t v, const TBand& b) { return v < b.y1; });
    if (it == m_bands.end() || it->y0 > y)
        return NoRuns();
    return it->runs;
}

bool TSpanRegion::contains(int32_t x, int32_t y) const
{
    const std::vector<TRun>& runs = row(y);
    const auto it = std::upper_bound(runs.begin(), runs.end(), x, [](int32_t v, const TRun& r) { return v < r.x1; });
    return it != runs.end() && it->x0 <= x;
}

int64_t TSpanRegion::pixelCount() const
{
    int64_t n = 0;
    for (const TBand& b : m_bands)
        for (const TRun& r : b.runs)
            n += (int64_t{r.x1} - r.x0) * (int64_t{b.y1} - b.y0);
    return n;
}

QRect TSpanRegion::boundingRect() const
{
    if (m_bands.empty())
        return QRect();
    int32_t x0 = INT32_MAX, x1 = INT32_MIN;
    for (const TBand& b : m_bands) {
        x0 = std::min(x0, b.runs.front().x0);
        x1 = std::max(x1, b.runs.back().x1);
    }
    return QRect(QPoint(x0, top()), QPoint(x1 - 1, bottom() - 1));
}

void TSpanRegion::append(int32_t y0, int32_t y1, std::vector<TRun>&& runs)
{
    if (y0 >= y1 || runs.empty())
        return;
    if (!m_bands.empty() && m_bands.back().y1 == y0 && m_bands.back().runs == runs)
        m_bands.back().y1 = y1;
    else
        m_bands.push_back(TBand{y0, y1, std::move(runs)});
}

TSpanRegion TSpanRegion::FromBands(std::vector<TBand> bands)
{
    TSpanRegion region;
    for (TBand& b : bands) {
        // Runs in order, apart and not touching, as they mostly come, are
        // taken as they are.
        bool kept = true;
        for (size_t i = 0; i < b.runs.size() && kept; ++i)
            kept = b.runs[i].x0 < b.runs[i].x1 && (i == 0 || b.runs[i - 1].x1 < b.runs[i].x0);
        if (!kept) {
            std::vector<TRun> joined;
            for (const TRun& r : b.runs)
                AddRun(joined, r.x0, r.x1);
            b.runs = std::move(joined);
        }
        region.append(b.y0, b.y1, std::move(b.runs));
    }
    return region;
}

TSpanRegion TSpanRegion::FromRect(const QRect& rect)
{
    TSpanRegion region;
    if (!rect.isEmpty())
        region.append(rect.top(), Clamp32(int64_t{rect.bottom()} + 1), {TRun{rect.left(), Clamp32(int64_t{rect.right()} + 1)}});
    return region;
}

// Both regions' bands walked together, a stretch of rows at a time in which
// neither changes.
template <class Keep>
TSpanRegion TSpanRegion::combined(const TSpanRegion& other, Keep keep) const
{
    TSpanRegion result;
    const std::vector<TBand>& a = m_bands;
    const std::vector<TBand>& b = other.m_bands;
    size_t i = 0, j = 0;
    std::vector<TRun> runs;
    int64_t y = INT64_MIN;
    while (i < a.size() || j < b.size()) {
        const int64_t startA = i < a.size() ? a[i].y0 : INT64_MAX;
        const int64_t startB = j < b.size() ? b[j].y0 : INT64_MAX;
        y = std::max(y, std::min(startA, startB));
        const bool overA = i < a.size() && a[i].y0 <= y;
        const bool overB = j < b.size() && b[j].y0 <= y;
        const int64_t endA = overA ? a[i].y1 : startA;
        const int64_t endB = overB ? b[j].y1 : startB;
        const int64_t end = std::min(endA, endB);
        CombineRuns(overA ? a[i].runs : NoRuns(), overB ? b[j].runs : NoRuns(), keep, runs);
        result.append(int32_t(y), int32_t(end), std::vector<TRun>(runs));
        y = end;
        if (i < a.size() && a[i].y1 <= y)
            ++i;
        if (j < b.size() && b[j].y1 <= y)
            ++j;
    }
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

bool TSpanRegion::meets(const TSpanRegion& other) const
{
    size_t i = 0, j = 0;
    const std::vector<TBand>& a = m_bands;
    const std::vector<TBand>& b = other.m_bands;
    while (i < a.size() && j < b.size()) {
        if (a[i].y1 <= b[j].y0) {
            ++i;
        } else if (b[j].y1 <= a[i].y0) {
            ++j;
        } else {
            // The rows overlap: do the runs?
            size_t p = 0, q = 0;
            const std::vector<TRun>& ra = a[i].runs;
            const std::vector<TRun>& rb = b[j].runs;
            while (p < ra.size() && q < rb.size()) {
                if (ra[p].x1 <= rb[q].x0)
                    ++p;
                else if (rb[q].x1 <= ra[p].x0)
                    ++q;
                else
                    return true;
            }
            if (a[i].y1 <= b[j].y1)
                ++i;
            else
                ++j;
        }
    }
    return false;
}

std::vector<TSpanRegion::TFlip> TSpanRegion::flips() const
{
    // At each band's top, the columns in its runs or in the runs above,
    // not both; below the last band of a stretch, its own.
    std::vector<TFlip> flips;
    std::vector<TRun> changed;
    const std::vector<TRun>* above = &NoRuns();
    int32_t aboveEnd = INT32_MIN;
    const auto flipAt = [&](int32_t y, const std::vector<TRun>& from, const std::vector<TRun>& to) {
        CombineRuns(from, to, [](bool p, bool q) { return p != q; }, changed);
        for (const TRun& r : changed)
            flips.push_back(TFlip{r.x0, r.x1, y});
    };
    for (const TBand& band : m_bands) {
        if (band.y0 != aboveEnd) {
            flipAt(aboveEnd, *above, NoRuns());
            above = &NoRuns();
        }
        flipAt(band.y0, *above, band.runs);
        above = &band.runs;
        aboveEnd = band.y1;
    }
    flipAt(aboveEnd, *above, NoRuns());
    return flips;
}

void TSpanRegion::SweepFlips(const std::vector<TFlip>& flips, const std::function<void(int32_t, int32_t, const std::vector<int32_t>&)>& stretch)
{
    // Along x: between two ends of flips the columns change at the same
    // rows, so they are one stretch.
    std::vector<std::pair<int32_t, size_t>> opens, closes;
    opens.reserve(flips.size());
    closes.reserve(flips.size());
    for (size_t k = 0; k < flips.size(); ++k) {
        opens.emplace_back(flips[k].x0, k);
        closes.emplace_back(flips[k].x1, k);
    }
    SortByX(opens);
    SortByX(closes);
    // The rows at which the columns under way change, in order: few at a
    // time, so a sorted list.
    std::vector<int32_t> rows;
    size_t o = 0, c = 0;
    while (o < opens.size() || c < closes.size()) {
        const int32_t x = std::min(o < opens.size() ? opens[o].first : INT32_MAX, c < closes.size() ? closes[c].first : INT32_MAX);
        while (c < closes.size() && closes[c].first == x)
            rows.erase(std::lower_bound(rows.begin(), rows.end(), flips[closes[c++].second].y));
        while (o < opens.size() && opens[o].first == x) {
            const int32_t y = flips[opens[o++].second].y;
            rows.insert(std::upper_bound(rows.begin(), rows.end(), y), y);
        }
        const int32_t next = std::min(o < opens.size() ? opens[o].first : INT32_MAX, c < closes.size() ? closes[c].first : INT32_MAX);
        if (!rows.empty())
            stretch(x, next, rows);
    }
}

TSpanRegion TSpanRegion::FromFlips(const std::vector<TFlip>& flips)
{
    TSpanRegion result;
    SweepFlips(flips, [&](int32_t x0, int32_t x1, const std::vector<int32_t>& rows) {
        std::vector<TRun> runs;
        for (size_t i = 0; i + 1 < rows.size(); i += 2)
            AddRun(runs, rows[i], rows[i + 1]);
        result.append(x0, x1, std::move(runs));
    });
    return result;
}

TSpanRegion TSpanRegion::transposed() const
{
    return FromFlips(flips());
}

TSpanRegion TSpanRegion::FromPolygon(const QList<TPoint>& points, const QRect& clip, bool evenOdd)
{
    return FromPolygons({points}, clip, evenOdd);
}

TSpanRegion TSpanRegion::FromPolygons(const QList<QList<TPoint>>& polygons, const QRect& clip, bool evenOdd)
{
    TSpanRegion region;
    if (clip.isEmpty())
        return region;
    const int64_t clipTop = clip.top();
    const int64_t clipBottom = std::min<int64_t>(int64_t{clip.bottom()} + 1, INT32_MAX);
    const int64_t clipLeft = clip.left();
    const int64_t clipRight = std::min<int64_t>(int64_t{clip.right()} + 1, INT32_MAX);
    std::vector<TEdge> edges;
    for (const QList<TPoint>& points : polygons) {
        if (points.size() < 3)
            continue;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const TPoint a = points[i];
            const TPoint b = points[(i + 1) % points.size()];
            if (a.Y == b.Y)
                continue;
            const TPoint t = a.Y < b.Y ? a : b;
            const TPoint u = a.Y < b.Y ? b : a;
            TEdge e{t.X, t.Y, int64_t{u.X} - t.X, int64_t{u.Y} - t.Y, std::max<int64_t>(t.Y, clipTop),
                    std::min<int64_t>(u.Y, clipBottom), b.Y > a.Y ? 1 : -1};
            if (e.y0 < e.y1)
                edges.push_back(e);
        }
    }
    std::sort(edges.begin(), edges.end(), [](const TEdge& p, const TEdge& q) { return p.y0 < q.y0; });
    // A sweep down the rows that stops only where something changes: an
    // edge begins or ends, or one of the edges crosses into another pixel.
    struct TActive {
        size_t edge;
        int64_t crossing;
        int64_t change;
    };
    std::vector<TActive> active;
    std::vector<std::pair<int64_t, int>> crossings;
    size_t next = 0;
    int64_t y = edges.empty() ? clipBottom : edges.front().y0;
    while (y < clipBottom) {
        std::erase_if(active, [&](const TActive& a) { return edges[a.edge].y1 <= y; });
        while (next < edges.size() && edges[next].y0 <= y) {
            const int64_t c = CrossingAt(edges[next], y, clipLeft, clipRight);
            active.push_back(TActive{next, c, NextChange(edges[next], c, clipLeft, clipRight)});
            ++next;
        }
        if (active.empty()) {
            if (next == edges.size())
                break;
            y = edges[next].y0;
            continue;
        }
        int64_t end = std::min(clipBottom, next < edges.size() ? edges[next].y0 : INT64_MAX);
        crossings.clear();
        for (TActive& a : active) {
            const TEdge& e = edges[a.edge];
            if (a.change <= y) {
                a.crossing = CrossingAt(e, y, clipLeft, clipRight);
                a.change = NextChange(e, a.crossing, clipLeft, clipRight);
            }
            end = std::min({end, e.y1, a.change});
            crossings.emplace_back(a.crossing, e.direction);
        }
        std::sort(crossings.begin(), crossings.end());
        std::vector<TRun> runs;
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].second;
            const bool inside = evenOdd ? ((i + 1) % 2 == 1) : winding != 0;
            if (inside)
                AddRun(runs, int32_t(crossings[i].first), int32_t(crossings[i + 1].first));
        }
        region.append(int32_t(y), int32_t(end), std::move(runs));
        y = end;
    }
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
