/*
 * Remembers the one segment on screen, handing it back for erasing when it is replaced or dropped.
 */
#include "registration/RubberBand.h"

std::optional<TSegment> TRubberBand::pressed()
{
    std::optional<TSegment> erase = m_shown;
    m_shown.reset();
    return erase;
}

TRubberBand::TMove TRubberBand::moved(TPoint anchor, TPoint end)
{
    TMove move;
    move.erase = m_shown;
    m_shown = TSegment{anchor, end};
    move.draw = m_shown;
    return move;
}
