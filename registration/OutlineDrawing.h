#pragma once

#include "registration/RegistrationState.h"

#include <QRect>
#include <QRgb>
#include <QSize>
#include <cstdint>

class TBitmap;

// A colour as the program stores it: 0x00BBGGRR, red in the lowest byte.
using TColor = uint32_t;

// The pen palette of the colour picker: the sixteen standard colours, black
// to white, in their standard order. Other indexes give black.
TColor ColorOfIndex(int index);
inline QRgb RgbOfColor(TColor c)
{
    return qRgb(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

struct TPen {
    TColor color = 0;
    int width = 1; // 1 to 5 pixels
};

// A line is the pen's footprint stamped at every pixel of the digital line
// from one point to the other, both ends included. The digital line takes one
// pixel per step along its longer axis; on the other axis it takes the
// nearest pixel, a half rounding toward the larger coordinate. The footprint
// of a pen w pixels wide is the disc of diameter w: the pixels (dx, dy), dx
// and dy from -(w - 1) / 2 to w / 2, whose centres lie within w / 2 of the
// disc's centre (the pixel itself for odd w, the corner it shares with its
// right and lower neighbours for even w). Width 1 is the single pixel.
bool PenCovers(int width, int dx, int dy);
// The centre of the digital line's pixel at step `step` (0 = from).
TPoint LinePixel(TPoint from, TPoint to, int64_t step);
// How many pixels the digital line has: the longer axis's length plus one.
int64_t LinePixelCount(TPoint from, TPoint to);

// The part of a bitmap of `size` that drawing the line can change: the
// endpoints' box grown by the pen's reach, clipped; empty when it misses.
QRect PenLineArea(TPoint from, TPoint to, int width, QSize size);

// Draws the line into the bitmap's pixels with the pen, by plain copy, in
// the colour the bitmap's format can hold (see TBitmap::representable), and
// returns the rectangle it changed. Points may lie anywhere, far outside the
// bitmap included: only the pixels inside it are visited.
QRect DrawPenLine(TBitmap& bitmap, TPoint from, TPoint to, const TPen& pen);
// The same line, drawn only where it falls inside `clip`: exactly the pixels
// the whole line would give there.
QRect DrawPenLine(TBitmap& bitmap, TPoint from, TPoint to, const TPen& pen, const QRect& clip);
