#pragma once

#include "document/ImageDocument.h"
#include "registration/EditHistory.h"
#include "registration/LineList.h"
#include "registration/OriginalPixels.h"
#include "registration/Outline.h"
#include "registration/OutlineDrawing.h"
#include "registration/Registration.h"
#include "registration/RegistrationState.h"
#include "registration/UndoSlot.h"

#include <QList>
#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <optional>

// What a command changed, so that the window refreshes that and no more.
struct TChanges {
    bool pictureReplaced = false; // another picture, possibly of another size
    bool zoomReset = false;       // back to 1:1
    QRegion pixels;               // bitmap pixels that changed, bitmap coordinates
    bool repaint = false;         // the picture was shown anew (the band is gone)
    bool outline = false;         // points, the selection or the edit mode changed

    TChanges& operator|=(const TChanges& other)
    {
        pictureReplaced |= other.pictureReplaced;
        zoomReset |= other.zoomReset;
        pixels |= other.pixels;
        repaint |= other.repaint;
        outline |= other.outline;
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
    const QList<TPoint>& points() const { return m_outline.points(); }
    // The same points with what each click decided (offsets, edge choice, pen).
    const TOutline& outline() const { return m_outline; }
    // The picture's own pixels kept where lines were drawn over them.
    const TOriginalPixels& originalPixels() const { return m_original; }

    // Whether the undo, redo and copy commands can be used now. Outside the
    // edit mode undo is the one step back of the last registration; in it,
    // undo and redo walk the edits.
    bool undoEnabled() const { return m_editing ? m_history.canUndo() : m_undoEnabled; }
    bool redoEnabled() const { return m_editing && m_history.canRedo(); }
    bool copyEnabled() const { return m_copyEnabled; }

    // The start: a white 200 x 200 bitmap and the state's start values.
    TChanges formCreate();
    // A white width x height bitmap and a new run.
    TChanges newBitmap(int32_t width, int32_t height);
    // The file's picture and a new run; a file that fails to read changes
    // nothing, the edit mode included.
    TChanges openPicture(const QString& fileName);
    // The same with the file already read (by LoadPictureFile), for a caller
    // that must know the read succeeded before it ends anything of its own.
    TChanges openPicture(TBitmap picture, const QString& fileName);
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
    // Points a command found (the trace's OK, a followed path), registered as
    // clicks at 1:1 with these offsets, edge choice and pen would register
    // them, as one action: the next undo takes them all back, lines and
    // lines of text alike. A single point is a click.
    TChanges registerPoints(const QList<TPoint>& points, int32_t xOffset, int32_t yOffset, bool edgeRelative,
                            const TPen& pen, bool lineMode);
    // Takes back the last registration (a click, or the points of one
    // registerPoints) and its lines; once only. In the edit mode: takes back
    // the last edit.
    TChanges undo();
    // Registrations are numbered, so that a caller can tell whether an undo
    // took back the one it made: the number of the last one, and of the last
    // one taken back (0: none).
    uint64_t lastRegistration() const { return m_registrations; }
    uint64_t lastUndoneRegistration() const { return m_undoneRegistration; }
    // In the edit mode: does the last edit taken back again.
    TChanges redo();

    void zoomChange(uint8_t zoomIndex, uint8_t zoomFactor) { m_state.zoomChange(zoomIndex, zoomFactor); }
    void colorPickerChange(uint8_t index) { m_state.colorPickerChange(index); }
    void widthPickerChange(uint8_t index) { m_state.widthPickerChange(index); }
    // The assignment list's text changed: the copy command follows it.
    void assignmentListChanged();

    // Editing the outline: a mode in which presses move, insert and delete
    // points instead of registering them. Every edit rewrites the point's
    // lines in place and draws the outline again where it changed, so the
    // picture is always the original drawn on by the outline as it now is.
    // Registering, clear, new and open leave the mode and end its history.
    bool editing() const { return m_editing; }
    int selectedPoint() const { return m_selected; }
    bool dragging() const { return m_drag.has_value(); }
    // Whether both lists hold exactly the lines the points were registered
    // with; typed text makes them differ.
    bool listsMatchOutline() const;
    // Enters the mode, first writing both lists anew from the points when
    // asked to. The one step back of the last registration is spent: after
    // edits it would put back a picture that no longer fits.
    TChanges enterEditMode(bool rewriteLists);
    TChanges leaveEditMode();
    // What a press at the view position would take: a point, or with
    // `insert` the segment it lies on when it misses every point.
    TOutlineHit hitTest(TPoint view, bool insert) const;
    static constexpr int PickRadius = 5; // view pixels
    TChanges select(int index); // -1: none
    // Tab and Shift+Tab: the next or the previous point, round the outline.
    TChanges selectNext(int direction);
    // The point follows dragTo until endDrag makes it one edit (none when it
    // came back where it started); cancelDrag puts it back.
    TChanges beginDrag(int index);
    TChanges dragTo(TPoint at);
    TChanges endDrag();
    TChanges cancelDrag();
    // A new point on segment `index` (before point `index`); it is selected
    // and its drag begun, so that press, drag and release are one edit.
    TChanges insertPoint(int index, TPoint at);
    TChanges removeSelected();
    TChanges nudgeSelected(int dx, int dy);
    // The texts of a point, as panels 0 and 1 show them while it moves.
    TCoordinateTexts pointTexts(int index) const;

private:
    TChanges startRun(bool blank);
    void forgetOutline(); // the run starts anew on the picture as it is
    void endEditing();
    TChanges editUndo();

    // The edits themselves, shared by the commands, undo and redo.
    TChanges applyMove(int index, TPoint at);
    TChanges applyInsert(int index, const TOutlinePoint& point);
    TChanges applyRemove(int index);
    TChanges apply(const TEditStep& step, bool forward);
    TPoint clampToPicture(TPoint at) const;
    // The tiles segment `index` covers on the picture; none when not drawn.
    TOriginalPixels::TTiles segmentTiles(int index) const;
    // The picture in these tiles: the original drawn on by every segment.
    TChanges redraw(const TOriginalPixels::TTiles& tiles);
    void followOutline(); // the state's count and last points

    TRegistrationState m_state;
    TImageDocument m_document;
    ILineList& m_comma;
    ILineList& m_assignment;
    TUndoSlot m_undo;
    TOutline m_outline;
    TOriginalPixels m_original;
    TEditHistory m_history;
    uint64_t m_pictureGeneration = 0;
    uint64_t m_registrations = 0;
    uint64_t m_undoneRegistration = 0;
    // The last registration, when it was several points at once: undo takes
    // them back through the kept original pixels instead of the snapshot.
    struct TBatch {
        int count;
        int32_t pointIndex; // the state's fields before it
        TPoint lastPoint;
        TPoint previousPoint;
        bool noPreviousPoint;
    };
    std::optional<TBatch> m_batch;
    TChanges undoBatch();
    bool m_undoEnabled = false;
    bool m_copyEnabled = false;
    bool m_editing = false;
    int m_selected = -1;
    struct TDrag {
        int index;
        TOutlinePoint start;
        bool inserted; // the point was inserted by this press: one edit with it
    };
    std::optional<TDrag> m_drag;
};
