/*
 * Turns a caption colour, a border style and the system's metrics into colours, edges and
 * rectangles. The functions keep no state and depend on their arguments alone. Colour rows and
 * strip edges share one method: a quotient cut to 40 bits, multiplied by an index, then rounded
 * half to even. CaptionRect gives the bar whose size LayoutCaption then divides up, working inward
 * from the right end.
 */
#include "caption/CaptionMath.h"

#include <cmath>

double KeptQuotient(double numerator, double divisor)
{
    const double q = numerator / divisor;
    // Zero needs no rounding, and frexp gives no usable exponent for an infinity or NaN, as from a
    // zero divisor.
    if (q == 0 || !std::isfinite(q))
        return q;
    int exponent = 0;
    const double significand = std::frexp(q, &exponent); // in [0.5, 1)
    // Scaled by 2^40 the significand's kept bits form a whole number, and floor after adding 0.5
    // sends a half upward. For 255 / 63 = 4.0476 the exponent is 3, so the result is a multiple of
    // 2^-37.
    const double kept = std::floor(std::ldexp(significand, 40) + 0.5);
    return std::ldexp(kept, exponent - 40);
}

int RoundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which is half to even by default: 2.5 gives 2,
    // 3.5 gives 4.
    return int(std::nearbyint(value));
}

void BuildColorRow(TColor caption, int colours, std::array<TColor, 256>& row)
{
    // At least 2 entries, so that n - 1 can divide. For red 255 and 64 entries the step is about
    // 4.0476: entry 1 gets 4, entry 2 gets 8, and entry 63 reaches 255 again.
    const int n = colours < 2 ? 2 : (colours > 256 ? 256 : colours);
    const double r = KeptQuotient(RedOf(caption), n - 1);
    const double g = KeptQuotient(GreenOf(caption), n - 1);
    const double b = KeptQuotient(BlueOf(caption), n - 1);
    for (int j = 0; j < n; ++j)
        row[size_t(j)] = Rgb(RoundHalfEven(r * j), RoundHalfEven(g * j), RoundHalfEven(b * j));
}

int StripEdge(int width, int strips, int k)
{
    // The same sum as in FillCaptionStrips, so the edges agree: 100 pixels in 3 strips give 0, 33,
    // 67, 100. strips must not be 0.
    return RoundHalfEven(KeptQuotient(width, strips) * k);
}

bool IsToolWindow(TBorderStyle style)
{
    return style == TBorderStyle::bsToolWindow || style == TBorderStyle::bsSizeToolWin;
}

bool IsSizeable(TBorderStyle style)
{
    return style == TBorderStyle::bsSizeable || style == TBorderStyle::bsSizeToolWin;
}

QPoint FrameInset(TBorderStyle style, const TCaptionMetrics& m)
{
    switch (style) {
    case TBorderStyle::bsNone: return QPoint(0, 0);
    case TBorderStyle::bsSizeable:
    case TBorderStyle::bsSizeToolWin: return QPoint(m.cxFrame, m.cyFrame);
    default: return QPoint(m.cxDlgFrame, m.cyDlgFrame);
    }
}

QRect CaptionRect(TBorderStyle style, QSize windowSize, const TCaptionMetrics& m)
{
    if (style == TBorderStyle::bsNone)
        return QRect();
    const QPoint inset = FrameInset(style, m);
    const int height = IsToolWindow(style) ? m.cySmCaption : m.cyCaption;
    const int left = inset.x();
    const int top = inset.y();
    const int right = windowSize.width() - inset.x();
    // One pixel less than the metric. A sizeable window 300 wide with insets of 4 and a caption of
    // 19 gets a bar 292 by 18 at (4, 4); the client area starts at row 23, so row 22 stays frame.
    const int bottom = top + height - 1;
    // Right and bottom exclusive, as the window system counts them.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

TCaptionLayout LayoutCaption(TBorderStyle style, TBorderIcons icons, bool maximized, QSize bar,
                             const TCaptionMetrics& m)
{
    TCaptionLayout layout;
    int left = 1;
    int right = bar.width();
    if ((icons & biSystemMenu) && (style == TBorderStyle::bsSingle || style == TBorderStyle::bsSizeable)) {
        const int s = m.cxSmIcon;
        layout.hasIcon = true;
        layout.icon = QRect(left + 1, 1, s, s);
        // A 16-pixel icon covers columns 2 to 17, and the text area starts at 18.
        left += s + 1;
    }
    // Buttons span the bar less 2 pixels on every side.
    const int top = 2;
    const int bottom = bar.height() - 2;
    int bRight = right - 2;
    // Three slots are enough: Help is placed just for dialogs, which get no Maximize or Minimize.
    const auto place = [&](TCaptionButton kind, int l, int r, bool inactive) {
        layout.buttons[layout.buttonCount++] = TButtonPlace{kind, QRect(QPoint(l, top), QPoint(r - 1, bottom - 1)),
                                                            inactive};
    };
    if (IsToolWindow(style)) {
        const int bLeft = bRight - m.cxSmSize + 2;
        place(TCaptionButton::Close, bLeft, bRight, false);
        right = bLeft - 5;
    } else if (style != TBorderStyle::bsNone) {
        // On a bar 292 wide with 16-pixel buttons, Close spans 274 to 290, Maximize 256 to 272
        // after a 2-pixel gap, and Minimize 240 to 256. The text limit falls from 292 to 274, 242
        // and finally 239, one pixel short of Minimize.
        const int w = m.cxSmIcon;
        int bLeft = bRight - w;
        if (icons & biSystemMenu) {
            place(TCaptionButton::Close, bLeft, bRight, false);
            bLeft -= w + 2;
            bRight -= w + 2;
            right -= w + 2;
        }
        // Both buttons keep their places when their icon flags are missing; they are then marked
        // inactive.
        if (style != TBorderStyle::bsDialog) {
            place(maximized ? TCaptionButton::Restore : TCaptionButton::Maximize, bLeft, bRight,
                  !(icons & biMaximize));
            bLeft -= w;
            bRight -= w;
            place(TCaptionButton::Minimize, bLeft, bRight, !(icons & biMinimize));
            right -= 2 * w;
        }
        if (style == TBorderStyle::bsDialog && (icons & biHelp)) {
            place(TCaptionButton::Help, bLeft, bRight, false);
            right -= w;
        }
        right -= 3;
    }
    layout.textLeft = left;
    layout.textRight = right;
    return layout;
}
