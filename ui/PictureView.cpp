#include "ui/PictureView.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

// --- TImage ------------------------------------------------------------------

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::setGrid(bool grid)
{
    if (grid == m_grid)
        return;
    m_grid = grid;
    update();
}

void TImage::setImage(const QImage* image)
{
    m_image = image;
    update();
}

namespace {

// A grid line's colour over a pixel: darker over light pixels, lighter over
// dark ones, so the line shows on any picture.
inline QRgb GridOver(QRgb c)
{
    const int light = (qRed(c) * 77 + qGreen(c) * 150 + qBlue(c) * 29) >> 8;
    return light > 110 ? qRgb(qRed(c) * 5 / 8, qGreen(c) * 5 / 8, qBlue(c) * 5 / 8)
                       : qRgb(qRed(c) + (255 - qRed(c)) * 3 / 8, qGreen(c) + (255 - qGreen(c)) * 3 / 8,
                              qBlue(c) + (255 - qBlue(c)) * 3 / 8);
}

// The picture enlarged by a whole factor into a tile whose top-left is view
// pixel `origin`: every picture pixel repeated `factor` times across and
// down. Done here rather than by a scaled drawImage, whose setup costs more
// than the few pixels of a rubber band's strip. The view row of a picture
// row is built once, with the grid's columns in it where asked, and so is
// the grid's own row; every other view row is a copy of one of the two, so
// the grid costs a colour per picture pixel, not per view pixel.
void EnlargeInto(QImage& tile, const QImage& picture, int factor, QPoint origin, bool grid,
                 std::vector<QRgb>& rows)
{
    const int width = tile.width();
    rows.resize(size_t(width) * 2);
    QRgb* plain = rows.data();
    QRgb* line = plain + width; // the grid's row: the last of each block
    int builtFor = -1;          // the picture row that `plain` and `line` show
    for (int y = 0; y < tile.height(); ++y) {
        const int viewY = origin.y() + y;
        const int pictureY = viewY / factor;
        if (pictureY != builtFor) {
            builtFor = pictureY;
            const uchar* p = picture.constScanLine(pictureY) + (origin.x() / factor) * 3;
            if (factor == 1) {
                for (int x = 0; x < width; ++x, p += 3)
                    plain[x] = qRgb(p[2], p[1], p[0]);
            } else {
                // The first picture pixel may be cut by the tile's left edge.
                int run = factor - origin.x() % factor;
                for (int x = 0; x < width; p += 3, run = factor) {
                    const QRgb colour = qRgb(p[2], p[1], p[0]);
                    const int end = qMin(x + run, width);
                    std::fill(plain + x, plain + end, colour);
                    if (grid) {
                        const QRgb over = GridOver(colour);
                        std::fill(line + x, line + end, over);
                        if (x + run <= width)
                            plain[x + run - 1] = over; // the block's last column
                    }
                    x = end;
                }
            }
        }
        const QRgb* source = grid && viewY % factor == factor - 1 ? line : plain;
        std::memcpy(tile.scanLine(y), source, size_t(width) * sizeof(QRgb));
    }
}

} // namespace

void TImage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!m_image || m_image->isNull() || width() <= 0 || height() <= 0) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    const QImage& image = *m_image;
    const int factor = width() / image.width();
    const bool wholeFactor = factor >= 1 && width() == factor * image.width() && height() == factor * image.height()
        && image.format() == QImage::Format_BGR888;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Rectangle by rectangle: the band's strip is many small ones, and their
    // bounding box may be the whole view.
    for (const QRect& exposed : event->region()) {
        const QRect area = exposed & rect();
        if (area.isEmpty())
            continue;
        if (wholeFactor) {
            // In bands of a few rows, so that painting a whole screen at any
            // zoom needs only a small tile of memory.
            constexpr int BandRows = 64;
            for (int top = area.top(); top <= area.bottom(); top += BandRows) {
                const QRect band(area.left(), top, area.width(), qMin(BandRows, area.bottom() + 1 - top));
                if (m_tile.width() < band.width() || m_tile.height() < band.height())
                    m_tile = QImage(qMax(m_tile.width(), band.width()), BandRows, QImage::Format_RGB32);
                QImage tile(m_tile.bits(), band.width(), band.height(), m_tile.bytesPerLine(), QImage::Format_RGB32);
                EnlargeInto(tile, image, factor, band.topLeft(), m_grid && factor >= GridFromFactor, m_rows);
                painter.drawImage(band.topLeft(), tile);
            }
        } else {
            // A picture not shown at a whole factor of its size: whole
            // picture pixels covering the rectangle, stretched to their place.
            const double sx = double(width()) / image.width();
            const double sy = double(height()) / image.height();
            const int left = int(std::floor(area.left() / sx));
            const int top = int(std::floor(area.top() / sy));
            const int right = qMin(image.width(), int(std::ceil((area.right() + 1) / sx)));
            const int bottom = qMin(image.height(), int(std::ceil((area.bottom() + 1) / sy)));
            if (right <= left || bottom <= top)
                continue;
            const QRect source(left, top, right - left, bottom - top);
            const QRectF target(left * sx, top * sy, source.width() * sx, source.height() * sy);
            painter.setClipRect(area);
            painter.drawImage(target, image, QRectF(source));
            painter.setClipping(false);
        }
    }
}

// --- TPaintBox ---------------------------------------------------------------

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

static QPoint Position(const QMouseEvent* event)
{
    const QPointF p = event->position();
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

namespace {
// A one-pixel frame along the rectangle's edges, its inside left alone.
void FillFrame(QPainter& painter, const QRect& r, const QColor& colour)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), colour);
    painter.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), colour);
}
} // namespace

QRect TPaintBox::HandleRect(TPoint centre)
{
    return QRect(centre.X - HandleSize / 2, centre.Y - HandleSize / 2, HandleSize, HandleSize);
}

void TPaintBox::setHandles(const QList<TPoint>& points, int selected, const TZoomMapping& mapping)
{
    m_handles = points;
    m_selected = selected;
    m_handleMapping = mapping;
}

namespace {

// Bitmap pixels as the centres of their view blocks.
QPolygon TrailPolygon(const QList<TPoint>& path, const TZoomMapping& mapping)
{
    QPolygon polygon;
    polygon.reserve(path.size());
    for (const TPoint& p : path) {
        const TPoint c = mapping.pixelCentre(p);
        polygon.append(QPoint(c.X, c.Y));
    }
    return polygon;
}

// A bright line two pixels wide on a dark one four wide: seen on any picture.
void DrawTrail(QPainter& painter, const QPolygon& polygon, const QColor& colour)
{
    if (polygon.size() < 2)
        return;
    painter.setPen(QPen(QColor(0, 0, 0, 170), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(polygon);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(polygon);
}

constexpr int AnchorSize = 7;

} // namespace

void TPaintBox::setTrail(const QList<TPoint>& fixed, const QList<TPoint>& live, const QList<TPoint>& anchors,
                         const TZoomMapping& mapping)
{
    m_trailFixed = fixed;
    m_trailLive = live;
    m_trailAnchors = anchors;
    m_trailMapping = mapping;
}

QRect TPaintBox::TrailRect(const QList<TPoint>& path, const TZoomMapping& mapping)
{
    if (path.isEmpty())
        return {};
    const QRect bounds = TrailPolygon(path, mapping).boundingRect();
    const int spare = AnchorSize / 2 + 2;
    return bounds.adjusted(-spare, -spare, spare, spare);
}

void TPaintBox::paintEvent(QPaintEvent* event)
{
    if (!m_trailFixed.isEmpty() || !m_trailLive.isEmpty()) {
        QPainter painter(this);
        painter.setClipRect(event->rect());
        DrawTrail(painter, TrailPolygon(m_trailFixed, m_trailMapping), QColor(0, 220, 255));
        DrawTrail(painter, TrailPolygon(m_trailLive, m_trailMapping), QColor(255, 220, 0));
        for (const TPoint& a : m_trailAnchors) {
            const TPoint c = m_trailMapping.pixelCentre(a);
            const QRect r(c.X - AnchorSize / 2, c.Y - AnchorSize / 2, AnchorSize, AnchorSize);
            painter.fillRect(r, Qt::black);
            painter.fillRect(r.adjusted(1, 1, -1, -1), Qt::white);
        }
    }
    if (!m_handles.isEmpty()) {
        // Black square, white ring inside: seen on any picture, and the pixel
        // itself shows through the middle; the selected one is filled.
        QPainter painter(this);
        const QRect exposed = event->rect().adjusted(-HandleSize, -HandleSize, HandleSize, HandleSize);
        for (qsizetype i = 0; i < m_handles.size(); ++i) {
            const TPoint c = m_handleMapping.pixelCentre(m_handles[i]);
            if (!exposed.contains(c.X, c.Y))
                continue;
            const QRect r = HandleRect(c);
            if (i == m_selected) {
                painter.fillRect(r, Qt::black);
                painter.fillRect(r.adjusted(1, 1, -1, -1), QColor(255, 200, 0));
            } else {
                FillFrame(painter, r, Qt::black);
                FillFrame(painter, r.adjusted(1, 1, -1, -1), Qt::white);
            }
        }
    }
    if (!m_band)
        return;
    QPainter painter(this);
    // A black pen in the "not xor" mode inverts what lies beneath.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setPen(QPen(Qt::black, 0));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawLine(QPoint(m_band->from.X, m_band->from.Y), QPoint(m_band->to.X, m_band->to.Y));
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
    emit mouseDown(event->button(), event->modifiers(), Position(event));
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    reportPressPosition(Position(event));
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = true;
        m_releaseIsClick = false;
    }
    emit mouseDown(event->button(), event->modifiers(), Position(event));
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(Position(event));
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
    emit released(Position(event));
    if (click)
        emit clicked();
}

void TPaintBox::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the scroll box scrolls
        return;
    }
    // A notch is 120; touchpads send it in smaller parts.
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    if (steps != 0) {
        const QPointF p = event->position();
        emit zoomStep(steps, QPoint(int(std::floor(p.x())), int(std::floor(p.y()))));
    }
    event->accept();
}

// --- TPictureView ------------------------------------------------------------

TPictureView::TPictureView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ScrollBox1"));
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("PictureArea"));
    Image1 = new TImage(m_canvas);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image5 = new TImage(m_canvas);
    Image5->setObjectName(QStringLiteral("Image5"));
    Image5->setGeometry(402, 8, 20, 20);
    Image5->hide();
    PaintBox1 = new TPaintBox(m_canvas);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->raise();
    setWidget(m_canvas);
    m_autoScroll = new QTimer(this);
    m_autoScroll->setInterval(30);
    connect(m_autoScroll, &QTimer::timeout, this, &TPictureView::autoScrollTick);
}

TPictureView::~TPictureView()
{
    // The pictures are the document's, which may go first.
    Image1->setImage(nullptr);
    Image5->setImage(nullptr);
}

void TPictureView::showPicture(const QImage* picture, QSize bitmapSize, int factor)
{
    m_mapping = TZoomMapping(factor);
    Image1->setImage(picture);
    const QSize shown(int(int64_t{factor} * bitmapSize.width()), int(int64_t{factor} * bitmapSize.height()));
    Image1->setGeometry(QRect(QPoint(0, 0), shown));
    PaintBox1->setGeometry(Image1->geometry());
    m_canvas->resize(shown);
    Image1->update();
    wipeBand();
    // The handles and the path stay on their pixels at the new scale.
    PaintBox1->setHandles(PaintBox1->handles(), PaintBox1->selectedHandle(), m_mapping);
    PaintBox1->setTrail(PaintBox1->trailFixed(), PaintBox1->trailLive(), PaintBox1->trailAnchors(), m_mapping);
}

QPoint TPictureView::visiblePictureCentre() const
{
    const QRect picture(m_canvas->pos(), m_canvas->size());
    const QRect visible = picture & viewport()->rect();
    return visible.isEmpty() ? viewport()->rect().center() : visible.center();
}

QPoint TPictureView::scrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPointF TPictureView::bitmapPointAt(QPoint viewportPosition) const
{
    const QPoint onCanvas = viewportPosition - m_canvas->pos();
    return QPointF(onCanvas) / m_mapping.factor();
}

void TPictureView::zoomTo(QSize bitmapSize, int factor, QPointF focus, QPoint viewportPosition)
{
    showPicture(Image1->image(), bitmapSize, factor);
    // The focus point's new place on the canvas, brought under the position.
    const QPointF onCanvas = focus * factor;
    horizontalScrollBar()->setValue(int(std::lround(onCanvas.x() - viewportPosition.x())));
    verticalScrollBar()->setValue(int(std::lround(onCanvas.y() - viewportPosition.y())));
    Image1->repaint();
    PaintBox1->repaint();
}

void TPictureView::pictureChanged(const QRegion& bitmapArea)
{
    wipeBand();
    if (bitmapArea.isEmpty())
        return;
    QRegion shown;
    if (m_mapping.factor() == 1) {
        shown = bitmapArea;
    } else {
        QList<QRect> rects;
        for (const QRect& r : bitmapArea)
            rects.append(m_mapping.mapToView(r));
        // Scaling keeps the rectangles' banded order.
        shown.setRects(rects.constData(), int(rects.size()));
    }
    Image1->update(shown);
}

void TPictureView::showHandles(const QList<TPoint>& points, int selected)
{
    const QList<TPoint>& before = PaintBox1->handles();
    const int selectedBefore = PaintBox1->selectedHandle();
    const TZoomMapping& mapping = m_mapping;
    QRegion dirty;
    const auto mark = [&](TPoint p) { dirty += TPaintBox::HandleRect(mapping.pixelCentre(p)); };
    // An edit changes one point, or inserts or removes one: what matches at
    // both ends is left alone, so the repaint is a few handles' squares.
    qsizetype head = 0;
    const qsizetype common = std::min(before.size(), points.size());
    while (head < common && before[head] == points[head])
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && before[before.size() - 1 - tail] == points[points.size() - 1 - tail])
        ++tail;
    const qsizetype changed = (before.size() - head - tail) + (points.size() - head - tail);
    if (changed > 64) {
        dirty = PaintBox1->rect();
    } else {
        for (qsizetype i = head; i < before.size() - tail; ++i)
            mark(before[i]);
        for (qsizetype i = head; i < points.size() - tail; ++i)
            mark(points[i]);
    }
    if (selectedBefore != selected || changed > 0) {
        if (selectedBefore >= 0 && selectedBefore < before.size())
            mark(before[selectedBefore]);
        if (selected >= 0 && selected < points.size())
            mark(points[selected]);
    }
    PaintBox1->setHandles(points, selected, mapping);
    if (!dirty.isEmpty())
        PaintBox1->update(dirty);
}

void TPictureView::bringIntoView(TPoint bitmapPoint)
{
    const TPoint c = m_mapping.pixelCentre(bitmapPoint);
    ensureVisible(c.X, c.Y, 24, 24);
}

void TPictureView::showTrail(const QList<TPoint>& fixed, const QList<TPoint>& live, const QList<TPoint>& anchors)
{
    QRegion dirty = TPaintBox::TrailRect(PaintBox1->trailLive(), m_mapping);
    dirty += TPaintBox::TrailRect(live, m_mapping);
    // A click or Backspace changes the fixed part at its end; a move leaves it.
    if (fixed != PaintBox1->trailFixed() || anchors != PaintBox1->trailAnchors()) {
        dirty += TPaintBox::TrailRect(PaintBox1->trailFixed(), m_mapping);
        dirty += TPaintBox::TrailRect(fixed, m_mapping);
        dirty += TPaintBox::TrailRect(PaintBox1->trailAnchors(), m_mapping);
        dirty += TPaintBox::TrailRect(anchors, m_mapping);
    }
    PaintBox1->setTrail(fixed, live, anchors, m_mapping);
    if (!dirty.isEmpty())
        PaintBox1->update(dirty);
}

void TPictureView::setAutoScroll(bool on)
{
    m_autoScrollOn = on;
    if (!on)
        m_autoScroll->stop();
}

void TPictureView::autoScrollAt(QPoint overlayPosition)
{
    m_autoScrollPointer = overlayPosition;
    if (!m_autoScrollOn)
        return;
    const QPoint p = PaintBox1->mapTo(viewport(), overlayPosition);
    const QRect inner = viewport()->rect().adjusted(AutoScrollMargin, AutoScrollMargin, -AutoScrollMargin,
                                                    -AutoScrollMargin);
    if (inner.contains(p) || !viewport()->rect().contains(p))
        m_autoScroll->stop();
    else if (!m_autoScroll->isActive())
        m_autoScroll->start();
}

void TPictureView::autoScrollTick()
{
    const QPoint p = PaintBox1->mapTo(viewport(), m_autoScrollPointer);
    const QRect area = viewport()->rect();
    // The nearer the border, the faster: up to a margin's width a tick.
    const auto step = [](int distanceIn) { return std::clamp(AutoScrollMargin - distanceIn, 2, AutoScrollMargin); };
    int dx = 0;
    int dy = 0;
    if (p.x() < area.left() + AutoScrollMargin)
        dx = -step(p.x() - area.left());
    else if (p.x() > area.right() - AutoScrollMargin)
        dx = step(area.right() - p.x());
    if (p.y() < area.top() + AutoScrollMargin)
        dy = -step(p.y() - area.top());
    else if (p.y() > area.bottom() - AutoScrollMargin)
        dy = step(area.bottom() - p.y());
    const QPoint before = scrollPosition();
    horizontalScrollBar()->setValue(before.x() + dx);
    verticalScrollBar()->setValue(before.y() + dy);
    const QPoint moved = scrollPosition() - before;
    if (moved.isNull()) {
        m_autoScroll->stop(); // at the picture's end
        return;
    }
    // The pointer rests; the picture under it moved.
    m_autoScrollPointer += moved;
    emit autoScrolled(m_autoScrollPointer);
}

bool TPictureView::wantsModeKey(const QKeyEvent& event) const
{
    if (!m_modeKeys)
        return false;
    switch (event.key()) {
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

void TPictureView::keyPressEvent(QKeyEvent* event)
{
    if (m_modeKeys && m_modeKeys(*event)) {
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void TPictureView::keyReleaseEvent(QKeyEvent* event)
{
    if (m_modeKeys && m_modeKeys(*event)) {
        event->accept();
        return;
    }
    QScrollArea::keyReleaseEvent(event);
}

bool TPictureView::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab pick points while they are edited; Qt asks here
    // before it hands the key to keyPressEvent.
    if (m_modeKeys && hasFocus())
        return false;
    return QScrollArea::focusNextPrevChild(next);
}

void TPictureView::refreshOverlay()
{
    wipeBand();
    PaintBox1->repaint();
}

QRegion TPictureView::SegmentRegion(const TSegment& segment)
{
    // Pieces of at most 32 pixels along the longer axis, each with a pixel
    // to spare: a diagonal band across the whole view stays a thin strip.
    const QPoint a(segment.from.X, segment.from.Y);
    const QPoint b(segment.to.X, segment.to.Y);
    const QPoint d = b - a;
    const int length = qMax(qAbs(d.x()), qAbs(d.y()));
    const int pieces = qMax(1, (length + 31) / 32);
    QRegion region;
    QPoint previous = a;
    for (int i = 1; i <= pieces; ++i) {
        const QPoint next = a + QPoint(int(int64_t{d.x()} * i / pieces), int(int64_t{d.y()} * i / pieces));
        region += QRect(previous, next).normalized().adjusted(-1, -1, 1, 1);
        previous = next;
    }
    return region;
}

void TPictureView::showBand(const std::optional<TSegment>& erase, const std::optional<TSegment>& draw)
{
    PaintBox1->setBand(draw);
    QRegion dirty;
    if (erase)
        dirty += SegmentRegion(*erase);
    if (draw)
        dirty += SegmentRegion(*draw);
    if (!dirty.isEmpty())
        PaintBox1->update(dirty);
}

void TPictureView::wipeBand()
{
    const std::optional<TSegment> shown = m_band.shown();
    m_band.repainted();
    showBand(shown, std::nullopt);
}

void TPictureView::bandPressed()
{
    showBand(m_band.pressed(), std::nullopt);
}

void TPictureView::bandMoved(TPoint anchor, TPoint end)
{
    const TRubberBand::TMove move = m_band.moved(anchor, end);
    showBand(move.erase, move.draw);
}

void TPictureView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    emit resized();
}
