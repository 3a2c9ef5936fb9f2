#include "outline/CutoutState.h"
#include "outline/OutlineTrace.h"

#include <algorithm>

using namespace cutout;

namespace {

// The pixels of one kind reached from the seeds on `stack` (eight
// neighbours, or four), set to `to` in `paint`; `same` says which pixels are
// of the kind. A row's stretch at a time: a seed is widened to the whole
// stretch it lies in, and the rows above and below are looked at once for
// each stretch. Returns how many pixels it set.
template <typename Same>
int64_t Flood(std::vector<uint8_t>& paint, uint8_t to, int w, int h, std::vector<int32_t>& stack, bool eight, Same same,
              std::vector<int32_t>* visited = nullptr)
{
    const auto open = [&](int32_t n) { return paint[size_t(n)] != to && same(n); };
    int64_t count = 0;
    while (!stack.empty()) {
        const int32_t at = stack.back();
        stack.pop_back();
        if (!open(at))
            continue;
        const int y = at / w;
        const int32_t row = y * w;
        int left = at % w, right = left;
        while (left > 0 && open(row + left - 1))
            --left;
        while (right < w - 1 && open(row + right + 1))
            ++right;
        for (int x = left; x <= right; ++x) {
            paint[size_t(row + x)] = to;
            if (visited)
                visited->push_back(row + x);
        }
        count += right - left + 1;
        const int from = eight ? std::max(0, left - 1) : left;
        const int until = eight ? std::min(w - 1, right + 1) : right;
        for (const int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const int32_t other = ny * w;
            bool inRun = false;
            for (int x = from; x <= until; ++x) {
                const bool o = open(other + x);
                if (o && !inRun)
                    stack.push_back(other + x);
                inRun = o;
            }
        }
    }
    return count;
}

// A region of the box as the runs TraceBoundary walks, in picture pixels.
QList<TPoint> BoundaryOf(const std::vector<uint8_t>& paint, uint8_t value, const QRect& box, TConnectivity connectivity)
{
    const int w = box.width(), h = box.height();
    TTraceRegion region;
    region.size = QSize(box.right() + 1, box.bottom() + 1);
    region.connectivity = connectivity;
    region.rowStart.assign(size_t(region.size.height()) + 1, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = paint.data() + size_t(y) * w;
        for (int x = 0; x < w;) {
            if (row[x] != value) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < w && row[end] == value)
                ++end;
            region.runs.push_back(TPixelRun{box.left() + x, box.left() + end});
            ++region.rowStart[size_t(box.top() + y) + 1];
            x = end;
        }
    }
    for (size_t y = 0; y + 1 < region.rowStart.size(); ++y)
        region.rowStart[y + 1] += region.rowStart[y];
    return TraceBoundary(region);
}

} // namespace

void TCutout::TState::findObject(const std::vector<uint8_t>* previous)
{
    outlines.clear();
    const int w = box.width(), h = box.height();
    // 1: the object; 2: outside it, reached from the box's edge; 3: a hole
    // kept; 8: a hole filled.
    object.assign(size_t(w) * h, 0);
    std::vector<int32_t> stack;
    const auto inCut = [&](int32_t n) { return mask[size_t(n)] != 0; };
    // Every part of the cut measured once: painted 1 while it is looked
    // at, then 4.
    struct TPart {
        int32_t seed;
        int64_t size;
        bool marked, before;
    };
    std::vector<TPart> parts;
    const std::vector<uint8_t>& objectMarks = marked(true);
    std::vector<int32_t> visited;
    for (int32_t start = 0; start < w * h; ++start) {
        if (!mask[size_t(start)] || object[size_t(start)] != 0)
            continue;
        stack.push_back(start);
        visited.clear();
        TPart part{start, Flood(object, 1, w, h, stack, true, inCut, &visited), false, false};
        for (const int32_t k : visited) {
            part.marked |= objectMarks[size_t(k)] != 0;
            part.before |= previous && (*previous)[size_t(k)] != 0;
            object[size_t(k)] = 4;
        }
        parts.push_back(part);
    }
    std::fill(object.begin(), object.end(), 0);
    if (parts.empty())
        return; // the cut found nothing
    std::sort(parts.begin(), parts.end(), [](const TPart& a, const TPart& b) { return a.size > b.size; });
    // Every part an object stroke touches is kept; from the box alone, the
    // largest; after a stroke, the parts that hold some of the object there
    // was: a stroke of the surroundings that cuts a part in two (between
    // two legs) keeps both.
    std::vector<int32_t> keep;
    for (const TPart& part : parts)
        if (part.marked || (previous ? part.before : part.seed == parts.front().seed))
            keep.push_back(part.seed);
    stack = keep;
    Flood(object, 1, w, h, stack, true, inCut);
    // Outside the part: what the box's edge reaches; the rest are holes.
    const auto free = [&](int32_t n) { return object[size_t(n)] != 1; };
    for (int x = 0; x < w; ++x) {
        stack.push_back(x);
        stack.push_back((h - 1) * w + x);
    }
    for (int y = 0; y < h; ++y) {
        stack.push_back(y * w);
        stack.push_back(y * w + w - 1);
    }
    Flood(object, 2, w, h, stack, false, free);
    // A hole is filled when it is a speck (less than a hundredth of the
    // part, as noise leaves them); a larger one is kept, as a mug's handle
    // shows the wall through it; a stroke that marks a pixel of a hole as
    // not the object keeps it whatever its size. 3: kept, 8: filled.
    const std::vector<uint8_t>& restMarks = marked(false);
    const int64_t partSize = std::count(object.begin(), object.end(), uint8_t(1));
    const int64_t speck = std::max<int64_t>(16, partSize / 100);
    QList<int32_t> kept;
    visited.clear();
    for (int32_t k = 0; k < w * h; ++k) {
        if (object[size_t(k)] != 0)
            continue;
        stack.push_back(k);
        visited.clear();
        const int64_t size = Flood(object, 7, w, h, stack, false, [&](int32_t n) { return object[size_t(n)] == 0; }, &visited);
        bool marked = false;
        for (const int32_t v : visited)
            marked |= restMarks[size_t(v)] != 0;
        const bool keep = marked || size >= speck;
        for (const int32_t v : visited)
            object[size_t(v)] = keep ? 3 : 8;
        if (keep)
            kept << k;
    }
    // Each part kept with its holes filled, the largest first: painted 9
    // while it is traced.
    std::vector<uint8_t> filled(object.size());
    for (size_t k = 0; k < object.size(); ++k)
        filled[k] = object[k] == 1 || object[k] == 8 || object[k] == 3 ? 1 : 0;
    for (const int32_t seed : keep) {
        stack.push_back(seed);
        Flood(filled, 9, w, h, stack, true, [&](int32_t n) { return filled[size_t(n)] == 1; });
        outlines.append(TMaskOutline{BoundaryOf(filled, 9, box, TConnectivity::Eight), false});
        std::replace(filled.begin(), filled.end(), uint8_t(9), uint8_t(10));
    }
    for (const int32_t k : kept) {
        // Each kept hole apart: painted 5 while it is traced.
        stack.push_back(k);
        Flood(object, 5, w, h, stack, false, [&](int32_t n) { return object[size_t(n)] == 3; });
        outlines.append(TMaskOutline{BoundaryOf(object, 5, box, TConnectivity::Four), true});
        std::replace(object.begin(), object.end(), uint8_t(5), uint8_t(6));
    }
    // What the outlines hold: the part and the holes filled.
    for (uint8_t& v : object)
        v = v == 1 || v == 8 ? 1 : 0;
}

