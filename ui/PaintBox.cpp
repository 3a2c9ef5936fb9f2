#include "ui/PaintBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <optional>
#include <algorithm>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is held, and mouseMove would stay
    // silent for a hovering pointer.
    setMouseTracking(true);
}

static QPoint Position(const QMouseEvent* event)
{
    // Rounds down, not toward zero: during a drag past the left edge, -0.5 has to become -1, since
    // a plain cast would give 0, a pixel inside the widget.
    const QPointF p = event->position();
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

namespace {
// A one-pixel frame along the rectangle's edges, its inside left alone.
void FillFrame(QPainter& painter, const QRect& r, const QColor& colour)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    // The sides skip the top and bottom rows, so no corner is painted twice; at partial opacity a
    // doubled corner would come out stronger than the rest.
    painter.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), colour);
    painter.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), colour);
}
} // namespace

QRect TPaintBox::HandleRect(TPoint centre)
{
    // The size is odd, so the centre pixel sits exactly in the middle: 9 / 2 is 4, and a centre at
    // 100 covers 96 to 104.
    return QRect(centre.X - HandleSize / 2, centre.Y - HandleSize / 2, HandleSize, HandleSize);
}

void TPaintBox::setHandles(const QList<TPoint>& points, int selected, const TZoomMapping& mapping)
{
    m_handles = points;
    m_selected = selected;
    // This mapping places the other outlines' handles too, as setOtherHandles() takes none of its
    // own.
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
    // A single point makes no line, so a path of one pixel shows nothing here.
    if (polygon.size() < 2)
        return;
    painter.setPen(QPen(QColor(0, 0, 0, 170), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(polygon);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(polygon);
}

// Odd, so that an anchor has a middle pixel; TrailRect() derives its margin from it.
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
    // A null rectangle adds nothing when the caller unites it into a region.
    if (path.isEmpty())
        return {};
    const QRect bounds = TrailPolygon(path, mapping).boundingRect();
    const int spare = AnchorSize / 2 + 2;
    return bounds.adjusted(-spare, -spare, spare, spare);
}

namespace {
constexpr int Dots = 8, Radius = 10, Dot = 3; // the mark of a cut under way
} // namespace

QRect TPaintBox::cutoutBusyRect() const
{
    const TPoint corner = m_cutoutMapping.cornerToView(TPoint{m_cutout.box.left(), m_cutout.box.top()});
    const int side = 2 * (Radius + Dot) + 3;
    return QRect(corner.X + 4, corner.Y + 4, side, side);
}

void TPaintBox::paintCutout(QPainter& painter)
{
    const TZoomMapping& zoom = m_cutoutMapping;
    const auto corner = [&zoom](int x, int y) {
        const TPoint c = zoom.cornerToView(TPoint{x, y});
        return QPoint(c.X, c.Y);
    };
    // The box: a dashed frame, white on black, round its pixels.
    const QRect box(corner(m_cutout.box.left(), m_cutout.box.top()),
                    corner(m_cutout.box.right() + 1, m_cutout.box.bottom() + 1) - QPoint(1, 1));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(box);
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawRect(box);
    // The outlines run on pixel corners: a bright line on a dark one.
    for (const QList<TPoint>& outline : m_cutout.outlines) {
        QPolygon polygon;
        polygon.reserve(outline.size() + 1);
        for (const TPoint& p : outline)
            polygon.append(corner(p.X, p.Y));
        if (!outline.isEmpty())
            polygon.append(corner(outline.front().X, outline.front().Y));
        DrawTrail(painter, polygon, QColor(0, 220, 255));
    }
    // The strokes: green for the object, red for not.
    for (const auto& [points, object] : m_cutout.strokes) {
        QPolygon polygon = TrailPolygon(points, m_cutoutMapping);
        if (polygon.size() == 1)
            polygon.append(polygon.front());
        painter.setPen(QPen(object ? QColor(40, 200, 60) : QColor(230, 40, 40), m_cutout.strokeWidth, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(polygon);
    }
    if (m_cutout.busy) {
        // Eight dots round a circle inside the box's corner, the brightest
        // one a step further at each tick.
        const QPointF centre = QRectF(cutoutBusyRect()).center();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 0, 170), 1));
        for (int i = 0; i < Dots; ++i) {
            const double angle = 2 * M_PI * i / Dots;
            const int age = ((m_cutout.busyStep - i) % Dots + Dots) % Dots;
            painter.setBrush(QColor(255, 255, 255, 255 - age * 26));
            painter.drawEllipse(centre + QPointF(Radius * std::sin(angle), -Radius * std::cos(angle)), Dot, Dot);
        }
        painter.restore();
    }
}

namespace {
constexpr int OutlineWidth = 2;        // view pixels
constexpr int CurrentOutlineWidth = 3; // on an edge two wider
static_assert(TPaintBox::OutlineSpare >= CurrentOutlineWidth / 2 + 2);
} // namespace

std::optional<QLineF> TPaintBox::ClipLine(QPointF a, QPointF b, const QRectF& r)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return std::nullopt;
    }
    return QLineF(a + t0 * QPointF(dx, dy), a + t1 * QPointF(dx, dy));
}

void TPaintBox::paintOutlines(QPainter& painter, const QRect& exposed)
{
    // Without smoothing and with square ends: the raster engine draws such
    // lines itself, where round ends cost each line a stroked outline (a
    // drag among long segments at 800 % repaints in half the time), and
    // lines of 2 and 3 pixels read as well.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Only what reaches the exposed part is drawn, cut to it: at 800 % a
    // segment may be thousands of pixels long, and the band's thin strip
    // needs a few of its pixels.
    const QRectF reach = QRectF(exposed).adjusted(-OutlineSpare, -OutlineSpare, OutlineSpare, OutlineSpare);
    // The bitmap pixels whose centres can lie in reach, a pixel to spare: a
    // segment wholly to one side of them cannot reach it, and is passed over
    // before its ends are mapped (a drag among 5,000 points repaints a few
    // handles' squares, where mapping and clipping every segment cost more
    // than drawing the few in sight).
    const QRect reachable = m_outlinesMapping.mapToBitmap(reach.toAlignedRect()).adjusted(-1, -1, 1, 1);
    const auto apart = [&reachable](TPoint a, TPoint b) {
        return std::max(a.X, b.X) < reachable.left() || std::min(a.X, b.X) > reachable.right()
            || std::max(a.Y, b.Y) < reachable.top() || std::min(a.Y, b.Y) > reachable.bottom();
    };
    const QPen edge(QColor(0, 0, 0, 200), CurrentOutlineWidth + 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    // The others first, the current one over them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const TOutlineLayer& outline : m_outlines) {
            if (outline.current != (pass == 1) || outline.points.isEmpty())
                continue;
            QList<QLineF> lines;
            const int n = int(outline.points.size());
            const int segments = n - 1 + (outline.closed && n > 2 ? 1 : 0);
            for (int s = 0; s < segments; ++s) {
                const TPoint& from = outline.points[s];
                const TPoint& to = outline.points[(s + 1) % n];
                if (apart(from, to))
                    continue;
                const TPoint a = m_outlinesMapping.pixelCentre(from);
                const TPoint b = m_outlinesMapping.pixelCentre(to);
                if (const std::optional<QLineF> line = ClipLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y), reach))
                    lines.append(*line);
            }
            if (n == 1) {
                const TPoint c = m_outlinesMapping.pixelCentre(outline.points.front());
                lines.append(QLineF(c.X, c.Y, c.X, c.Y)); // a lone point: a dot
            }
            if (lines.isEmpty())
                continue;
            if (outline.current) {
                painter.setPen(edge);
                painter.drawLines(lines);
            }
            painter.setPen(QPen(QColor(outline.colour), outline.current ? CurrentOutlineWidth : OutlineWidth,
                                Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawLines(lines);
        }
    }
}

void TPaintBox::paintEvent(QPaintEvent* event)
{
    if (!m_outlines.isEmpty()) {
        // Painting is clipped to the event's region already; a clip of our
        // own would make every antialiased line cost a mask of it.
        QPainter painter(this);
        paintOutlines(painter, event->rect());
    }
    if (!m_cutout.box.isEmpty()) {
        QPainter painter(this);
        painter.setClipRect(event->rect());
        paintCutout(painter);
    }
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
    if (!m_otherHandles.isEmpty()) {
        // Another outline's points: a grey frame, half seen, under the
        // current outline's handles.
        QPainter painter(this);
        painter.setOpacity(0.55);
        const QRect exposed = event->rect().adjusted(-HandleSize, -HandleSize, HandleSize, HandleSize);
        for (const TPoint& p : m_otherHandles) {
            const TPoint c = m_handleMapping.pixelCentre(p);
            if (!exposed.contains(c.X, c.Y))
                continue;
            const QRect r = HandleRect(c).adjusted(1, 1, -1, -1);
            FillFrame(painter, r, QColor(60, 60, 60));
            FillFrame(painter, r.adjusted(1, 1, -1, -1), Qt::white);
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
    // m_lastMove starts out empty, which differs from any position, so a press before the first
    // move always reports one.
    if (m_lastMove != position) {
        m_lastMove = position;
        emit mouseMove(position);
    }
}

void TPaintBox::mousePressEvent(QMouseEvent* event)
{
    reportPressPosition(Position(event));
    if (event->button() == Qt::LeftButton) {
        // Both flags are set before mouseDown goes out, so a slot that calls forgetPress() still
        // cancels this press's click.
        m_leftPressed = true;
        m_releaseIsClick = true;
    }
    emit mouseDown(event->button(), event->modifiers(), Position(event));
}

// Qt sends this in place of the second press. A left double click thus gives mouseDown, released,
// clicked, then mouseDown, doubleClicked, released, with no second clicked.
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
    emit buttonReleased(event->button(), Position(event));
    // A left release without a recorded press ends here, after buttonReleased has been sent.
    if (event->button() != Qt::LeftButton || !m_leftPressed)
        return;
    m_leftPressed = false;
    // Decided after buttonReleased but before released: forgetPress() called from a slot of the
    // former prevents the click, from a slot of the latter it comes too late.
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
    // Three deltas of 50 add up to 150, which gives one step and leaves 30 for the next event.
    // Division truncates toward zero, so -150 likewise gives -1 and leaves -30.
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    if (steps != 0) {
        const QPointF p = event->position();
        emit zoomStep(steps, QPoint(int(std::floor(p.x())), int(std::floor(p.y()))));
    }
    // Accepted even when no full step was reached, so that a slow Ctrl gesture does not scroll the
    // view meanwhile.
    event->accept();
}

