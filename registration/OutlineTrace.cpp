/*
 * Turns the area of like colour around a seed pixel into a polygon and thins that polygon out.
 * TraceRegion fills a mask of one byte per pixel, TraceBoundary walks the edge of the marked
 * region, and the simplifiers drop corners within a given deviation, which OutlineDeviation can
 * measure afterwards. Points lie on pixel corners, not centres: the single pixel (0, 0) yields (0,
 * 0), (1, 0), (1, 1), (0, 1). A polygon is closed implicitly, its last point joining the first
 * without repeating it.
 */
#include "registration/OutlineTrace.h"

#include "document/Bitmap.h"
#include "document/ZavikError.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Mask values while tracing.
constexpr uint8_t Unlike = 0;   // not near the seed's colour, or not yet looked at
constexpr uint8_t Like = 1;     // near the seed's colour
constexpr uint8_t Region = 2;   // in the region around the seed
constexpr uint8_t Outside = 3;  // shape mode: the rest, reached from the border
constexpr uint8_t Enclosed = 4; // shape mode: a part of the rest looked at

// A seed for the fill: one pixel of a run still to be filled. The run's ends are found when the
// seed is popped.
struct TSpan {
    int y;
    int x;
};

// A flood fill by rows over a mask it borrows: the vector must outlive the grower and keep its
// size. The stack is a member, so its capacity carries over from one fill to the next.
class TGrower {
public:
    TGrower(std::vector<uint8_t>& mask, int width, int height, bool eight)
        : m_mask(mask), m_w(width), m_h(height), m_eight(eight)
    {
    }

    // Fills from (x, y) every pixel reachable through pixels of value
    // `from`, setting them to `to`; `ready(y)` is asked before a row is
    // looked at (rows are classified lazily). Returns the pixels filled.
    template <class Ready>
    int64_t fill(int x, int y, uint8_t from, uint8_t to, Ready&& ready)
    {
        int64_t filled = 0;
        m_stack.clear();
        m_stack.push_back({y, x});
        while (!m_stack.empty()) {
            const TSpan s = m_stack.back();
            m_stack.pop_back();
            uint8_t* row = &m_mask[size_t(s.y) * size_t(m_w)];
            // The same run can be pushed from the row above and the row below. Once filled it no
            // longer holds `from`, and the late seed is dropped here. This works only while `from`
            // and `to` differ; with equal values two rows would keep seeding each other.
            if (row[s.x] != from)
                continue;
            int left = s.x;
            while (left > 0 && row[left - 1] == from)
                --left;
            int right = s.x;
            while (right + 1 < m_w && row[right + 1] == from)
                ++right;
            std::memset(row + left, to, size_t(right - left + 1));
            filled += right - left + 1;
            // With eight neighbours the span also touches the pixels diagonally beyond its ends: a
            // span over columns 3 to 5 looks at 2 to 6 in the next row, clipped to the picture.
            const int from0 = m_eight ? std::max(0, left - 1) : left;
            const int to0 = m_eight ? std::min(m_w - 1, right + 1) : right;
            for (const int ny : {s.y - 1, s.y + 1}) {
                if (ny < 0 || ny >= m_h)
                    continue;
                // Must come before the row is read: a row not yet classified holds Unlike
                // throughout and would stop the fill.
                ready(ny);
                const uint8_t* next = &m_mask[size_t(ny) * size_t(m_w)];
                // One seed for each run of the next row under this span.
                for (int nx = from0; nx <= to0; ++nx) {
                    // A run that starts left of from0 is seeded at from0 all the same, since
                    // popping the seed extends it both ways.
                    if (next[nx] == from && (nx == from0 || next[nx - 1] != from))
                        m_stack.push_back({ny, nx});
                }
            }
        }
        return filled;
    }

private:
    std::vector<uint8_t>& m_mask;
    int m_w;
    int m_h;
    bool m_eight;
    std::vector<TSpan> m_stack;
};

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // t is the projection of the point on the segment. Clamping makes a point beyond an end
    // measure to that end, and a segment without length measures to its single point.
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = ax + t * dx - px;
    const double ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

double Distance(const TPoint& p, const TPoint& a, const TPoint& b)
{
    return SegmentDistance(p.X, p.Y, a.X, a.Y, b.X, b.Y);
}

// Brings an angle into (-pi, pi], so that the difference of two directions is the short way round:
// 3 - (-3) = 6 becomes about -0.28.
double NormalAngle(double a)
{
    while (a > M_PI)
        a -= 2 * M_PI;
    while (a <= -M_PI)
        a += 2 * M_PI;
    return a;
}

} // namespace

// Without `shape` the result is the region around the seed itself; with it, the largest piece that
// region closes in, so the seed then sits on the background. The returned mask holds several
// values, and region.value names the one that counts as inside.
TTraceRegion TraceRegion(const TBitmap& bitmap, TPoint seed, const TTraceOptions& options)
{
    const int w = bitmap.width();
    const int h = bitmap.height();
    if (seed.X < 0 || seed.Y < 0 || seed.X >= w || seed.Y >= h)
        throw ZavikError(QStringLiteral("Het beginpunt %1,%2 ligt buiten het plaatje").arg(seed.X).arg(seed.Y));
    const QImage& image = bitmap.image();
    const uchar* seedPixel = image.constScanLine(seed.Y) + size_t(seed.X) * 3;
    const int b0 = seedPixel[0];
    const int g0 = seedPixel[1];
    const int r0 = seedPixel[2];
    const int tolerance = std::clamp(options.tolerance, 0, 255);
    const bool eight = options.connectivity == TConnectivity::Eight;

    TTraceRegion region;
    region.size = QSize(w, h);
    region.pixels.assign(size_t(w) * size_t(h), Unlike);
    std::vector<uint8_t>& mask = region.pixels;
    // A row is compared with the seed's colour once, when the fill first
    // looks at it: a small shape in a big photo costs only its own rows.
    std::vector<uint8_t> classified(size_t(h), 0);
    const auto ready = [&](int y) {
        if (classified[size_t(y)])
            return;
        classified[size_t(y)] = 1;
        const uchar* p = image.constScanLine(y);
        uint8_t* out = &mask[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x, p += 3) {
            // Each channel is compared with the seed, not with the neighbouring pixel, so a
            // gradient cannot drift away step by step: at tolerance 10 a seed blue of 100 admits
            // 90 to 110.
            const bool near = std::abs(p[0] - b0) <= tolerance && std::abs(p[1] - g0) <= tolerance
                && std::abs(p[2] - r0) <= tolerance;
            out[x] = near ? Like : Unlike;
        }
    };
    // The fill calls ready only for rows it moves on to, so the seed's own row is classified here;
    // otherwise the seed would read as Unlike and nothing would be filled.
    ready(seed.Y);
    TGrower grower(mask, w, h, eight);
    const int64_t grown = grower.fill(seed.X, seed.Y, Like, Region, ready);

    if (!options.shape) {
        if (grown == int64_t{w} * h)
            throw ZavikError(QStringLiteral("Het gebied beslaat het hele plaatje: kies een beginpunt op een vorm"));
        region.value = Region;
        region.connectivity = options.connectivity;
        return region;
    }

    // The shape the background surrounds: of the rest, what cannot be
    // reached from the border. The rest is connected the other way round
    // (a four-connected background leaves eight-connected shapes).
    for (uint8_t& v : mask)
        if (v == Like)
            v = Unlike; // near the seed's colour but not reached: the rest all the same
    TGrower rest(mask, w, h, !eight);
    // No row needs classifying any more: those the first fill did not look at still hold Unlike,
    // which is just what marks the rest.
    const auto nothing = [](int) {};
    const auto fromBorder = [&](int x, int y) {
        if (mask[size_t(y) * size_t(w) + size_t(x)] == Unlike)
            rest.fill(x, y, Unlike, Outside, nothing);
    };
    for (int x = 0; x < w; ++x) {
        fromBorder(x, 0);
        fromBorder(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        fromBorder(0, y);
        fromBorder(w - 1, y);
    }
    // Of what is left, the largest piece.
    int64_t best = 0;
    int bestX = -1;
    int bestY = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (mask[size_t(y) * size_t(w) + size_t(x)] == Unlike) {
                // Marking the piece Enclosed while counting it means that each piece is filled
                // once, from its first pixel in reading order. That pixel is remembered for the
                // largest; of equal pieces the first wins.
                const int64_t size = rest.fill(x, y, Unlike, Enclosed, nothing);
                if (size > best) {
                    best = size;
                    bestX = x;
                    bestY = y;
                }
            }
        }
    }
    if (bestX < 0)
        throw ZavikError(QStringLiteral("Geen vorm: de achtergrond rond het beginpunt omsluit niets"));
    // Mark the chosen piece apart from the other pieces.
    constexpr uint8_t Chosen = 5;
    // Separate pieces do not touch under this connectivity, so filling again from the remembered
    // pixel marks that piece and no other.
    rest.fill(bestX, bestY, Enclosed, Chosen, nothing);
    region.value = Chosen;
    // The boundary walk needs the connectivity the piece was grown with, which is the reverse of
    // the one asked for.
    region.connectivity = eight ? TConnectivity::Four : TConnectivity::Eight;
    return region;
}

// Walks the outer edge from the top-left corner of the region's first pixel in reading order,
// clockwise on the screen. Holes inside the region are not followed, and a mask without the
// region's value gives an empty list.
QList<TPoint> TraceBoundary(const TTraceRegion& region)
{
    const int w = region.size.width();
    const int h = region.size.height();
    int sx = -1;
    int sy = -1;
    for (int y = 0; y < h && sx < 0; ++y) {
        const uint8_t* row = &region.pixels[size_t(y) * size_t(w)];
        const void* hit = std::memchr(row, region.value, size_t(w));
        if (hit) {
            sx = int(static_cast<const uint8_t*>(hit) - row);
            sy = y;
        }
    }
    QList<TPoint> outline;
    if (sx < 0)
        return outline;
    const bool eight = region.connectivity == TConnectivity::Eight;
    const auto in = [&](int x, int y) { return region.contains(x, y); };
    // Directions clockwise on the screen: east, south, west, north.
    constexpr int DX[4] = {1, 0, -1, 0};
    constexpr int DY[4] = {0, 1, 0, -1};
    int cx = sx;
    int cy = sy;
    int d = 0;
    outline.append(TPoint{sx, sy});
    for (;;) {
        // The two pixels ahead of the corner, left and right of the way on;
        // the region is kept on the right.
        bool left = false;
        bool right = false;
        // Corner (x, y) is the top-left corner of pixel (x, y), so four pixels meet there: columns
        // x - 1 and x, rows y - 1 and y. Each direction picks the two of them that lie ahead.
        switch (d) {
        case 0: left = in(cx, cy - 1); right = in(cx, cy); break;
        case 1: left = in(cx, cy); right = in(cx - 1, cy); break;
        case 2: left = in(cx - 1, cy); right = in(cx - 1, cy - 1); break;
        default: left = in(cx - 1, cy - 1); right = in(cx, cy - 1); break;
        }
        int turn;
        // Left without right means two region pixels touch only diagonally. Eight-connected
        // regions turn left and take both into one outline; four-connected ones turn right and
        // keep them apart.
        if (left && (right || eight))
            turn = 3; // left: around the pixel ahead
        else if (right)
            turn = 0;
        else
            turn = 1; // right: around the pixel we walked along
        const int next = (d + turn) % 4;
        // Of the pixels around the start corner only (sx, sy) is in the region, so the walk
        // returns there northward and turns east, the way it left. The size test lets the very
        // first step through.
        if (cx == sx && cy == sy && next == 0 && outline.size() > 1)
            break;
        // Only turns are recorded, so a straight run of any length adds just its end.
        if (next != d && !(cx == sx && cy == sy))
            outline.append(TPoint{cx, cy});
        d = next;
        cx += DX[d];
        cy += DY[d];
    }
    return outline;
}

QList<TPoint> TraceOutline(const TBitmap& bitmap, TPoint seed, const TTraceOptions& options)
{
    return TraceBoundary(TraceRegion(bitmap, seed, options));
}

// Works greedily: from each kept point it jumps to the farthest later point whose segment stays
// within the deviation of every point skipped. Kept points are always points of `exact`, starting
// with the first, and index n stands for that first point again.
QList<TPoint> SimplifyOutline(const QList<TPoint>& exact, double deviation)
{
    const int n = int(exact.size());
    if (n < 4 || deviation <= 0)
        return exact;
    // The small allowance keeps a point at exactly the permitted distance from failing through
    // floating-point rounding.
    const double D = deviation + 1e-9;
    const auto at = [&](int k) -> const TPoint& { return exact[k % n]; };
    QList<TPoint> result{exact[0]};
    std::vector<int> candidates;
    int i = 0;
    while (i < n) {
        const TPoint& a = exact[i];
        candidates.clear();
        bool constrained = false;
        // The directions still open form an interval lo to hi, measured from the angle of the
        // first point farther away than D. Relative angles keep the interval whole where atan2
        // jumps from pi to -pi.
        double reference = 0;
        double lo = 0;
        double hi = 0;
        for (int j = i + 1; j <= n; ++j) {
            const TPoint& p = at(j);
            const double dx = p.X - a.X;
            const double dy = p.Y - a.Y;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double angle = std::atan2(dy, dx);
            // A way on whose line passes near every point so far.
            if (!constrained || d <= D) {
                candidates.push_back(j);
            } else {
                const double rel = NormalAngle(angle - reference);
                if (rel >= lo && rel <= hi)
                    candidates.push_back(j);
            }
            if (j == n)
                break;
            // The point, passed on the way, narrows the directions left.
            if (d > D) {
                // A line from a passing within D of a point at distance d can differ from that
                // point's direction by at most asin(D / d): for D = 1 and d = 2, 30 degrees either
                // way.
                const double half = std::asin(std::min(1.0, D / d));
                if (!constrained) {
                    constrained = true;
                    reference = angle;
                    lo = -half;
                    hi = half;
                } else {
                    const double rel = NormalAngle(angle - reference);
                    lo = std::max(lo, rel - half);
                    hi = std::min(hi, rel + half);
                }
                if (lo > hi)
                    break;
            }
        }
        // The farthest candidate whose segment itself stays near every
        // point between; the next point always does.
        int best = i + 1;
        // The interval is only a cheap filter on whole lines: a point beyond the segment's end can
        // pass it and still fail here. Trying the farthest first lets the first success end the
        // search.
        for (auto c = candidates.rbegin(); c != candidates.rend(); ++c) {
            const int j = *c;
            const TPoint& b = at(j);
            bool near = true;
            for (int k = i + 1; k < j && near; ++k)
                near = Distance(exact[k], a, b) <= D;
            if (near) {
                best = j;
                break;
            }
        }
        // Back at the first point, which is already in the result.
        if (best >= n)
            break;
        result.append(exact[best]);
        i = best;
    }
    return result;
}

// Bisects the deviation for SimplifyOutline until the outline has at most `points` points;
// requests below three count as three. The deviation reported is the one that produced the
// returned outline.
QList<TPoint> SimplifyToCount(const QList<TPoint>& exact, int points, double* deviation)
{
    points = std::max(points, 3);
    if (exact.size() <= points) {
        if (deviation)
            *deviation = 0;
        return exact;
    }
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (const TPoint& p : exact) {
        minX = std::min<int64_t>(minX, p.X);
        maxX = std::max<int64_t>(maxX, p.X);
        minY = std::min<int64_t>(minY, p.Y);
        maxY = std::max<int64_t>(maxY, p.Y);
    }
    double low = 0;
    // Wider than the outline's diagonal, so every point lies near the first and the result is a
    // single point. The search thus starts with a `best` that fits the count, and `high` and
    // `best` change only together.
    double high = std::hypot(double(maxX - minX), double(maxY - minY)) + 1;
    QList<TPoint> best = SimplifyOutline(exact, high);
    // Forty halvings divide the interval by 2^40: a diagonal of 4000 pixels shrinks to less than a
    // millionth of a pixel.
    for (int round = 0; round < 40; ++round) {
        const double middle = (low + high) / 2;
        QList<TPoint> tried = SimplifyOutline(exact, middle);
        if (tried.size() <= points) {
            high = middle;
            best = std::move(tried);
        } else {
            low = middle;
        }
    }
    if (deviation)
        *deviation = high;
    return best;
}

namespace {

// Marks, between the two ends, the farthest point whenever it lies more than D from the chord,
// then treats both halves alike. The ends themselves are not marked; the caller does that. A stack
// of its own spares deep recursion on long outlines.
void DouglasPeuckerChain(const QList<TPoint>& v, int first, int last, double D, std::vector<bool>& keep)
{
    std::vector<std::pair<int, int>> stack{{first, last}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        double farthest = -1;
        int index = -1;
        for (int k = a + 1; k < b; ++k) {
            const double d = Distance(v[k], v[a], v[b % v.size()]);
            if (d > farthest) {
                farthest = d;
                index = k;
            }
        }
        if (index >= 0 && farthest > D) {
            keep[size_t(index)] = true;
            stack.push_back({a, index});
            stack.push_back({index, b});
        }
    }
}

} // namespace

QList<TPoint> DouglasPeucker(const QList<TPoint>& exact, double deviation)
{
    const int n = int(exact.size());
    if (n < 4 || deviation <= 0)
        return exact;
    // A closed outline has no ends, so it is cut at point 0 and at the point farthest from it. For
    // a square with points 0 to 3 that is point 2, giving the chains 0 to 2 and 2 to 4, where 4 is
    // point 0 again.
    int split = 0;
    double farthest = -1;
    for (int k = 1; k < n; ++k) {
        const double d = std::hypot(double(exact[k].X - exact[0].X), double(exact[k].Y - exact[0].Y));
        if (d > farthest) {
            farthest = d;
            split = k;
        }
    }
    std::vector<bool> keep(size_t(n), false);
    keep[0] = true;
    keep[size_t(split)] = true;
    QList<TPoint> closed = exact;
    closed.append(exact[0]); // index n is the first point again
    DouglasPeuckerChain(closed, 0, split, deviation, keep);
    std::vector<bool> keepClosed(size_t(n) + 1, false);
    for (int k = 0; k < n; ++k)
        keepClosed[size_t(k)] = keep[size_t(k)];
    DouglasPeuckerChain(closed, split, n, deviation, keepClosed);
    QList<TPoint> result;
    for (int k = 0; k < n; ++k)
        if (keep[size_t(k)] || keepClosed[size_t(k)])
            result.append(exact[k]);
    return result;
}

// Measures one way only, from `exact` to the nearest edge of `simplified`. It samples, so a
// maximum between two samples can be missed by up to half a step; `step` must be positive.
double OutlineDeviation(const QList<TPoint>& exact, const QList<TPoint>& simplified, double step)
{
    const int n = int(exact.size());
    const int m = int(simplified.size());
    if (n == 0 || m == 0)
        return 0;
    const auto toPolygon = [&](double x, double y) {
        double nearest = INFINITY;
        for (int e = 0; e < m; ++e) {
            const TPoint& a = simplified[e];
            const TPoint& b = simplified[(e + 1) % m];
            nearest = std::min(nearest, SegmentDistance(x, y, a.X, a.Y, b.X, b.Y));
        }
        return nearest;
    };
    double worst = 0;
    for (int k = 0; k < n; ++k) {
        const TPoint& a = exact[k];
        const TPoint& b = exact[(k + 1) % n];
        const double length = std::hypot(double(b.X - a.X), double(b.Y - a.Y));
        // An edge of 2.5 at step 1 gets three samples, at 0, 1/3 and 2/3; its far end is the first
        // sample of the next edge.
        const int samples = std::max(1, int(std::ceil(length / step)));
        for (int s = 0; s < samples; ++s) {
            const double t = double(s) / samples;
            worst = std::max(worst, toPolygon(a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)));
        }
    }
    return worst;
}
