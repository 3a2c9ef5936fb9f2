/*
 * Turns a region stored as runs per row into a frameless window masked to that shape, and paints
 * the picture under the region's bounding box into it. setRegion comes first: it fixes the bounds,
 * the scale, the window size and the mask. showBeside then places the window by that size, and
 * painting uses the same bounds and scale, so the picture lines up with the mask. The picture is
 * held by pointer and read at each paint. Hiding the window emits closed, whether a key, a click
 * or a caller caused it.
 */
#include "ui/ShapePreview.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <algorithm>
#include <cmath>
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
    // setRects expects rectangles that do not overlap, sorted from top to bottom and from left to
    // right within a row, so the order of the loops matters.
    m_region.setRects(rects.constData(), int(rects.size()));
    m_bounds = m_region.boundingRect();
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    m_scale = screen ? ScaleFor(m_bounds.size(), screen->availableGeometry().size()) : 1.0;
    if (m_scale == 1.0) {
        // An empty region gets scale 1.0 and lands here as a window of 1 by 1, which keeps the
        // divisions by the bounds in the other branch from meeting a zero.
        resize(m_bounds.size().expandedTo(QSize(1, 1)));
        setMask(m_region.translated(-m_bounds.topLeft()));
    } else {
        // The shape made small by sampling: each row of the window takes the
        // runs of the region's row under its middle, each run the window
        // pixels whose middles it holds (a region cannot be scaled).
        const QSize shown = (QSizeF(m_bounds.size()) * m_scale).toSize().expandedTo(QSize(1, 1));
        // The shown size is rounded to whole pixels, so each axis gets its own exact factor
        // instead of m_scale.
        const double sx = double(shown.width()) / m_bounds.width();
        const double sy = double(shown.height()) / m_bounds.height();
        QList<QRect> runs;
        for (int y = 0; y < shown.height(); ++y) {
            const int32_t row = m_bounds.top() + int32_t(std::floor((y + 0.5) / sy));
            for (const TSpanRegion::TRun& run : region.row(row)) {
                // With sx = 0.5 a run from 3 to 8 gives from = 1 and to = 4: the middles of pixels
                // 1, 2 and 3 fall on 3, 5 and 7. A run from 4 to 5 gives 2 and 2, holds no middle
                // and is dropped. Both ends use one formula, so runs that touch never share a
                // pixel.
                const int from = int(std::ceil((run.x0 - m_bounds.left()) * sx - 0.5));
                const int to = int(std::ceil((run.x1 - m_bounds.left()) * sx - 0.5));
                if (to > from)
                    runs.append(QRect(from, y, to - from, 1));
            }
        }
        QRegion mask;
        mask.setRects(runs.constData(), int(runs.size()));
        resize(shown);
        setMask(mask);
    }
    update();
}

double TShapePreview::ScaleFor(QSize shape, QSize screen)
{
    // What fits the screen is shown at 1:1; a larger shape, which could not
    // be seen whole and would hide the work, at half the screen.
    const QSize room = screen - QSize(2 * Gap, 2 * Gap);
    if (shape.isEmpty() || (shape.width() <= room.width() && shape.height() <= room.height()))
        return 1.0;
    // The smaller factor keeps both sides within half the screen: a 3000 by 1000 shape on 1920 by
    // 1080 takes min(0.32, 0.54) and shows at 960 by 320.
    return std::min(0.5 * screen.width() / shape.width(), 0.5 * screen.height() / shape.height());
}

QPoint TShapePreview::PlaceBeside(const QRect& screen, const QRect& window, QSize size, QPoint pointer)
{
    // The max keeps the upper limit from falling below the lower one, which std::clamp requires; a
    // preview taller than the screen starts at its top.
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
        // Squared distances are enough for comparing, and 64 bits keep them from overflowing. On a
        // tie the earlier corner stays.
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
    if (m_picture && m_scale == 1.0) {
        painter.drawImage(QPoint(0, 0), *m_picture, m_bounds);
    } else if (m_picture) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), *m_picture, QRectF(m_bounds));
    }
}

void TShapePreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        close();
        return;
    }
    // The pointer's offset from the window's corner, which each move subtracts again so that the
    // window does not jump: pressed at (510, 320) with the window at (500, 300), it is (10, 20).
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
