#pragma once

#include <QRect>
#include <array>
#include <cstdint>

// The caption bar's arithmetic, free of widgets: the colour table, the strip
// edges, the bar's rectangle and the places of icon, buttons and text.

// Colours are 0x00BBGGRR, red in the lowest byte.
using TColor = uint32_t;
inline constexpr TColor Rgb(int r, int g, int b)
{
    return TColor(r) | TColor(g) << 8 | TColor(b) << 16;
}
inline constexpr int RedOf(TColor c) { return int(c & 0xFF); }
inline constexpr int GreenOf(TColor c) { return int(c >> 8 & 0xFF); }
inline constexpr int BlueOf(TColor c) { return int(c >> 16 & 0xFF); }

// numerator / divisor, rounded to 40 significant bits with a half rounding
// upward: the quotient that the colour table and the strips multiply.
double KeptQuotient(double numerator, double divisor);
// To the nearest integer, a half to the even one.
int RoundHalfEven(double value);

// Entries 0 to colours - 1 of one row: from black to the caption colour.
// Entries from `colours` on are left as they are.
void BuildColorRow(TColor caption, int colours, std::array<TColor, 256>& row);
// The left edge of strip k of `strips` strips over a bar `width` wide;
// k = strips gives the width itself.
int StripEdge(int width, int strips, int k);

enum class TBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = uint8_t;

struct TCaptionMetrics {
    int cxFrame = 4;      // SM_CXFRAME, SM_CYFRAME: sizeable frames
    int cyFrame = 4;
    int cxDlgFrame = 3;   // SM_CXDLGFRAME, SM_CYDLGFRAME: fixed frames
    int cyDlgFrame = 3;
    int cyCaption = 19;   // SM_CYCAPTION
    int cySmCaption = 15; // SM_CYSMCAPTION, tool windows
    int cxSmIcon = 16;    // SM_CXSMICON: small icon and caption button width
    int cxSmSize = 13;    // SM_CXSMSIZE: a tool window's close button
};

bool IsToolWindow(TBorderStyle style);
bool IsSizeable(TBorderStyle style);
// The frame inset of a border style, horizontal and vertical.
QPoint FrameInset(TBorderStyle style, const TCaptionMetrics& metrics);

// The bar in window coordinates (origin at the window's corner, frame
// included), right and bottom exclusive; empty for bsNone.
QRect CaptionRect(TBorderStyle style, QSize windowSize, const TCaptionMetrics& metrics);

enum class TCaptionButton : uint8_t { Close, Maximize, Restore, Minimize, Help };

struct TButtonPlace {
    TCaptionButton kind;
    QRect rect;      // in bar coordinates, right and bottom exclusive
    bool inactive;   // greyed: drawn, but does nothing
};

// Where everything on a bar of the given size goes. Rectangles are in bar
// coordinates; textLeft/textRight bound the text area that the paint
// callback receives (before the text's own 2-pixel indent).
struct TCaptionLayout {
    bool hasIcon = false;
    QRect icon;
    TButtonPlace buttons[3];
    int buttonCount = 0;
    int textLeft = 0;
    int textRight = 0;
};

TCaptionLayout LayoutCaption(TBorderStyle style, TBorderIcons icons, bool maximized, QSize barSize,
                             const TCaptionMetrics& metrics);
