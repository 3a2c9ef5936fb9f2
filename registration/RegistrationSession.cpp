#include "registration/RegistrationSession.h"

TRegistrationSession::TRegistrationSession(ILineList& commaList, ILineList& assignmentList)
    : m_comma(commaList), m_assignment(assignmentList)
{
}

void TRegistrationSession::forgetOutline()
{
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
    endEditing();
    m_document.open(fileName); // nothing else changes if this throws
    return startRun(false);
}

TChanges TRegistrationSession::clear()
{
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

TChanges TRegistrationSession::undo()
{
    if (m_editing)
        return editUndo();
    TChanges changes;
    if (m_state.UndoDone)
        return changes;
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
