#pragma once

#include "registration/Outline.h"

#include <cstddef>
#include <deque>
#include <optional>

// One edit of the outline, with what it takes to do it again or take it
// back: the points it changed, never pixels (the picture follows the outline).
struct TEditStep {
    enum class Kind : uint8_t { Move, Insert, Remove };
    Kind kind = Kind::Move;
    int index = 0;
    TOutlinePoint before; // Move: where it was; Remove: the point removed
    TOutlinePoint after;  // Move: where it went; Insert: the point inserted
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
