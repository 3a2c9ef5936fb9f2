#pragma once

#include "registration/RegistrationState.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <optional>

// The trace dialog's view of the picture with the outline over it. It starts
// framed on the region, so an outline on a big photo can be judged; the
// wheel zooms about the pointer (from the whole picture to 32 screen pixels
// a picture pixel), a drag pans, a double click frames the region again.
// Pixels show sharp when enlarged. Nothing is drawn into the picture.
class TTracePreview : public QWidget {
    Q_OBJECT
public:
    explicit TTracePreview(QWidget* parent = nullptr);

    // The picture must outlive the preview.
    void setPicture(const QImage& picture);
    void setOutline(const QList<TPoint>& outline, TPoint seed);
    // Shows the rectangle of picture pixels whole, with a margin.
    void frame(const QRectF& area);
    void frameOutline();

    // Screen pixels a picture pixel, and the picture point at the view's
    // top-left corner.
    double scale() const { return m_scale; }
    QPointF origin() const { return m_origin; }
    QPointF toView(QPointF picturePoint) const { return (picturePoint - m_origin) * m_scale; }
    QPointF toPicture(QPointF viewPoint) const { return viewPoint / m_scale + m_origin; }
    static constexpr double LargestScale = 32;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    double smallestScale() const;
    void zoomAbout(QPointF viewPoint, double scale);

    const QImage* m_picture = nullptr;
    QImage m_overview; // the picture at the scale that shows it whole, made once
    double m_overviewScale = 1;
    QList<TPoint> m_outline;
    TPoint m_seed;
    bool m_framed = false;
    double m_scale = 1;
    QPointF m_origin;
    std::optional<QPointF> m_grab; // the picture point held by a drag
    int m_wheelRemainder = 0;
};
