#pragma once

#include "registration/Outline.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

struct TOutlineEntry;

// One edit of the outlines, with what it takes to do it again or take it
// back: the points it changed, never pixels (the picture follows the
// outlines), or an outline added, removed, renamed, made a hole or a shape,
// or closed.
struct TEditStep {
    enum class Kind : uint8_t { Move, Insert, Remove, AddOutline, RemoveOutline, Rename, Role, Close };
    Kind kind = Kind::Move;
    int outline = 0;      // the outline's place when the step is done
    int index = 0;        // the point
    TOutlinePoint before; // Move: where it was; Remove: the point removed
    TOutlinePoint after;  // Move: where it went; Insert: the point inserted
    // Move: the same point held by other outlines, moved with it; or a
    // point of another outline that the moved one landed on, which then
    // holds it with it (its share number given).
    struct TAlso {
        int outline;
        int index;
        TOutlinePoint before;
        TOutlinePoint after;
    };
    QList<TAlso> also;
    // AddOutline, RemoveOutline: the outline itself, and the one current
    // before the step.
    std::shared_ptr<TOutlineEntry> entry;
    int currentBefore = 0;
    // Rename, Role, Close: the outline's name (and label), role or closing
    // before and after.
    QString nameBefore;
    QString nameAfter;
    QString labelBefore;
    QString labelAfter;
    bool holeAfter = false;
    std::optional<TClosing> closingBefore;
    std::optional<TClosing> closingAfter;

    TEditStep() = default;
    TEditStep(Kind kind, int outline, int index = 0, const TOutlinePoint& before = {}, const TOutlinePoint& after = {})
        : kind(kind), outline(outline), index(index), before(before), after(after)
    {
    }
};

// The edits that can be taken back and done again. A new edit drops what was
// taken back; beyond the limit the oldest edit goes.
class TEditHistory {
public:
    static constexpr size_t Limit = 10000;

    void push(const TEditStep& step);
    // The last edit, to take back; it moves to the redo side.
    std::optional<TEditStep> undo();
    // The last edit taken back, to do again; it moves to the undo side.
    std::optional<TEditStep> redo();
    // The last edit, to amend while it is still under way (a point inserted
    // and then dragged is one edit).
    TEditStep* last() { return m_undo.empty() ? nullptr : &m_undo.back(); }
    // Forgets the last edit, as if it had never been made.
    void dropLast()
    {
        if (!m_undo.empty())
            m_undo.pop_back();
    }

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    size_t undoCount() const { return m_undo.size(); }
    void clear();

private:
    std::deque<TEditStep> m_undo;
    std::deque<TEditStep> m_redo;
};
