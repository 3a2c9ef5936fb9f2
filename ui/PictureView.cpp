#include "ui/PictureView.h"

#include "document/Bitmap.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::setBitmap(const TBitmap* bitmap)
{
    m_bitmap = bitmap;
    update();
}

void TImage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    if (!m_bitmap || m_bitmap->isEmpty() || width() <= 0 || height() <= 0) {
        painter.fillRect(exposed, palette().window());
        return;
    }
    const QImage& image = m_bitmap->image();
    const double sx = double(width()) / image.width();
    const double sy = double(height()) / image.height();
    // Whole bitmap pixels covering the exposed rectangle, drawn at their
    // stretched place; the clip keeps the painting to what was exposed.
    const int left = int(std::floor(exposed.left() / sx));
    const int top = int(std::floor(exposed.top() / sy));
    const int right = qMin(image.width(), int(std::ceil((exposed.right() + 1) / sx)));
    const int bottom = qMin(image.height(), int(std::ceil((exposed.bottom() + 1) / sy)));
    if (right <= left || bottom <= top)
        return;
    const QRect source(left, top, right - left, bottom - top);
    const QRectF target(left * sx, top * sy, source.width() * sx, source.height() * sy);
    painter.setClipRect(exposed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image, QRectF(source));
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

static QPoint Position(const QMouseEvent* event)
{
    const QPointF p = event->position();
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

void TPaintBox::reportPressPosition(QPoint position)
{
    if (m_lastMove != position) {
        m_lastMove = position;
        emit mouseMove(position);
    }
}

void TPaintBox::mousePressEvent(QMouseEvent* event)
{
    reportPressPosition(Position(event));
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = true;
        m_releaseIsClick = true;
    }
    emit mouseDown(event->button(), Position(event));
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    reportPressPosition(Position(event));
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = true;
        m_releaseIsClick = false;
    }
    emit mouseDown(event->button(), Position(event));
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    m_lastMove = Position(event);
    emit mouseMove(*m_lastMove);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_leftPressed)
        return;
    m_leftPressed = false;
    const bool click = m_releaseIsClick && rect().contains(Position(event));
    m_releaseIsClick = false;
    if (click)
        emit clicked();
}
