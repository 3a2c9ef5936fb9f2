/*
 * Keeps a picture, the outlines registered on it and their lists of text in step, and answers a
 * command with a TChanges that says what to refresh. Clicks and batches pass through
 * RegisterClick, which writes the lines and advances m_state; the point is then appended to the
 * current outline and, in line mode, its line is drawn. m_last holds the latest action outside the
 * edit mode, which undo spends in one step. The current outline and its lists are reached through
 * m_current, so a switch of outline must come before any work on them. A new picture must be in
 * m_document before startRun or forgetOutline runs, because both take their sizes from it.
 */
#include "registration/RegistrationSession.h"

#include "document/PictureFile.h"
#include "outline/CoordinateText.h"
#include "registration/ZoomMapping.h"

#include <algorithm>

// The caller's two lists are borrowed, not owned, so they must outlive the session. The maker set
// here ignores its argument: both lists of a further outline are plain text. The first outline
// gets its name and palette place 0 from formCreate, by way of forgetOutline.
TRegistrationSession::TRegistrationSession(ILineList& commaList, ILineList& assignmentList)
    : m_makeList([](bool) { return std::make_unique<TStringLineList>(); })
{
    auto first = std::make_shared<TEntry>();
    first->comma = &commaList;
    first->assignment = &assignmentList;
    m_outlines.push_back(std::move(first));
}

TRegistrationSession::TRegistrationSession(TListMaker makeList) : m_makeList(std::move(makeList))
{
    m_outlines.push_back(makeEntry(QStringLiteral("Punten")));
}

TRegistrationSession::~TRegistrationSession() = default;

// Builds an outline that owns its lists. The raw pointers are set from the owned lists, so that
// the other methods reach borrowed and owned lists in the same way. Each call uses up a palette
// place, even if the outline is later removed.
std::shared_ptr<TOutlineEntry> TRegistrationSession::makeEntry(const QString& name)
{
    auto e = std::make_shared<TEntry>();
    e->ownedComma = m_makeList(false);
    e->ownedAssignment = m_makeList(true);
    e->comma = e->ownedComma.get();
    e->assignment = e->ownedAssignment.get();
    e->outline.setName(name);
    e->colour = m_nextColour++;
    return e;
}

namespace {

// Distinct on photos and from each other; the first outline of a run has
// the first.
constexpr QRgb OutlinePalette[] = {qRgb(230, 25, 75),  qRgb(60, 180, 75),   qRgb(0, 130, 200),
                                   qRgb(255, 225, 25), qRgb(245, 130, 48),  qRgb(145, 30, 180),
                                   qRgb(70, 240, 240), qRgb(240, 50, 230),  qRgb(210, 245, 60),
                                   qRgb(250, 190, 212), qRgb(0, 128, 128),  qRgb(170, 110, 40)};

} // namespace

// Replaces the given label colours as a whole and works out which palette colours remain for the
// other outlines. Call it again whenever the set of labels changes.
void TRegistrationSession::setLabelColours(QHash<QString, QRgb> colours)
{
    // The palette's colours that look like none given: an outline of no
    // given label takes one of them, so that it is never taken for an
    // outline of one (a set's labels start from much the same colours).
    m_freeColours.clear();
    for (int k = 0; k < int(std::size(OutlinePalette)); ++k) {
        const QRgb c = OutlinePalette[k];
        if (std::none_of(colours.cbegin(), colours.cend(), [c](QRgb g) {
                // The difference is the sum over the three channels. A given (220, 40, 60) is 10 +
                // 15 + 15 = 40 away from the palette's (230, 25, 75), so that one is left out; a
                // given (255, 0, 0) is 25 + 25 + 75 = 125 away and leaves it in.
                return qAbs(qRed(c) - qRed(g)) + qAbs(qGreen(c) - qGreen(g)) + qAbs(qBlue(c) - qBlue(g)) < 90;
            }))
            m_freeColours.push_back(c);
    }
    // With every palette colour close to a given one, repeating a similar colour is better than
    // having none to hand out.
    if (m_freeColours.empty())
        m_freeColours.assign(std::begin(OutlinePalette), std::end(OutlinePalette));
    m_givenLabelColours = std::move(colours);
}

// Looks in three places in turn: the colour given to the label, the palette place remembered for
// the label, then the outline's own place. A label not met before is remembered here with this
// outline's place, so the order in which outlines are first asked about decides the colour of a
// label.
QRgb TRegistrationSession::outlineColour(int index) const
{
    const auto& e = *m_outlines[size_t(index)];
    int colour = e.colour;
    if (const QString& label = e.outline.label(); !label.isEmpty()) {
        if (const auto given = m_givenLabelColours.constFind(label); given != m_givenLabelColours.cend())
            return *given;
        const auto first = m_labelColours.constFind(label);
        if (first != m_labelColours.cend())
            colour = *first;
        else
            m_labelColours.insert(label, colour);
    }
    const int n = m_freeColours.empty() ? int(std::size(OutlinePalette)) : int(m_freeColours.size());
    // Places keep counting up and wrap round the palette: with 12 colours, place 13 gives index 1.
    // The second modulo keeps the index in range for a negative place too, since % keeps the sign
    // in C++.
    const int k = ((colour % n) + n) % n;
    return m_freeColours.empty() ? OutlinePalette[k] : m_freeColours[size_t(k)];
}

// Gaps are filled: with "Punten" and "punten3" present the answer is "Punten2", and after that
// "Punten4". The loop ends because there are finitely many outlines to take names.
QString TRegistrationSession::freeName() const
{
    // "Punten2", "Punten3", ...: the first not taken, in any letter case.
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("Punten%1").arg(n);
        if (std::none_of(m_outlines.begin(), m_outlines.end(), [&](const auto& e) {
                return e->outline.name().compare(name, Qt::CaseInsensitive) == 0;
            }))
            return name;
    }
}

// Compares by identity, not by name, so it finds an entry after a rename or a change of order. -1
// means that the entry is no longer among the outlines.
int TRegistrationSession::indexOf(const TEntry* e) const
{
    for (size_t i = 0; i < m_outlines.size(); ++i)
        if (m_outlines[i].get() == e)
            return int(i);
    return -1;
}

// In the edit mode only the history counts. Outside it, an outline command can be undone whichever
// outline is current, while a registration can be undone only as long as its own outline is
// current, because undoRegistration works on the current one.
bool TRegistrationSession::undoEnabled() const
{
    if (m_editing)
        return m_history.canUndo();
    if (!m_last)
        return false;
    if (m_last->kind == TLastAction::Kind::Outline)
        return true;
    return m_last->entry == &entry(m_current) && !m_state.UndoDone;
}

// Expects the new picture to be in m_document already, since the store of original pixels is sized
// from it. It leaves the text lists alone; startRun and clear empty them after this call.
void TRegistrationSession::forgetOutline()
{
    // The last action holds a plain pointer to an outline entry, which the resize below may
    // destroy, so it goes first.
    m_last.reset();
    // One outline remains, the first, as it began: "Punten", a shape, open.
    m_outlines.resize(1);
    m_current = 0;
    TOutline& first = m_outlines.front()->outline;
    first.clear();
    first.setName(QStringLiteral("Punten"));
    first.setLabel(QString());
    first.setCornerPoints(false);
    first.setHole(false);
    first.setClosing(std::nullopt);
    m_outlines.front()->hidden = false;
    m_outlines.front()->colour = 0;
    // The remaining outline has place 0, so the next one made takes place 1.
    m_nextColour = 1;
    m_labelColours.clear();
    m_original.reset(m_document.picture().width(), m_document.picture().height());
    endEditing();
    m_history.clear();
}

// Drops the selection and any drag without recording an edit. The edit history is not touched;
// callers that start something new clear it themselves.
void TRegistrationSession::endEditing()
{
    m_editing = false;
    m_selected = -1;
    m_drag.reset();
}

TChanges TRegistrationSession::formCreate()
{
    m_document.newBlank(200, 200);
    m_stamp = TPictureStamp();
    ++m_pictureGeneration;
    m_state.formCreate(m_document.picture().width(), m_document.picture().height());
    m_zoomFitted = false;
    forgetOutline();
    m_copyEnabled = false;
    TChanges changes;
    changes.pictureReplaced = true;
    changes.zoomReset = true;
    changes.outline = true;
    changes.outlines = true;
    return changes;
}

// Fits the bitmap size that the state recorded, the same size coordinates are worked out against.
TZoomMapping TRegistrationSession::zoomFitting(QSize viewSize) const
{
    return TZoomMapping::Fitting(QSize(m_state.BitmapWidth, m_state.BitmapHeight), viewSize);
}

// Empty has two meanings for the caller, both "leave the zoom alone": the zoom was chosen by hand,
// or the fitted zoom is already in force.
std::optional<TZoomMapping> TRegistrationSession::zoomRefit(QSize viewSize) const
{
    if (!m_zoomFitted)
        return std::nullopt;
    const TZoomMapping fit = zoomFitting(viewSize);
    if (fit == zoomMapping())
        return std::nullopt;
    return fit;
}

// The steps new and open share once their picture is in place.
TChanges TRegistrationSession::startRun(bool blank)
{
    // The generation number is handed to the undo slot both when a snapshot is taken and when it
    // is restored, which ties a snapshot to the picture it came from.
    ++m_pictureGeneration;
    const int32_t width = m_document.picture().width();
    const int32_t height = m_document.picture().height();
    // Must precede the two clears below: it makes the first outline current, and comma() and
    // assignment() follow the current outline.
    forgetOutline();
    comma().clear();
    assignment().clear();
    if (blank)
        m_state.newBitmap(width, height);
    else
        m_state.openPicture(width, height);
    m_zoomFitted = false; // the zoom is back to 1:1
    m_copyEnabled = false;
    TChanges changes;
    changes.pictureReplaced = true;
    changes.zoomReset = true;
    changes.outline = true;
    changes.outlines = true;
    return changes;
}

TChanges TRegistrationSession::newBitmap(int32_t width, int32_t height)
{
    endEditing();
    m_document.newBlank(width, height);
    m_stamp = TPictureStamp();
    return startRun(true);
}

TChanges TRegistrationSession::openPicture(const QString& fileName)
{
    return openPicture(LoadPictureFile(fileName), fileName); // nothing changes if the read throws
}

// The picture is moved into the document before startRun, which reads the new width and height
// from there.
TChanges TRegistrationSession::openPicture(TBitmap picture, const QString& fileName)
{
    endEditing();
    m_document.adopt(std::move(picture), fileName);
    m_stamp = StampPictureFile(fileName);
    return startRun(false);
}

// Works in two stages around the reload, which can throw. What is reset before it stays reset on a
// failure; the outlines, the lists and the second stage of the state's clear come only after the
// picture is in place.
TChanges TRegistrationSession::clear()
{
    m_last.reset();
    endEditing();
    m_history.clear();
    m_state.clear(false);
    m_copyEnabled = false;
    TChanges changes;
    changes.outline = true;
    if (m_state.BlankBitmap) {
        m_document.picture().image().fill(Qt::white);
        changes.pixels = QRect(0, 0, m_document.picture().width(), m_document.picture().height());
        changes.repaint = true;
    } else if (!m_document.fileName().isEmpty()) {
        const QSize before(m_document.picture().width(), m_document.picture().height());
        m_document.reload(); // a failure leaves picture, lists and count as they were
        m_stamp = StampPictureFile(m_document.fileName());
        const QSize after(m_document.picture().width(), m_document.picture().height());
        // Without a change of size only the pixels are reported, so the view need not treat it as
        // another picture.
        if (after != before) {
            // The file changed size on disk: coordinates must follow the
            // picture the user now sees, so its size is recorded anew.
            m_state.reloadedAtSize(after.width(), after.height());
            changes.pictureReplaced = true;
        }
        changes.pixels = QRect(QPoint(0, 0), after);
        changes.repaint = true;
    } else {
        // Neither a blank bitmap nor a picture with a file: there is nothing to restore the pixels
        // from, so outlines and lists stay.
        return changes;
    }
    ++m_pictureGeneration;
    forgetOutline();
    comma().clear();
    assignment().clear();
    m_state.clear(true);
    changes.outlines = true;
    return changes;
}

TCoordinateTexts TRegistrationSession::pointerMove(TPoint overlayPosition, int32_t xOffset, int32_t yOffset)
{
    return PointerMove(m_state, overlayPosition, xOffset, yOffset);
}

void TRegistrationSession::buttonDown(TPoint overlayPosition)
{
    m_state.buttonDown(overlayPosition);
}

// Measures in view pixels, so the reach on the picture shrinks as the zoom grows, but answers in
// bitmap pixels. `point` is written only when a point is found; on a segment landing it keeps what
// the caller put there. An `exclude` of -1 leaves no outline out.
std::optional<TPoint> TRegistrationSession::snapTarget(TPoint view, bool pointsOnly, std::pair<int, int>* point,
                                                      int exclude) const
{
    if (!m_snapping)
        return std::nullopt;
    const TZoomMapping mapping = zoomMapping();
    // A point first: the nearest within reach in any other outline.
    int64_t best = int64_t{SnapRadius} * SnapRadius;
    std::optional<TPoint> found;
    for (int o = 0; o < outlineCount(); ++o) {
        if (o == exclude || outlineHidden(o))
            continue;
        const QList<TPoint>& pts = outlineAt(o).points();
        for (int i = 0; i < pts.size(); ++i) {
            const TPoint c = mapping.pixelCentre(pts[i]);
            const int64_t dx = int64_t{c.X} - view.X;
            const int64_t dy = int64_t{c.Y} - view.Y;
            // Squared distances spare a root: with a radius of 5, an offset of (3, 4) gives 25 and
            // is in reach, (4, 4) gives 32 and is not. Of two points equally near, the later one
            // wins.
            if (dx * dx + dy * dy <= best) {
                best = dx * dx + dy * dy;
                found = pts[i];
                if (point)
                    *point = {o, i};
            }
        }
    }
    if (found || pointsOnly)
        return found;
    // Else the nearest pixel of a segment within reach.
    double bestDistance = double(SnapRadius) * SnapRadius;
    for (int o = 0; o < outlineCount(); ++o) {
        if (o == exclude || outlineHidden(o))
            continue;
        const TOutline& other = outlineAt(o);
        // Segment s ends at point s, so counting starts at 1; the closing segment, where there is
        // one, has the number of points as its index.
        for (int s = 1; s < other.segmentEnd(); ++s) {
            const TOutlineSegment seg = other.segment(s);
            const TPoint a = mapping.pixelCentre(seg.from);
            const TPoint b = mapping.pixelCentre(seg.to);
            const double abx = double(b.X) - a.X, aby = double(b.Y) - a.Y;
            const double apx = double(view.X) - a.X, apy = double(view.Y) - a.Y;
            const double length = abx * abx + aby * aby;
            // Projects the pointer onto the segment and clamps to its ends. From (0, 0) to (10, 0)
            // with the pointer at (4, 3), t is 40 / 100 = 0.4 and the squared distance is 9. A
            // segment of no length would divide by zero, so it counts as its start point.
            const double t = length > 0 ? std::clamp((apx * abx + apy * aby) / length, 0.0, 1.0) : 0.0;
            const double dx = apx - t * abx, dy = apy - t * aby;
            if (dx * dx + dy * dy > bestDistance)
                continue;
            bestDistance = dx * dx + dy * dy;
            // The segment's own pixel nearest the pointer: its digital line,
            // stepped to where the projection falls.
            const int64_t steps = LinePixelCount(seg.from, seg.to) - 1;
            // The pixel is picked by its step along the line, not by rounding the projected
            // position, so it is one the line itself consists of. With 10 steps and t at 0.4 it is
            // step 4.
            found = LinePixel(seg.from, seg.to, int64_t(std::llround(t * double(steps))));
        }
    }
    return found;
}

// Notes the outline that was current before switching, so that undoRegistration can erase the new
// one and go back. The new outline goes at the end, which leaves the indices of the others valid.
TChanges TRegistrationSession::startNewOutlineForRegistration(TLastAction& action)
{
    action.createdOutline = true;
    action.currentBefore = m_current;
    m_outlines.push_back(makeEntry(freeName()));
    return makeCurrent(outlineCount() - 1);
}

TChanges TRegistrationSession::click(const TClickInput& given, const TPen& pen, bool lineMode)
{
    TClickInput input = given;
    // Near another outline: onto its point (shared from then on) or onto
    // the nearest pixel of its segment.
    std::pair<int, int> landedOn{-1, -1};
    // A click on a closed outline starts a new one, which may begin on any
    // outline there is, the closed one too.
    const int exclude = current().closed() ? -1 : m_current;
    if (input.view) {
        if (const std::optional<TPoint> target = snapTarget(*input.view, false, &landedOn, exclude)) {
            // The current coordinate is kept with the offsets added, so the landing point gets
            // them too: X 120 with an offset of 10 becomes "130".
            input.current = TCoordinateTexts{QString::number(int64_t{target->X} + input.xOffset),
                                             QString::number(int64_t{target->Y} + input.yOffset)};
        }
    }
    // This test comes before anything is changed, so a click without a usable coordinate leaves
    // the edit mode and its history alone. It also covers the use of RegisterClick's result below,
    // which is not tested there.
    if (!ParseInteger(input.current.X) || !ParseInteger(input.current.Y))
        return {}; // no current coordinate yet: nothing happens
    TChanges changes;
    if (m_editing) {
        endEditing();
        changes.outline = true;
    }
    m_history.clear();
    TLastAction action(TLastAction::Kind::Click);
    if (current().closed())
        changes |= startNewOutlineForRegistration(action);
    const std::optional<TRegisteredPoint> point =
        RegisterClick(m_state, comma(), assignment(), input, current().name());
    TBitmap& picture = m_document.picture();
    const bool drawing = lineMode && point->lineDue;
    // Order numbers record the sequence in which segments were drawn, across all outlines, for
    // redrawing them later. One is used up only when a line is drawn; 0 stands for none.
    TOutlinePoint record{point->to, input.xOffset, input.yOffset, input.edgeRelative, pen, drawing,
                         drawing ? m_nextOrder++ : 0, 0};
    // The points are joined only if the registered one came out exactly on the other. Share 0
    // means not shared, and newShare starts at 1; a point already shared passes its number on, so
    // a third outline joins the same group.
    if (landedOn.first >= 0 && outlineAt(landedOn.first).points()[landedOn.second] == point->to) {
        TOutlinePoint& held = entry(landedOn.first).outline.record(landedOn.second);
        if (held.share == 0)
            held.share = newShare();
        record.share = held.share;
    }
    // An outline begun by a click names pixels, whatever one emptied by an
    // undo held before.
    if (current().isEmpty() && current().cornerPoints()) {
        current().setCornerPoints(false);
        changes.outlines = true;
    }
    current().append(record);
    changes.outline = true;
    const QRect area = drawing ? PenLineArea(point->from, point->to, pen.width, QSize(picture.width(), picture.height()))
                               : QRect();
    // Taken before the line is drawn, and also when there is none: undoing a click always restores
    // from this slot, so it must belong to this click and not to an earlier one.
    m_undo.take(picture, area, m_pictureGeneration);
    ++m_registrations;
    action.entry = &entry(m_current);
    m_last = action;
    if (drawing) {
        // The picture's own pixels under the line are kept first, so that an
        // edit can take the line away again.
        m_original.keep(picture.image(), m_original.tilesOfLine(point->from, point->to, pen.width));
        changes.pixels = DrawPenLine(picture, point->from, point->to, pen);
        changes.repaint = true;
    }
    return changes;
}

// Each point goes through RegisterClick as a click would, but without landing on other outlines,
// since no view position is passed. Changes are gathered into one action and one rectangle.
TChanges TRegistrationSession::registerPoints(const QList<TPoint>& points, int32_t xOffset, int32_t yOffset,
                                              bool edgeRelative, const TPen& pen, bool lineMode, bool closed, bool corners)
{
    const auto inputOf = [&](TPoint p) {
        TClickInput input;
        input.current = TCoordinateTexts{QString::number(int64_t{p.X} + xOffset), QString::number(int64_t{p.Y} + yOffset)};
        input.xOffset = xOffset;
        input.yOffset = yOffset;
        input.edgeRelative = edgeRelative;
        return input;
    };
    if (points.isEmpty() || (points.size() == 1 && !closed))
        return points.isEmpty() ? TChanges{} : click(inputOf(points.front()), pen, lineMode);
    TChanges changes;
    if (m_editing) {
        endEditing();
        changes.outline = true;
    }
    m_history.clear();
    TLastAction action(TLastAction::Kind::Batch);
    // A whole outline goes into an outline of its own.
    if (current().closed() || (closed && !current().isEmpty()))
        changes |= startNewOutlineForRegistration(action);
    // Copied after the possible switch, so it is the state of the outline the points go into. The
    // copy supplies the count and last points that undoRegistration puts back.
    action.before = m_state;
    action.closed = closed;
    TBitmap& picture = m_document.picture();
    const QSize size(picture.width(), picture.height());
    QRect drawn;
    for (const TPoint& p : points) {
        const std::optional<TRegisteredPoint> point = RegisterClick(m_state, comma(), assignment(), inputOf(p), current().name());
        if (!point)
            continue; // not a number within 32 bits; never for a point on the picture
        const bool drawing = lineMode && point->lineDue;
        current().append(TOutlinePoint{point->to, xOffset, yOffset, edgeRelative, pen, drawing,
                                       drawing ? m_nextOrder++ : 0, 0});
        ++action.count;
        if (drawing) {
            m_original.keep(picture.image(), m_original.tilesOfLine(point->from, point->to, pen.width));
            drawn |= DrawPenLine(picture, point->from, point->to, pen);
        }
    }
    // A whole outline knows what its points name: a trace's and a cut's
    // lie on pixel corners.
    if (closed && current().size() == action.count && current().cornerPoints() != corners) {
        current().setCornerPoints(corners);
        changes.outlines = true;
    }
    // One registered point has no segment to close with, so it stays open. The closing is set
    // first because the segment at index size() belongs to it.
    if (closed && current().size() >= 2) {
        const bool drawing = lineMode;
        current().setClosing(TClosing{pen, drawing, drawing ? m_nextOrder++ : 0});
        const TOutlineSegment seg = current().segment(current().size());
        if (drawing) {
            m_original.keep(picture.image(), m_original.tilesOfLine(seg.from, seg.to, pen.width));
            drawn |= DrawPenLine(picture, seg.from, seg.to, pen);
        }
        changes.outlines = true;
    }
    // Undo goes through the kept original pixels, as an edit's redraw does:
    // no snapshot of a picture-sized area is taken.
    ++m_registrations;
    action.entry = &entry(m_current);
    m_last = action;
    changes.outline = true;
    changes.pixels = drawn.intersected(QRect(QPoint(0, 0), size));
    changes.repaint = !drawn.isEmpty();
    return changes;
}

// Works on the current outline; undoEnabled has made sure that it is the one registered in. A
// click gets its pixels back from the snapshot, a batch by redrawing the tiles its lines covered.
TChanges TRegistrationSession::undoRegistration(const TLastAction& action)
{
    TChanges changes;
    changes.outline = true;
    if (action.kind == TLastAction::Kind::Click) {
        changes.pixels = m_undo.restoreInto(m_document.picture(), m_pictureGeneration);
        changes.repaint = true;
        // A registration wrote one comma line and a pair of assignment lines. They go before
        // m_state.undo, which is given the number of lines left.
        comma().removeLastLine();
        assignment().removeLastLine();
        assignment().removeLastLine();
        m_state.undo(assignment().lineCount());
        current().removeLast();
    } else {
        // The tiles must be collected while the points and the closing are still there. With 7
        // points of which the batch added 3, `first` is 4 and segments 4, 5 and 6 are collected;
        // segment 4 joins the older point 3 to the batch. A batch from the very first point starts
        // at 1, as point 0 ends no segment.
        const int first = current().size() - action.count;
        TOriginalPixels::TTiles tiles = current().closed() ? segmentTiles(m_current, current().size()) : TOriginalPixels::TTiles{};
        for (int i = std::max(first, 1); i < current().size(); ++i) {
            const TOriginalPixels::TTiles segment = segmentTiles(m_current, i);
            tiles.insert(tiles.end(), segment.begin(), segment.end());
        }
        std::sort(tiles.begin(), tiles.end());
        // Neighbouring segments share tiles; sorting and dropping duplicates leaves each tile to
        // be redrawn once.
        tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
        if (action.closed) {
            current().setClosing(std::nullopt);
            changes.outlines = true;
        }
        for (int i = 0; i < action.count; ++i) {
            comma().removeLastLine();
            assignment().removeLastLine();
            assignment().removeLastLine();
            current().removeLast();
        }
        const TRegistrationState& b = action.before;
        // Only the count and the last points go back, not the whole saved state, so a zoom or pen
        // chosen since the batch is kept.
        m_state.registrationUndone(b.PointIndex, b.LastPoint, b.PreviousPoint, b.NoPreviousPoint);
        // Has to follow the removals, because redraw draws the segments the outlines still have.
        changes |= redraw(tiles);
    }
    if (action.createdOutline) {
        // The registration began the outline it went into: it goes too.
        changes |= eraseEntry(m_current);
        // Erasing shifts or removes entries, so the remembered index is clamped to the outlines
        // that are left.
        changes |= makeCurrent(std::clamp(action.currentBefore, 0, outlineCount() - 1));
        m_state.undoSpent();
    }
    return changes;
}

// The action is copied and m_last emptied before any work, so that the step cannot be taken twice.
// Outline commands leave m_undoneRegistration alone: they carry no registration number.
TChanges TRegistrationSession::undo()
{
    if (m_editing)
        return editUndo();
    if (!undoEnabled())
        return {};
    const TLastAction action = *m_last;
    m_last.reset();
    if (action.kind == TLastAction::Kind::Outline) {
        TChanges changes = apply(*action.step, false);
        m_state.undoSpent();
        return changes;
    }
    m_undoneRegistration = m_registrations;
    if (action.kind == TLastAction::Kind::Import)
        return undoImport(action);
    return undoRegistration(action);
}

void TRegistrationSession::assignmentListChanged()
{
    m_copyEnabled = assignment().lineCount() >= 1;
}

// Does not check the index; callers pass a valid one. Any selection or drag is dropped, as its
// point index belongs to the outline being left.
TChanges TRegistrationSession::makeCurrent(int index)
{
    TChanges changes;
    changes.outline = true;
    changes.outlines = true;
    m_current = index;
    m_selected = -1;
    m_drag.reset();
    const TOutline& o = current();
    const int n = o.size();
    // Gives the state the new outline's count and last two points, so that the next click
    // continues from its end: with 3 points these are points 2 and 1, with none both are empty.
    m_state.outlineSwitched(n, n >= 1 ? std::optional<TPoint>(o[n - 1].at) : std::nullopt,
                            n >= 2 ? std::optional<TPoint>(o[n - 2].at) : std::nullopt);
    m_copyEnabled = assignment().lineCount() >= 1;
    return changes;
}

// An index out of range or already current changes nothing.
TChanges TRegistrationSession::selectOutline(int index)
{
    if (index < 0 || index >= outlineCount() || index == m_current)
        return {};
    // The drag is ended while its own outline is still current; makeCurrent would drop it without
    // making it an edit.
    if (m_drag)
        endDrag();
    return makeCurrent(index);
}
