#pragma once

#include "registration/RubberBand.h"
#include "registration/ZoomMapping.h"

#include <QList>
#include <QPoint>
#include <QWidget>
#include <optional>
#include <QLineF>
#include <QRect>
#include <utility>

// The overlay over the picture: it paints nothing of its own but the rubber
// band, while points are edited their handles, and while an edge is followed
// its path; it receives every
// pointer event and reports positions in its own pixels. A left press released over it is a click; the second press of a
// double click counts only as a press, and its release makes no click.
// While a button is held the overlay keeps the pointer, so moves outside it
// still arrive.
//
// A press where no move was reported (the picture appeared or changed size
// under a resting pointer) is preceded by a move to the press position, so
// that a click registers the spot under the pointer rather than a stale one.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);
    // The band segment to paint, with an inverting pen; none paints nothing.
    void setBand(const std::optional<TSegment>& segment) { m_band = segment; }
    const std::optional<TSegment>& band() const { return m_band; }

    // The handles of the points being edited: small squares on the screen
    // at each point's pixel, the selected one filled. Never in the picture.
    void setHandles(const QList<TPoint>& points, int selected, const TZoomMapping& mapping);
    const QList<TPoint>& handles() const { return m_handles; }
    int selectedHandle() const { return m_selected; }
    // The handles of the other outlines' points, drawn fainter.
    void setOtherHandles(const QList<TPoint>& points) { m_otherHandles = points; }
    const QList<TPoint>& otherHandles() const { return m_otherHandles; }
    // The path of "Rand volgen" (bitmap pixels): the part through the
    // anchors, the live stretch to the pointer, the anchors themselves.
    void setTrail(const QList<TPoint>& fixed, const QList<TPoint>& live, const QList<TPoint>& anchors,
                  const TZoomMapping& mapping);
    const QList<TPoint>& trailFixed() const { return m_trailFixed; }
    const QList<TPoint>& trailLive() const { return m_trailLive; }
    const QList<TPoint>& trailAnchors() const { return m_trailAnchors; }
    // The view pixels a path covers as drawn, for repainting it.
    static QRect TrailRect(const QList<TPoint>& path, const TZoomMapping& mapping);
    // The view pixels a point's handle covers.
    static QRect HandleRect(TPoint centre);
    static constexpr int HandleSize = 9;
    // A press under way when the mode changes is not the new mode's click:
    // its release reports no click.
    void forgetPress() { m_releaseIsClick = false; }
    // "Object uitsnijden" on the screen: the box being drawn or cut in, the
    // strokes (bitmap pixels; the object's or not), the outlines found
    // (pixel corners), and while a cut is under way a mark turning a step
    // at each busyStep in the box's corner. An empty box shows nothing.
    struct TCutoutLayer {
        QRect box; // bitmap pixels
        QList<std::pair<QList<TPoint>, bool>> strokes;
        QList<QList<TPoint>> outlines;
        int strokeWidth = 3; // view pixels
        bool busy = false;
        int busyStep = 0;
    };
    void setCutout(const TCutoutLayer& layer, const TZoomMapping& mapping)
    {
        m_cutout = layer;
        m_cutoutMapping = mapping;
    }
    const TCutoutLayer& cutout() const { return m_cutout; }
    // The mark of a cut under way a step on, and the view pixels it covers.
    void setCutoutBusyStep(int step) { m_cutout.busyStep = step; }
    QRect cutoutBusyRect() const;
    // The outlines on the overlay (never in the picture): each a line
    // through its points in a colour of its own, the current one wider
    // and on a dark edge, so that it stands out on any picture.
    struct TOutlineLayer {
        QList<TPoint> points; // bitmap pixels
        bool closed = false;
        QRgb colour = 0;
        bool current = false;
        friend bool operator==(const TOutlineLayer&, const TOutlineLayer&) = default;
    };
    void setOutlines(const QList<TOutlineLayer>& outlines, const TZoomMapping& mapping)
    {
        m_outlines = outlines;
        m_outlinesMapping = mapping;
    }
    const QList<TOutlineLayer>& outlines() const { return m_outlines; }
    // The part of the line from a to b within the rectangle (Liang and
    // Barsky's clip); none when it misses it.
    static std::optional<QLineF> ClipLine(QPointF a, QPointF b, const QRectF& r);
    // How far past its line an outline is drawn, in view pixels.
    static constexpr int OutlineSpare = 5;

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    void mouseMove(QPoint position);
    void clicked();
    // The second press of a double click with the left button.
    void doubleClicked(QPoint position);
    // Every release of the left button that went down over the overlay.
    void released(QPoint position);
    // Any button let go, the left one too (before `released`).
    void buttonReleased(Qt::MouseButton button, QPoint position);
    // Ctrl and the wheel over the picture: one zoom step in or out.
    void zoomStep(int steps, QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void reportPressPosition(QPoint position);
    void paintCutout(QPainter& painter);
    void paintOutlines(QPainter& painter, const QRect& exposed);
    QList<TOutlineLayer> m_outlines;
    TZoomMapping m_outlinesMapping;
    TCutoutLayer m_cutout;
    TZoomMapping m_cutoutMapping;

    std::optional<QPoint> m_lastMove;
    std::optional<TSegment> m_band;
    QList<TPoint> m_handles; // bitmap pixels
    QList<TPoint> m_otherHandles;
    int m_selected = -1;
    TZoomMapping m_handleMapping;
    QList<TPoint> m_trailFixed;
    QList<TPoint> m_trailLive;
    QList<TPoint> m_trailAnchors;
    TZoomMapping m_trailMapping;
    bool m_leftPressed = false;
    bool m_releaseIsClick = false;
    int m_wheelRemainder = 0;
};
