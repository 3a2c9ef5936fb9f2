#pragma once

#include "registration/OutlineDrawing.h"
#include "registration/RegistrationState.h"
#include "registration/ZoomMapping.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One registered point, kept with everything its click decided, so that an
// edit can write its lines and draw its segment again exactly as the click
// did.
struct TOutlinePoint {
    TPoint at;               // bitmap pixels
    int32_t xOffset = 0;     // the origin offsets its texts were written with
    int32_t yOffset = 0;
    bool edgeRelative = false;
    TPen pen;                // the pen of the segment that ends at this point
    bool drawn = false;      // that segment is on the picture
    friend bool operator==(const TOutlinePoint& a, const TOutlinePoint& b)
    {
        return a.at == b.at && a.xOffset == b.xOffset && a.yOffset == b.yOffset && a.edgeRelative == b.edgeRelative
            && a.pen.color == b.pen.color && a.pen.width == b.pen.width && a.drawn == b.drawn;
    }
};

// What a press over the view would take: a point, or the segment that ends
// at a point.
struct TOutlineHit {
    enum class Kind : uint8_t { None, Point, Segment };
    Kind kind = Kind::None;
    int index = -1; // the point; for a segment, the point it ends at
};

// The registered outline: the points in order, each with its offsets, edge
// choice and the pen of the segment that leads to it. Segment i runs from
// point i - 1 to point i (i >= 1) and is on the picture when point i says so.
// Its lines: point i is comma line i and assignment lines 2i and 2i + 1,
// numbered Punten[i].
class TOutline {
public:
    int size() const { return int(m_records.size()); }
    bool isEmpty() const { return m_records.empty(); }
    const TOutlinePoint& operator[](int index) const { return m_records[size_t(index)]; }
    // The points alone, in bitmap pixels: what the outline is made of.
    const QList<TPoint>& points() const { return m_points; }

    void append(const TOutlinePoint& point);
    void removeLast();
    void clear();
    void insert(int index, const TOutlinePoint& point);
    void remove(int index);
    void moveTo(int index, TPoint at);

    // Whether segment `index` is drawn on the picture.
    bool segmentDrawn(int index) const { return index >= 1 && index < size() && m_records[size_t(index)].drawn; }

    // The point's texts as its click wrote them: the coordinate plus the
    // origin offsets it was registered with.
    QString xText(int index) const;
    QString yText(int index) const;
    QString commaLine(int index) const;
    // The assignment pair, plain or relative to the edges of a picture of
    // width x height, as the point was registered.
    QString xLine(int index, int32_t width, int32_t height) const;
    QString yLine(int index, int32_t width, int32_t height) const;
    // Lines for points `from` to the end: comma lines, or assignment pairs.
    QStringList commaLines(int from = 0) const;
    QStringList assignmentLines(int from, int32_t width, int32_t height) const;

    // The point whose handle lies nearest to the view position, within
    // `radius` view pixels; the later one of equals, as its handle is on top.
    TOutlineHit pointAt(TPoint view, const TZoomMapping& mapping, int radius) const;
    // The segment (drawn or not) passing nearest to the view position, within
    // `radius` view pixels of the line between the two handles.
    TOutlineHit segmentAt(TPoint view, const TZoomMapping& mapping, int radius) const;

private:
    std::vector<TOutlinePoint> m_records;
    QList<TPoint> m_points;
};
