// TRegistrationSession's edit mode: moving, inserting and deleting points,
// with both lists rewritten in place and the picture drawn again where the
// outline changed, and the edits' own undo and redo.
#include "registration/RegistrationSession.h"

#include <algorithm>

namespace {
TOriginalPixels::TTiles Intersection(const TOriginalPixels::TTiles& a, const TOriginalPixels::TTiles& b)
{
    TOriginalPixels::TTiles common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    return common;
}
} // namespace

bool TRegistrationSession::listsMatchOutline() const
{
    const auto textOf = [](const QStringList& lines) {
        QString text;
        for (const QString& line : lines)
            text += line + QLatin1String("\r\n");
        return text;
    };
    return m_comma.text() == textOf(m_outline.commaLines())
        && m_assignment.text() == textOf(m_outline.assignmentLines(0, m_state.BitmapWidth, m_state.BitmapHeight));
}

TChanges TRegistrationSession::enterEditMode(bool rewriteLists)
{
    if (rewriteLists) {
        m_comma.clear();
        m_comma.replaceLinesFrom(0, m_outline.commaLines());
        m_assignment.clear();
        m_assignment.replaceLinesFrom(0, m_outline.assignmentLines(0, m_state.BitmapWidth, m_state.BitmapHeight));
    }
    m_editing = true;
    m_selected = -1;
    m_drag.reset();
    m_batch.reset();
    m_undoEnabled = false;
    m_state.undoSpent();
    followOutline();
    TChanges changes;
    changes.outline = true;
    return changes;
}

TChanges TRegistrationSession::leaveEditMode()
{
    TChanges changes;
    if (m_drag)
        changes |= endDrag();
    endEditing();
    changes.outline = true;
    return changes;
}

TOutlineHit TRegistrationSession::hitTest(TPoint view, bool insert) const
{
    const TZoomMapping mapping(m_state.ZoomFactor);
    const TOutlineHit point = m_outline.pointAt(view, mapping, PickRadius);
    if (point.kind != TOutlineHit::Kind::None || !insert)
        return point;
    return m_outline.segmentAt(view, mapping, PickRadius);
}

TChanges TRegistrationSession::select(int index)
{
    TChanges changes;
    if (!m_editing)
        return changes;
    const int selected = index >= 0 && index < m_outline.size() ? index : -1;
    changes.outline = selected != m_selected;
    m_selected = selected;
    return changes;
}

TChanges TRegistrationSession::selectNext(int direction)
{
    const int n = m_outline.size();
    if (!m_editing || n == 0)
        return {};
    if (m_selected < 0)
        return select(direction > 0 ? 0 : n - 1);
    return select(((m_selected + direction) % n + n) % n);
}

TCoordinateTexts TRegistrationSession::pointTexts(int index) const
{
    if (index < 0 || index >= m_outline.size())
        return {};
    return TCoordinateTexts{m_outline.xText(index), m_outline.yText(index)};
}

TPoint TRegistrationSession::clampToPicture(TPoint at) const
{
    // Corners of the picture's pixel edges are points too (an outline found
    // in the picture has them), so the right and bottom edge are reachable.
    return TPoint{std::clamp(at.X, 0, std::max(m_state.BitmapWidth, 0)),
                  std::clamp(at.Y, 0, std::max(m_state.BitmapHeight, 0))};
}

TChanges TRegistrationSession::beginDrag(int index)
{
    TChanges changes = select(index);
    if (m_selected < 0)
        return changes;
    m_drag = TDrag{m_selected, m_outline[m_selected], false};
    return changes;
}

TChanges TRegistrationSession::dragTo(TPoint at)
{
    if (!m_drag)
        return {};
    return applyMove(m_drag->index, clampToPicture(at));
}

TChanges TRegistrationSession::endDrag()
{
    if (!m_drag)
        return {};
    const TDrag drag = *m_drag;
    m_drag.reset();
    const TOutlinePoint& now = m_outline[drag.index];
    if (drag.inserted) {
        // Press, drag and release made one point: the insert is the edit.
        if (TEditStep* step = m_history.last(); step && step->kind == TEditStep::Kind::Insert)
            step->after = now;
    } else if (!(now == drag.start)) {
        m_history.push(TEditStep{TEditStep::Kind::Move, drag.index, drag.start, now});
    }
    TChanges changes;
    changes.outline = true;
    return changes;
}

TChanges TRegistrationSession::cancelDrag()
{
    if (!m_drag)
        return {};
    const TDrag drag = *m_drag;
    m_drag.reset();
    if (drag.inserted) {
        // The point never was: the insert goes with it.
        m_history.dropLast();
        TChanges changes = applyRemove(drag.index);
        m_selected = -1;
        return changes;
    }
    return applyMove(drag.index, drag.start.at);
}

TChanges TRegistrationSession::insertPoint(int index, TPoint at)
{
    if (!m_editing || index < 1 || index >= m_outline.size())
        return {};
    // It splits segment `index`: both halves take that segment's pen and
    // line choice, and the point the offsets and edge choice of the click
    // that made it.
    TOutlinePoint point = m_outline[index];
    point.at = clampToPicture(at);
    TChanges changes = applyInsert(index, point);
    m_history.push(TEditStep{TEditStep::Kind::Insert, index, {}, point});
    m_selected = index;
    m_drag = TDrag{index, point, true};
    return changes;
}

TChanges TRegistrationSession::removeSelected()
{
    if (!m_editing || m_selected < 0 || m_drag)
        return {};
    const int index = m_selected;
    const TOutlinePoint removed = m_outline[index];
    TChanges changes = applyRemove(index);
    m_history.push(TEditStep{TEditStep::Kind::Remove, index, removed, {}});
    m_selected = -1;
    return changes;
}

TChanges TRegistrationSession::nudgeSelected(int dx, int dy)
{
    if (!m_editing || m_selected < 0 || m_drag)
        return {};
    const TOutlinePoint before = m_outline[m_selected];
    const TPoint at = clampToPicture(TPoint{int32_t(int64_t{before.at.X} + dx), int32_t(int64_t{before.at.Y} + dy)});
    if (at == before.at)
        return {};
    TChanges changes = applyMove(m_selected, at);
    m_history.push(TEditStep{TEditStep::Kind::Move, m_selected, before, m_outline[m_selected]});
    return changes;
}

TChanges TRegistrationSession::apply(const TEditStep& step, bool forward)
{
    switch (step.kind) {
    case TEditStep::Kind::Move:
        m_selected = step.index;
        return applyMove(step.index, (forward ? step.after : step.before).at);
    case TEditStep::Kind::Insert:
        if (forward) {
            m_selected = step.index;
            return applyInsert(step.index, step.after);
        }
        m_selected = -1;
        return applyRemove(step.index);
    case TEditStep::Kind::Remove:
        if (forward) {
            m_selected = -1;
            return applyRemove(step.index);
        }
        m_selected = step.index;
        return applyInsert(step.index, step.before);
    }
    return {};
}

TChanges TRegistrationSession::editUndo()
{
    if (m_drag)
        endDrag();
    const std::optional<TEditStep> step = m_history.undo();
    if (!step)
        return {};
    return apply(*step, false);
}

TChanges TRegistrationSession::redo()
{
    if (!m_editing)
        return {};
    if (m_drag)
        endDrag();
    const std::optional<TEditStep> step = m_history.redo();
    if (!step)
        return {};
    return apply(*step, true);
}

TOriginalPixels::TTiles TRegistrationSession::segmentTiles(int index) const
{
    if (!m_outline.segmentDrawn(index))
        return {};
    return m_original.tilesOfLine(m_outline[index - 1].at, m_outline[index].at, m_outline[index].pen.width);
}

TChanges TRegistrationSession::redraw(const TOriginalPixels::TTiles& tiles)
{
    TChanges changes;
    changes.outline = true;
    if (tiles.empty())
        return changes;
    TBitmap& picture = m_document.picture();
    m_original.keep(picture.image(), tiles);
    m_original.restore(picture.image(), tiles);
    QRect bounds;
    for (const int32_t tile : tiles)
        bounds |= m_original.tileRect(tile);
    const QSize size(picture.width(), picture.height());
    // Every segment that reaches these tiles, in the order they were drawn,
    // so that where lines cross the later one is on top, as before.
    for (int i = 1; i < m_outline.size(); ++i) {
        if (!m_outline.segmentDrawn(i))
            continue;
        const TOutlinePoint& end = m_outline[i];
        const TPoint from = m_outline[i - 1].at;
        if (!PenLineArea(from, end.at, end.pen.width, size).intersects(bounds))
            continue;
        for (const int32_t tile : Intersection(m_original.tilesOfLine(from, end.at, end.pen.width), tiles))
            DrawPenLine(picture, from, end.at, end.pen, m_original.tileRect(tile));
    }
    changes.pixels = m_original.regionOf(tiles);
    changes.repaint = true;
    return changes;
}

void TRegistrationSession::followOutline()
{
    const int n = m_outline.size();
    std::optional<TPoint> last;
    std::optional<TPoint> previous;
    if (n >= 1)
        last = m_outline[n - 1].at;
    if (n >= 2)
        previous = m_outline[n - 2].at;
    m_state.outlineEdited(n, last, previous);
}

TChanges TRegistrationSession::applyMove(int index, TPoint at)
{
    if (m_outline[index].at == at)
        return {};
    const TOriginalPixels::TTiles before = UniteTiles(segmentTiles(index), segmentTiles(index + 1));
    m_outline.moveTo(index, at);
    const TOriginalPixels::TTiles after = UniteTiles(segmentTiles(index), segmentTiles(index + 1));
    m_comma.replaceLine(index, m_outline.commaLine(index));
    m_assignment.replaceLine(2 * index, m_outline.xLine(index, m_state.BitmapWidth, m_state.BitmapHeight));
    m_assignment.replaceLine(2 * index + 1, m_outline.yLine(index, m_state.BitmapWidth, m_state.BitmapHeight));
    followOutline();
    return redraw(UniteTiles(before, after));
}

TChanges TRegistrationSession::applyInsert(int index, const TOutlinePoint& point)
{
    const TOriginalPixels::TTiles before = segmentTiles(index);
    m_outline.insert(index, point);
    const TOriginalPixels::TTiles after = UniteTiles(segmentTiles(index), segmentTiles(index + 1));
    m_comma.insertLine(index, m_outline.commaLine(index));
    // Every later pair is numbered one on.
    m_assignment.replaceLinesFrom(2 * index,
                                  m_outline.assignmentLines(index, m_state.BitmapWidth, m_state.BitmapHeight));
    followOutline();
    return redraw(UniteTiles(before, after));
}

TChanges TRegistrationSession::applyRemove(int index)
{
    const TOriginalPixels::TTiles before = UniteTiles(segmentTiles(index), segmentTiles(index + 1));
    m_outline.remove(index);
    const TOriginalPixels::TTiles after = segmentTiles(index);
    m_comma.removeLine(index);
    m_assignment.replaceLinesFrom(2 * index,
                                  m_outline.assignmentLines(index, m_state.BitmapWidth, m_state.BitmapHeight));
    followOutline();
    return redraw(UniteTiles(before, after));
}
