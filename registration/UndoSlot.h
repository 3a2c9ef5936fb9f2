#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>

class TBitmap;

// The one undo snapshot: the picture as it was before the last click, kept
// only where that click's drawing could change it. A click on a photo then
// costs what its line costs, not a copy of the photo, and undo still gives
// back exactly the picture before the click.
//
// The snapshot belongs to one picture: `generation` names it, and a picture
// replaced since (new, open, clear) takes nothing from a stale snapshot.
class TUndoSlot {
public:
    // Replaces the snapshot with the area of the picture (may be empty).
    void take(const TBitmap& picture, const QRect& area, uint64_t generation);
    // Puts the snapshot back into the picture; returns the area it restored,
    // empty when the snapshot is of another picture or holds no pixels.
    QRect restoreInto(TBitmap& picture, uint64_t generation) const;

    const QRect& area() const { return m_area; }
    const QImage& pixels() const { return m_pixels; }

private:
    QRect m_area;
    QImage m_pixels;
    uint64_t m_generation = 0;
};
