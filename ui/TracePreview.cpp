/*
 * Shows a picture with a traced outline and its seed over it, in a view that can be zoomed and
 * dragged. Two values hold the whole view: the scale, and the picture point at the top-left
 * corner. Wheel, drag and framing change only these and ask for a repaint, and painting derives
 * every position from them through toView and toPicture. Set the picture before the outline, as
 * framing needs the picture's size.
 */
#include "ui/TracePreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

TTracePreview::TTracePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Preview"));
    setToolTip(QStringLiteral("Draai het wieltje om te zoomen, sleep om te verschuiven, dubbelklik om de vorm "
                              "weer in beeld te brengen"));
    setCursor(Qt::OpenHandCursor);
}

void TTracePreview::setPicture(const QImage& picture)
{
    // Only the address is kept, while the small copy below is a snapshot: later changes to the
    // picture reach it only through another call.
    m_picture = &picture;
    // The whole picture, made small once: zoomed out, painting it costs the
    // preview's pixels, not the photo's.
    const QSize area = size().isEmpty() ? QSize(420, 320) : size();
    // Capped at 1, so a small picture is never enlarged here: 4000 x 3000 in 400 x 300 gives 0.1.
    // A null picture divides by zero in floating point, which gives infinity and leaves 1.
    m_overviewScale = std::min({1.0, double(area.width()) / picture.width(), double(area.height()) / picture.height()});
    m_overview = m_overviewScale < 1
        ? picture.scaled(picture.size() * m_overviewScale, Qt::KeepAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_RGB32)
        : picture.convertToFormat(QImage::Format_RGB32);
    m_scale = smallestScale();
    m_origin = QPointF();
    update();
}

void TTracePreview::setOutline(const QList<TPoint>& outline, TPoint seed)
{
    m_outline = outline;
    m_seed = seed;
    // Framed on the region the first time there is one; after that the
    // user's zoom and place stay as the outline changes.
    if (!m_framed && !outline.isEmpty()) {
        // Spent even when frame() returns early for want of a picture.
        m_framed = true;
        frameOutline();
    }
    update();
}

double TTracePreview::smallestScale() const
{
    if (!m_picture || m_picture->isNull())
        return 1;
    return std::min({1.0, double(width()) / m_picture->width(), double(height()) / m_picture->height()});
}

void TTracePreview::frame(const QRectF& area)
{
    if (!m_picture || area.isEmpty())
        return;
    // The margin is 15% plus 4 picture pixels a side: an area of 100 x 50 becomes 138 x 73, and
    // the fixed part gives even a single point some room.
    const QRectF roomy = area.adjusted(-area.width() * 0.15 - 4, -area.height() * 0.15 - 4, area.width() * 0.15 + 4,
                                       area.height() * 0.15 + 4);
    m_scale = std::clamp(std::min(width() / roomy.width(), height() / roomy.height()), smallestScale(), LargestScale);
    m_origin = roomy.center() - QPointF(width(), height()) / (2 * m_scale);
    update();
}

void TTracePreview::frameOutline()
{
    if (m_outline.isEmpty())
        return;
    // Uniting skips a rectangle of zero width and height, so each point gets a tiny size to count.
    QRectF box;
    for (const TPoint& p : m_outline)
        box |= QRectF(p.X, p.Y, 1e-9, 1e-9);
    frame(box);
}

void TTracePreview::zoomAbout(QPointF viewPoint, double scale)
{
    // Read before the scale changes. From scale 1 and origin 0, zooming to 2 about (100, 50) moves
    // the origin to (50, 25), which leaves that point in place.
    const QPointF held = toPicture(viewPoint);
    m_scale = std::clamp(scale, smallestScale(), LargestScale);
    m_origin = held - viewPoint / m_scale;
    update();
}

void TTracePreview::wheelEvent(QWheelEvent* event)
{
    // Fine wheels and touchpads send parts of a notch, so the rest is carried over: three steps of
    // 50 make one notch and leave 30.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches != 0)
        zoomAbout(event->position(), m_scale * std::pow(1.25, notches));
    event->accept();
}

void TTracePreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        m_grab = toPicture(event->position());
        setCursor(Qt::ClosedHandCursor);
    }
}

void TTracePreview::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_grab)
        return;
    // Solves toView for the origin that puts the grabbed point under the pointer, so no error
    // builds up over the drag.
    m_origin = *m_grab - event->position() / m_scale;
    update();
}

void TTracePreview::mouseReleaseEvent(QMouseEvent*)
{
    m_grab.reset();
    setCursor(Qt::OpenHandCursor);
}

void TTracePreview::mouseDoubleClickEvent(QMouseEvent*)
{
    frameOutline();
}

void TTracePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    if (!m_picture || m_picture->isNull())
        return;
    // The visible part of the picture, from the small copy while it has the
    // pixels needed, else from the picture itself, enlarged without smoothing.
    const QRectF visible = QRectF(toPicture(QPointF(0, 0)), toPicture(QPointF(width(), height())))
                               .intersected(QRectF(QPointF(0, 0), QSizeF(m_picture->size())));
    if (!visible.isEmpty()) {
        const QRectF target(toView(visible.topLeft()), toView(visible.bottomRight()));
        // The 1% of slack keeps the small copy in use when the scales differ slightly.
        if (m_scale <= m_overviewScale * 1.01) {
            const QRectF source(visible.topLeft() * m_overviewScale, visible.size() * m_overviewScale);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(target, m_overview, source);
        } else {
            // Whole pixels, so each shows as a sharp block.
            const QRect pixels = visible.toAlignedRect() & m_picture->rect();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, m_scale < 1);
            // QRect's bottomRight is the last pixel inside, so one is added to reach its outer
            // edge.
            painter.drawImage(QRectF(toView(pixels.topLeft()), toView(pixels.bottomRight() + QPoint(1, 1))),
                              *m_picture, QRectF(pixels));
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_outline.isEmpty()) {
        QPolygonF outline;
        outline.reserve(m_outline.size());
        for (const TPoint& p : m_outline)
            outline << toView(QPointF(p.X, p.Y));
        painter.setBrush(Qt::NoBrush);
        // The wider white line leaves a rim round the red one, visible on dark and light pictures
        // alike.
        painter.setPen(QPen(QColor(255, 255, 255), 3));
        painter.drawPolygon(outline);
        painter.setPen(QPen(QColor(200, 0, 0), 1.5));
        painter.drawPolygon(outline);
        // The points themselves, where they are far enough apart to tell.
        if (m_outline.size() <= 400 || m_scale >= 4) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(200, 0, 0));
            for (const QPointF& p : outline)
                if (rect().adjusted(-3, -3, 3, 3).contains(p.toPoint()))
                    painter.drawEllipse(p, 2.5, 2.5);
        }
    }
    // The seed.
    painter.setPen(QPen(QColor(0, 160, 255), 2));
    // Half a pixel further, to mark the middle of the seed's pixel and not its corner.
    const QPointF seed = toView(QPointF(m_seed.X + 0.5, m_seed.Y + 0.5));
    painter.drawLine(seed - QPointF(5, 0), seed + QPointF(5, 0));
    painter.drawLine(seed - QPointF(0, 5), seed + QPointF(0, 5));
}
