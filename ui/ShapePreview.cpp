#include "ui/ShapePreview.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TShapePreview::TShapePreview(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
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
    for (int32_t y = region.top(); y < region.bottom(); ++y)
        for (const TSpanRegion::TRun& run : region.row(y))
            rects.append(QRect(run.x0, y, run.x1 - run.x0, 1));
    m_region.setRects(rects.constData(), int(rects.size()));
    m_bounds = m_region.boundingRect();
    resize(m_bounds.size().expandedTo(QSize(1, 1)));
    setMask(m_region.translated(-m_bounds.topLeft()));
    update();
}

QPoint TShapePreview::PlaceBeside(const QRect& screen, const QRect& window, QSize size, QPoint pointer)
{
    const int y = std::clamp(window.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    const int x = std::clamp(window.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    const QPoint candidates[] = {
        {window.right() + 1 + Gap, y},
        {window.left() - Gap - size.width(), y},
        {x, window.bottom() + 1 + Gap},
        {x, window.top() - Gap - size.height()},
    };
    for (const QPoint& at : candidates)
        if (screen.contains(QRect(at, size)))
            return at;
    // No room beside it: the corner farthest from the pointer.
    const QPoint corners[] = {
        {screen.left() + Gap, screen.top() + Gap},
        {screen.right() + 1 - Gap - size.width(), screen.top() + Gap},
        {screen.left() + Gap, screen.bottom() + 1 - Gap - size.height()},
        {screen.right() + 1 - Gap - size.width(), screen.bottom() + 1 - Gap - size.height()},
    };
    QPoint best = corners[0];
    qint64 farthest = -1;
    for (const QPoint& corner : corners) {
        const QPoint centre = QRect(corner, size).center() - pointer;
        const qint64 d = qint64(centre.x()) * centre.x() + qint64(centre.y()) * centre.y();
        if (d > farthest) {
            farthest = d;
            best = corner;
        }
    }
    return best;
}

void TShapePreview::showBeside(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    move(PlaceBeside(area, window.frameGeometry(), size(), QCursor::pos()));
    show();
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
