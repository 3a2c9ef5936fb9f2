#include "ui/Glyphs.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

const char* FileOf(TGlyph glyph)
{
    switch (glyph) {
    case TGlyph::Open: return "open";
    case TGlyph::New: return "new";
    case TGlyph::SaveBitmap: return "save-bitmap";
    case TGlyph::SaveCoordinates: return "save-coordinates";
    case TGlyph::SelectAll: return "select-all";
    case TGlyph::Copy: return "copy";
    case TGlyph::Undo: return "undo";
    case TGlyph::Clear: return "clear";
    case TGlyph::Info: return "info";
    case TGlyph::EdgeRelative: return "edge-relative";
    case TGlyph::Cross: return "cross";
    case TGlyph::Line: return "line";
    case TGlyph::Ok: return "ok";
    }
    return "info";
}

// Rendered once per size rather than through an icon engine plugin, so the
// glyphs need nothing at run time beyond the program itself.
QIcon Render(const QString& resource, std::initializer_list<int> sides)
{
    QSvgRenderer renderer(resource);
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (int side : sides) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon Glyph(TGlyph glyph)
{
    const QString resource = QStringLiteral(":/glyphs/%1.svg").arg(QLatin1String(FileOf(glyph)));
    // The design size and its multiples, for screens of higher density.
    if (glyph == TGlyph::SelectAll)
        return Render(resource, {17, 34, 51, 68});
    return Render(resource, {16, 32, 48, 64});
}

QIcon ZavikIcon()
{
    return Render(QStringLiteral(":/glyphs/zavik.svg"), {16, 24, 32, 48, 64, 128, 256});
}
