#pragma once

#include "outline/MaskOutline.h"
#include "outline/Point.h"

#include <QList>
#include <QRect>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;

// Cutting an object out of a photo from a box drawn round it: colour
// models of the object and of its surroundings (mixtures of Gaussians, the
// object's learnt from the box, the surroundings' from a ring outside it and
// from what the cut leaves out), a graph over the pixels with those costs
// and contrast-sensitive links between neighbours, and its minimum cut,
// learnt and cut again a few times. The costs are reckoned in the box's own
// units (a box of some 90,000 of them), so that a photo gives the same cut
// at any size. The cut is first made on a grid of about `coarsePixels`
// cells laid over the box whatever its size in pixels, then, where the
// cells are larger than pixels, again at full resolution only in a band
// round the boundary found there.
//
// A stroke marks pixels as the object or not: each is a hard constraint, and
// it changes only what it reaches, the cells of the other side joined to it
// without crossing an edge (by the geodesic distance over the colours) and
// not far from it; those teach its side's colours. A stroke of the object
// keeps all the object there was; one of the surroundings takes away only
// from the part it touches. Every part an object stroke touches is kept.
//
// A cut may be made and used on a thread other than the window's: it keeps
// its own shallow copy of the picture and shares nothing else, so hand it a
// TBitmap copied on the thread that owns the picture, and use each TCutout
// from one thread at a time. Cancelling (TCutoutOptions::cancel): a cut
// whose making was cancelled is empty (no outlines, and strokes do nothing);
// a stroke added under a cancel leaves the cut exactly as it was before the
// call. cancelled() tells either, until the next call starts. Taking a
// stroke back cuts nothing (what was before it is kept), so it is never
// cancelled.

struct TCutoutStroke {
    QList<TPoint> points; // bitmap pixels, in the order drawn
    int radius = 1;       // the pixels within this distance of the line are marked
    bool object = true;   // the object, or not the object
};

struct TCutoutOptions {
    int64_t coarsePixels = 30000; // the cells of the first cut, whatever the box's size
    int iterations = 3;           // rounds of learning the colours and cutting
    int scale = 0;                // pixels to a cell's side; 0: from coarsePixels
    // Set from any thread to give up the work under way (the cut from the
    // box, a stroke added or taken back): it ends within a few milliseconds
    // and cancelled() says so. Read, never written; it must outlive the cut.
    const std::atomic<bool>* cancel = nullptr;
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
    // The pixels to a side of the cells first cut (below 1 where the box
    // has fewer pixels than the cells).
    double scale() const;
    const QList<TCutoutStroke>& strokes() const;
    // Whether the last operation (the making, or the last addStroke) was
    // given up because the cancel flag was set.
    bool cancelled() const;
    // Another flag for the operations to come (nullptr: none), as a worker
    // thread gives each request a flag of its own.
    void setCancel(const std::atomic<bool>* cancel);
    void addStroke(const TCutoutStroke& stroke);
    void removeLastStroke();

    // Whether the cut put a pixel of the box in the object (before the
    // largest part is picked and its holes filled).
    bool cutContains(int x, int y) const;
    // The object: from the box alone the largest part of the cut; after a
    // stroke, every part that holds some of the object before it or a pixel
    // an object stroke marks. Its specks of holes are filled (a hundredth of
    // its size or less), its larger holes kept, and a hole a stroke marks as
    // not the object kept whatever its size. The parts' outlines first, the
    // largest first, then the holes kept, each along pixel corners in bitmap
    // pixels; empty when the cut found nothing.
    const QList<TMaskOutline>& outlines() const;
    // Whether a pixel is in the object as the outlines give it.
    bool objectContains(int x, int y) const;

private:
    struct TState;
    std::unique_ptr<TState> m;
};
