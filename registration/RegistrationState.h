#pragma once

#include "outline/Point.h"

#include <cstdint>
#include <optional>

// The state every handler of the main window shares. One instance per main
// window; the storage starts zeroed and form creation then sets its start
// values. Each member function below is one row of the "which event writes
// which field" table and is the only way those fields change, so the table
// holds by construction.
struct TRegistrationState {
    int32_t PointIndex = 0;
    int32_t BitmapHeight = 0;
    int32_t BitmapWidth = 0;
    TPoint LastPoint;
    TPoint PreviousPoint;
    bool BlankBitmap = false;
    bool NoPreviousPoint = false;
    bool UndoDone = false;
    uint8_t ZoomFactor = 0;
    uint8_t PreviousZoomFactor = 0;
    uint8_t PenColorIndex = 0;
    uint8_t PenWidthIndex = 0;
    uint8_t ZoomIndex = 0;
    TPoint RubberAnchor;
    TPoint RubberEnd;
    bool RubberBandActive = false;
    // Beyond the picker's whole factors, a zoom below 100 %: the view then
    // has ZoomFactor view pixels for every ZoomDivisor bitmap pixels. Every
    // whole factor has the divisor 1, and so the picker's items keep their
    // meaning; PreviousZoomDivisor goes with PreviousZoomFactor.
    int32_t ZoomDivisor = 1;
    int32_t PreviousZoomDivisor = 1;

    void formCreate(int32_t bitmapWidth, int32_t bitmapHeight);
    void newBitmap(int32_t bitmapWidth, int32_t bitmapHeight);
    // Only for an open whose file was read; a cancelled or failed open writes nothing.
    void openPicture(int32_t bitmapWidth, int32_t bitmapHeight);
    // restartRun is false for a file picture whose file could not be read
    // again (or whose name is unknown): then only NoPreviousPoint changes.
    void clear(bool restartRun);
    // A clear read the file picture again and found it changed in size on
    // disk: the recorded size follows, so coordinates match what is shown.
    void reloadedAtSize(int32_t bitmapWidth, int32_t bitmapHeight);
    void pointerMove(TPoint overlayPosition);
    void buttonDown(TPoint overlayPosition);
    // Returns whether a previous point existed, i.e. whether a connecting
    // line from PreviousPoint to LastPoint is due.
    bool click(TPoint newLastPoint);
    bool canUndo() const { return !UndoDone; }
    // Call after the lists have lost their last lines; assignmentLinesLeft is
    // the assignment list's line count afterwards.
    void undo(int assignmentLinesLeft);
    // Points registered by one command were taken back together: the
    // fields are what they were before it, and undo is spent.
    void registrationUndone(int32_t pointIndex, TPoint last, TPoint previous, bool noPreviousPoint);
    // The edit mode began: the one step back of the last click is spent.
    void undoSpent();
    // The outline was edited: the count and the last two points follow it,
    // so the next click numbers on and draws from where the last point is
    // (from none, when no point is left).
    void outlineEdited(int32_t pointCount, std::optional<TPoint> last, std::optional<TPoint> previous);
    // Another outline became the current one: the count and the last two
    // points are its own, so the next click numbers on in it and draws from
    // its last point.
    void outlineSwitched(int32_t pointCount, std::optional<TPoint> last, std::optional<TPoint> previous);
    void zoomChange(uint8_t zoomIndex, uint8_t zoomFactor);
    // A zoom below 100 %: numerator view pixels for divisor bitmap pixels,
    // shown as the picker's item zoomIndex; the anchor is rescaled as a
    // change of factor rescales it.
    void zoomReduced(uint8_t zoomIndex, uint8_t numerator, int32_t divisor);
    void zoomReset();
    void colorPickerChange(uint8_t itemIndex);
    void widthPickerChange(uint8_t itemIndex);
};

// Nearest integer to factor * value / previousFactor, a half going to the
// even neighbour, as the rubber band anchor is rescaled at a zoom change.
int32_t RescaleByZoom(int32_t value, uint8_t factor, uint8_t previousFactor);
// The same for zooms with divisors: factor / divisor from previousFactor /
// previousDivisor; with both divisors 1 exactly the rescale above.
int32_t RescaleByZoom(int32_t value, uint8_t factor, int32_t divisor, uint8_t previousFactor, int32_t previousDivisor);
