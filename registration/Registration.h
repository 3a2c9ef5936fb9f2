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
std::optional<TRegisteredPoint> RegisterClick(TRegistrationState& state, ILineList& commaList,
                                              ILineList& assignmentList, const TClickInput& input);
