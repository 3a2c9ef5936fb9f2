/*
 * Reduces an outline or open path to fewer of its own points within a deviation. SimplifyOutline
 * is the core: it jumps from each kept point to the farthest later one whose segment stays near
 * everything skipped. SimplifyKeeping runs it on each stretch between fixed points, and the two
 * ToCount wrappers search for a deviation that gives few enough points. DouglasPeucker is a
 * separate method for closed outlines, and OutlineDeviation measures how far a result strays from
 * the exact outline.
 */
#include "outline/Simplify.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // t is the place of the nearest point along the segment, held to its ends; a segment of no
    // length gives t = 0 and so the distance to a. For (5, 3) and the segment (0, 0) to (4, 0), t
    // is 1.25, clamped to 1, and the distance is sqrt(10).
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

// Brings an angle into (-pi, pi], so that directions on either side of the atan2 seam compare as
// neighbours: 3 - (-3) = 6 becomes about -0.28.
double NormalAngle(double a)
{
    while (a > M_PI)
        a -= 2 * M_PI;
    while (a <= -M_PI)
        a += 2 * M_PI;
    return a;
}

} // namespace

namespace {

// A region needs three points: when a deviation allows fewer, the first
// point, the one farthest from it, and the one farthest from the line
// between them, in the outline's order.
QList<TPoint> WidestTriangle(const QList<TPoint>& exact)
{
    // Needs at least three points; SimplifyOutline calls it only with four or more. On equal
    // distances the earlier point wins.
    const int n = int(exact.size());
    const auto squared = [](const TPoint& a, const TPoint& b) {
        const double dx = double(b.X) - a.X;
        const double dy = double(b.Y) - a.Y;
        return dx * dx + dy * dy;
    };
    int far = 1;
    for (int k = 2; k < n; ++k)
        if (squared(exact[0], exact[k]) > squared(exact[0], exact[far]))
            far = k;
    // The starting guess must differ from far, which lies on the line itself.
    int third = far == 1 ? 2 : 1;
    for (int k = 1; k < n; ++k)
        if (k != far && Distance(exact[k], exact[0], exact[far]) > Distance(exact[third], exact[0], exact[far]))
            third = k;
    return third < far ? QList<TPoint>{exact[0], exact[third], exact[far]}
                       : QList<TPoint>{exact[0], exact[far], exact[third]};
}

} // namespace

QList<TPoint> SimplifyOutline(const QList<TPoint>& exact, double deviation, TPathKind kind)
{
    const int n = int(exact.size());
    const bool closed = kind == TPathKind::Closed;
    if (n < (closed ? 4 : 3) || deviation <= 0)
        return exact;
    // The last point a stretch may reach: round to the first again, or the
    // open path's own end, which is always kept.
    const int end = closed ? n : n - 1;
    // The small extra lets a point at exactly the deviation pass despite rounding.
    const double D = deviation + 1e-9;
    const auto at = [&](int k) -> const TPoint& { return exact[k % n]; };
    QList<TPoint> result{exact[0]};
    std::vector<int> candidates;
    int i = 0;
    while (i < end) {
        const TPoint& a = exact[i];
        candidates.clear();
        // The cone [lo, hi] holds the directions from a that pass within D of the points walked so
        // far, measured from the first constraining direction so that the range does not break at
        // pi.
        bool constrained = false;
        double reference = 0;
        double lo = 0;
        double hi = 0;
        for (int j = i + 1; j <= end; ++j) {
            const TPoint& p = at(j);
            const double dx = p.X - a.X;
            const double dy = p.Y - a.Y;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double angle = std::atan2(dy, dx);
            // A way on whose line passes near every point so far.
            if (!constrained || d <= D) {
                // Points within D of a are near every segment that starts there, so they neither
                // narrow the cone nor need to lie in it.
                candidates.push_back(j);
            } else {
                const double rel = NormalAngle(angle - reference);
                if (rel >= lo && rel <= hi)
                    candidates.push_back(j);
            }
            if (j == end)
                break;
            // The point, passed on the way, narrows the directions left.
            if (d > D) {
                // A line from a passes within D of a point at distance d if it turns at most
                // asin(D / d) away from it: with D = 1 and d = 2 that is 30 degrees to either
                // side. Point j is tested before it narrows the cone, since it binds only the
                // points after it.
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
                // With no direction left, no segment from a to a later point can stay near all the
                // points between.
                if (lo > hi)
                    break;
            }
        }
        // The farthest candidate whose segment itself stays near every
        // point between; the next point always does.
        int best = i + 1;
        // The cone speaks of directions and not of where a segment ends, so a path that doubles
        // back can pass it and still leave a point beyond the end. Hence the full distance check,
        // farthest candidate first.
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
        // Only a closed outline gets here, when it comes round to its first point, which is in the
        // result already.
        if (best >= n)
            break;
        result.append(exact[best]);
        i = best;
    }
    // The corners of a 10 by 10 square with deviation 50 collapse to the first point alone; the
    // triangle then gives (0, 0), (10, 0), (10, 10).
    if (closed && result.size() < 3)
        return WidestTriangle(exact);
    return result;
}

namespace {

// The smallest deviation found by halving at which `simplify` gives at most
// `points` points.
template <class Simplify>
QList<TPoint> ToCount(const QList<TPoint>& exact, int points, double* deviation, Simplify simplify)
{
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
    // No point lies farther from another than the diagonal of the bounding box, so at this
    // deviation simplify has dropped all it can.
    double high = std::hypot(double(maxX - minX), double(maxY - minY)) + 1;
    QList<TPoint> best = simplify(high);
    // best is the result at high throughout. Forty halvings shrink a range of 1000 to about 1e-9.
    // If kept points alone exceed the count, no try succeeds and the result at the first high
    // stands.
    for (int round = 0; round < 40; ++round) {
        const double middle = (low + high) / 2;
        QList<TPoint> tried = simplify(middle);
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

} // namespace

QList<TPoint> SimplifyToCount(const QList<TPoint>& exact, int points, double* deviation, TPathKind kind)
{
    points = std::max(points, kind == TPathKind::Closed ? 3 : 2);
    return ToCount(exact, points, deviation, [&](double d) { return SimplifyOutline(exact, d, kind); });
}

QList<TPoint> SimplifyKeeping(const QList<TPoint>& exact, const QList<qsizetype>& keep, double deviation,
                              TPathKind kind)
{
    const bool closed = kind == TPathKind::Closed;
    if (keep.isEmpty() || exact.isEmpty())
        return SimplifyOutline(exact, deviation, kind);
    // An open path's end is kept too.
    if (!closed && keep.last() != exact.size() - 1) {
        // The appended end makes the test above false, so this recurses only once.
        QList<qsizetype> withEnd = keep;
        withEnd.append(exact.size() - 1);
        return SimplifyKeeping(exact, withEnd, deviation, kind);
    }
    QList<TPoint> result;
    for (qsizetype i = 0; i < keep.size(); ++i) {
        const qsizetype from = keep[i];
        const bool last = i + 1 == keep.size();
        if (last && !closed)
            break;
        // Each stretch on its own, from its kept point to the next (the
        // last of a closed path round to the first), ends included.
        QList<TPoint> stretch = exact.mid(from, (last ? exact.size() : keep[i + 1] + 1) - from);
        if (last)
            stretch.append(exact[keep[0]]);
        const QList<TPoint> simple = SimplifyOutline(stretch, deviation, TPathKind::Open);
        // The end of a stretch is left out because the next one starts with it, or because it is
        // the first point of a closed path.
        result.append(simple.mid(0, simple.size() - 1));
    }
    if (!closed)
        result.append(exact[keep.last()]);
    // Too few kept points for a polygon, so the whole outline is simplified without regard to
    // them.
    if (closed && result.size() < 3)
        return SimplifyOutline(exact, deviation, kind);
    return result;
}

QList<TPoint> SimplifyKeepingToCount(const QList<TPoint>& exact, const QList<qsizetype>& keep, int points,
                                     TPathKind kind)
{
    points = std::max(points, kind == TPathKind::Closed ? 3 : 2);
    return ToCount(exact, points, nullptr, [&](double d) { return SimplifyKeeping(exact, keep, d, kind); });
}

namespace {

void DouglasPeuckerChain(const QList<TPoint>& v, int first, int last, double D, std::vector<bool>& keep)
{
    // Holds the ranges still to split, in place of recursion, so a long outline cannot exhaust the
    // call stack. Only points strictly between a and b are marked; the caller marks the ends.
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
    // A closed outline has no ends to start from, so it is cut into two chains at the first point
    // and the one farthest from it.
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

double OutlineDeviation(const QList<TPoint>& exact, const QList<TPoint>& simplified, double step)
{
    const int n = int(exact.size());
    const int m = int(simplified.size());
    // Nothing to measure against gives 0, not infinity.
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
        // step must be above zero. An edge of length 1 with step 0.25 is sampled at 0, 0.25, 0.5
        // and 0.75; its end is the first sample of the next edge. An edge of no length still gets
        // one sample.
        const int samples = std::max(1, int(std::ceil(length / step)));
        for (int s = 0; s < samples; ++s) {
            const double t = double(s) / samples;
            worst = std::max(worst, toPolygon(a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)));
        }
    }
    return worst;
}
