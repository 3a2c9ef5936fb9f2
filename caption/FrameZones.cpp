#include "caption/FrameZones.h"

const TFrameZone* ZoneOfCode(int code)
{
    for (const TFrameZone& zone : FrameZones)
        if (zone.code == code)
            return &zone;
    return nullptr;
}

const TFrameZone* ZoneOfEdges(Qt::Edges edges)
{
    for (const TFrameZone& zone : FrameZones)
        if (zone.edges == edges)
            return &zone;
    return nullptr;
}

Qt::Edges EdgesAt(QPoint p, QSize window, QPoint inset, int cornerReach)
{
    const bool left = p.x() < inset.x();
    const bool right = p.x() >= window.width() - inset.x();
    const bool top = p.y() < inset.y();
    const bool bottom = p.y() >= window.height() - inset.y();
    const bool nearLeft = p.x() < cornerReach;
    const bool nearRight = p.x() >= window.width() - cornerReach;
    const bool nearTop = p.y() < cornerReach;
    const bool nearBottom = p.y() >= window.height() - cornerReach;
    // On the top or bottom edge near a side, or on a side near the top or
    // bottom, is a corner; left and top win where a tiny window is near both.
    const bool onTopOrBottom = top || bottom;
    const bool onSide = left || right;
    Qt::Edges edges;
    if (left || (onTopOrBottom && nearLeft))
        edges |= Qt::LeftEdge;
    else if (right || (onTopOrBottom && nearRight))
        edges |= Qt::RightEdge;
    if (top || (onSide && nearTop))
        edges |= Qt::TopEdge;
    else if (bottom || (onSide && nearBottom))
        edges |= Qt::BottomEdge;
    return edges;
}
