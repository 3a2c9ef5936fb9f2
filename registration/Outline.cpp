/*
 * Holds an outline's points twice, as full records and as bare positions, and derives its text
 * lines, segments and hit tests from them. Each change here updates both lists together, so that
 * an index means the same point in both. The text functions read the records, while the hit tests
 * need just the positions, mapped to view pixels. Apart from removeLast on an empty outline,
 * indices are not checked, so callers must pass valid ones.
 */
#include "registration/Outline.h"

#include "outline/CoordinateText.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TOutline::append(const TOutlinePoint& point)
{
    m_records.push_back(point);
    m_points.append(point.at);
}

void TOutline::removeLast()
{
    if (m_records.empty())
        return;
    m_records.pop_back();
    m_points.removeLast();
}

void TOutline::clear()
{
    // The name, the role and the closing are left as they were.
    m_records.clear();
    m_points.clear();
}

void TOutline::insert(int index, const TOutlinePoint& point)
{
    // An index equal to size() is allowed and appends.
    m_records.insert(m_records.begin() + index, point);
    m_points.insert(index, point.at);
}

void TOutline::remove(int index)
{
    m_records.erase(m_records.begin() + index);
    m_points.remove(index);
}

void TOutline::moveTo(int index, TPoint at)
{
    // The position is in both lists; changing it through record() alone would leave m_points
    // behind.
    m_records[size_t(index)].at = at;
    m_points[index] = at;
}

namespace {
// A text value as the click wrote it; kept within 32 bits as a typed
// coordinate is, should an offset ever push it beyond.
int32_t TextValue(int32_t coordinate, int32_t offset)
{
    // Added in 64 bits, since the sum may not fit in 32: 2147483647 with offset 10 stays at
    // 2147483647.
    const int64_t v = int64_t{coordinate} + offset;
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

QString TOutline::xText(int index) const
{
    const TOutlinePoint& p = m_records[size_t(index)];
    return QString::number(TextValue(p.at.X, p.xOffset));
}

QString TOutline::yText(int index) const
{
    const TOutlinePoint& p = m_records[size_t(index)];
    return QString::number(TextValue(p.at.Y, p.yOffset));
}

QString TOutline::commaLine(int index) const
{
    return CommaLine(xText(index), yText(index));
}

QString TOutline::xLine(int index, int32_t width, int32_t) const
{
    const TOutlinePoint& p = m_records[size_t(index)];
    // The picture's width matters for an edge-relative point alone; a plain one is written without
    // it.
    if (p.edgeRelative)
        return EdgeXLine(index, TextValue(p.at.X, p.xOffset), width, m_name);
    return PlainXLine(index, int64_t{TextValue(p.at.X, p.xOffset)}, m_name);
}

QString TOutline::yLine(int index, int32_t, int32_t height) const
{
    const TOutlinePoint& p = m_records[size_t(index)];
    if (p.edgeRelative)
        return EdgeYLine(index, TextValue(p.at.Y, p.yOffset), height, m_name);
    return PlainYLine(index, int64_t{TextValue(p.at.Y, p.yOffset)}, m_name);
}

TOutlineSegment TOutline::segment(int index) const
{
    // With 4 points, segment 4 of a closed outline runs from point 3 back to point 0. The index
    // must be at least 1, as point index - 1 is read below. A closing on a single point is
    // reported as not drawn.
    if (index == size() && m_closing) {
        const TClosing& c = *m_closing;
        return TOutlineSegment{m_points.back(), m_points.front(), c.pen, c.drawn && size() >= 2, c.order};
    }
    const TOutlinePoint& end = m_records[size_t(index)];
    return TOutlineSegment{m_points[index - 1], end.at, end.pen, end.drawn, end.order};
}

QStringList TOutline::commaLines(int from) const
{
    QStringList lines;
    lines.reserve(size() - from);
    for (int i = from; i < size(); ++i)
        lines.append(commaLine(i));
    return lines;
}

QStringList TOutline::assignmentLines(int from, int32_t width, int32_t height) const
{
    QStringList lines;
    // Two lines per point, x before y: from 3 in an outline of 5 points gives 4 lines.
    lines.reserve(2 * (size() - from));
    for (int i = from; i < size(); ++i) {
        lines.append(xLine(i, width, height));
        lines.append(yLine(i, width, height));
    }
    return lines;
}

TOutlineHit TOutline::pointAt(TPoint view, const TZoomMapping& mapping, int radius) const
{
    TOutlineHit hit;
    // Distances are compared squared, which avoids a root: radius 5 gives 25, and a handle 3
    // across and 4 down is just within it.
    int64_t best = int64_t{radius} * radius;
    for (int i = 0; i < size(); ++i) {
        const TPoint c = mapping.pixelCentre(m_points[i]);
        const int64_t dx = int64_t{c.X} - view.X;
        const int64_t dy = int64_t{c.Y} - view.Y;
        const int64_t d = dx * dx + dy * dy;
        // Equality also counts, which lets a later point win a tie.
        if (d <= best) {
            best = d;
            hit = TOutlineHit{TOutlineHit::Kind::Point, i};
        }
    }
    return hit;
}

TOutlineHit TOutline::segmentAt(TPoint view, const TZoomMapping& mapping, int radius) const
{
    TOutlineHit hit;
    double best = double(radius) * radius;
    for (int i = 1; i < segmentEnd(); ++i) {
        const TPoint a = mapping.pixelCentre(m_points[i - 1]);
        // The remainder wraps the closing segment to point 0; for the others it changes nothing.
        const TPoint b = mapping.pixelCentre(m_points[i % size()]);
        const double abx = double(b.X) - a.X;
        const double aby = double(b.Y) - a.Y;
        const double apx = double(view.X) - a.X;
        const double apy = double(view.Y) - a.Y;
        const double length = abx * abx + aby * aby;
        // t is how far along the segment the nearest place lies, held between the two ends. From
        // (0, 0) to (10, 0), a press at (4, 3) gives t = 0.4 and d = 9; one at (13, 4) gives t = 1
        // and d = 25. Two handles on the same spot have length 0, where t = 0 avoids the division.
        const double t = length > 0 ? std::clamp((apx * abx + apy * aby) / length, 0.0, 1.0) : 0.0;
        const double dx = apx - t * abx;
        const double dy = apy - t * aby;
        const double d = dx * dx + dy * dy;
        if (d <= best) {
            best = d;
            hit = TOutlineHit{TOutlineHit::Kind::Segment, i};
        }
    }
    return hit;
}
