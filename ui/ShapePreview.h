#pragma once

#include "registration/RegistrationState.h"

#include <QPoint>
#include <QPolygon>
#include <QWidget>

class QImage;

// The region the registered points make, as a window: borderless, always
// on top, cut to the polygon (the winding rule, as a region is made from
// the points) and showing the picture at 1:1 through the cut. Dragged to
// move; closed by a click of the right button or by Escape.
class TShapePreview : public QWidget {
    Q_OBJECT
public:
    explicit TShapePreview(QWidget* parent = nullptr);

    // The outline in bitmap pixels and the picture it cuts from, which must
    // outlive the preview or be set anew.
    void setOutline(const QList<TPoint>& points, const QImage* picture);
    const QPolygon& outline() const { return m_outline; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPolygon m_outline; // in bitmap pixels
    QRect m_bounds;     // of the outline, in bitmap pixels
    const QImage* m_picture = nullptr;
    QPoint m_grab;
};
