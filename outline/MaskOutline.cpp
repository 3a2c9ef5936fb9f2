#include "outline/MaskOutline.h"

#include <algorithm>
#include <numeric>

namespace {

using TRun = TSpanRegion::TRun;
using TBand = TSpanRegion::TBand;

// The runs of a region's bands, one node each (a run of a band stands for
// that stretch of every row of the band), joined into components: across
// corners too (eight neighbours) or only by sides (four).
class TComponents {
public:
    TComponents(const TSpanRegion& region, bool eight) : m_region(region)
    {
        const std::vector<TBand>& bands = region.bands();
        m_first.reserve(bands.size() + 1);
        for (const TBand& b : bands) {
            m_first.push_back(m_count);
            m_count += b.runs.size();
        }
        m_first.push_back(m_count);
        m_parent.resize(m_count);
        std::iota(m_parent.begin(), m_parent.end(), size_t{0});
        // Runs of bands that meet, overlapping (or touching at a corner, with
        // eight neighbours): one component.
        const int32_t reach = eight ? 1 : 0;
        for (size_t k = 0; k + 1 < bands.size(); ++k) {
            if (bands[k].y1 != bands[k + 1].y0)
                continue;
            const std::vector<TRun>& a = bands[k].runs;
            const std::vector<TRun>& b = bands[k + 1].runs;
            size_t i = 0, j = 0;
            while (i < a.size() && j < b.size()) {
                if (int64_t{a[i].x0} < int64_t{b[j].x1} + reach && int64_t{b[j].x0} < int64_t{a[i].x1} + reach)
                    join(m_first[k] + i, m_first[k + 1] + j);
                if (a[i].x1 < b[j].x1)
                    ++i;
                else
                    ++j;
            }
        }
        // Numbered from 0 in reading order of their first pixel: a band's
        // rows come before the next band's, its runs left to right.
        m_label.assign(m_count, -1);
        std::vector<int> byRoot(m_count, -1);
        for (size_t n = 0; n < m_count; ++n) {
            int& l = byRoot[root(n)];
            if (l < 0) {
                l = int(m_firstNode.size());
                m_firstNode.push_back(n);
                m_members.emplace_back();
            }
            m_label[n] = l;
        }
        for (size_t k = 0; k < bands.size(); ++k)
            for (size_t r = 0; r < bands[k].runs.size(); ++r)
                m_members[size_t(m_label[m_first[k] + r])].emplace_back(k, r);
    }
    int count() const { return int(m_firstNode.size()); }
    int label(size_t band, size_t run) const { return m_label[m_first[band] + run]; }
    int labelAt(int32_t x, int32_t y) const
    {
        const std::vector<TBand>& bands = m_region.bands();
        const auto b = std::upper_bound(bands.begin(), bands.end(), y, [](int32_t v, const TBand& t) { return v < t.y1; });
        if (b == bands.end() || b->y0 > y)
            return -1;
        const auto r = std::upper_bound(b->runs.begin(), b->runs.end(), x, [](int32_t v, const TRun& t) { return v < t.x1; });
        if (r == b->runs.end() || r->x0 > x)
            return -1;
        return label(size_t(b - bands.begin()), size_t(r - b->runs.begin()));
    }
    // A component's first pixel.
    TPoint firstPixel(int component) const
    {
        const size_t n = m_firstNode[size_t(component)];
        const size_t band = size_t(std::upper_bound(m_first.begin(), m_first.end(), n) - m_first.begin()) - 1;
        const TBand& b = m_region.bands()[band];
        return TPoint{b.runs[n - m_first[band]].x0, b.y0};
    }
    // A component's own pixels.
    TSpanRegion region(int component) const
    {
        const std::vector<TBand>& bands = m_region.bands();
        std::vector<TBand> own;
        for (const auto& [k, r] : m_members[size_t(component)]) {
            if (own.empty() || own.back().y0 != bands[k].y0)
                own.push_back(TBand{bands[k].y0, bands[k].y1, {}});
            own.back().runs.push_back(bands[k].runs[r]);
        }
        return TSpanRegion::FromBands(std::move(own));
    }

private:
    size_t root(size_t n)
    {
        while (m_parent[n] != n)
            n = m_parent[n] = m_parent[m_parent[n]];
        return n;
    }
    void join(size_t a, size_t b)
    {
        a = root(a);
        b = root(b);
        if (a != b)
            m_parent[std::max(a, b)] = std::min(a, b);
    }

    const TSpanRegion& m_region;
    size_t m_count = 0;
    std::vector<size_t> m_first; // each band's first node
    std::vector<size_t> m_parent;
    std::vector<int> m_label;
    std::vector<size_t> m_firstNode;
    std::vector<std::vector<std::pair<size_t, size_t>>> m_members; // each component's band and run, in order
};

// How many corners on from (cx, cy) a walk in direction d (east, south,
// west, north) goes straight, the region on its right: along a row to the
// end of a run, down or up a column to the end of a band, where what lies
// on either side can change.
int64_t StraightRun(const TSpanRegion& region, int32_t cx, int32_t cy, int d)
{
    // The run of row y holding x, or the first after it.
    const auto runAt = [&](int32_t y, int32_t x) {
        const std::vector<TRun>& runs = region.row(y);
        return std::pair{std::upper_bound(runs.begin(), runs.end(), x, [](int32_t v, const TRun& r) { return v < r.x1; }), runs.end()};
    };
    switch (d) {
    case 0: { // along the top of row cy: its pixels in, row cy - 1's out
        const auto [in, inEnd] = runAt(cy, cx);
        if (in == inEnd || in->x0 > cx)
            return 0;
        const auto [out, outEnd] = runAt(cy - 1, cx);
        const int64_t stop = out == outEnd ? INT64_MAX : out->x0;
        return std::max<int64_t>(0, std::min<int64_t>(in->x1, stop) - cx);
    }
    case 2: { // along the bottom of row cy - 1: its pixels in, row cy's out
        const auto [in, inEnd] = runAt(cy - 1, cx - 1);
        if (in == inEnd || in->x0 > cx - 1)
            return 0;
        const std::vector<TRun>& below = region.row(cy);
        // The last run of row cy that begins at or left of cx - 1.
        auto out = std::upper_bound(below.begin(), below.end(), cx - 1, [](int32_t v, const TRun& r) { return v < r.x0; });
        const int64_t stop = out == below.begin() ? INT64_MIN : std::prev(out)->x1;
        return std::max<int64_t>(0, cx - std::max<int64_t>(in->x0, stop));
    }
    default: { // down between column cx - 1 (in) and cx (out), or up between cx (in) and cx - 1 (out)
        const bool down = d == 1;
        const int32_t inX = down ? cx - 1 : cx;
        const int32_t outX = down ? cx : cx - 1;
        const std::vector<TBand>& bands = region.bands();
        int64_t y = down ? cy : cy - 1;
        auto band = std::upper_bound(bands.begin(), bands.end(), int32_t(y), [](int32_t v, const TBand& b) { return v < b.y1; });
        int64_t n = 0;
        const auto holds = [&](const TBand& b) {
            const auto has = [&](int32_t x) {
                const auto r = std::upper_bound(b.runs.begin(), b.runs.end(), x, [](int32_t v, const TRun& t) { return v < t.x1; });
                return r != b.runs.end() && r->x0 <= x;
            };
            return has(inX) && !has(outX);
        };
        if (down) {
            for (; band != bands.end() && band->y0 <= y && holds(*band); ++band) {
                n += band->y1 - y;
                y = band->y1;
            }
        } else {
            if (band == bands.end() || band->y0 > y)
                return 0;
            for (;;) {
                if (!holds(*band))
                    break;
                n += y - band->y0 + 1;
                y = band->y0 - 1;
                if (band == bands.begin() || std::prev(band)->y1 != band->y0)
                    break;
                --band;
            }
        }
        return n;
    }
    }
}

// The outer boundary of a region that holds together, along pixel edges,
// as TraceBoundary walks it: the corners in order, clockwise on the
// screen, from the top-left corner of its first pixel; with eight
// neighbours, pixels that touch at a corner are one, the outline passing
// through that corner twice.
QList<TPoint> Boundary(const TSpanRegion& region, bool eight)
{
    QList<TPoint> outline;
    if (region.isEmpty())
        return outline;
    const int32_t sx = region.bands().front().runs.front().x0;
    const int32_t sy = region.bands().front().y0;
    const auto in = [&](int32_t x, int32_t y) { return region.contains(x, y); };
    constexpr int DX[4] = {1, 0, -1, 0};
    constexpr int DY[4] = {0, 1, 0, -1};
    int32_t cx = sx;
    int32_t cy = sy;
    int d = 0;
    outline.append(TPoint{sx, sy});
    for (;;) {
        const int64_t n = StraightRun(region, cx, cy, d);
        cx = int32_t(cx + n * DX[d]);
        cy = int32_t(cy + n * DY[d]);
        // The two pixels ahead of the corner, left and right of the way on.
        bool left = false;
        bool right = false;
        switch (d) {
        case 0: left = in(cx, cy - 1); right = in(cx, cy); break;
        case 1: left = in(cx, cy); right = in(cx - 1, cy); break;
        case 2: left = in(cx - 1, cy); right = in(cx - 1, cy - 1); break;
        default: left = in(cx - 1, cy - 1); right = in(cx, cy - 1); break;
        }
        int turn;
        if (left && (right || eight))
            turn = 3;
        else if (right)
            turn = 0;
        else
            turn = 1;
        const int next = (d + turn) % 4;
        if (cx == sx && cy == sy && next == 0 && outline.size() > 1)
            break;
        if (next != d && !(cx == sx && cy == sy))
            outline.append(TPoint{cx, cy});
        d = next;
        cx += DX[d];
        cy += DY[d];
    }
    return outline;
}

} // namespace

QList<TMaskOutline> OutlinesOfRegion(const TSpanRegion& region, int maxOutlines)
{
    if (region.isEmpty())
        return {};
    const TComponents parts(region, true);
    // The gaps, within a box one pixel larger all round, so that whatever
    // is outside holds together; the other gaps are holes.
    const TSpanRegion gaps = TSpanRegion::FromRect(region.boundingRect().adjusted(-1, -1, 1, 1)).subtracted(region);
    const TComponents holes(gaps, false);
    // Each hole belongs to the part just above its first pixel (its top row
    // is bounded by the part that surrounds it).
    std::vector<std::vector<int>> holesOf(size_t(parts.count()));
    int64_t total = parts.count();
    for (int g = 1; g < holes.count(); ++g) {
        const TPoint at = holes.firstPixel(g);
        holesOf[size_t(parts.labelAt(at.X, at.Y - 1))].push_back(g);
        ++total;
    }
    if (total > maxOutlines)
        return {}; // more than asked for: nothing is traced
    QList<TMaskOutline> outlines;
    for (int p = 0; p < parts.count(); ++p) {
        outlines.append(TMaskOutline{Boundary(parts.region(p), true), false});
        for (const int g : holesOf[size_t(p)])
            outlines.append(TMaskOutline{Boundary(holes.region(g), false), true});
    }
    return outlines;
}

QList<TMaskOutline> OutlinesOfMask(const std::vector<uint8_t>& mask, QSize size, int maxOutlines)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0 || mask.size() != size_t(w) * size_t(h))
        return {};
    std::vector<TBand> bands;
    for (int y = 0; y < h; ++y) {
        TBand band{y, y + 1, {}};
        const uint8_t* row = mask.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < w && row[end])
                ++end;
            band.runs.push_back(TRun{x, end});
            x = end;
        }
        bands.push_back(std::move(band));
    }
    return OutlinesOfRegion(TSpanRegion::FromBands(std::move(bands)), maxOutlines);
}
