#pragma once

#include "registration/LineList.h"
#include "registration/RegistrationState.h"

#include <QString>
#include <optional>

// The current coordinate as the pointer move leaves it: two decimal texts
// (the hidden labels hold them in the window).
struct TCoordinateTexts {
    QString X;
    QString Y;
};

TCoordinateTexts PointerMove(TRegistrationState& state, TPoint overlayPosition, int32_t xOffset,
                             int32_t yOffset);

struct TClickInput {
    TCoordinateTexts current;
    int32_t xOffset = 0; // read at the moment of the click
    int32_t yOffset = 0;
    bool edgeRelative = false;
    // Where the pointer was on the overlay, for landing on another outline's
    // point or segment nearby; none: no such landing.
    std::optional<TPoint> view;
};

// What the drawing half of a click needs once the texts are written.
struct TRegisteredPoint {
    bool lineDue = false; // there was a previous point to draw from
    TPoint from;          // PreviousPoint
    TPoint to;            // LastPoint
};

// Appends the comma line and the assignment pair for the current coordinate
// and advances the state. A click that finds no current coordinate (no pointer
// move has reached the overlay yet) registers nothing and returns empty.
// The assignment lines fill the array named `array`: the outline's name.
std::optional<TRegisteredPoint> RegisterClick(TRegistrationState& state, ILineList& commaList,
                                              ILineList& assignmentList, const TClickInput& input,
                                              QStringView array = u"Punten");
