#include "ui/PictureView.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <cmath>
#include <algorithm>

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
    PaintBox1->installEventFilter(this); // a pan comes before the overlay's presses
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

void TPictureView::showPicture(const QImage* picture, QSize bitmapSize, const TZoomMapping& zoom)
{
    // The zoom first: a new picture then makes its reduced copy once.
    Image1->setZoom(zoom);
    Image1->setImage(picture); // the same object may hold other pixels now
    place(bitmapSize, zoom);
}

void TPictureView::place(QSize bitmapSize, const TZoomMapping& zoom)
{
    m_mapping = zoom;
    Image1->setZoom(zoom);
    const QSize shown = zoom.viewSize(bitmapSize);
    Image1->setGeometry(QRect(QPoint(0, 0), shown));
    PaintBox1->setGeometry(Image1->geometry());
    m_canvas->resize(shown);
    Image1->update();
    wipeBand();
    // The handles and the path stay on their pixels at the new scale.
    PaintBox1->setHandles(PaintBox1->handles(), PaintBox1->selectedHandle(), m_mapping);
    PaintBox1->setTrail(PaintBox1->trailFixed(), PaintBox1->trailLive(), PaintBox1->trailAnchors(), m_mapping);
    PaintBox1->setOutlines(PaintBox1->outlines(), m_mapping);
}

// The result is in viewport coordinates. If no part of the canvas is visible, the middle of the
// viewport stands in.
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
    return QPointF(onCanvas) / m_mapping.scale();
}

void TPictureView::zoomTo(QSize bitmapSize, const TZoomMapping& zoom, QPointF focus, QPoint viewportPosition)
{
    place(bitmapSize, zoom);
    // The focus point's new place on the canvas, brought under the position.
    const QPointF onCanvas = focus * zoom.scale();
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
    if (m_mapping.numerator() == 1 && m_mapping.denominator() == 1) {
        shown = bitmapArea;
    } else if (m_mapping.whole()) {
        QList<QRect> rects;
        for (const QRect& r : bitmapArea)
            rects.append(m_mapping.mapToView(r));
        // Scaling keeps the rectangles' banded order.
        shown.setRects(rects.constData(), int(rects.size()));
    } else {
        // Below 100 % neighbouring areas may share view pixels; the reduced
        // copy is brought up to date under each.
        for (const QRect& r : bitmapArea)
            shown += Image1->pictureChanged(r);
    }
    Image1->update(shown);
}

namespace {

// The handles that differ between two lists of points: an edit changes one
// point, or inserts or removes one; what matches at both ends is left
// alone, so the repaint is a few handles' squares. Empty when all is the
// same; the whole overlay past 64 changes.
QRegion ChangedHandles(const QList<TPoint>& before, const QList<TPoint>& after, const TZoomMapping& mapping,
                       const QRect& whole, qsizetype* changedCount)
{
    // Compares from both ends. From A B C D to A X C D, head is 1 and tail is 2, which leaves B
    // and X: changed is 2, and both squares are repainted.
    QRegion dirty;
    qsizetype head = 0;
    const qsizetype common = std::min(before.size(), after.size());
    while (head < common && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    // The limit keeps the tail from running into the head. From A A to A A A the head takes 2 and
    // the tail gets 0, so changed is 1; without it the same points would be counted twice.
    while (tail < common - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const qsizetype changed = (before.size() - head - tail) + (after.size() - head - tail);
    if (changedCount)
        *changedCount = changed;
    if (changed > 64)
        return whole;
    for (qsizetype i = head; i < before.size() - tail; ++i)
        dirty += TPaintBox::HandleRect(mapping.pixelCentre(before[i]));
    for (qsizetype i = head; i < after.size() - tail; ++i)
        dirty += TPaintBox::HandleRect(mapping.pixelCentre(after[i]));
    return dirty;
}

} // namespace

void TPictureView::showHandles(const QList<TPoint>& points, int selected, const QList<TPoint>& others)
{
    const QList<TPoint> before = PaintBox1->handles();
    const int selectedBefore = PaintBox1->selectedHandle();
    const TZoomMapping& mapping = m_mapping;
    qsizetype changed = 0;
    // Has to run before setHandles() below, which overwrites the old list.
    QRegion dirty = ChangedHandles(before, points, mapping, PaintBox1->rect(), &changed);
    // The index alone does not tell whether the selection moved. If 2 stays selected while a point
    // is inserted at 0, the old point 2 becomes 3 and loses its fill, though ChangedHandles() sees
    // it as unchanged; so the old and new selected squares are both added.
    if (selectedBefore != selected || changed > 0) {
        // An index of -1 or past the end means there is no square to repaint.
        if (selectedBefore >= 0 && selectedBefore < before.size())
            dirty += TPaintBox::HandleRect(mapping.pixelCentre(before[selectedBefore]));
        if (selected >= 0 && selected < points.size())
            dirty += TPaintBox::HandleRect(mapping.pixelCentre(points[selected]));
    }
    dirty += ChangedHandles(PaintBox1->otherHandles(), others, mapping, PaintBox1->rect(), nullptr);
    PaintBox1->setHandles(points, selected, mapping);
    PaintBox1->setOtherHandles(others);
    if (!dirty.isEmpty())
        PaintBox1->update(dirty);
}

void TPictureView::showOutlines(const QList<TPaintBox::TOutlineLayer>& outlines)
{
    const QList<TPaintBox::TOutlineLayer> before = PaintBox1->outlines();
    QRegion dirty;
    const auto whole = [this](const TPaintBox::TOutlineLayer& o) { return outlineRegion(o, 0, int(o.points.size())); };
    if (before.size() != outlines.size()) {
        for (const auto& o : before)
            dirty += whole(o);
        for (const auto& o : outlines)
            dirty += whole(o);
    } else {
        for (qsizetype i = 0; i < outlines.size(); ++i) {
            const TPaintBox::TOutlineLayer& a = before[i];
            const TPaintBox::TOutlineLayer& b = outlines[i];
            if (a == b)
                continue;
            if (a.colour != b.colour || a.current != b.current || a.closed != b.closed) {
                dirty += whole(a);
                dirty += whole(b);
                continue;
            }
            // The points that differ, with a segment either side of them.
            qsizetype head = 0;
            const qsizetype common = std::min(a.points.size(), b.points.size());
            while (head < common && a.points[head] == b.points[head])
                ++head;
            qsizetype tail = 0;
            while (tail < common - head && a.points[a.points.size() - 1 - tail] == b.points[b.points.size() - 1 - tail])
                ++tail;
            // A point closing the outline changes the closing segment too.
            const auto changed = [&](const TPaintBox::TOutlineLayer& o) {
                QRegion r = outlineRegion(o, int(head) - 1, int(o.points.size() - tail));
                if (o.closed && head == 0)
                    r += outlineRegion(o, int(o.points.size()) - 1, int(o.points.size()) - 1 + 1);
                return r;
            };
            dirty += changed(a);
            dirty += changed(b);
        }
    }
    PaintBox1->setOutlines(outlines, m_mapping);
    if (!dirty.isEmpty())
        PaintBox1->update(dirty);
}

void TPictureView::bringIntoView(TPoint bitmapPoint)
{
    const TPoint c = m_mapping.pixelCentre(bitmapPoint);
    // Keeps 24 view pixels free around the point where the picture allows.
    ensureVisible(c.X, c.Y, 24, 24);
}

void TPictureView::showTrail(const QList<TPoint>& fixed, const QList<TPoint>& live, const QList<TPoint>& anchors)
{
    // The live part follows the pointer, so its old and new areas are repainted on each call.
    QRegion dirty = TPaintBox::TrailRect(PaintBox1->trailLive(), m_mapping);
    dirty += TPaintBox::TrailRect(live, m_mapping);
    // A click or Backspace changes the fixed part at its end; a move leaves it.
    if (fixed != PaintBox1->trailFixed() || anchors != PaintBox1->trailAnchors()) {
        dirty += TPaintBox::TrailRect(PaintBox1->trailFixed(), m_mapping);
        dirty += TPaintBox::TrailRect(fixed, m_mapping);
        // TrailRect() adds a margin that fits the anchor squares, so it serves for a list of
        // anchors as well.
        dirty += TPaintBox::TrailRect(PaintBox1->trailAnchors(), m_mapping);
        dirty += TPaintBox::TrailRect(anchors, m_mapping);
    }
    PaintBox1->setTrail(fixed, live, anchors, m_mapping);
    if (!dirty.isEmpty())
        PaintBox1->update(dirty);
}

void TPictureView::setAutoScroll(bool on)
{
    // Switching on starts nothing yet; the timer waits for autoScrollAt() to report a pointer near
    // the border.
    m_autoScrollOn = on;
    if (!on)
        m_autoScroll->stop();
}

void TPictureView::autoScrollAt(QPoint overlayPosition)
{
    // Stored even while scrolling is off, so the last position is known.
    m_autoScrollPointer = overlayPosition;
    if (!m_autoScrollOn)
        return;
    const QPoint p = PaintBox1->mapTo(viewport(), overlayPosition);
    const QRect inner = viewport()->rect().adjusted(AutoScrollMargin, AutoScrollMargin, -AutoScrollMargin,
                                                    -AutoScrollMargin);
    // The timer runs only while the pointer is in the strip between the inner rectangle and the
    // viewport's border; the middle and anything outside stop it.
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
    // Five pixels from the border the step is AutoScrollMargin - 5, and never less than 2, so the
    // inner rim of the strip still scrolls. Left and up are negative.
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
    // The bars cut values to their range, so this is the distance really scrolled, which may be
    // shorter than asked or zero.
    const QPoint moved = scrollPosition() - before;
    if (moved.isNull()) {
        m_autoScroll->stop(); // at the picture's end
        return;
    }
    // The pointer rests; the picture under it moved.
    m_autoScrollPointer += moved;
    // The stored position is in overlay pixels, so it grew by the scrolled distance: from 300, a
    // scroll of 10 gives 310, the same spot in the viewport. Listeners get the point now under the
    // resting pointer.
    emit autoScrolled(m_autoScrollPointer);
}

bool TPictureView::wantsModeKey(const QKeyEvent& event) const
{
    // Without a handler no key is claimed; otherwise the key code alone decides, whatever the
    // modifiers.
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

void TPictureView::holdSpace(bool held)
{
    if (held == m_spaceHeld)
        return;
    m_spaceHeld = held;
    emit spaceHeldChanged(held);
    if (held && !m_cursorBeforePan) {
        m_cursorBeforePan = PaintBox1->cursor();
        PaintBox1->setCursor(m_pan ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    } else if (!held && !m_pan && m_cursorBeforePan) {
        PaintBox1->setCursor(*m_cursorBeforePan);
        m_cursorBeforePan.reset();
    }
}

bool TPictureView::panEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    // A pan begins with no other button held: one held already is a drag
    // under way, which its release must still end.
    const bool alone = event->buttons() == button;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_pan) {
            m_eatenButtons |= button; // another button during a pan: nothing, nor its release
            return true;
        }
        if (m_spaceHeld) {
            // While Space is held no press registers, nor its release.
            if ((button == Qt::LeftButton || button == Qt::MiddleButton) && alone)
                beginPan(event);
            else
                m_eatenButtons |= button;
            return true;
        }
        if (button == Qt::MiddleButton) {
            // The press counts as every press does (it anchors the band,
            // in overlay pixels, so it stays where it went down); what the
            // button does after it is the pan's, and its release is no one's.
            if (alone)
                beginPan(event);
            else
                m_eatenButtons |= button;
            return false;
        }
        m_eatenButtons &= ~button; // a press of its own: its release is its own
        return false;
    case QEvent::MouseMove:
        if (!m_pan)
            return false;
        {
            const QPointF moved = event->globalPosition() - m_pan->grabbed;
            horizontalScrollBar()->setValue(m_pan->scroll.x() - int(std::lround(moved.x())));
            verticalScrollBar()->setValue(m_pan->scroll.y() - int(std::lround(moved.y())));
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (m_pan && button == m_pan->button) {
            m_pan.reset();
            if (m_spaceHeld) {
                PaintBox1->setCursor(Qt::OpenHandCursor);
            } else if (m_cursorBeforePan) {
                PaintBox1->setCursor(*m_cursorBeforePan);
                m_cursorBeforePan.reset();
            }
            return true;
        }
        {
            const bool eaten = m_eatenButtons & button;
            m_eatenButtons &= ~button;
            return eaten;
        }
    default:
        return false;
    }
}

void TPictureView::beginPan(const QMouseEvent* event)
{
    m_pan = TPan{event->button(), event->globalPosition(), scrollPosition()};
    if (!m_cursorBeforePan)
        m_cursorBeforePan = PaintBox1->cursor();
    PaintBox1->setCursor(Qt::ClosedHandCursor);
}

bool TPictureView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PaintBox1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return panEvent(static_cast<QMouseEvent*>(event));
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void TPictureView::focusOutEvent(QFocusEvent* event)
{
    holdSpace(false); // its release goes elsewhere
    QScrollArea::focusOutEvent(event);
}

void TPictureView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            holdSpace(true);
        event->accept();
        return;
    }
    if (m_modeKeys && m_modeKeys(*event)) {
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void TPictureView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat())
            holdSpace(false);
        event->accept();
        return;
    }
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
    // Wiped first, so that the immediate repaint below no longer draws the band.
    wipeBand();
    PaintBox1->repaint();
}

QRegion TPictureView::outlineRegion(const TPaintBox::TOutlineLayer& outline, int from, int to) const
{
    const int n = int(outline.points.size());
    if (n == 0)
        return {};
    const auto at = [&](int i) { return m_mapping.pixelCentre(outline.points[(i % n + n) % n]); };
    constexpr int Spare = TPaintBox::OutlineSpare;
    QRegion region;
    from = std::max(0, from);
    to = std::min(to, n - 1);
    if (from > to)
        return region;
    // Only the part in sight is repainted: at 800 % a segment may be
    // thousands of pixels long, and a region of its whole strip costs more
    // to make than the paint.
    const QRectF sight = QRectF(QRect(scrollPosition(), viewport()->size())).adjusted(-Spare, -Spare, Spare, Spare);
    const auto strip = [&](TPoint a, TPoint b) {
        if (const std::optional<QLineF> line = TPaintBox::ClipLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y), sight)) {
            const QPoint p = line->p1().toPoint(), q = line->p2().toPoint();
            region += SegmentRegion(TSegment{TPoint{p.x(), p.y()}, TPoint{q.x(), q.y()}}, Spare + 1);
        }
    };
    strip(at(from), at(from));
    for (int i = from; i < to; ++i)
        strip(at(i), at(i + 1));
    if (outline.closed && n > 2 && to == n - 1)
        strip(at(n - 1), at(0));
    return region;
}

QRegion TPictureView::SegmentRegion(const TSegment& segment, int spare)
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
        region += QRect(previous, next).normalized().adjusted(-spare, -spare, spare, spare);
        previous = next;
    }
    return region;
}

void TPictureView::showBand(const std::optional<TSegment>& erase, const std::optional<TSegment>& draw)
{
    // The new segment, or none, is set before any repaint, so the old line vanishes simply because
    // its area is painted again without it.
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
    // Fetched before m_band is told of the repaint, so that the segment still on the screen is the
    // one erased.
    const std::optional<TSegment> shown = m_band.shown();
    m_band.repainted();
    showBand(shown, std::nullopt);
}

void TPictureView::bandPressed()
{
    // Whatever segment pressed() hands back is erased, and nothing new is drawn.
    showBand(m_band.pressed(), std::nullopt);
}

void TPictureView::bandMoved(TPoint anchor, TPoint end)
{
    const TRubberBand::TMove move = m_band.moved(anchor, end);
    showBand(move.erase, move.draw);
}

void TPictureView::resizeEvent(QResizeEvent* event)
{
    // The base class adjusts the scroll bars first, so slots of resized() find the new layout.
    QScrollArea::resizeEvent(event);
    emit resized();
}
