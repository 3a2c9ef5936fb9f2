#include "registration/Registration.h"

#include "outline/CoordinateText.h"

namespace {
// Below 100 % an overlay position stands for position x divisor / factor
// bitmap pixels, truncated as the whole factors' division truncates.
int64_t PointerCoordinate(int32_t overlayPosition, const TRegistrationState& state, int32_t offset)
{
    if (state.ZoomDivisor <= 1)
        return CurrentCoordinate(overlayPosition, state.ZoomFactor, offset);
    const int64_t factor = state.ZoomFactor == 0 ? 1 : state.ZoomFactor;
    return int64_t{offset} + int64_t{overlayPosition} * state.ZoomDivisor / factor;
}
} // namespace

TCoordinateTexts PointerMove(TRegistrationState& state, TPoint overlayPosition, int32_t xOffset,
                             int32_t yOffset)
{
    TCoordinateTexts texts{
        QString::number(PointerCoordinate(overlayPosition.X, state, xOffset)),
        QString::number(PointerCoordinate(overlayPosition.Y, state, yOffset)),
    };
    state.pointerMove(overlayPosition);
    return texts;
}

std::optional<TRegisteredPoint> RegisterClick(TRegistrationState& state, ILineList& commaList,
                                              ILineList& assignmentList, const TClickInput& input, QStringView array)
{
    // Both texts are parsed before anything is appended, so a click that fails leaves lists and
    // state alone.
    const std::optional<int32_t> x = ParseInteger(input.current.X);
    const std::optional<int32_t> y = ParseInteger(input.current.Y);
    if (!x || !y)
        return std::nullopt;

    const int32_t index = state.PointIndex;
    if (input.edgeRelative) {
        assignmentList.appendLine(EdgeXLine(index, *x, state.BitmapWidth, array));
        assignmentList.appendLine(EdgeYLine(index, *y, state.BitmapHeight, array));
        commaList.appendLine(CommaLine(input.current.X, input.current.Y));
    } else {
        commaList.appendLine(CommaLine(input.current.X, input.current.Y));
        assignmentList.appendLine(PlainXLine(index, input.current.X, array));
        assignmentList.appendLine(PlainYLine(index, input.current.Y, array));
    }

    // The offsets are those of this moment, which may differ from the ones
    // the texts were made with: the texts keep the old offset, the point in
    // bitmap pixels does not.
    const TPoint last{static_cast<int32_t>(int64_t{*x} - input.xOffset),
                      static_cast<int32_t>(int64_t{*y} - input.yOffset)};
    TRegisteredPoint registered;
    // With text 110 and offset 10 the state receives 100. Both ends of the line are read after
    // this call, once the state has taken in the point.
    registered.lineDue = state.click(last);
    registered.from = state.PreviousPoint;
    registered.to = state.LastPoint;
    return registered;
}
