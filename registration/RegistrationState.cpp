/*
 * Keeps the fields shared by the window's handlers in step with clicks, undo, edits and zoom
 * changes. A click shifts LastPoint into PreviousPoint, and NoPreviousPoint decides whether a line
 * is due between them. Undo goes back one step, after which UndoDone blocks another until the next
 * click. A zoom change rescales the rubber band's anchor from the previous zoom to the new one, so
 * the previous factor and divisor must stay those the anchor was last scaled to.
 */
#include "registration/RegistrationState.h"

#include <algorithm>
#include <climits>
#include <cmath>

void TRegistrationState::formCreate(int32_t bitmapWidth, int32_t bitmapHeight)
{
    PointIndex = 0;
    ZoomFactor = 1;
    PreviousZoomFactor = 1;
    ZoomDivisor = 1;
    PreviousZoomDivisor = 1;
    BitmapWidth = bitmapWidth;
    BitmapHeight = bitmapHeight;
    PenColorIndex = 0;
    PenWidthIndex = 0;
    ZoomIndex = 0;
    BlankBitmap = true;
    NoPreviousPoint = true;
    UndoDone = false;
}

void TRegistrationState::newBitmap(int32_t bitmapWidth, int32_t bitmapHeight)
{
    BitmapWidth = bitmapWidth;
    BitmapHeight = bitmapHeight;
    BlankBitmap = true;
    PointIndex = 0;
    zoomReset();
    NoPreviousPoint = true;
}

void TRegistrationState::openPicture(int32_t bitmapWidth, int32_t bitmapHeight)
{
    PointIndex = 0;
    BlankBitmap = false;
    NoPreviousPoint = true;
    BitmapWidth = bitmapWidth;
    BitmapHeight = bitmapHeight;
    zoomReset();
}

void TRegistrationState::clear(bool restartRun)
{
    // LastPoint keeps its old value; this flag is what stops the next click from drawing a line
    // from it.
    NoPreviousPoint = true;
    if (restartRun)
        PointIndex = 0;
}

void TRegistrationState::reloadedAtSize(int32_t bitmapWidth, int32_t bitmapHeight)
{
    BitmapWidth = bitmapWidth;
    BitmapHeight = bitmapHeight;
}

void TRegistrationState::pointerMove(TPoint overlayPosition)
{
    // Moves before the first press leave RubberEnd alone, as there is no anchor yet to draw from.
    if (RubberBandActive)
        RubberEnd = overlayPosition;
}

void TRegistrationState::buttonDown(TPoint overlayPosition)
{
    RubberAnchor = overlayPosition;
    RubberEnd = overlayPosition;
    RubberBandActive = true;
}

bool TRegistrationState::click(TPoint newLastPoint)
{
    // Wrapping rather than overflowing: the index is only ever a count of clicks.
    PointIndex = static_cast<int32_t>(static_cast<uint32_t>(PointIndex) + 1u);
    // Must come before LastPoint is overwritten, or both points would be the new one.
    PreviousPoint = LastPoint;
    LastPoint = newLastPoint;
    // Read before the flag is cleared: the first click on a new bitmap returns false, the second
    // true.
    const bool lineDue = !NoPreviousPoint;
    NoPreviousPoint = false;
    UndoDone = false;
    return lineDue;
}

void TRegistrationState::undo(int assignmentLinesLeft)
{
    if (UndoDone)
        return;
    // Both points are now the same, so there is no earlier point left for a second step back.
    LastPoint = PreviousPoint;
    PointIndex = static_cast<int32_t>(static_cast<uint32_t>(PointIndex) - 1u);
    UndoDone = true;
    // With 0 or 1 lines left the next click draws no line; with 2 or more it draws from the
    // restored LastPoint.
    if (assignmentLinesLeft < 2)
        NoPreviousPoint = true;
}

void TRegistrationState::registrationUndone(int32_t pointIndex, TPoint last, TPoint previous, bool noPreviousPoint)
{
    PointIndex = pointIndex;
    LastPoint = last;
    PreviousPoint = previous;
    NoPreviousPoint = noPreviousPoint;
    UndoDone = true;
}

void TRegistrationState::undoSpent()
{
    UndoDone = true;
}

void TRegistrationState::outlineEdited(int32_t pointCount, std::optional<TPoint> last, std::optional<TPoint> previous)
{
    PointIndex = pointCount;
    // Points again after the outline was emptied (an undo brought one back):
    // the next click draws from the last of them, as it would have before.
    NoPreviousPoint = pointCount == 0;
    if (pointCount == 0)
        return;
    if (last)
        LastPoint = *last;
    // LastPoint is already updated here, so an outline with a single point gets that point as both
    // last and previous.
    PreviousPoint = previous.value_or(LastPoint);
}

void TRegistrationState::outlineSwitched(int32_t pointCount, std::optional<TPoint> last, std::optional<TPoint> previous)
{
    PointIndex = pointCount;
    // For an empty outline the points may still be those of the outline before it, but this flag
    // keeps the next click from drawing from them.
    NoPreviousPoint = pointCount == 0;
    if (last)
        LastPoint = *last;
    PreviousPoint = previous.value_or(LastPoint);
}

int32_t RescaleByZoom(int32_t value, uint8_t factor, uint8_t previousFactor)
{
    if (previousFactor == 0)
        return value;
    // The product is formed in 64 bits, since a large value times the factor can exceed 32. Going
    // from factor 2 to 1, 5 gives 2.5 and becomes 2, while 7 gives 3.5 and becomes 4.
    const double scaled = static_cast<double>(static_cast<int64_t>(factor) * value) / previousFactor;
    // nearbyint rounds in the default mode, to nearest with a half to even.
    return static_cast<int32_t>(std::nearbyint(scaled));
}

int32_t RescaleByZoom(int32_t value, uint8_t factor, int32_t divisor, uint8_t previousFactor, int32_t previousDivisor)
{
    if (divisor == 1 && previousDivisor == 1)
        return RescaleByZoom(value, factor, previousFactor);
    if (previousFactor == 0 || divisor <= 0 || previousDivisor <= 0)
        return value;
    // From 3/1 to 1/2, a value of 30 becomes 1 * 1 * 30 / (3 * 2) = 5.
    const double scaled = static_cast<double>(static_cast<int64_t>(factor) * previousDivisor * value)
        / (static_cast<double>(previousFactor) * divisor);
    // A large previousDivisor can push the result beyond 32 bits, and converting such a double to
    // int32_t is undefined, hence the clamp.
    return static_cast<int32_t>(std::clamp(std::nearbyint(scaled), double(INT32_MIN), double(INT32_MAX)));
}

void TRegistrationState::zoomChange(uint8_t zoomIndex, uint8_t zoomFactor)
{
    ZoomIndex = zoomIndex;
    ZoomFactor = zoomFactor;
    ZoomDivisor = 1;
    RubberAnchor.X = RescaleByZoom(RubberAnchor.X, ZoomFactor, ZoomDivisor, PreviousZoomFactor, PreviousZoomDivisor);
    RubberAnchor.Y = RescaleByZoom(RubberAnchor.Y, ZoomFactor, ZoomDivisor, PreviousZoomFactor, PreviousZoomDivisor);
    // Updated only after both coordinates are rescaled; any earlier and the old and new zoom would
    // be equal and the anchor would not move.
    PreviousZoomFactor = ZoomFactor;
    PreviousZoomDivisor = ZoomDivisor;
}

void TRegistrationState::zoomReduced(uint8_t zoomIndex, uint8_t numerator, int32_t divisor)
{
    ZoomIndex = zoomIndex;
    // A zero factor would later become PreviousZoomFactor, and RescaleByZoom then returns its
    // value unscaled.
    ZoomFactor = numerator == 0 ? 1 : numerator;
    ZoomDivisor = divisor < 1 ? 1 : divisor;
    RubberAnchor.X = RescaleByZoom(RubberAnchor.X, ZoomFactor, ZoomDivisor, PreviousZoomFactor, PreviousZoomDivisor);
    RubberAnchor.Y = RescaleByZoom(RubberAnchor.Y, ZoomFactor, ZoomDivisor, PreviousZoomFactor, PreviousZoomDivisor);
    PreviousZoomFactor = ZoomFactor;
    PreviousZoomDivisor = ZoomDivisor;
}

// Leaves the anchor as it is, and sets the previous zoom too, so the next change rescales from
// 1/1.
void TRegistrationState::zoomReset()
{
    ZoomIndex = 0;
    ZoomFactor = 1;
    PreviousZoomFactor = 1;
    ZoomDivisor = 1;
    PreviousZoomDivisor = 1;
}

void TRegistrationState::colorPickerChange(uint8_t itemIndex)
{
    PenColorIndex = itemIndex;
}

void TRegistrationState::widthPickerChange(uint8_t itemIndex)
{
    PenWidthIndex = itemIndex;
}
