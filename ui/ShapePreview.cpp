/*
 * Turns a region of pixel runs into a window mask and paints the matching part of the picture
 * through it. setRegion sets picture, bounds, size and mask together, and later paints read them.
 */
#include "ui/ShapePreview.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TShapePreview::TShapePreview(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ShapePreview"));
    setWindowTitle(QStringLiteral("Vorm"));
    setFocusPolicy(Qt::StrongFocus);
}

void TShapePreview::setRegion(const TSpanRegion& region, const QImage* picture)
{
    m_picture = picture;
    m_region = QRegion();
    QList<QRect> rects;
    // A run excludes x1: x0 = 3 and x1 = 7 give 4 pixels. setRects needs rectangles sorted by y,
    // then x, without overlap, so each row's runs must come left to right.
    for (int32_t y = region.top(); y < region.bottom(); ++y)
        for (const TSpanRegion::TRun& run : region.row(y))
            rects.append(QRect(run.x0, y, run.x1 - run.x0, 1));
    m_region.setRects(rects.constData(), int(rects.size()));
    m_bounds = m_region.boundingRect();
    resize(m_bounds.size().expandedTo(QSize(1, 1)));
    setMask(m_region.translated(-m_bounds.topLeft()));
    update();
}

void TShapePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_picture)
        painter.drawImage(QPoint(0, 0), *m_picture, m_bounds);
}

void TShapePreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        close();
        return;
    }
    // Pointer at (510, 300) and window at (500, 280) give (10, 20); every move subtracts it, so
    // the grabbed spot stays under the pointer.
    m_grab = event->globalPosition().toPoint() - pos();
}

void TShapePreview::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_grab);
}

void TShapePreview::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TShapePreview::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Sent from the hide, so a plain hide() reports it as well as close().
    emit closed();
}
