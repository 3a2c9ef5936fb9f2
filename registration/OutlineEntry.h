#pragma once

#include "registration/LineList.h"
#include "registration/Outline.h"

#include <memory>

// One outline of the session with its two lists: its points, name and role,
// and the comma list and the assignment list written from them (typed text
// in them stays with the outline). The lists are the session's own, or, for
// the first outline of a session made with lists of a caller's, those.
struct TOutlineEntry {
    TOutline outline;
    ILineList* comma = nullptr;
    ILineList* assignment = nullptr;
    std::unique_ptr<ILineList> ownedComma;
    std::unique_ptr<ILineList> ownedAssignment;
    // How the window shows it, not what it is: hidden from the overlay (it
    // then takes no presses), and its place in the palette of outlines,
    // given once as it is made so that it keeps its colour.
    bool hidden = false;
    int colour = 0;
};
