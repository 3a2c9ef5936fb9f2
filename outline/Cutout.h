#pragma once

#include "outline/MaskOutline.h"
#include "outline/Point.h"

#include <QList>
#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;

// Cutting an object out of a photo from a box drawn round it: colour
// models of the object and of its surroundings (mixtures of Gaussians, the
// object's learnt from the box, the surroundings' from a ring outside it and
// from what the cut leaves out), a graph over the pixels with those costs
// and contrast-sensitive links between neighbours, and its minimum cut,
// learnt and cut again a few times. To be quick on a large box the cut is
// made on the box reduced to about `coarsePixels` cells, then again at full
// resolution only in a band round the boundary found there. Strokes mark
// pixels as the object or not; each is a hard constraint, and the cut goes
// on from the flow it had.

struct TCutoutStroke {
    QList<TPoint> points; // bitmap pixels, in the order drawn
    int radius = 1;       // the pixels within this distance of the line are marked
    bool object = true;   // the object, or not the object
};

struct TCutoutOptions {
    int64_t coarsePixels = 90000; // a larger box is cut reduced first
    int iterations = 4;           // rounds of learning the colours and cutting
    int scale = 0;                // the reduction; 0: from coarsePixels, 1: none
};

class TCutout {
public:
    // The smallest box taken, in either direction.
    static constexpr int MinBoxSide = 3;

    // ZavikError when the box does not lie within the picture or is smaller
    // than MinBoxSide.
    TCutout(const TBitmap& picture, const QRect& box, const TCutoutOptions& options = {});
    ~TCutout();
    TCutout(const TCutout&) = delete;
    TCutout& operator=(const TCutout&) = delete;

    QRect box() const;
    int scale() const;
    const QList<TCutoutStroke>& strokes() const;
    void addStroke(const TCutoutStroke& stroke);
    void removeLastStroke();

    // Whether the cut put a pixel of the box in the object (before the
    // largest part is picked and its holes filled).
    bool cutContains(int x, int y) const;
    // The object: the largest of the parts that hold the box's centre or an
    // object stroke, its specks of holes filled (a hundredth of its size or
    // less) and its larger holes kept, and a hole a stroke marks as not the
    // object kept whatever its size. Its outline first, then the holes kept,
    // each along pixel corners in bitmap pixels; empty when the cut found
    // nothing.
    const QList<TMaskOutline>& outlines() const;
    // Whether a pixel is in the object as the outlines give it.
    bool objectContains(int x, int y) const;

private:
    struct TState;
    std::unique_ptr<TState> m;
};
