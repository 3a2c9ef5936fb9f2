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

void TShapePreview::setOutline(const QList<TPoint>& points, const QImage* picture)
{
    m_picture = picture;
    m_outline.clear();
    for (const TPoint& p : points)
        m_outline << QPoint(p.X, p.Y);
    // The points' box, their last column and row included.
    m_bounds = m_outline.boundingRect();
    resize(m_bounds.size().expandedTo(QSize(1, 1)));
    setMask(QRegion(m_outline.translated(-m_bounds.topLeft()), Qt::WindingFill));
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
    emit closed();
}
