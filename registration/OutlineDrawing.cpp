/*
 * Rasterises pen lines into a bitmap with three bytes per pixel. DrawPenLine clips the line's box,
 * reduces the pen's disc to one run of columns per row, and stamps those runs at the centres whose
 * footprint can reach the clipped box. Each centre is computed from its step number alone, not
 * carried over from the previous one, so steps can be skipped and a clipped redraw still gives the
 * same pixels as the whole line.
 */
#include "registration/OutlineDrawing.h"

#include "document/Bitmap.h"

#include <algorithm>

namespace {

constexpr TColor PenPalette[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// n / d rounded to the nearest integer, a half toward +infinity; d > 0.
// The numerator can reach 2^64 for points at the far ends of the 32-bit range.
int64_t RoundDiv(__int128 n, int64_t d)
{
    __int128 q = (2 * n + d) / (2 * __int128{d});
    // Division truncates toward zero, so a negative remainder means the quotient is one too high:
    // for -2 / 3 the numerator is -1 and the divisor 6, giving 0 with remainder -1, corrected to
    // -1.
    if ((2 * n + d) % (2 * __int128{d}) < 0)
        --q; // floor, not truncation
    return int64_t(q);
}

struct TReach {
    int before; // pixels left of / above the centre
    int after;  // right of / below
};

TReach ReachOf(int width)
{
    // before + after + 1 equals the width. An even width puts its extra pixel on the right and
    // below: 4 gives 1 and 2, 5 gives 2 and 2.
    return {(width - 1) / 2, width / 2};
}

} // namespace

TColor ColorOfIndex(int index)
{
    return index >= 0 && index < 16 ? PenPalette[index] : 0;
}

bool PenCovers(int width, int dx, int dy)
{
    const TReach reach = ReachOf(width);
    if (dx < -reach.before || dx > reach.after || dy < -reach.before || dy > reach.after)
        return false;
    // In half pixels, so the even widths' centre on a corner stays integral.
    const int centre = width % 2 == 0 ? 1 : 0;
    // At width 4 the offsets -1 to 2 become -3, -1, 1 and 3, so a corner gives 9 + 9 = 18 > 16 and
    // falls away. At width 3 a corner gives 4 + 4 = 8 <= 9 and stays.
    const int x = 2 * dx - centre;
    const int y = 2 * dy - centre;
    return x * x + y * y <= width * width;
}

int64_t LinePixelCount(TPoint from, TPoint to)
{
    const int64_t dx = int64_t{to.X} - from.X;
    const int64_t dy = int64_t{to.Y} - from.Y;
    return std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) + 1;
}

TPoint LinePixel(TPoint from, TPoint to, int64_t step)
{
    const int64_t dx = int64_t{to.X} - from.X;
    const int64_t dy = int64_t{to.Y} - from.Y;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0)
        return from;
    // From (0, 0) to (4, 2), step 1 gives y = RoundDiv(2, 4) = 1. A tie between the axes goes to
    // X; DrawPenLine chooses its axis by the same test, and its range of steps would be wrong if
    // the two differed.
    if (adx >= ady) {
        const int64_t x = from.X + (dx < 0 ? -step : step);
        return TPoint{int32_t(x), int32_t(from.Y + RoundDiv(__int128{step} * dy, adx))};
    }
    const int64_t y = from.Y + (dy < 0 ? -step : step);
    return TPoint{int32_t(from.X + RoundDiv(__int128{step} * dx, ady)), int32_t(y)};
}

QRect PenLineArea(TPoint from, TPoint to, int width, QSize size)
{
    const TReach reach = ReachOf(width);
    const int64_t left = std::max<int64_t>(0, int64_t{std::min(from.X, to.X)} - reach.before);
    const int64_t top = std::max<int64_t>(0, int64_t{std::min(from.Y, to.Y)} - reach.before);
    const int64_t right = std::min<int64_t>(size.width() - 1, int64_t{std::max(from.X, to.X)} + reach.after);
    const int64_t bottom = std::min<int64_t>(size.height() - 1, int64_t{std::max(from.Y, to.Y)} + reach.after);
    if (right < left || bottom < top)
        return QRect();
    return QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom)));
}

QRect DrawPenLine(TBitmap& bitmap, TPoint from, TPoint to, const TPen& pen)
{
    return DrawPenLine(bitmap, from, to, pen, QRect(0, 0, bitmap.width(), bitmap.height()));
}

QRect DrawPenLine(TBitmap& bitmap, TPoint from, TPoint to, const TPen& pen, const QRect& clip)
{
    // The upper bound matches the run arrays below, which need one entry for each row of the
    // footprint.
    const int width = std::clamp(pen.width, 1, 64);
    const QRect area = PenLineArea(from, to, width, QSize(bitmap.width(), bitmap.height())) & clip;
    if (area.isEmpty())
        return QRect();
    const QRgb colour = bitmap.representable(RgbOfColor(pen.color));
    const uchar bgr[3] = {uchar(qBlue(colour)), uchar(qGreen(colour)), uchar(qRed(colour))};
    const TReach reach = ReachOf(width);

    // The footprint as one run of columns per row.
    int runFrom[64];
    int runTo[64];
    for (int dy = -reach.before; dy <= reach.after; ++dy) {
        // An empty run until a covered column is found; first > last makes the stamping loop skip
        // the row.
        int first = 1;
        int last = 0;
        for (int dx = -reach.before; dx <= reach.after; ++dx) {
            if (PenCovers(width, dx, dy)) {
                first = std::min(first, dx);
                last = dx;
            }
        }
        runFrom[dy + reach.before] = first;
        runTo[dy + reach.before] = last;
    }

    // Only the steps whose footprint can reach the bitmap: along the longer
    // axis the step fixes the coordinate, so they form one range.
    const int64_t dx = int64_t{to.X} - from.X;
    const int64_t dy = int64_t{to.Y} - from.Y;
    const bool alongX = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t start = alongX ? from.X : from.Y;
    const int64_t direction = (alongX ? dx : dy) < 0 ? -1 : 1;
    // A centre matters when centre + after reaches the near edge and centre - before the far one.
    // With width 1, start -1000, direction +1 and area.left() 0, firstStep becomes 1000, so the
    // steps outside cost nothing. Going the other way, low and high swap roles.
    const int64_t low = (alongX ? area.left() : area.top()) - reach.after;
    const int64_t high = (alongX ? area.right() : area.bottom()) + reach.before;
    int64_t firstStep = direction > 0 ? low - start : start - high;
    int64_t lastStep = direction > 0 ? high - start : start - low;
    firstStep = std::max<int64_t>(firstStep, 0);
    lastStep = std::min<int64_t>(lastStep, LinePixelCount(from, to) - 1);

    QImage& image = bitmap.image();
    QRect touched;
    for (int64_t step = firstStep; step <= lastStep; ++step) {
        const TPoint c = LinePixel(from, to, step);
        for (int oy = -reach.before; oy <= reach.after; ++oy) {
            const int64_t y = int64_t{c.Y} + oy;
            if (y < area.top() || y > area.bottom())
                continue;
            const int64_t x0 = std::max<int64_t>(int64_t{c.X} + runFrom[oy + reach.before], area.left());
            const int64_t x1 = std::min<int64_t>(int64_t{c.X} + runTo[oy + reach.before], area.right());
            if (x1 < x0)
                continue;
            uchar* p = image.scanLine(int(y)) + x0 * 3;
            for (int64_t x = x0; x <= x1; ++x, p += 3) {
                p[0] = bgr[0];
                p[1] = bgr[1];
                p[2] = bgr[2];
            }
            touched |= QRect(QPoint(int(x0), int(y)), QPoint(int(x1), int(y)));
        }
    }
    return touched;
}
