#pragma once

#include <QCursor>
#include <QIcon>

class QStyle;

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
    EditPoints,
    FollowEdge,
    Cutout,
    NewOutline,
    RemoveOutline,
    RenameOutline,
    Hole,
    CloseOutline,
    OpenWork,
    SaveWork,
    ZoomIn,
    ZoomOut,
    ZoomFit,
    Eye,
    EyeClosed,
    OpenFolder,
    NextPicture,
    PreviousPicture,
    PictureDone,
    Ok,
    More, // a toolbar's button for what does not fit
};

QIcon Glyph(TGlyph glyph);
// The window icon, drawn for 32 x 32.
QIcon ZavikIcon();
// The pointer over a segment where a press would put a new point: a cross
// with a small plus, its hot spot at the cross's centre.
QCursor InsertPointCursor();

// The application's style: the platform's, with the few standard pictures
// the windows show taken from the glyphs, so none is read from an image
// file at start-up.
QStyle* ZavikStyle(QStyle* base);
