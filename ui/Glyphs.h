#pragma once

#include <QIcon>

// The toolbar glyphs and the window icon: SVG pictures bundled with the
// program, rendered at every size a screen may ask for, so they stay sharp
// at any scale.
enum class TGlyph {
    Open,
    New,
    SaveBitmap,
    SaveCoordinates,
    SelectAll,
    Copy,
    Undo,
    Clear,
    Info,
    EdgeRelative,
    Cross,
    Line,
    Ok,
};

QIcon Glyph(TGlyph glyph);
// The window icon, drawn for 32 x 32.
QIcon ZavikIcon();
