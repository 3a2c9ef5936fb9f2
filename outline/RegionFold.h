#pragma once

#include "outline/Point.h"

#include <QList>
#include <QRect>
#include <cstdint>
#include <vector>

// A set of pixels kept as runs along the rows: row y holds [x0, x1) runs in
// ascending order, apart and not touching.
class TSpanRegion {
public:
    struct TRun {
        int32_t x0;
        int32_t x1;
        friend bool operator==(const TRun&, const TRun&) = default;
    };

    bool isEmpty() const;
    bool contains(int32_t x, int32_t y) const;
    int64_t pixelCount() const;
    // The rows the region reaches, top and one past the bottom.
    int32_t top() const { return m_top; }
    int32_t bottom() const { return m_top + int32_t(m_rows.size()); }
    const std::vector<TRun>& row(int32_t y) const;

    // Every pixel of either, of this and not `other`, of both, of one of
    // them only.
    TSpanRegion united(const TSpanRegion& other) const;
    TSpanRegion subtracted(const TSpanRegion& other) const;
    TSpanRegion intersected(const TSpanRegion& other) const;
    TSpanRegion xored(const TSpanRegion& other) const;

    friend bool operator==(const TSpanRegion& a, const TSpanRegion& b);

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

private:
    void setRows(int32_t top, std::vector<std::vector<TRun>> rows);
    template <class Keep>
    TSpanRegion combined(const TSpanRegion& other, Keep keep) const;

    int32_t m_top = 0;
    std::vector<std::vector<TRun>> m_rows;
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
