/*
 * Turns pointer moves and clicks into a pixel path along the picture's edges. A move recomputes
 * the live stretch from the last anchor; a click appends that stretch to the fixed path and starts
 * a new wire at the clicked pixel. The length noted before each stretch serves both to take an
 * anchor back and to find the anchors again when the path is simplified.
 */
#include "registration/EdgeFollow.h"

#include "document/Bitmap.h"

#include <algorithm>

TEdgeFollow::TEdgeFollow(const TBitmap& picture) : m_costs(picture)
{
}

TEdgeFollow::~TEdgeFollow() = default;

// Needs at least one anchor: both ways start from the last one, and m_wire is null before the
// first click.
QList<TPoint> TEdgeFollow::stretchTo(TPoint pixel, bool straight)
{
    if (straight)
        return StraightPixels(m_anchors.last(), pixel);
    return m_wire->pathTo(pixel);
}

TPoint TEdgeFollow::pointerAt(TPoint pixel, bool straight, bool snap)
{
    pixel.X = std::clamp(pixel.X, 0, m_costs.width() - 1);
    pixel.Y = std::clamp(pixel.Y, 0, m_costs.height() - 1);
    if (snap && !straight)
        pixel = m_costs.snap(pixel, SnapRadius);
    if (started())
        m_live = stretchTo(pixel, straight);
    return pixel;
}

void TEdgeFollow::click(TPoint pixel, bool straight, bool snap)
{
    // Also refreshes m_live, so the stretch fixed below ends at this very pixel.
    pixel = pointerAt(pixel, straight, snap);
    if (started()) {
        m_fixedBefore.append(m_fixed.size());
        // The live stretch begins with the previous anchor, which m_fixed already ends with.
        m_fixed.append(m_live.mid(1));
    } else {
        m_fixedBefore.append(0);
        m_fixed = {pixel};
    }
    m_anchors.append(pixel);
    m_live.clear();
    m_fixedCount.reset();
    m_wire = std::make_unique<TLiveWire>(m_costs, pixel);
}

void TEdgeFollow::removeLastAnchor()
{
    if (!started())
        return;
    m_anchors.removeLast();
    // The first anchor noted 0, so taking it back empties the path.
    m_fixed.resize(m_fixedBefore.takeLast());
    m_live.clear();
    m_fixedCount.reset();
    m_wire = started() ? std::make_unique<TLiveWire>(m_costs, m_anchors.last()) : nullptr;
}

bool TEdgeFollow::nearFirstAnchor(TPoint pixel, const TZoomMapping& zoom) const
{
    if (!started())
        return false;
    // (d x n / q)^2 <= r^2, in whole numbers.
    const int64_t dx = int64_t{pixel.X - m_anchors.first().X} * zoom.numerator();
    const int64_t dy = int64_t{pixel.Y - m_anchors.first().Y} * zoom.numerator();
    // At n / q = 2 / 1, an offset of (2, 1) gives 16 + 4 <= 25 and is near; (2, 2) gives 32 and is
    // not.
    const int64_t r = int64_t{CloseDistance} * zoom.denominator();
    return dx * dx + dy * dy <= r * r;
}

QList<TPoint> TEdgeFollow::path(bool closed, bool straight)
{
    QList<TPoint> whole = m_fixed;
    if (closed && m_anchors.size() > 1) {
        whole.append(stretchTo(m_anchors.first(), straight).mid(1));
        if (whole.size() > 1 && whole.last() == whole.first())
            whole.removeLast();
    }
    return whole;
}

QList<qsizetype> TEdgeFollow::anchorIndices() const
{
    // Anchor k's stretch ends where the next one's began.
    QList<qsizetype> at;
    // With lengths {0, 1} noted and 5 fixed pixels, the anchors are at 0 and 4.
    for (qsizetype k = 1; k < m_fixedBefore.size(); ++k)
        at.append(m_fixedBefore[k] - 1);
    if (started())
        at.append(m_fixed.size() - 1);
    return at;
}

QList<TPoint> TEdgeFollow::points(bool closed, bool straight, double deviation)
{
    const QList<TPoint> whole = path(closed, straight);
    if (closed ? whole.size() < 3 : m_anchors.size() < 2)
        return {};
    return SimplifyKeeping(whole, anchorIndices(), deviation, closed ? TPathKind::Closed : TPathKind::Open);
}

int TEdgeFollow::pointCount(double deviation) const
{
    // Each stretch is simplified on its own, so the fixed ones are counted
    // once, not again at every move of the pointer; the live stretch adds
    // its points after the last anchor.
    if (!m_fixedCount || m_fixedCount->first != deviation)
        m_fixedCount = std::pair(deviation, int(SimplifyKeeping(m_fixed, anchorIndices(), deviation, TPathKind::Open).size()));
    // Less one, because the live stretch starts at the last anchor, already counted among the
    // fixed points.
    const int live = m_live.size() > 1 ? int(SimplifyOutline(m_live, deviation, TPathKind::Open).size()) - 1 : 0;
    return m_fixedCount->second + live;
}
