#include "outline/MaskOutline.h"

#include "outline/OutlineTrace.h"

#include <algorithm>

namespace {

// The components of one kind of pixel (inside with eight neighbours, or
// outside with four, as the two hold each other in), labelled from 1 in
// reading order of their first pixel; the pixels of the other kind 0.
std::vector<int32_t> Label(const std::vector<uint8_t>& mask, QSize size, bool inside, int32_t* count)
{
    const int w = size.width();
    const int h = size.height();
    std::vector<int32_t> label(size_t(w) * size_t(h), 0);
    std::vector<int64_t> stack;
    int32_t next = 0;
    const bool eight = inside;
    for (int64_t start = 0; start < int64_t(label.size()); ++start) {
        if ((mask[size_t(start)] != 0) != inside || label[size_t(start)] != 0)
            continue;
        label[size_t(start)] = ++next;
        stack.push_back(start);
        while (!stack.empty()) {
            const int64_t at = stack.back();
            stack.pop_back();
            const int x = int(at % w);
            const int y = int(at / w);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0))
                        continue;
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const size_t n = size_t(ny) * size_t(w) + size_t(nx);
                    if ((mask[n] != 0) == inside && label[n] == 0) {
                        label[n] = next;
                        stack.push_back(int64_t(n));
                    }
                }
        }
    }
    *count = next;
    return label;
}

// Each component's pixels as the runs of a trace region, and the boundary
// the trace walks round it. A region spans only its component's rows and
// columns (the boundary moved back after), so that many small components
// cost their own size, not the mask's height each. `wanted` says which
// components are traced.
std::vector<QList<TPoint>> Boundaries(const std::vector<int32_t>& label, int32_t count, QSize size, TConnectivity connectivity,
                                      const std::vector<bool>& wanted)
{
    const int w = size.width();
    const int h = size.height();
    struct TRun {
        int y;
        TPixelRun run;
    };
    std::vector<std::vector<TRun>> runs(size_t(count) + 1);
    for (int y = 0; y < h; ++y) {
        const int32_t* row = label.data() + size_t(y) * w;
        for (int x = 0; x < w;) {
            const int32_t l = row[x];
            int end = x + 1;
            while (end < w && row[end] == l)
                ++end;
            if (l != 0 && wanted[size_t(l)])
                runs[size_t(l)].push_back({y, TPixelRun{x, end}});
            x = end;
        }
    }
    std::vector<QList<TPoint>> boundaries(size_t(count) + 1);
    for (int32_t l = 1; l <= count; ++l) {
        const std::vector<TRun>& own = runs[size_t(l)];
        if (own.empty())
            continue;
        int x0 = w, x1 = 0;
        for (const TRun& r : own) {
            x0 = std::min(x0, r.run.left);
            x1 = std::max(x1, r.run.end);
        }
        const int y0 = own.front().y, y1 = own.back().y + 1;
        TTraceRegion region;
        region.size = QSize(x1 - x0, y1 - y0);
        region.connectivity = connectivity;
        region.rowStart.assign(size_t(y1 - y0) + 1, 0);
        for (const TRun& r : own) {
            ++region.rowStart[size_t(r.y - y0) + 1];
            region.runs.push_back(TPixelRun{r.run.left - x0, r.run.end - x0});
        }
        for (size_t y = 0; y + 1 < region.rowStart.size(); ++y)
            region.rowStart[y + 1] += region.rowStart[y];
        QList<TPoint> boundary = TraceBoundary(region);
        for (TPoint& p : boundary) {
            p.X += x0;
            p.Y += y0;
        }
        boundaries[size_t(l)] = std::move(boundary);
        std::vector<TRun>().swap(runs[size_t(l)]);
    }
    return boundaries;
}

} // namespace

QList<TMaskOutline> OutlinesOfMask(const std::vector<uint8_t>& mask, QSize size, int maxOutlines)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0 || mask.size() != size_t(w) * size_t(h))
        return {};
    int32_t parts = 0;
    int32_t gaps = 0;
    const std::vector<int32_t> part = Label(mask, size, true, &parts);
    const std::vector<int32_t> gap = Label(mask, size, false, &gaps);
    // A gap touching the border surrounds nothing; any other is a hole of
    // the part just above its first pixel (a gap's top row is bounded by
    // the part that surrounds it).
    std::vector<int32_t> owner(size_t(gaps) + 1, -1);
    std::vector<bool> seen(size_t(gaps) + 1, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int32_t g = gap[size_t(y) * size_t(w) + size_t(x)];
            if (g == 0)
                continue;
            const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            if (!seen[size_t(g)]) {
                seen[size_t(g)] = true;
                owner[size_t(g)] = y > 0 ? part[size_t(y - 1) * size_t(w) + size_t(x)] : 0;
            }
            if (border)
                owner[size_t(g)] = 0;
        }
    std::vector<std::vector<int32_t>> holesOf(size_t(parts) + 1);
    for (int32_t g = 1; g <= gaps; ++g)
        if (owner[size_t(g)] > 0)
            holesOf[size_t(owner[size_t(g)])].push_back(g);
    int64_t total = parts;
    for (int32_t g = 1; g <= gaps; ++g)
        total += owner[size_t(g)] > 0;
    if (total > maxOutlines)
        return {}; // more than asked for: nothing is traced
    std::vector<bool> wantedGaps(size_t(gaps) + 1, false);
    for (int32_t g = 1; g <= gaps; ++g)
        wantedGaps[size_t(g)] = owner[size_t(g)] > 0;
    const std::vector<QList<TPoint>> shapes = Boundaries(part, parts, size, TConnectivity::Eight, std::vector<bool>(size_t(parts) + 1, true));
    const std::vector<QList<TPoint>> holes = Boundaries(gap, gaps, size, TConnectivity::Four, wantedGaps);
    QList<TMaskOutline> outlines;
    for (int32_t p = 1; p <= parts; ++p) {
        outlines.append(TMaskOutline{shapes[size_t(p)], false});
        for (const int32_t g : holesOf[size_t(p)])
            outlines.append(TMaskOutline{holes[size_t(g)], true});
    }
    return outlines;
}
