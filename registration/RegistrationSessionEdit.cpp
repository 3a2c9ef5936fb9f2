// TRegistrationSession's edit mode: moving, inserting and deleting points,
// with the lists rewritten in place and the picture drawn again where the
// outlines changed, and the edits' own undo and redo.
#include "registration/RegistrationSession.h"

#include <algorithm>

namespace {

// Keeps three forms of an outline in step: its point records, its comma and assignment lists, and
// its lines in the picture. Point edits end in applyMove, applyInsert or applyRemove, which gather
// the tiles touched before and after the change, patch the list lines and pass the tiles to
// redraw. Finished edits become TEditStep records in m_history, and apply plays such a step
// forward or back. A drag lives in m_drag from beginDrag or insertPoint until endDrag or
// cancelDrag. Tile lists have to be sorted, because std::set_intersection depends on it.
TOriginalPixels::TTiles Intersection(const TOriginalPixels::TTiles& a, const TOriginalPixels::TTiles& b)
{
    TOriginalPixels::TTiles common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    return common;
}

// Ends the last line with a line break as well, so that the result can be compared with a list's
// text(): "a" and "b" give "a\r\nb\r\n", and no lines give an empty text.
QString TextOf(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

} // namespace

// Compares the whole text of both lists of every outline, hidden ones included, with what the
// points would write. One differing character, such as an extra space typed by hand, makes it
// false.
bool TRegistrationSession::listsMatchOutline() const
{
    for (const auto& e : m_outlines)
        if (e->comma->text() != TextOf(e->outline.commaLines())
            || e->assignment->text()
                != TextOf(e->outline.assignmentLines(0, m_state.BitmapWidth, m_state.BitmapHeight)))
            return false;
    return true;
}

// With rewriteLists, lists that differ from the points are written anew and typed text in them is
// lost; without it they stay as they are, and later edits replace single lines by position.
TChanges TRegistrationSession::enterEditMode(bool rewriteLists)
{
    if (rewriteLists) {
        for (const auto& e : m_outlines) {
            const QStringList commaLines = e->outline.commaLines();
            const QStringList assignmentLines = e->outline.assignmentLines(0, m_state.BitmapWidth, m_state.BitmapHeight);
            // A list that already matches is not touched, so only the differing ones are cleared
            // and refilled.
            if (e->comma->text() != TextOf(commaLines)) {
                e->comma->clear();
                e->comma->replaceLinesFrom(0, commaLines);
            }
            if (e->assignment->text() != TextOf(assignmentLines)) {
                e->assignment->clear();
                e->assignment->replaceLinesFrom(0, assignmentLines);
            }
        }
    }
    m_editing = true;
    m_selected = -1;
    m_drag.reset();
    // The one step back from outside the mode is dropped here: it describes the outlines as they
    // were before the edits, which have their own history.
    m_last.reset();
    m_state.undoSpent();
    followOutline();
    TChanges changes;
    changes.outline = true;
    return changes;
}

// An open drag is finished, not cancelled, so the point stays where it was dragged and the move
// enters the history before editing ends.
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
    if (m_outlines[size_t(m_current)]->hidden)
        return {}; // a hidden outline takes no presses
    const TZoomMapping mapping = zoomMapping();
    // Points go before segments: a press that reaches both takes the point, even when insert is
    // set. Segments are tried only when no point is in reach and the caller wants to insert.
    const TOutlineHit point = current().pointAt(view, mapping, PickRadius);
    if (point.kind != TOutlineHit::Kind::None || !insert)
        return point;
    return current().segmentAt(view, mapping, PickRadius);
}

// Returns outline and point index of the nearest point on the other visible outlines, or {-1, -1}
// when none is in reach. Distances are measured in view coordinates, so the reach does not depend
// on the zoom.
std::pair<int, int> TRegistrationSession::otherOutlinePointAt(TPoint view) const
{
    const TZoomMapping mapping = zoomMapping();
    std::pair<int, int> found{-1, -1};
    // One more than the squared radius, so that with the strict comparison below a point exactly
    // at the radius still counts: a radius of 5 gives 26, and a squared distance of 25 passes. On
    // a tie the first outline found wins. The 64-bit type keeps the squares from overflowing.
    int64_t best = int64_t{PickRadius} * PickRadius + 1;
    for (int o = 0; o < outlineCount(); ++o) {
        if (o == m_current || outlineHidden(o))
            continue;
        const TOutlineHit hit = outlineAt(o).pointAt(view, mapping, PickRadius);
        if (hit.kind != TOutlineHit::Kind::Point)
            continue;
        const TPoint c = mapping.pixelCentre(outlineAt(o)[hit.index].at);
        const int64_t dx = int64_t{c.X} - view.X, dy = int64_t{c.Y} - view.Y;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            found = {o, hit.index};
        }
    }
    return found;
}

// An index outside the current outline, such as -1, clears the selection. Outside the edit mode
// nothing changes, and changes.outline is set only when the selection really differs.
TChanges TRegistrationSession::select(int index)
{
    TChanges changes;
    if (!m_editing)
        return changes;
    const int selected = index >= 0 && index < current().size() ? index : -1;
    changes.outline = selected != m_selected;
    m_selected = selected;
    return changes;
}

TChanges TRegistrationSession::selectNext(int direction)
{
    const int n = current().size();
    if (!m_editing || n == 0)
        return {};
    // With nothing selected, going forward starts at the first point and going back at the last.
    if (m_selected < 0)
        return select(direction > 0 ? 0 : n - 1);
    // The second % n is needed because C++ gives a negative remainder for a negative number: with
    // 4 points, going back from point 0 gives -1 % 4 = -1, then (-1 + 4) % 4 = 3, the last point.
    return select(((m_selected + direction) % n + n) % n);
}

TCoordinateTexts TRegistrationSession::pointTexts(int index) const
{
    if (index < 0 || index >= current().size())
        return {};
    return TCoordinateTexts{current().xText(index), current().yText(index)};
}

// Both bounds are included: a width of 100 allows X from 0 to 100. The std::max keeps the upper
// bound from falling below 0, which std::clamp does not allow.
TPoint TRegistrationSession::clampToPicture(TPoint at) const
{
    // Corners of the picture's pixel edges are points too (an outline found
    // in the picture has them), so the right and bottom edge are reachable.
    return TPoint{std::clamp(at.X, 0, std::max(m_state.BitmapWidth, 0)),
                  std::clamp(at.Y, 0, std::max(m_state.BitmapHeight, 0))};
}

// Finds the other points with the same share number by searching all outlines, as no list of them
// is kept. Places are plain indexes, so the result holds only until a point or outline is inserted
// or removed.
QList<std::pair<int, int>> TRegistrationSession::sharersOf(int outline, int index) const
{
    QList<std::pair<int, int>> sharers;
    const uint64_t share = outlineAt(outline)[index].share;
    // Zero means held by one outline only. Without this test all unshared points would count as
    // sharers of each other.
    if (share == 0)
        return sharers;
    for (int o = 0; o < outlineCount(); ++o) {
        const TOutline& other = outlineAt(o);
        for (int i = 0; i < other.size(); ++i)
            if (other[i].share == share && !(o == outline && i == index))
                sharers.append({o, i});
    }
    return sharers;
}

// Records the point and its sharers as they are now; cancelDrag puts these records' positions
// back, and endDrag uses them as the "before" of the step. Nothing enters the history yet.
TChanges TRegistrationSession::beginDrag(int index)
{
    TChanges changes = select(index);
    if (m_selected < 0)
        return changes;
    TDrag drag{m_selected, current()[m_selected], false, {}, std::nullopt};
    for (const auto& [o, i] : sharersOf(m_current, m_selected))
        drag.sharers.append(TEditStep::TAlso{o, i, outlineAt(o)[i], outlineAt(o)[i]});
    m_drag = drag;
    return changes;
}

TChanges TRegistrationSession::dragTo(TPoint at)
{
    if (!m_drag)
        return {};
    TPoint to = clampToPicture(at);
    // A point of one outline lands on a point of another within reach, to
    // become one point with it when let go there.
    m_drag->landing.reset();
    // Only a point that is neither shared nor just inserted can land on another outline's point.
    // The landing was reset above, so only the last position of the drag decides whether endDrag
    // joins the two.
    if (m_drag->sharers.isEmpty() && !m_drag->inserted) {
        std::pair<int, int> target{-1, -1};
        const TZoomMapping mapping = zoomMapping();
        if (const std::optional<TPoint> landed = snapTarget(mapping.pixelCentre(to), true, &target, m_current)) {
            to = *landed;
            m_drag->landing = target;
        }
    }
    TChanges changes = applyMove(m_current, m_drag->index, to);
    // Sharers get the same position as the dragged point, after any snapping, so they stay
    // together during the whole drag.
    for (const TEditStep::TAlso& sharer : m_drag->sharers)
        changes |= applyMove(sharer.outline, sharer.index, to);
    return changes;
}

TChanges TRegistrationSession::endDrag()
{
    if (!m_drag)
        return {};
    // Copied and reset first, so the session is no longer dragging while the step is made up.
    TDrag drag = *m_drag;
    m_drag.reset();
    TChanges changes;
    changes.outline = true;
    if (drag.inserted) {
        // Press, drag and release made one point: the insert is the edit.
        if (TEditStep* step = m_history.last(); step && step->kind == TEditStep::Kind::Insert)
            step->after = current()[drag.index];
        return changes;
    }
    TEditStep step(TEditStep::Kind::Move, m_current, drag.index, drag.start, current()[drag.index]);
    for (TEditStep::TAlso& sharer : drag.sharers) {
        sharer.after = outlineAt(sharer.outline)[sharer.index];
        step.also.append(sharer);
    }
    // The positions are compared as well, so the points are joined only if the dragged one really
    // ended on the other.
    if (drag.landing && outlineAt(drag.landing->first)[drag.landing->second].at == step.after.at) {
        // Let go on another outline's point: from now on one point, held by both.
        TOutlinePoint& held = entry(drag.landing->first).outline.record(drag.landing->second);
        // A copy, because held is a reference and its share may change on the next lines; undo
        // needs the old value.
        const TOutlinePoint heldBefore = held;
        // An existing number is reused, so the dragged point joins the whole group: if the held
        // point has share 7, shared with a third outline, all three have 7 afterwards.
        if (held.share == 0)
            held.share = newShare();
        current().record(drag.index).share = held.share;
        // Read again, because the share was set after the step was made; otherwise redo would move
        // the point without joining it.
        step.after = current()[drag.index];
        step.also.append(TEditStep::TAlso{drag.landing->first, drag.landing->second, heldBefore, held});
    }
    // A press and release that changed nothing leaves no step, so undo does not appear to do
    // nothing.
    if (!(step.after == step.before))
        m_history.push(step);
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
        TChanges changes = applyRemove(m_current, drag.index);
        m_selected = -1;
        return changes;
    }
    // The history needs no change here, since a plain move is pushed only by endDrag.
    TChanges changes = applyMove(m_current, drag.index, drag.start.at);
    for (const TEditStep::TAlso& sharer : drag.sharers)
        changes |= applyMove(sharer.outline, sharer.index, sharer.before.at);
    return changes;
}

// Inserts the point at once, pushes the step and opens a drag on the new point, so the caller has
// to finish with endDrag or cancelDrag. Index 0 is refused, because segments are counted by the
// point they end at, from 1.
TChanges TRegistrationSession::insertPoint(int index, TPoint at)
{
    if (!m_editing || index < 1 || index >= current().segmentEnd())
        return {};
    // It splits segment `index`: both halves take that segment's pen, line
    // choice and time, and the point the offsets and edge choice of the
    // click that made the segment's end.
    const TOutlineSegment segment = current().segment(index);
    // The remainder is for the closing segment, whose end is the first point: in a closed outline
    // of 4 points its index is 4, and 4 % 4 = 0.
    TOutlinePoint point = current()[index % current().size()];
    point.at = clampToPicture(at);
    point.pen = segment.pen;
    point.drawn = segment.drawn;
    point.order = segment.order;
    // The copied record may belong to a shared point; the new one is a point of this outline
    // alone.
    point.share = 0;
    TChanges changes = applyInsert(m_current, index, point);
    m_history.push(TEditStep(TEditStep::Kind::Insert, m_current, index, {}, point));
    m_selected = index;
    m_drag = TDrag{index, point, true, {}, std::nullopt};
    return changes;
}

// Takes the point from the current outline only; points of other outlines that shared it stay. The
// whole record goes into the step, so undo brings back its pen, order and share too.
TChanges TRegistrationSession::removeSelected()
{
    if (!m_editing || m_selected < 0 || m_drag)
        return {};
    const int index = m_selected;
    const TOutlinePoint removed = current()[index];
    TChanges changes = applyRemove(m_current, index);
    m_history.push(TEditStep(TEditStep::Kind::Remove, m_current, index, removed, {}));
    m_selected = -1;
    return changes;
}

TChanges TRegistrationSession::nudgeSelected(int dx, int dy)
{
    if (!m_editing || m_selected < 0 || m_drag)
        return {};
    const TOutlinePoint before = current()[m_selected];
    const TPoint at = clampToPicture(TPoint{int32_t(int64_t{before.at.X} + dx), int32_t(int64_t{before.at.Y} + dy)});
    // At the picture's edge the clamped position can equal the old one; then no step is pushed.
    if (at == before.at)
        return {};
    TEditStep step{TEditStep::Kind::Move, m_current, m_selected, before, {}};
    TChanges changes = applyMove(m_current, m_selected, at);
    step.after = current()[m_selected];
    // Held by other outlines too: it moves in all of them.
    for (const auto& [o, i] : sharersOf(m_current, m_selected)) {
        const TOutlinePoint was = outlineAt(o)[i];
        changes |= applyMove(o, i, at);
        step.also.append(TEditStep::TAlso{o, i, was, outlineAt(o)[i]});
    }
    m_history.push(step);
    return changes;
}

// Plays a step forward for redo or backward for undo. The outline commands also run through it the
// first time, so doing and redoing follow the same path. It does not touch m_history itself. Steps
// hold indexes, so they have to be played in the order of the history.
TChanges TRegistrationSession::apply(const TEditStep& step, bool forward)
{
    TChanges changes;
    // The outline a point edit acts on becomes the current one, so that the
    // user sees what was taken back or done again.
    const auto showOutline = [&](int outline) {
        if (outline != m_current && outline >= 0 && outline < outlineCount())
            changes |= makeCurrent(outline);
    };
    switch (step.kind) {
    case TEditStep::Kind::Move:
        showOutline(step.outline);
        m_selected = step.index;
        // Through applyRecord and not applyMove, because a step can also join or part points,
        // which changes their share.
        changes |= applyRecord(step.outline, step.index, forward ? step.after : step.before);
        for (const TEditStep::TAlso& also : step.also)
            changes |= applyRecord(also.outline, also.index, forward ? also.after : also.before);
        return changes;
    case TEditStep::Kind::Insert:
        showOutline(step.outline);
        if (forward) {
            changes |= applyInsert(step.outline, step.index, step.after);
            m_selected = step.index;
        } else {
            changes |= applyRemove(step.outline, step.index);
            m_selected = -1;
        }
        return changes;
    case TEditStep::Kind::Remove:
        showOutline(step.outline);
        if (forward) {
            changes |= applyRemove(step.outline, step.index);
            m_selected = -1;
        } else {
            changes |= applyInsert(step.outline, step.index, step.before);
            m_selected = step.index;
        }
        return changes;
    case TEditStep::Kind::AddOutline:
        if (forward) {
            // The step holds the entry itself by shared pointer, so an outline that is taken out
            // and put back keeps its points and lists.
            changes |= insertEntry(step.outline, step.entry);
            changes |= makeCurrent(step.outline);
        } else {
            changes |= eraseEntry(step.outline);
            // The clamp keeps the index within the outlines that are left.
            changes |= makeCurrent(std::clamp(step.currentBefore, 0, outlineCount() - 1));
        }
        return changes;
    case TEditStep::Kind::RemoveOutline:
        if (forward) {
            changes |= eraseEntry(step.outline);
            // The outline before the removed one becomes current: after removing 2 that is 1, and
            // after removing 0 it is 0.
            changes |= makeCurrent(std::clamp(step.outline - 1, 0, outlineCount() - 1));
        } else {
            changes |= insertEntry(step.outline, step.entry);
            changes |= makeCurrent(step.outline);
        }
        return changes;
    case TEditStep::Kind::Rename:
        showOutline(step.outline);
        entry(step.outline).outline.setLabel(forward ? step.labelAfter : step.labelBefore);
        return changes |= rename(step.outline, forward ? step.nameAfter : step.nameBefore);
    case TEditStep::Kind::Role:
        showOutline(step.outline);
        // The step stores only the new role. Its opposite is the old one, since setHole makes no
        // step when the role stays the same.
        entry(step.outline).outline.setHole(forward ? step.holeAfter : !step.holeAfter);
        changes.outlines = true;
        return changes;
    case TEditStep::Kind::Close:
        showOutline(step.outline);
        return changes |= applyClosing(step.outline, forward ? step.closingAfter : step.closingBefore);
    }
    return changes;
}

// A drag still open is finished first, which makes it the last step, and that step is then the one
// taken back.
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

// An undrawn segment has left nothing in the picture and so gives no tiles.
TOriginalPixels::TTiles TRegistrationSession::segmentTiles(int outline, int index) const
{
    const TOutline& o = outlineAt(outline);
    if (!o.segmentDrawn(index))
        return {};
    const TOutlineSegment s = o.segment(index);
    return m_original.tilesOfLine(s.from, s.to, s.pen.width);
}

TOriginalPixels::TTiles TRegistrationSession::outlineTiles(int outline) const
{
    TOriginalPixels::TTiles tiles;
    for (int i = 1; i < outlineAt(outline).segmentEnd(); ++i) {
        const TOriginalPixels::TTiles segment = segmentTiles(outline, i);
        tiles.insert(tiles.end(), segment.begin(), segment.end());
    }
    // Neighbouring segments meet in the same tiles, so the joined list is out of order and has
    // doubles. For example, 3, 4, 4, 2 becomes 2, 3, 4.
    std::sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    return tiles;
}

// Puts the original pixels back in the given tiles and draws every line that crosses them again,
// of all outlines. With no tiles it only reports that the outline changed.
TChanges TRegistrationSession::redraw(const TOriginalPixels::TTiles& tiles)
{
    TChanges changes;
    changes.outline = true;
    if (tiles.empty())
        return changes;
    TBitmap& picture = m_document.picture();
    // Has to come before any drawing: a tile that no line has reached yet still shows its original
    // pixels, and these must be kept first.
    m_original.keep(picture.image(), tiles);
    m_original.restore(picture.image(), tiles);
    QRect bounds;
    for (const int32_t tile : tiles)
        bounds |= m_original.tileRect(tile);
    const QSize size(picture.width(), picture.height());
    // Every segment of every outline that reaches these tiles, in the order
    // they were drawn, so that where lines cross the later one is on top,
    // as it was.
    struct TDue {
        uint64_t order;
        int outline;
        int index;
    };
    std::vector<TDue> due;
    for (int o = 0; o < outlineCount(); ++o) {
        const TOutline& outline = outlineAt(o);
        for (int i = 1; i < outline.segmentEnd(); ++i) {
            if (!outline.segmentDrawn(i))
                continue;
            const TOutlineSegment s = outline.segment(i);
            // A quick test against one rectangle around all the tiles. It may let through lines
            // that miss the tiles themselves; the Intersection below then leaves nothing to draw
            // for them.
            if (PenLineArea(s.from, s.to, s.pen.width, size).intersects(bounds))
                due.push_back(TDue{s.order, o, i});
        }
    }
    // Stable, because segments can have the same order: the two halves of a split segment do. They
    // then stay in the sequence of outline and index.
    std::stable_sort(due.begin(), due.end(), [](const TDue& a, const TDue& b) { return a.order < b.order; });
    for (const TDue& d : due) {
        const TOutlineSegment s = outlineAt(d.outline).segment(d.index);
        // Drawn tile by tile, with the tile's rectangle passed along, so that only restored tiles
        // are drawn on. Outside them the lines are still there.
        for (const int32_t tile : Intersection(m_original.tilesOfLine(s.from, s.to, s.pen.width), tiles))
            DrawPenLine(picture, s.from, s.to, s.pen, m_original.tileRect(tile));
    }
    changes.pixels = m_original.regionOf(tiles);
    changes.repaint = true;
    return changes;
}

// Gives m_state the number of points and the last two positions of the current outline; with fewer
// than two points the missing ones are passed as empty. The apply functions call it when they
// change the current outline.
void TRegistrationSession::followOutline()
{
    const int n = current().size();
    std::optional<TPoint> last;
    std::optional<TPoint> previous;
    if (n >= 1)
        last = current()[n - 1].at;
    if (n >= 2)
        previous = current()[n - 2].at;
    m_state.outlineEdited(n, last, previous);
}

namespace {

// The tiles of the segments at a point: the one ending there and the one
// leaving it (the closing segment at a closed outline's first point; at its
// last, the one leaving it is the closing segment).
template <class SegmentTiles>
TOriginalPixels::TTiles PointTiles(const SegmentTiles& segmentTilesOf, int index, const TOutline& o)
{
    TOriginalPixels::TTiles tiles = UniteTiles(segmentTilesOf(index), segmentTilesOf(index + 1));
    if (o.closed() && index == 0)
        tiles = UniteTiles(tiles, segmentTilesOf(o.size()));
    return tiles;
}

} // namespace

TChanges TRegistrationSession::applyRecord(int outline, int index, const TOutlinePoint& record)
{
    TChanges changes = applyMove(outline, index, record.at);
    // Set apart from the move, because applyMove returns early when the position is the same. The
    // point that another one landed on did not move, yet its share has to go back on undo.
    entry(outline).outline.record(index).share = record.share;
    return changes;
}

TChanges TRegistrationSession::applyMove(int outline, int index, TPoint at)
{
    TEntry& e = entry(outline);
    TOutline& o = e.outline;
    if (o[index].at == at)
        return {};
    const auto tilesOf = [&](int i) { return segmentTiles(outline, i); };
    // Must be taken before moveTo: afterwards the old place of the lines can no longer be worked
    // out, and they would stay in the picture.
    const TOriginalPixels::TTiles before = PointTiles(tilesOf, index, o);
    o.moveTo(index, at);
    const TOriginalPixels::TTiles after = PointTiles(tilesOf, index, o);
    e.comma->replaceLine(index, o.commaLine(index));
    e.assignment->replaceLine(2 * index, o.xLine(index, m_state.BitmapWidth, m_state.BitmapHeight));
    e.assignment->replaceLine(2 * index + 1, o.yLine(index, m_state.BitmapWidth, m_state.BitmapHeight));
    if (outline == m_current)
        followOutline();
    return redraw(UniteTiles(before, after));
}

TChanges TRegistrationSession::applyInsert(int outline, int index, const TOutlinePoint& point)
{
    TEntry& e = entry(outline);
    TOutline& o = e.outline;
    const auto tilesOf = [&](int i) { return segmentTiles(outline, i); };
    // It splits the segment that ended where it goes: in a closed outline,
    // at the end or at the start, the closing segment.
    const TOriginalPixels::TTiles before = tilesOf(index == 0 && o.closed() ? o.size() : index);
    o.insert(index, point);
    const TOriginalPixels::TTiles after = PointTiles(tilesOf, index, o);
    e.comma->insertLine(index, o.commaLine(index));
    // Every later pair is numbered one on.
    e.assignment->replaceLinesFrom(2 * index, o.assignmentLines(index, m_state.BitmapWidth, m_state.BitmapHeight));
    if (outline == m_current)
        followOutline();
    return redraw(UniteTiles(before, after));
}

TChanges TRegistrationSession::applyRemove(int outline, int index)
{
    TEntry& e = entry(outline);
    TOutline& o = e.outline;
    const auto tilesOf = [&](int i) { return segmentTiles(outline, i); };
    const TOriginalPixels::TTiles before = PointTiles(tilesOf, index, o);
    o.remove(index);
    // The later points have moved down one, so segment index now joins the two neighbours of the
    // removed point. Removing point 2 of 5 clears the old segments 2 and 3 and draws the new
    // segment 2.
    TOriginalPixels::TTiles after = tilesOf(index);
    // Removing the first or last point of a closed outline gives the closing segment a new end, so
    // its tiles are added.
    if (o.closed() && !o.isEmpty())
        after = UniteTiles(after, tilesOf(o.size()));
    e.comma->removeLine(index);
    // The pairs after the removed point are numbered one lower, so all lines from there on are
    // written again.
    e.assignment->replaceLinesFrom(2 * index, o.assignmentLines(index, m_state.BitmapWidth, m_state.BitmapHeight));
    if (outline == m_current)
        followOutline();
    return redraw(UniteTiles(before, after));
}
