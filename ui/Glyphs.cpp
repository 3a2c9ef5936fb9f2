#include "ui/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap Canvas(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void Page(QPainter& p, QRectF r, QColor fill)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setBrush(fill);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawPath(path);
}

void Disk(QPainter& p, QColor body)
{
    p.setPen(QPen(QColor(30, 30, 60), 1));
    p.setBrush(body);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
}

} // namespace

QIcon Glyph(TGlyph glyph)
{
    QPixmap pixmap = Canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (glyph) {
    case TGlyph::Open:
        p.setPen(QPen(QColor(110, 80, 10), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 4.5, 12, 9));
        p.setBrush(QColor(250, 225, 130));
        p.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
        break;
    case TGlyph::New:
        Page(p, QRectF(3.5, 1.5, 10, 13), Qt::white);
        break;
    case TGlyph::SaveBitmap:
        Disk(p, QColor(40, 90, 170));
        break;
    case TGlyph::SaveCoordinates:
        Disk(p, QColor(30, 130, 70));
        p.setPen(QPen(Qt::black, 1));
        p.drawPoint(6, 11);
        p.drawPoint(8, 12);
        p.drawPoint(10, 11);
        break;
    case TGlyph::SelectAll:
        p.setPen(QPen(QColor(0, 0, 128), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(0, 0, 128), 1));
        for (int y = 4; y <= 12; y += 2)
            p.drawLine(4, y, 12, y);
        break;
    case TGlyph::Copy:
        Page(p, QRectF(1.5, 1.5, 8, 10), Qt::white);
        Page(p, QRectF(6.5, 4.5, 8, 10), QColor(235, 240, 255));
        break;
    case TGlyph::Undo: {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(30, 60, 150), 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.moveTo(4, 7);
        arc.cubicTo(7, 3, 14, 4, 13, 10);
        arc.lineTo(11, 13);
        p.drawPath(arc);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 60, 150));
        p.drawPolygon(QPolygonF({QPointF(1, 4), QPointF(7, 4), QPointF(3, 10)}));
        break;
    }
    case TGlyph::Clear:
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(190, 20, 20), 2.5));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    case TGlyph::Info:
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(20, 50, 140), 1));
        p.setBrush(QColor(60, 110, 210));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 7, 2, 5));
        p.drawRect(QRectF(7, 4, 2, 2));
        break;
    case TGlyph::EdgeRelative:
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(190, 20, 20), 1));
        p.drawLine(2, 8, 6, 8);
        p.drawLine(10, 8, 14, 8);
        p.drawLine(8, 2, 8, 6);
        p.drawLine(8, 10, 8, 14);
        break;
    case TGlyph::Cross:
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(8, 1, 8, 14);
        p.drawLine(1, 8, 14, 8);
        break;
    case TGlyph::Line:
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(20, 20, 20), 2));
        p.drawLine(QPointF(2, 13), QPointF(14, 3));
        p.setBrush(QColor(200, 30, 30));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(2.5, 12.5), 2, 2);
        p.drawEllipse(QPointF(13.5, 3.5), 2, 2);
        break;
    case TGlyph::Ok:
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(20, 130, 40), 2.5));
        p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 12), QPointF(14, 3)}));
        break;
    }
    return QIcon(pixmap);
}

QIcon ZavikIcon()
{
    QPixmap pixmap = Canvas(32);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRect(1, 1, 29, 29));
    p.setPen(QPen(QColor(0, 0, 255), 2));
    p.drawPolyline(QPolygon({QPoint(6, 24), QPoint(10, 8), QPoint(22, 6), QPoint(26, 20), QPoint(6, 24)}));
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.drawLine(16, 10, 16, 22);
    p.drawLine(10, 16, 22, 16);
    return QIcon(pixmap);
}
