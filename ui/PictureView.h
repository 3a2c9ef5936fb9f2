#pragma once

#include "registration/RubberBand.h"
#include "registration/ZoomMapping.h"

#include <QList>
#include <QPoint>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QImage;
class QTimer;

// Shows a picture stretched to the widget's own size, every bitmap pixel a
// block of screen pixels (no smoothing), painting only the exposed part. It
// keeps no copy: a zoomed view costs no memory beyond one small tile.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    // The picture is the document's; it must outlive this widget or be reset.
    void setImage(const QImage* image);
    const QImage* image() const { return m_image; }
    // A thin grid between the picture's pixels, from 400 % on; drawn on the
    // screen only, never into the picture.
    void setGrid(bool grid);
    bool grid() const { return m_grid; }
    static constexpr int GridFromFactor = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* m_image = nullptr;
    bool m_grid = false;
    QImage m_tile; // scratch for the enlarged pixels of one band of rows
    std::vector<QRgb> m_rows; // scratch for one enlarged row, plain and gridded
};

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

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    void mouseMove(QPoint position);
    void clicked();
    // The second press of a double click with the left button.
    void doubleClicked(QPoint position);
    // Every release of the left button that went down over the overlay.
    void released(QPoint position);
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

    std::optional<QPoint> m_lastMove;
    std::optional<TSegment> m_band;
    QList<TPoint> m_handles; // bitmap pixels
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

// The picture area: a scroll box holding the picture `Image1`, the hidden
// `Image5` that holds the undo snapshot, and the overlay `PaintBox1` lying
// exactly over the picture. It owns the mapping between view and bitmap
// pixels and the rubber band's painting: it knows which segment is on the
// screen, so moving the band repaints only the band's own thin strip.
class TPictureView : public QScrollArea {
    Q_OBJECT
public:
    explicit TPictureView(QWidget* parent = nullptr);
    ~TPictureView() override;

    TImage* Image1 = nullptr;
    TImage* Image5 = nullptr;
    TPaintBox* PaintBox1 = nullptr;

    const TZoomMapping& mapping() const { return m_mapping; }
    const TRubberBand& rubberBand() const { return m_band; }

    // Shows the bitmap (which must outlive the view or be replaced) at the
    // zoom factor, in a view of bitmapSize x factor; the band is wiped.
    void showPicture(const QImage* picture, QSize bitmapSize, int factor);
    // A new factor for the same picture, keeping the bitmap point `focus`
    // (bitmap coordinates) at the viewport position `viewportPosition`.
    void zoomTo(QSize bitmapSize, int factor, QPointF focus, QPoint viewportPosition);
    // The centre of the part of the picture the viewport shows, in viewport
    // coordinates.
    QPoint visiblePictureCentre() const;
    QPoint scrollPosition() const;
    // The bitmap point at a viewport position, fractional.
    QPointF bitmapPointAt(QPoint viewportPosition) const;
    // Some bitmap pixels changed: repaint them; the band is wiped.
    void pictureChanged(const QRegion& bitmapArea);
    // Repaints the whole overlay area now; the band is wiped.
    void refreshOverlay();

    // The rubber band: a press erases what is shown; a move erases the shown
    // segment and shows the new one.
    void bandPressed();
    void bandMoved(TPoint anchor, TPoint end);

    // The thin strip of view pixels a segment covers, for repainting it.
    static QRegion SegmentRegion(const TSegment& segment);

    // While a mode is on (editing points, following an edge) the view takes
    // its keys (arrows, Tab, Delete, Backspace, Enter, ...): they go to the
    // handler, which says whether it used them; what it leaves does what it
    // does in any scroll box.
    using TModeKeyHandler = std::function<bool(const QKeyEvent&)>;
    void setModeKeys(TModeKeyHandler handler) { m_modeKeys = std::move(handler); }
    bool modeKeysOn() const { return bool(m_modeKeys); }
    // A key typed elsewhere in the window, handed to the mode: whether it
    // used it.
    bool takeModeKey(const QKeyEvent& event) { return m_modeKeys && m_modeKeys(event); }
    // Whether the mode takes this key at all, asked before a shortcut
    // bound to it would fire: the keys the modes use.
    bool wantsModeKey(const QKeyEvent& event) const;
    // The handles follow the points; only those that changed are repainted.
    void showHandles(const QList<TPoint>& points, int selected);
    // Scrolls, if need be, so that the point's handle is in sight.
    void bringIntoView(TPoint bitmapPoint);

    // The path of "Rand volgen" on the screen: only what changed is
    // repainted, the live stretch at every move.
    void showTrail(const QList<TPoint>& fixed, const QList<TPoint>& live, const QList<TPoint>& anchors);
    // While on, a pointer (overlay position) resting near the viewport's
    // border scrolls the view that way, a little every tick, and reports
    // the overlay position now under it with autoScrolled.
    void setAutoScroll(bool on);
    void autoScrollAt(QPoint overlayPosition);
    static constexpr int AutoScrollMargin = 24;

signals:
    void resized();
    void autoScrolled(QPoint overlayPosition);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void wipeBand();
    void showBand(const std::optional<TSegment>& erase, const std::optional<TSegment>& draw);

    void autoScrollTick();

    QWidget* m_canvas = nullptr;
    QTimer* m_autoScroll = nullptr;
    bool m_autoScrollOn = false;
    QPoint m_autoScrollPointer; // overlay position
    TZoomMapping m_mapping;
    TRubberBand m_band;
    TModeKeyHandler m_modeKeys;
};
