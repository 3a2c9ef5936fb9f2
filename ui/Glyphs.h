#pragma once

#include <QIcon>

// The toolbar glyphs, drawn rather than shipped as files so that they stay
// crisp and need no resources: 16 x 16 pictures on a transparent ground.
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
// The window icon, 32 x 32.
QIcon ZavikIcon();
