/*
 * Draws caption buttons and a generic window icon from lines, rectangles and one character, with
 * no image files. DrawCaptionButton paints the face and its edges in palette colours, then has
 * DrawGlyph add the symbol, twice for an inactive button. DrawGlyph leaves pen, brush and font
 * changed and relies on its caller's save and restore. GenericApplicationIcon stands apart from
 * both and builds its icon once.
 */
#include "caption/FrameControl.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {

void DrawGlyph(QPainter& p, const QRect& face, TCaptionButton kind, const QColor& colour)
{
    // The glyph takes the middle of the face, with a margin that grows with it.
    const int margin = qMax(2, face.height() / 4);
    const QRect g = face.adjusted(margin, margin, -margin, -margin);
    // A 16 by 14 button has a face of 13 by 11 here: margin 2, glyph area 9 by 7, thickness 1.
    const int thick = qMax(1, face.height() / 8);
    // Without a pen drawRect fills exactly the given width and height; an outline would add a
    // pixel to both.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    switch (kind) {
    case TCaptionButton::Close: {
        QPen pen(colour, thick + 0.5, Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        p.setRenderHint(QPainter::Antialiasing, true);
        // QRect's right and bottom name the last pixel, while these points lie on pixel corners,
        // so 1 is added to cross the whole area.
        p.drawLine(QPointF(g.left(), g.top()), QPointF(g.right() + 1, g.bottom() + 1));
        p.drawLine(QPointF(g.right() + 1, g.top()), QPointF(g.left(), g.bottom() + 1));
        p.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    case TCaptionButton::Maximize:
        p.drawRect(QRect(g.left(), g.top(), g.width(), thick + 1));
        p.drawRect(QRect(g.left(), g.top(), 1, g.height()));
        p.drawRect(QRect(g.right(), g.top(), 1, g.height()));
        p.drawRect(QRect(g.left(), g.bottom(), g.width(), 1));
        break;
    case TCaptionButton::Restore: {
        // Two outlines in opposite corners, back at the upper right and front at the lower left. A
        // glyph area 7 high gives squares of 4.
        const int s = g.height() * 2 / 3;
        const QRect back(g.right() - s + 1, g.top(), s, s);
        const QRect front(g.left(), g.bottom() - s + 1, s, s);
        for (const QRect& r : {back, front}) {
            p.drawRect(QRect(r.left(), r.top(), r.width(), thick + 1));
            p.drawRect(QRect(r.left(), r.top(), 1, r.height()));
            p.drawRect(QRect(r.right(), r.top(), 1, r.height()));
            p.drawRect(QRect(r.left(), r.bottom(), r.width(), 1));
        }
        break;
    }
    case TCaptionButton::Minimize:
        p.drawRect(QRect(g.left() + 1, g.bottom() - thick, g.width() - 2, thick + 1));
        break;
    case TCaptionButton::Help: {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(qMax(6, face.height() - 3));
        p.setFont(font);
        // Text is drawn with the pen, which was switched off above. The character is centred in
        // the whole face, not the smaller glyph area.
        p.setPen(colour);
        p.drawText(face, Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
}

} // namespace

void DrawCaptionButton(QPainter& p, const QRect& rect, TCaptionButton kind, bool inactive, const QPalette& palette)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    p.save();
    const QColor face = palette.color(QPalette::Button);
    const QColor light = palette.color(QPalette::Light);
    const QColor mid = palette.color(QPalette::Mid);
    const QColor dark = palette.color(QPalette::Shadow);
    p.fillRect(rect, face);
    // Two raised edges: light above and left, dark below and right.
    p.setPen(light);
    // The light lines stop a pixel short, leaving the top right and bottom left corners to the
    // dark edge.
    p.drawLine(rect.topLeft(), rect.topRight() - QPoint(1, 0));
    p.drawLine(rect.topLeft(), rect.bottomLeft() - QPoint(0, 1));
    p.setPen(dark);
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.setPen(mid);
    p.drawLine(rect.bottomLeft() + QPoint(1, -1), rect.bottomRight() - QPoint(1, 1));
    p.drawLine(rect.topRight() + QPoint(-1, 1), rect.bottomRight() - QPoint(1, 1));
    // Leaves out one pixel at the left and top for the light edge and two at the right and bottom
    // for the dark and mid ones.
    const QRect inner = rect.adjusted(1, 1, -2, -2);
    if (inactive) {
        // The light copy, one pixel down and right, must come first: drawn second, it would cover
        // parts of the mid glyph and spoil the embossing.
        DrawGlyph(p, inner.translated(1, 1), kind, light);
        DrawGlyph(p, inner, kind, mid);
    } else {
        DrawGlyph(p, inner, kind, palette.color(QPalette::ButtonText));
    }
    p.restore();
}

QIcon GenericApplicationIcon()
{
    // Built at the first call and shared afterwards. Pixmaps need a running QGuiApplication, so
    // that call must not come before one exists.
    static const QIcon icon = [] {
        QIcon generic;
        for (int size : {16, 32}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            // The drawing scales by whole pixels: at 16 the window is 14 by 12 with a title band
            // of 3, at 32 it is 28 by 24 with a band of 6.
            const int u = size / 16;
            const QRect window(u, 2 * u, size - 2 * u, size - 4 * u);
            p.fillRect(window, QColor(255, 255, 255));
            p.fillRect(QRect(window.left(), window.top(), window.width(), 3 * u), QColor(0, 0, 128));
            p.setPen(QColor(0, 0, 0));
            // A one-pixel pen makes drawRect cover one pixel more each way, so the size is reduced
            // to keep the outline on the window's own border.
            p.drawRect(window.adjusted(0, 0, -1, -1));
            generic.addPixmap(pixmap);
        }
        return generic;
    }();
    return icon;
}
