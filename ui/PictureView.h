#pragma once

#include "registration/RubberBand.h"
#include "registration/ZoomMapping.h"
#include "ui/Image.h"
#include "ui/PaintBox.h"

#include <QCursor>
#include <QList>
#include <QPoint>
#include <QScrollArea>
#include <functional>
#include <optional>

class QTimer;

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
    // zoom, in a view of the zoom's size for it; the band is wiped.
    void showPicture(const QImage* picture, QSize bitmapSize, const TZoomMapping& zoom);
    // A new zoom for the same picture, keeping the bitmap point `focus`
    // (bitmap coordinates) at the viewport position `viewportPosition`.
    void zoomTo(QSize bitmapSize, const TZoomMapping& zoom, QPointF focus, QPoint viewportPosition);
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
    static QRegion SegmentRegion(const TSegment& segment, int spare = 1);
    // The thin strips the segments from point `from` to point `to` (the
    // closing one too where `to` reaches the last point) cover as drawn.
    QRegion outlineRegion(const TPaintBox::TOutlineLayer& outline, int from, int to) const;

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
    // The handles follow the points (and, fainter, the other outlines'
    // points); only those that changed are repainted.
    void showHandles(const QList<TPoint>& points, int selected, const QList<TPoint>& others = {});
    // The outlines on the overlay; only the stretches that changed are
    // repainted (a click, the segment it adds).
    void showOutlines(const QList<TPaintBox::TOutlineLayer>& outlines);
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

    // Panning: a drag with the middle button, or with the left while Space
    // is held, moves the view under the pointer. The middle press itself
    // still reaches the overlay as any press does (it anchors the band);
    // while Space is held a press of any button reaches nothing else: it
    // registers nothing.
    bool spaceHeld() const { return m_spaceHeld; }
    bool panning() const { return m_pan.has_value(); }

signals:
    void resized();
    void autoScrolled(QPoint overlayPosition);
    void spaceHeldChanged(bool held);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QSize bitmapSize, const TZoomMapping& zoom);
    void wipeBand();
    void showBand(const std::optional<TSegment>& erase, const std::optional<TSegment>& draw);

    void autoScrollTick();
    void holdSpace(bool held);
    bool panEvent(QMouseEvent* event);
    void beginPan(const QMouseEvent* event);

    QWidget* m_canvas = nullptr;
    QTimer* m_autoScroll = nullptr;
    bool m_autoScrollOn = false;
    QPoint m_autoScrollPointer; // overlay position
    TZoomMapping m_mapping;
    TRubberBand m_band;
    TModeKeyHandler m_modeKeys;
    bool m_spaceHeld = false;
    struct TPan {
        Qt::MouseButton button;
        QPointF grabbed; // global position
        QPoint scroll;   // the scroll position then
    };
    std::optional<TPan> m_pan;
    Qt::MouseButtons m_eatenButtons; // pressed where their release must reach no one
    std::optional<QCursor> m_cursorBeforePan; // the overlay's own, while a hand shows
};
