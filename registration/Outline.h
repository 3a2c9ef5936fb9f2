#pragma once

#include "registration/OutlineDrawing.h"
#include "registration/RegistrationState.h"
#include "registration/ZoomMapping.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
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
    // When that segment was drawn, among every segment of every outline: the
    // picture is the original with the segments drawn in this order.
    uint64_t order = 0;
    // A point several outlines hold as one has their common number here; 0
    // for a point of one outline.
    uint64_t share = 0;
    friend bool operator==(const TOutlinePoint& a, const TOutlinePoint& b)
    {
        return a.at == b.at && a.xOffset == b.xOffset && a.yOffset == b.yOffset && a.edgeRelative == b.edgeRelative
            && a.pen.color == b.pen.color && a.pen.width == b.pen.width && a.drawn == b.drawn && a.order == b.order
            && a.share == b.share;
    }
};

// The segment from the last point back to the first of an outline that is
// closed: drawn in its own pen, at its own time.
struct TClosing {
    TPen pen;
    bool drawn = false;
    uint64_t order = 0;
};

// A segment as the picture draws it.
struct TOutlineSegment {
    TPoint from;
    TPoint to;
    TPen pen;
    bool drawn = false;
    uint64_t order = 0;
};

// What a press over the view would take: a point, or the segment that ends
// at a point.
struct TOutlineHit {
    enum class Kind : uint8_t { None, Point, Segment };
    Kind kind = Kind::None;
    int index = -1; // the point; for a segment, the point it ends at
};

// A registered outline: its name, its role in the region, the points in
// order, each with its offsets, edge choice and the pen of the segment that
// leads to it. Segment i runs from point i - 1 to point i (i >= 1) and is on
// the picture when point i says so; a closed outline has segment size(), from
// its last point back to its first. Its lines: point i is comma line i and
// assignment lines 2i and 2i + 1, numbered name[i].
class TOutline {
public:
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    // What it is, in free words another tool's class names it by ("cup"):
    // repeats allowed, empty unless given; the name stays an identifier.
    const QString& label() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }
    // Whether its points lie on pixel corners (a traced or cut outline, a
    // mask's) rather than naming pixels (clicked, edited, read as pixels):
    // formats with fractions write each as its own reader rasterises it.
    bool cornerPoints() const { return m_cornerPoints; }
    void setCornerPoints(bool corners) { m_cornerPoints = corners; }
    // A hole ("Gat") cuts out of the region; a shape ("Vorm") adds to it.
    bool hole() const { return m_hole; }
    void setHole(bool hole) { m_hole = hole; }
    bool closed() const { return m_closing.has_value(); }
    const std::optional<TClosing>& closing() const { return m_closing; }
    void setClosing(std::optional<TClosing> closing) { m_closing = closing; }
    // Segments 1 to segmentEnd() - 1 exist: one past the last point's
    // segment, or past the closing one.
    int segmentEnd() const { return size() + (closed() && size() >= 2 ? 1 : 0); }
    TOutlineSegment segment(int index) const;
    // A point's record, for changes that keep its place (its share number).
    TOutlinePoint& record(int index) { return m_records[size_t(index)]; }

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
    bool segmentDrawn(int index) const
    {
        if (index == size() && index >= 2 && m_closing)
            return m_closing->drawn;
        return index >= 1 && index < size() && m_records[size_t(index)].drawn;
    }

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
    // The segment (drawn or not, the closing one included) passing nearest
    // to the view position, within `radius` view pixels of the line between
    // the two handles.
    TOutlineHit segmentAt(TPoint view, const TZoomMapping& mapping, int radius) const;

private:
    std::vector<TOutlinePoint> m_records;
    QList<TPoint> m_points;
    QString m_name = QStringLiteral("Punten");
    QString m_label;
    bool m_hole = false;
    bool m_cornerPoints = false;
    std::optional<TClosing> m_closing;
};
