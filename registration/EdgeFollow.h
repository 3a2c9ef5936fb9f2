#pragma once

#include "registration/ZoomMapping.h"

#include "outline/LiveWire.h"
#include "outline/Point.h"
#include "outline/Simplify.h"

#include <QList>
#include <memory>
#include <optional>
#include <utility>

class TBitmap;

// "Rand volgen": the user clicks anchors along an edge of the picture; the
// path between them follows the edge (the live wire), and the stretch from
// the last anchor to the pointer is shown as the pointer moves. This object
// decides what each step does; it is fed bitmap pixels and holds the path.
//
// It keeps a shallow copy of the picture for the edge terms: it is made when
// a path begins and dropped when it ends, and a command that changes the
// picture ends the path first, so the picture is never copied for it.
class TEdgeFollow {
public:
    // Where the pointer snaps to, with snapping on: the strongest edge
    // within this many bitmap pixels.
    static constexpr int SnapRadius = 3;
    // A click this near the first anchor, in view pixels, closes the path.
    static constexpr int CloseDistance = 5;

    explicit TEdgeFollow(const TBitmap& picture);
    ~TEdgeFollow();

    bool started() const { return !m_anchors.isEmpty(); }
    const QList<TPoint>& anchors() const { return m_anchors; }
    // The path through the anchors so far, pixel by pixel, first anchor to
    // last.
    const QList<TPoint>& fixedPath() const { return m_fixed; }
    // From the last anchor to the pointer; empty before the first anchor.
    const QList<TPoint>& livePath() const { return m_live; }

    // The pointer is over a bitmap pixel (kept inside the picture). With
    // snap, it counts as the strongest edge nearby; straight, the stretch
    // is a straight line instead of the edge's way. Returns where it counts.
    TPoint pointerAt(TPoint pixel, bool straight, bool snap);
    // A click: the first sets the first anchor; each later one fixes the
    // stretch to it and makes it the next anchor.
    void click(TPoint pixel, bool straight, bool snap);
    // Takes back the last anchor and its stretch; after the first, nothing
    // is left. The live stretch is gone until the pointer moves.
    void removeLastAnchor();
    // Whether a point (bitmap pixel) is within CloseDistance view pixels of
    // the first anchor at this zoom.
    bool nearFirstAnchor(TPoint pixel, const TZoomMapping& zoom) const;

    // The whole path, pixel by pixel: closed, back from the last anchor to
    // the first (along the edge, or straight); open, ending at the last
    // anchor. A closed path does not repeat its first pixel.
    QList<TPoint> path(bool closed, bool straight);

    // The path as the points to register: simplified within the deviation,
    // stretch by stretch, so every anchor is one of them. Empty when there is nothing to
    // register (an open path needs two anchors, a closed one three pixels).
    QList<TPoint> points(bool closed, bool straight, double deviation);

    // How many points the path so far (the live stretch included) would
    // register, open, at the deviation: for the status bar.
    int pointCount(double deviation) const;

private:
    QList<TPoint> stretchTo(TPoint pixel, bool straight);
    // Where each anchor is in the fixed path.
    QList<qsizetype> anchorIndices() const;

    TEdgeCosts m_costs;
    std::unique_ptr<TLiveWire> m_wire; // from the last anchor
    QList<TPoint> m_anchors;
    QList<qsizetype> m_fixedBefore; // the fixed path's length before each anchor's stretch
    QList<TPoint> m_fixed;
    QList<TPoint> m_live;
    // The fixed path's point count at a deviation, kept until it changes.
    mutable std::optional<std::pair<double, int>> m_fixedCount;
};
