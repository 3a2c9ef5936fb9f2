#pragma once

#include "document/ImageDocument.h"
#include "registration/LineList.h"
#include "registration/OutlineDrawing.h"
#include "registration/Registration.h"
#include "registration/RegistrationState.h"
#include "registration/UndoSlot.h"

#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>

// What a command changed, so that the window refreshes that and no more.
struct TChanges {
    bool pictureReplaced = false; // another picture, possibly of another size
    bool zoomReset = false;       // back to 1:1
    QRect pixels;                 // bitmap pixels that changed, bitmap coordinates
    bool repaint = false;         // the picture was shown anew (the band is gone)

    TChanges& operator|=(const TChanges& other)
    {
        pictureReplaced |= other.pictureReplaced;
        zoomReset |= other.zoomReset;
        pixels |= other.pixels;
        repaint |= other.repaint;
        return *this;
    }
};

// What the user's commands do to the registration state, the picture and
// the two lists, decided in one place without widgets. The window asks this
// object, then refreshes what the answer says changed; the lists are the
// window's (its memos), handed over as line lists. Errors come back as
// ZavikError and leave everything as it was, except where a command says
// otherwise.
class TRegistrationSession {
public:
    TRegistrationSession(ILineList& commaList, ILineList& assignmentList);

    const TRegistrationState& state() const { return m_state; }
    TRegistrationState& state() { return m_state; }
    const TImageDocument& document() const { return m_document; }
    const TBitmap& picture() const { return m_document.picture(); }
    const TUndoSlot& undoSlot() const { return m_undo; }
    // The points registered in this run, in bitmap pixels, in order: what
    // the outline is made of.
    const QList<TPoint>& points() const { return m_points; }

    // Whether the undo and copy commands can be used now.
    bool undoEnabled() const { return m_undoEnabled; }
    bool copyEnabled() const { return m_copyEnabled; }

    // The start: a white 200 x 200 bitmap and the state's start values.
    TChanges formCreate();
    // A white width x height bitmap and a new run.
    TChanges newBitmap(int32_t width, int32_t height);
    // The file's picture and a new run; a file that fails to read changes
    // nothing.
    TChanges openPicture(const QString& fileName);
    // Wipes points and lines: a blank bitmap turns white, a file picture is
    // read again from disk. If that read fails, only the previous point and
    // the copy and undo commands have been reset; picture, lists and point
    // count stay.
    TChanges clear();

    TCoordinateTexts pointerMove(TPoint overlayPosition, int32_t xOffset, int32_t yOffset);
    void buttonDown(TPoint overlayPosition);
    // Registers the current coordinate, then takes the undo snapshot and,
    // in line mode with a previous point, draws the line with the pen.
    // A click without a current coordinate changes nothing.
    TChanges click(const TClickInput& input, const TPen& pen, bool lineMode);
    // Takes back the last registration and its line; once only.
    TChanges undo();

    void zoomChange(uint8_t zoomIndex, uint8_t zoomFactor) { m_state.zoomChange(zoomIndex, zoomFactor); }
    void colorPickerChange(uint8_t index) { m_state.colorPickerChange(index); }
    void widthPickerChange(uint8_t index) { m_state.widthPickerChange(index); }
    // The assignment list's text changed: the copy command follows it.
    void assignmentListChanged();

private:
    TChanges startRun(bool blank);

    TRegistrationState m_state;
    TImageDocument m_document;
    ILineList& m_comma;
    ILineList& m_assignment;
    TUndoSlot m_undo;
    QList<TPoint> m_points;
    uint64_t m_pictureGeneration = 0;
    bool m_undoEnabled = false;
    bool m_copyEnabled = false;
};
