#pragma once

#include "outline/Point.h"

#include <QList>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

// A set of pixels kept as bands of rows: the rows y0 to y1 - 1 of a band all
// hold the same [x0, x1) runs, in ascending order, apart and not touching.
// A polygon's region costs what its edges make of it (a band wherever a
// crossing moves to another pixel, or an edge starts or ends), not the rows
// it spans: a triangle a million rows tall and a few pixels wide is a few
// bands.
class TSpanRegion {
public:
    struct TRun {
        int32_t x0;
        int32_t x1;
        friend bool operator==(const TRun&, const TRun&) = default;
    };
    struct TBand {
        int32_t y0;
        int32_t y1;
        std::vector<TRun> runs;
        friend bool operator==(const TBand&, const TBand&) = default;
    };

    bool isEmpty() const { return m_bands.empty(); }
    bool contains(int32_t x, int32_t y) const;
    int64_t pixelCount() const;
    // The rows the region reaches, top and one past the bottom (0 and 0
    // when it is empty).
    int32_t top() const { return m_bands.empty() ? 0 : m_bands.front().y0; }
    int32_t bottom() const { return m_bands.empty() ? 0 : m_bands.back().y1; }
    // The smallest rectangle holding every pixel (empty for no pixel).
    QRect boundingRect() const;
    const std::vector<TRun>& row(int32_t y) const;
    // Its bands, top to bottom; no band is empty, and no two bands that
    // meet hold the same runs.
    const std::vector<TBand>& bands() const { return m_bands; }

    // Every pixel of either, of this and not `other`, of both, of one of
    // them only.
    TSpanRegion united(const TSpanRegion& other) const;
    TSpanRegion subtracted(const TSpanRegion& other) const;
    TSpanRegion intersected(const TSpanRegion& other) const;
    TSpanRegion xored(const TSpanRegion& other) const;
    // Whether a pixel lies in both, without making their intersection.
    bool meets(const TSpanRegion& other) const;
    // The region mirrored in its diagonal: pixel (x, y) becomes (y, x), so
    // that its bands are runs of columns (as COCO's masks count them).
    TSpanRegion transposed() const;

    // Where a region's columns go in or out of it: columns x0 to x1 - 1
    // change at row y (each column's changes, in order, bound its runs).
    struct TFlip {
        int32_t x0, x1, y;
    };
    std::vector<TFlip> flips() const;
    // The region mirrored from the one given by its flips, made without the
    // one itself (a mask read down its columns, say): FromFlips(r.flips())
    // is r.transposed().
    static TSpanRegion FromFlips(const std::vector<TFlip>& flips);
    // The same a stretch at a time: columns x0 to x1 - 1 change at the rows
    // given, in order (so their runs are [rows[0], rows[1]), ...), for a
    // caller that wants no region of them (COCO's counts, say).
    static void SweepFlips(const std::vector<TFlip>& flips,
                           const std::function<void(int32_t x0, int32_t x1, const std::vector<int32_t>& rows)>& stretch);

    friend bool operator==(const TSpanRegion& a, const TSpanRegion& b) { return a.m_bands == b.m_bands; }

    // The pixels a polygon with corners at these points covers, as a polygon
    // region of the window system is made: pixel (x, y) is sampled at the
    // point (x, y), its top left corner; a sample on a left or top edge is
    // inside, on a right or bottom edge outside (so the square of corners
    // 0,0 and 10,10 covers pixels 0 to 9 both ways). Inside is where the
    // outline winds round the sample (the winding rule, a region's polygon
    // fill mode), or with `evenOdd`, where it crosses an odd number of times. Only the
    // pixels within `clip` are made (a picture's rectangle, say): a point
    // typed far away costs nothing.
    static TSpanRegion FromPolygon(const QList<TPoint>& points, const QRect& clip, bool evenOdd = false);
    // Several polygons filled as one: their crossings counted together.
    static TSpanRegion FromPolygons(const QList<QList<TPoint>>& polygons, const QRect& clip, bool evenOdd);
    // A rectangle's pixels.
    static TSpanRegion FromRect(const QRect& rect);
    // Bands given top to bottom, each with its runs in order (runs that meet
    // are joined, empty bands dropped, equal neighbours merged).
    static TSpanRegion FromBands(std::vector<TBand> bands);

private:
    template <class Keep>
    TSpanRegion combined(const TSpanRegion& other, Keep keep) const;
    // Appends a band below the others, merged with the last when they meet
    // and hold the same runs.
    void append(int32_t y0, int32_t y1, std::vector<TRun>&& runs);

    std::vector<TBand> m_bands;
};

// An outline as the region fold takes it: its points and whether it cuts
// out ("Gat") or adds ("Vorm").
struct TRegionPart {
    QList<TPoint> points;
    bool hole = false;
};

// The region several outlines make, folded in their order: a shape is
// added, a hole cut out of what is there so far, each filled by the winding
// rule, as polygon regions of the window system are combined (CombineRgn
// with RGN_OR and RGN_DIFF). An outline of fewer than three points covers
// nothing. The pixels within `clip`.
TSpanRegion FoldRegion(const QList<TRegionPart>& parts, const QRect& clip);
