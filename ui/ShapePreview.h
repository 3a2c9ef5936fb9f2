#pragma once

#include "outline/RegionFold.h"

#include <QPoint>
#include <QRegion>
#include <QWidget>

class QImage;

// The region the registered outlines make, as a window: borderless, above
// the main window (a tool window of it, so never above a dialog), cut to
// the region (each outline's polygon by the winding rule, as
// a region is made from the points, shapes added and holes cut in order)
// and showing the picture at 1:1 through the cut; a region larger than the
// screen, at half the screen's size. Dragged to move; closed by
// a click of the right button or by Escape.
class TShapePreview : public QWidget {
    Q_OBJECT
public:
    explicit TShapePreview(QWidget* parent = nullptr);

    // The region in bitmap pixels and the picture it cuts from, which must
    // outlive the preview or be set anew.
    void setRegion(const TSpanRegion& region, const QImage* picture);
    // The window's shape, in bitmap pixels.
    const QRegion& region() const { return m_region; }
    // Shows it beside the window, off the picture and the dialogs that
    // open over the window, where the screen has room.
    void showBeside(const QWidget& window);
    // Where a preview of `size` goes: right of the window, else left of it,
    // below, above; where none has room, the corner of the screen farthest
    // from the pointer. All in global coordinates.
    static QPoint PlaceBeside(const QRect& screen, const QRect& window, QSize size, QPoint pointer);
    static constexpr int Gap = 8;
    // The factor a shape of `shape` is shown at on a screen of `screen`:
    // 1 where it fits, else what makes it half the screen.
    static double ScaleFor(QSize shape, QSize screen);
    double scale() const { return m_scale; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRegion m_region; // in bitmap pixels
    QRect m_bounds;   // of the region, in bitmap pixels
    const QImage* m_picture = nullptr;
    QPoint m_grab;
    double m_scale = 1.0;
};
