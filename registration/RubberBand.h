#pragma once

#include "registration/RegistrationState.h"

#include <optional>

// A segment of the rubber band, in overlay pixels.
struct TSegment {
    TPoint from;
    TPoint to;
    friend bool operator==(const TSegment&, const TSegment&) = default;
};

// What of the rubber band is on the screen. The band is drawn with an
// inverting pen over the picture; knowing exactly which segment is shown lets
// the view erase that one and no other, so no stale segment is ever left
// behind: a press erases the band before the anchor moves, and after any
// repaint of the picture the next move starts afresh.
class TRubberBand {
public:
    struct TMove {
        std::optional<TSegment> erase;
        std::optional<TSegment> draw;
    };

    // A button went down: the shown segment (if any) is to be erased.
    std::optional<TSegment> pressed();
    // The pointer moved while the band is active: the segment to erase and
    // the one to draw, from the anchor to the raw pointer position.
    TMove moved(TPoint anchor, TPoint end);
    // The overlay's area was repainted: nothing of the band is on screen.
    void repainted() { m_shown.reset(); }
    const std::optional<TSegment>& shown() const { return m_shown; }

private:
    std::optional<TSegment> m_shown;
};
