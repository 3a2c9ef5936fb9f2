#include "registration/RegistrationSession.h"

#include "document/PictureFile.h"

#include <algorithm>

TRegistrationSession::TRegistrationSession(ILineList& commaList, ILineList& assignmentList)
    : m_comma(commaList), m_assignment(assignmentList)
{
}

void TRegistrationSession::forgetOutline()
{
    m_batch.reset();
    m_outline.clear();
    m_original.reset(m_document.picture().width(), m_document.picture().height());
    endEditing();
    m_history.clear();
}

void TRegistrationSession::endEditing()
{
    m_editing = false;
    m_selected = -1;
    m_drag.reset();
}

TChanges TRegistrationSession::formCreate()
{
    m_document.newBlank(200, 200);
    ++m_pictureGeneration;
    m_state.formCreate(m_document.picture().width(), m_document.picture().height());
    forgetOutline();
    m_undoEnabled = false;
    m_copyEnabled = false;
    TChanges changes;
    changes.pictureReplaced = true;
    changes.zoomReset = true;
    changes.outline = true;
    return changes;
}

// The steps new and open share once their picture is in place.
TChanges TRegistrationSession::startRun(bool blank)
{
    ++m_pictureGeneration;
    const int32_t width = m_document.picture().width();
    const int32_t height = m_document.picture().height();
    m_comma.clear();
    m_assignment.clear();
    forgetOutline();
    if (blank)
        m_state.newBitmap(width, height);
    else
        m_state.openPicture(width, height);
    m_copyEnabled = false;
    m_undoEnabled = false;
    TChanges changes;
    changes.pictureReplaced = true;
    changes.zoomReset = true;
    changes.outline = true;
    return changes;
}

TChanges TRegistrationSession::newBitmap(int32_t width, int32_t height)
{
    endEditing();
    m_document.newBlank(width, height);
    return startRun(true);
}

TChanges TRegistrationSession::openPicture(const QString& fileName)
{
    return openPicture(LoadPictureFile(fileName), fileName); // nothing changes if the read throws
}

TChanges TRegistrationSession::openPicture(TBitmap picture, const QString& fileName)
{
    endEditing();
    m_document.adopt(std::move(picture), fileName);
    return startRun(false);
}

TChanges TRegistrationSession::clear()
{
    m_batch.reset();
    endEditing();
    m_history.clear();
    m_state.clear(false);
    m_copyEnabled = false;
    m_undoEnabled = false;
    TChanges changes;
    changes.outline = true;
    if (m_state.BlankBitmap) {
        m_document.picture().image().fill(Qt::white);
        changes.pixels = QRect(0, 0, m_document.picture().width(), m_document.picture().height());
        changes.repaint = true;
    } else if (!m_document.fileName().isEmpty()) {
        const QSize before(m_document.picture().width(), m_document.picture().height());
        m_document.reload(); // a failure leaves picture, lists and count as they were
        const QSize after(m_document.picture().width(), m_document.picture().height());
        if (after != before) {
            // The file changed size on disk: coordinates must follow the
            // picture the user now sees, so its size is recorded anew.
            m_state.reloadedAtSize(after.width(), after.height());
            changes.pictureReplaced = true;
        }
        changes.pixels = QRect(QPoint(0, 0), after);
        changes.repaint = true;
    } else {
        return changes;
    }
    ++m_pictureGeneration;
    m_comma.clear();
    m_assignment.clear();
    forgetOutline();
    m_state.clear(true);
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

TChanges TRegistrationSession::click(const TClickInput& input, const TPen& pen, bool lineMode)
{
    const std::optional<TRegisteredPoint> point = RegisterClick(m_state, m_comma, m_assignment, input);
    if (!point)
        return {};
    TChanges changes;
    if (m_editing) {
        endEditing();
        changes.outline = true;
    }
    m_history.clear();
    TBitmap& picture = m_document.picture();
    const bool drawing = lineMode && point->lineDue;
    m_outline.append(TOutlinePoint{point->to, input.xOffset, input.yOffset, input.edgeRelative, pen, drawing});
    changes.outline = true;
    const QRect area = drawing ? PenLineArea(point->from, point->to, pen.width, QSize(picture.width(), picture.height()))
                               : QRect();
    m_undo.take(picture, area, m_pictureGeneration);
    m_batch.reset();
    ++m_registrations;
    if (drawing) {
        // The picture's own pixels under the line are kept first, so that an
        // edit can take the line away again.
        m_original.keep(picture.image(), m_original.tilesOfLine(point->from, point->to, pen.width));
        changes.pixels = DrawPenLine(picture, point->from, point->to, pen);
        changes.repaint = true;
    }
    m_undoEnabled = true;
    return changes;
}

TChanges TRegistrationSession::registerPoints(const QList<TPoint>& points, int32_t xOffset, int32_t yOffset,
                                              bool edgeRelative, const TPen& pen, bool lineMode)
{
    const auto inputOf = [&](TPoint p) {
        TClickInput input;
        input.current = TCoordinateTexts{QString::number(int64_t{p.X} + xOffset), QString::number(int64_t{p.Y} + yOffset)};
        input.xOffset = xOffset;
        input.yOffset = yOffset;
        input.edgeRelative = edgeRelative;
        return input;
    };
    if (points.size() <= 1)
        return points.isEmpty() ? TChanges{} : click(inputOf(points.front()), pen, lineMode);
    TChanges changes;
    if (m_editing) {
        endEditing();
        changes.outline = true;
    }
    m_history.clear();
    TBatch batch{0, m_state.PointIndex, m_state.LastPoint, m_state.PreviousPoint, m_state.NoPreviousPoint};
    TBitmap& picture = m_document.picture();
    const QSize size(picture.width(), picture.height());
    QRect drawn;
    for (const TPoint& p : points) {
        const TClickInput input = inputOf(p);
        const std::optional<TRegisteredPoint> point = RegisterClick(m_state, m_comma, m_assignment, input);
        if (!point)
            continue; // not a number within 32 bits; never for a point on the picture
        const bool drawing = lineMode && point->lineDue;
        m_outline.append(TOutlinePoint{point->to, xOffset, yOffset, edgeRelative, pen, drawing});
        ++batch.count;
        if (drawing) {
            m_original.keep(picture.image(), m_original.tilesOfLine(point->from, point->to, pen.width));
            drawn |= DrawPenLine(picture, point->from, point->to, pen);
        }
    }
    // Undo goes through the kept original pixels, as an edit's redraw does:
    // no snapshot of a picture-sized area is taken.
    m_batch = batch;
    ++m_registrations;
    m_undoEnabled = true;
    changes.outline = true;
    changes.pixels = drawn.intersected(QRect(QPoint(0, 0), size));
    changes.repaint = !drawn.isEmpty();
    return changes;
}

TChanges TRegistrationSession::undoBatch()
{
    const TBatch batch = *m_batch;
    m_batch.reset();
    const int first = m_outline.size() - batch.count;
    TOriginalPixels::TTiles tiles;
    for (int i = std::max(first, 1); i < m_outline.size(); ++i) {
        const TOriginalPixels::TTiles segment = segmentTiles(i);
        tiles.insert(tiles.end(), segment.begin(), segment.end());
    }
    std::sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    for (int i = 0; i < batch.count; ++i) {
        m_comma.removeLastLine();
        m_assignment.removeLastLine();
        m_assignment.removeLastLine();
        m_outline.removeLast();
    }
    m_state.registrationUndone(batch.pointIndex, batch.lastPoint, batch.previousPoint, batch.noPreviousPoint);
    m_undoEnabled = false;
    return redraw(tiles);
}

TChanges TRegistrationSession::undo()
{
    if (m_editing)
        return editUndo();
    TChanges changes;
    if (m_state.UndoDone)
        return changes;
    m_undoneRegistration = m_registrations;
    if (m_batch)
        return undoBatch();
    changes.pixels = m_undo.restoreInto(m_document.picture(), m_pictureGeneration);
    changes.repaint = true;
    changes.outline = true;
    m_comma.removeLastLine();
    m_assignment.removeLastLine();
    m_assignment.removeLastLine();
    m_state.undo(m_assignment.lineCount());
    m_outline.removeLast();
    m_undoEnabled = false;
    return changes;
}

void TRegistrationSession::assignmentListChanged()
{
    m_copyEnabled = m_assignment.lineCount() >= 1;
}
