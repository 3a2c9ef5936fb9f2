// TRegistrationSession's outline commands: a new outline, one removed,
// renamed, made a hole or a shape, closed. Each is one step: in the edit
// history while points are edited, otherwise the one step back of undo.
#include "registration/RegistrationSession.h"

#include "document/ZavikError.h"
#include "outline/CoordinateText.h"
#include "exchange/OutlineExport.h"
#include "exchange/OutlineLimits.h"

namespace {

// Ends every line with CR LF, the last one too, so that rename can compare the result directly
// with the text of an assignment list.
QString TextOf(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

} // namespace

void TRegistrationSession::record(const TEditStep& step)
{
    // In the edit mode an edit among the others; outside it, the one step back.
    if (m_editing) {
        m_history.push(step);
        return;
    }
    // The edits' steps name outlines and points by their places as the edits
    // left them: once an outline command outside the mode has moved, removed
    // or renamed one, they would act on the wrong one. It ends the history, as
    // a click does.
    m_history.clear();
    TLastAction action(TLastAction::Kind::Outline);
    action.step = step;
    m_last = action;
}

TChanges TRegistrationSession::insertEntry(int index, const std::shared_ptr<TEntry>& e)
{
    m_outlines.insert(m_outlines.begin() + index, e);
    // Keeps m_current on the same outline when one is inserted before it: with 2 current and an
    // insert at 1 it becomes 3. When m_current equals the index, it already names the new entry
    // and stays; apply then makes that one current anyway.
    if (m_current >= index && outlineCount() > 1 && m_outlines[size_t(m_current)] != e)
        ++m_current;
    // Its lines come back on the picture, each at its own time.
    TChanges changes = redraw(outlineTiles(index));
    changes.outlines = true;
    return changes;
}

TChanges TRegistrationSession::eraseEntry(int index)
{
    // The tiles are worked out while the entry is still in the list, and redrawn once it is gone,
    // so that only the lines of the other outlines come back there.
    const TOriginalPixels::TTiles tiles = outlineTiles(index);
    m_outlines.erase(m_outlines.begin() + index);
    // With three outlines and 2 current, erasing 0 makes it 1, still the same outline. If the
    // current one itself is erased, the number falls on a neighbour, and the callers choose the
    // current outline afterwards.
    if (m_current > index || m_current >= outlineCount())
        m_current = std::max(0, m_current - 1);
    TChanges changes = redraw(tiles);
    changes.outlines = true;
    return changes;
}

TChanges TRegistrationSession::newOutline()
{
    // The drag belongs to a point of the current outline, so it is finished before another outline
    // takes that place. Its step then also comes before this one in the history.
    if (m_drag)
        endDrag();
    // The index is the present number of outlines, so the new one goes at the end and no other
    // changes its number.
    TEditStep step(TEditStep::Kind::AddOutline, outlineCount());
    step.entry = makeEntry(freeName());
    step.currentBefore = m_current;
    TChanges changes = apply(step, true);
    record(step);
    return changes;
}

TChanges TRegistrationSession::removeOutline()
{
    // At least one outline always remains, because the rest of the session works on a current
    // outline.
    if (outlineCount() < 2)
        return {};
    if (m_drag)
        endDrag();
    TEditStep step(TEditStep::Kind::RemoveOutline, m_current);
    // The step shares ownership of the entry, which keeps the outline and its lists alive after
    // they leave m_outlines, ready for undo.
    step.entry = m_outlines[size_t(m_current)];
    step.currentBefore = m_current;
    TChanges changes = apply(step, true);
    record(step);
    return changes;
}

// Sets the name without checking or recording it. renameOutline does both around this; undo, redo
// and the import come here with names that were in use before or have been tested.
TChanges TRegistrationSession::rename(int outline, const QString& name)
{
    TEntry& e = entry(outline);
    e.outline.setName(name);
    // Every assignment line names the array: written anew, as they stand
    // for the points (typed comma lines are left as they are).
    const QStringList lines = e.outline.assignmentLines(0, m_state.BitmapWidth, m_state.BitmapHeight);
    if (e.assignment->text() != TextOf(lines)) {
        e.assignment->clear();
        e.assignment->replaceLinesFrom(0, lines);
    }
    TChanges changes;
    changes.outline = true;
    changes.outlines = true;
    return changes;
}

int TRegistrationSession::outlineNamed(const QString& name, int except) const
{
    // Case is ignored because Pascal does not distinguish it: Vorm and vorm would be the same
    // array there. `except` leaves out the outline that is being named.
    for (int o = 0; o < outlineCount(); ++o)
        if (o != except && outlineAt(o).name().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return -1;
}

TChanges TRegistrationSession::renameOutline(const QString& name, std::optional<QString> label)
{
    if (!IsPascalIdentifier(name))
        throw ZavikError(QStringLiteral("\"%1\" is geen geldige naam: een naam begint met een letter of _, gevolgd door "
                                        "letters, cijfers en _, en is geen gereserveerd woord van Pascal")
                             .arg(name),
                         QStringLiteral("\"%1\" is no valid name").arg(name));
    // A name C reads as its own, or one the exports write themselves, would
    // make the exported code fail to compile.
    if (!IsOutlineName(name))
        throw ZavikError(QStringLiteral("\"%1\" kan geen omtrek noemen: C, C++ of de geschreven code gebruikt die naam al")
                             .arg(name),
                         QStringLiteral("\"%1\" cannot name an outline").arg(name));
    if (const int o = outlineNamed(name, m_current); o >= 0)
        throw ZavikError(QStringLiteral("De naam \"%1\" is al in gebruik voor een andere omtrek").arg(outlineAt(o).name()),
                         QStringLiteral("the name \"%1\" is taken").arg(outlineAt(o).name()));
    const QString newLabel = label.value_or(current().label()).trimmed();
    // As long as a work keeps one: longer, no work of it could be saved.
    if (newLabel.size() > ImportMaxLabelLength)
        throw ZavikError(QStringLiteral("Een label is ten hoogste %1 tekens lang").arg(ImportMaxLabelLength),
                         QStringLiteral("a label is at most %1 characters long").arg(ImportMaxLabelLength));
    if (name == current().name() && newLabel == current().label())
        return {};
    if (m_drag)
        endDrag();
    TEditStep step(TEditStep::Kind::Rename, m_current);
    step.nameBefore = current().name();
    step.nameAfter = name;
    step.labelBefore = current().label();
    step.labelAfter = newLabel;
    TChanges changes = apply(step, true);
    record(step);
    return changes;
}

TChanges TRegistrationSession::setHole(bool hole)
{
    // Setting the role it already has makes no step. Undo depends on this, since it restores the
    // role by taking the opposite of the new one.
    if (hole == current().hole())
        return {};
    TEditStep step(TEditStep::Kind::Role, m_current);
    step.holeAfter = hole;
    TChanges changes = apply(step, true);
    record(step);
    return changes;
}

TChanges TRegistrationSession::applyClosing(int outline, const std::optional<TClosing>& closing)
{
    TOutline& o = entry(outline).outline;
    // The closing segment runs from the last point to the first and is numbered by the point
    // count. Its tiles are collected both before and after the change, so that an old line is
    // wiped and a new one drawn, whichever way the step goes.
    TOriginalPixels::TTiles tiles = o.closed() ? segmentTiles(outline, o.size()) : TOriginalPixels::TTiles{};
    o.setClosing(closing);
    if (o.closed())
        tiles = UniteTiles(tiles, segmentTiles(outline, o.size()));
    TChanges changes = redraw(tiles);
    changes.outlines = true;
    return changes;
}

TChanges TRegistrationSession::closeOutline(const TPen& pen, bool lineMode)
{
    if (!canCloseOutline())
        return {};
    if (m_drag)
        endDrag();
    TEditStep step(TEditStep::Kind::Close, m_current);
    // A drawn closing line takes the next order number and so lies on top of all earlier lines.
    // Without line mode no number is used up.
    step.closingAfter = TClosing{pen, lineMode, lineMode ? m_nextOrder++ : 0};
    TChanges changes = apply(step, true);
    record(step);
    return changes;
}

TChanges TRegistrationSession::importOutlines(const QList<TNamedOutline>& outlines, int32_t xOffset, int32_t yOffset,
                                              bool edgeRelative, const TPen& pen, bool lineMode)
{
    QList<const TNamedOutline*> given;
    for (const TNamedOutline& o : outlines)
        if (!o.points.isEmpty())
            given << &o;
    if (given.isEmpty())
        return {};
    TChanges changes;
    if (m_editing) {
        endEditing();
        changes.outline = true;
    }
    TLastAction action(TLastAction::Kind::Import);
    action.currentBefore = m_current;
    action.firstNew = outlineCount();
    action.before = m_state;
    if (current().isEmpty() && !current().closed()) {
        action.reused = m_current;
        action.nameBefore = current().name();
        action.holeBefore = current().hole();
        action.labelBefore = current().label();
        action.cornersBefore = current().cornerPoints();
    }
    for (qsizetype i = 0; i < given.size(); ++i) {
        const TNamedOutline& o = *given[i];
        if (i > 0 || action.reused < 0) {
            m_outlines.push_back(makeEntry(freeName()));
            changes |= makeCurrent(outlineCount() - 1);
        }
        // Registered as the trace's OK registers an outline; the one step
        // back is this whole import's, set below.
        changes |= registerPoints(o.points, xOffset, yOffset, edgeRelative, pen, lineMode, !o.open && o.points.size() >= 3);
        if (IsPascalIdentifier(o.name) && IsOutlineName(o.name) && outlineNamed(o.name, m_current) < 0
            && o.name != current().name())
            changes |= rename(m_current, o.name);
        if (current().hole() != o.hole) {
            current().setHole(o.hole);
            changes.outlines = true;
        }
        if (current().label() != o.label || current().cornerPoints() != o.corners) {
            current().setLabel(o.label);
            current().setCornerPoints(o.corners);
            changes.outlines = true;
        }
    }
    m_history.clear();
    action.entry = &entry(m_current);
    m_last = action;
    return changes;
}

TChanges TRegistrationSession::undoImport(const TLastAction& action)
{
    TChanges changes;
    changes.outline = true;
    changes.outlines = true;
    for (int i = outlineCount() - 1; i >= action.firstNew; --i)
        changes |= eraseEntry(i);
    if (action.reused >= 0 && action.reused < outlineCount()) {
        // The outline it filled first goes back to empty, as it was.
        changes |= makeCurrent(action.reused);
        TLastAction filled(TLastAction::Kind::Batch);
        filled.count = current().size();
        filled.closed = current().closed();
        filled.before = action.before;
        changes |= undoRegistration(filled);
        if (current().name() != action.nameBefore)
            changes |= rename(m_current, action.nameBefore);
        current().setHole(action.holeBefore);
        current().setLabel(action.labelBefore);
        current().setCornerPoints(action.cornersBefore);
    }
    changes |= makeCurrent(std::clamp(action.currentBefore, 0, outlineCount() - 1));
    m_state.undoSpent();
    return changes;
}
