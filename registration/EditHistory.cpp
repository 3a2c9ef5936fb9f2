/*
 * Hands edit steps between an undo and a redo deque, newest at the back of each; callers get a
 * copy and apply or reverse it themselves.
 */
#include "registration/EditHistory.h"

void TEditHistory::push(const TEditStep& step)
{
    m_redo.clear();
    m_undo.push_back(step);
    if (m_undo.size() > Limit)
        m_undo.pop_front();
}

std::optional<TEditStep> TEditHistory::undo()
{
    if (m_undo.empty())
        return std::nullopt;
    TEditStep step = m_undo.back();
    m_undo.pop_back();
    m_redo.push_back(step);
    return step;
}

std::optional<TEditStep> TEditHistory::redo()
{
    if (m_redo.empty())
        return std::nullopt;
    TEditStep step = m_redo.back();
    m_redo.pop_back();
    m_undo.push_back(step);
    return step;
}

void TEditHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
    // Clearing a deque need not give back its memory, so that is requested separately.
    m_undo.shrink_to_fit();
    m_redo.shrink_to_fit();
}
