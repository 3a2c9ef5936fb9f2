#pragma once

#include "document/ImageDocument.h"
#include "exchange/OutlineExport.h"
#include "registration/EditHistory.h"
#include "registration/LineList.h"
#include "registration/OriginalPixels.h"
#include "registration/Outline.h"
#include "registration/OutlineDrawing.h"
#include "registration/OutlineEntry.h"
#include "registration/Registration.h"
#include "registration/RegistrationState.h"
#include "registration/UndoSlot.h"
#include "registration/ZoomMapping.h"
#include "registration/Work.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QRgb>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What a command changed, so that the window refreshes that and no more.
struct TChanges {
    bool pictureReplaced = false; // another picture, possibly of another size
    bool zoomReset = false;       // back to 1:1
    QRegion pixels;               // bitmap pixels that changed, bitmap coordinates
    bool repaint = false;         // the picture was shown anew (the band is gone)
    bool outline = false;         // points, the selection or the edit mode changed
    bool outlines = false;        // outlines came or went, were renamed, changed role
                                  // or closed, or another one became the current one

    TChanges& operator|=(const TChanges& other)
    {
        pictureReplaced |= other.pictureReplaced;
        zoomReset |= other.zoomReset;
        pixels |= other.pixels;
        repaint |= other.repaint;
        outline |= other.outline;
        outlines |= other.outlines;
        return *this;
    }
};

// What the user's commands do to the registration state, the picture and
// the lists, decided in one place without widgets. The window asks this
// object, then refreshes what the answer says changed. Errors come back as
// ZavikError and leave everything as it was, except where a command says
// otherwise.
//
// A picture carries one or more outlines, in order, each with its name, its
// role in the region (a shape adds, a hole cuts out) and its own two lists;
// exactly one is the current one, where clicks, registrations, undo, the
// edit mode and the lists the window shows act. With one outline, "Punten",
// everything is as the two lists of old.
class TRegistrationSession {
public:
    // Makes the lists of an outline: its comma list, or (true) its
    // assignment list.
    using TListMaker = std::function<std::unique_ptr<ILineList>(bool assignment)>;

    // The first outline's lists are these; further outlines get lists of
    // their own, plain text.
    TRegistrationSession(ILineList& commaList, ILineList& assignmentList);
    // Every outline's lists from the maker (the window's lists of text).
    explicit TRegistrationSession(TListMaker makeList);
    ~TRegistrationSession();

    const TRegistrationState& state() const { return m_state; }
    TRegistrationState& state() { return m_state; }
    const TImageDocument& document() const { return m_document; }
    const TBitmap& picture() const { return m_document.picture(); }
    const TUndoSlot& undoSlot() const { return m_undo; }
    // The current outline's points, in bitmap pixels, in order.
    const QList<TPoint>& points() const { return current().points(); }
    // The current outline, with what each click decided (offsets, edge
    // choice, pen).
    const TOutline& outline() const { return current(); }
    // The picture's own pixels kept where lines were drawn over them.
    const TOriginalPixels& originalPixels() const { return m_original; }

    // The outlines.
    int outlineCount() const { return int(m_outlines.size()); }
    int currentOutline() const { return m_current; }
    const TOutline& outlineAt(int index) const { return m_outlines[size_t(index)]->outline; }
    // Shown on the overlay or hidden: a hidden outline takes no presses (no
    // snap lands on it, no press picks its points); the picture, the lists
    // and the work are the same either way.
    bool outlineHidden(int index) const { return m_outlines[size_t(index)]->hidden; }
    void setOutlineHidden(int index, bool hidden) { m_outlines[size_t(index)]->hidden = hidden; }
    // The colour an outline is told apart by on the overlay and in the
    // panel: its label's where it has one (the colour given to that label,
    // else the one it was first shown in: every outline of a label looks
    // alike), else its own among a palette of distinct colours.
    QRgb outlineColour(int index) const;
    // The colours labels are given (a set's, the same on every picture of
    // it); other outlines take one of the palette's unlike all of them.
    void setLabelColours(QHash<QString, QRgb> colours);
    ILineList& commaListOf(int index) const { return *m_outlines[size_t(index)]->comma; }
    ILineList& assignmentListOf(int index) const { return *m_outlines[size_t(index)]->assignment; }

    // Whether the undo, redo and copy commands can be used now. Outside the
    // edit mode undo is the one step back of the last action: a registration
    // of the current outline, or an outline command; in it, undo and redo
    // walk the edits.
    bool undoEnabled() const;
    bool redoEnabled() const { return m_editing && m_history.canRedo(); }
    bool copyEnabled() const { return m_copyEnabled; }

    // The start: a white 200 x 200 bitmap and the state's start values.
    TChanges formCreate();
    // The work's outlines, points, lists and current outline, with the
    // picture it is on (its size, its file and that file's stamp); the
    // view and the toggles are the window's to fill in.
    TWork captureWork() const;
    // The work again on its picture: `picture` read from `fileName` (for a
    // blank work, none: a white bitmap of the work's size), with `stamp` the
    // stamp of the file read. The outlines are drawn again in the order
    // their segments were drawn, the lists are the work's text. A point
    // outside the picture is a ZavikError and changes nothing.
    TChanges restoreWork(TBitmap picture, const QString& fileName, const TPictureStamp& stamp, const TWork& work);
    // The picture file as it was read: stamped at open and at a clear that
    // reads it again; not known for a blank bitmap.
    const TPictureStamp& pictureStamp() const { return m_stamp; }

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
    // count stay. New, open and a clear that reads its file end every
    // outline: one, "Punten", remains, empty.
    TChanges clear();

    TCoordinateTexts pointerMove(TPoint overlayPosition, int32_t xOffset, int32_t yOffset);
    void buttonDown(TPoint overlayPosition);
    // Registers the current coordinate, then takes the undo snapshot and,
    // in line mode with a previous point, draws the line with the pen.
    // A click without a current coordinate changes nothing. With other
    // outlines on the picture and landing on them on, a click near a point
    // of another outline lands on it (the two become one shared point), near
    // a segment of one on that segment's nearest pixel. A click on a closed
    // outline starts a new one.
    TChanges click(const TClickInput& input, const TPen& pen, bool lineMode);
    // Points a command found (the trace's OK, a followed path), registered as
    // clicks at 1:1 with these offsets, edge choice and pen would register
    // them, as one action: the next undo takes them all back, lines and
    // lines of text alike. A single point is a click. A closed outline (the
    // trace's, a closed path) goes into a new outline when the current one
    // has points, and its closing segment is drawn.
    // `corners`: the points lie on pixel corners (a trace's, a cut's).
    TChanges registerPoints(const QList<TPoint>& points, int32_t xOffset, int32_t yOffset, bool edgeRelative,
                            const TPen& pen, bool lineMode, bool closed = false, bool corners = false);
    // Outlines read from a file, registered as registerPoints registers a
    // whole outline (three points or more: closed), each in an outline of its
    // own after the others (the first in the current one when that is empty
    // and open), under its name where that is an outline name no other
    // outline has, with its role. One action: the next undo takes all of
    // them back. Outlines without points are passed over.
    TChanges importOutlines(const QList<TNamedOutline>& outlines, int32_t xOffset, int32_t yOffset, bool edgeRelative,
                            const TPen& pen, bool lineMode);
    // Takes back the last action: a registration of the current outline (a
    // click, or the points of one registerPoints) with its lines, or an
    // outline command; once only. In the edit mode: takes back the last edit.
    TChanges undo();
    // Registrations are numbered, so that a caller can tell whether an undo
    // took back the one it made: the number of the last one, and of the last
    // one taken back (0: none).
    uint64_t lastRegistration() const { return m_registrations; }
    uint64_t lastUndoneRegistration() const { return m_undoneRegistration; }
    // In the edit mode: does the last edit taken back again.
    TChanges redo();

    // The outline commands. Each is one step for undo, outside the edit mode
    // as in it.
    // A new, empty outline after the others ("Punten2", "Punten3", ...),
    // which becomes the current one.
    TChanges newOutline();
    // The current outline goes, its lines with it; the one before it (or
    // after it, for the first) becomes current. Not the last one left.
    TChanges removeOutline();
    // A new name for the current outline: a Pascal identifier no other
    // outline has (Pascal reads them in any letter case); otherwise a
    // ZavikError says why and nothing changes. Its assignment lines take it.
    // With `label`, its label too (free text, trimmed), in the same step.
    TChanges renameOutline(const QString& name, std::optional<QString> label = std::nullopt);
    // The current outline becomes a hole (cuts out of the region) or a shape.
    TChanges setHole(bool hole);
    // Closes the current outline (three points or more, not yet closed): the
    // segment from its last point to its first is drawn in the pen, no point
    // is added.
    TChanges closeOutline(const TPen& pen, bool lineMode);
    bool canCloseOutline() const { return current().size() >= 3 && !current().closed(); }
    // Another outline becomes the current one; its lists are the ones shown.
    TChanges selectOutline(int index);
    // A click or a drag lands on another outline's point or segment nearby.
    void setSnapping(bool on) { m_snapping = on; }
    bool snapping() const { return m_snapping; }
    static constexpr int SnapRadius = 5; // view pixels

    // Any zoom chosen ends a fitted one (see zoomFitted).
    void zoomChange(uint8_t zoomIndex, uint8_t zoomFactor)
    {
        m_zoomFitted = false;
        m_state.zoomChange(zoomIndex, zoomFactor);
    }
    // A zoom below 100 % (see TRegistrationState::ZoomDivisor).
    void zoomReduced(uint8_t zoomIndex, uint8_t numerator, int32_t divisor)
    {
        m_zoomFitted = false;
        m_state.zoomReduced(zoomIndex, numerator, divisor);
    }
    // The zoom at which the whole picture fits a view of this size.
    TZoomMapping zoomFitting(QSize viewSize) const;
    // The zoom in force was fitted to the view: it follows the view's size
    // (see zoomRefit) until another zoom is chosen or the picture replaced.
    void zoomFitted() { m_zoomFitted = true; }
    bool zoomIsFitted() const { return m_zoomFitted; }
    // The view took this size: the zoom it needs while the zoom is fitted,
    // where that is not the zoom in force.
    std::optional<TZoomMapping> zoomRefit(QSize viewSize) const;
    // Between view and bitmap pixels at the zoom in force.
    TZoomMapping zoomMapping() const { return TZoomMapping(m_state.ZoomFactor, m_state.ZoomDivisor); }
    void colorPickerChange(uint8_t index) { m_state.colorPickerChange(index); }
    void widthPickerChange(uint8_t index) { m_state.widthPickerChange(index); }
    // The assignment list's text changed: the copy command follows it.
    void assignmentListChanged();

    // Editing the outlines: a mode in which presses move, insert and delete
    // points instead of registering them. Every edit rewrites the point's
    // lines in place and draws the outlines again where they changed, so the
    // picture is always the original drawn on by every outline, in the order
    // their segments were drawn. Registering, clear, new and open leave the
    // mode and end its history.
    bool editing() const { return m_editing; }
    int selectedPoint() const { return m_selected; }
    bool dragging() const { return m_drag.has_value(); }
    // Whether every outline's lists hold exactly the lines its points were
    // registered with; typed text makes them differ.
    bool listsMatchOutline() const;
    // Enters the mode, first writing the lists anew from the points where
    // they differ, when asked to. The one step back of the last action is
    // spent: after edits it would put back a picture that no longer fits.
    TChanges enterEditMode(bool rewriteLists);
    TChanges leaveEditMode();
    // What a press at the view position would take: a point of the current
    // outline, or with `insert` the segment it lies on when it misses every
    // point.
    TOutlineHit hitTest(TPoint view, bool insert) const;
    // A point of another outline under the view position: its outline and
    // the point; the outline -1 when none.
    std::pair<int, int> otherOutlinePointAt(TPoint view) const;
    static constexpr int PickRadius = 5; // view pixels
    TChanges select(int index); // -1: none
    // Tab and Shift+Tab: the next or the previous point, round the outline.
    TChanges selectNext(int direction);
    // The point follows dragTo until endDrag makes it one edit (none when it
    // came back where it started); cancelDrag puts it back. A point held by
    // several outlines moves in all of them; a point of one outline dragged
    // near another outline's point lands on it and, let go there, becomes
    // one point with it.
    TChanges beginDrag(int index);
    TChanges dragTo(TPoint at);
    TChanges endDrag();
    TChanges cancelDrag();
    // A new point on segment `index` (before point `index`; after the last
    // point on a closed outline's closing segment); it is selected and its
    // drag begun, so that press, drag and release are one edit.
    TChanges insertPoint(int index, TPoint at);
    // Deletes the selected point from the current outline (a point it shares
    // stays in the others).
    TChanges removeSelected();
    TChanges nudgeSelected(int dx, int dy);
    // The texts of a point, as panels 0 and 1 show them while it moves.
    TCoordinateTexts pointTexts(int index) const;

private:
    using TEntry = TOutlineEntry;
    TEntry& entry(int index) { return *m_outlines[size_t(index)]; }
    const TEntry& entry(int index) const { return *m_outlines[size_t(index)]; }
    TOutline& current() { return entry(m_current).outline; }
    const TOutline& current() const { return entry(m_current).outline; }
    ILineList& comma() { return *entry(m_current).comma; }
    ILineList& assignment() { return *entry(m_current).assignment; }
    std::shared_ptr<TEntry> makeEntry(const QString& name);
    QString freeName() const;
    int indexOf(const TEntry* e) const;

    TChanges startRun(bool blank);
    void forgetOutline(); // the run starts anew on the picture as it is
    void endEditing();
    TChanges editUndo();
    void followOutline(); // the state's count and last points
    TChanges makeCurrent(int index);

    // The last action outside the edit mode, for undo's one step back.
    struct TLastAction {
        enum class Kind : uint8_t { Click, Batch, Outline, Import };
        explicit TLastAction(Kind k) : kind(k) {}
        Kind kind;
        const TEntry* entry = nullptr; // the outline registered in
        int count = 0;                 // Batch: the points it registered
        TRegistrationState before;     // Batch: the state before it
        bool createdOutline = false;   // its registration began a new outline
        int currentBefore = 0;         // which was current before that
        bool closed = false;           // Batch: it closed the outline
        std::optional<TEditStep> step; // Outline: the command as an edit
        int firstNew = 0;              // Import: the first outline it added
        int reused = -1;               // Import: the empty outline it filled first
        QString nameBefore;            // Import: that outline's name, role, label and kind before
        bool holeBefore = false;
        QString labelBefore;
        bool cornersBefore = false;
    };
    std::optional<TLastAction> m_last;
    TChanges undoRegistration(const TLastAction& action);
    TChanges undoImport(const TLastAction& action);
    TChanges startNewOutlineForRegistration(TLastAction& action);
    uint64_t newShare() { return ++m_shares; }

    // Landing on outlines other than `exclude`: a point within reach, else
    // (unless pointsOnly) the nearest pixel of a segment within reach.
    std::optional<TPoint> snapTarget(TPoint view, bool pointsOnly, std::pair<int, int>* point, int exclude) const;

    // The edits themselves, shared by the commands, undo and redo.
    TChanges applyMove(int outline, int index, TPoint at);
    TChanges applyRecord(int outline, int index, const TOutlinePoint& record);
    TChanges applyInsert(int outline, int index, const TOutlinePoint& point);
    TChanges applyRemove(int outline, int index);
    TChanges applyClosing(int outline, const std::optional<TClosing>& closing);
    TChanges insertEntry(int index, const std::shared_ptr<TEntry>& e);
    TChanges eraseEntry(int index);
    TChanges rename(int outline, const QString& name);
    // The outline other than `except` that has the name (in any letter case), or -1.
    int outlineNamed(const QString& name, int except) const;
    void record(const TEditStep& step);
    TChanges apply(const TEditStep& step, bool forward);
    TPoint clampToPicture(TPoint at) const;
    // The tiles segment `index` of an outline covers on the picture; none
    // when not drawn.
    TOriginalPixels::TTiles segmentTiles(int outline, int index) const;
    TOriginalPixels::TTiles outlineTiles(int outline) const;
    // The picture in these tiles: the original drawn on by every segment of
    // every outline, in the order they were drawn.
    TChanges redraw(const TOriginalPixels::TTiles& tiles);
    // The points holding the same share number as point `index` of the
    // outline: (outline, index) of each but that one.
    QList<std::pair<int, int>> sharersOf(int outline, int index) const;

    TRegistrationState m_state;
    TImageDocument m_document;
    TPictureStamp m_stamp;
    TListMaker m_makeList;
    std::vector<std::shared_ptr<TEntry>> m_outlines;
    int m_current = 0;
    TUndoSlot m_undo;
    TOriginalPixels m_original;
    TEditHistory m_history;
    uint64_t m_pictureGeneration = 0;
    uint64_t m_registrations = 0;
    uint64_t m_undoneRegistration = 0;
    uint64_t m_nextOrder = 1;
    uint64_t m_shares = 0;
    bool m_copyEnabled = false;
    bool m_editing = false;
    bool m_snapping = true;
    bool m_zoomFitted = false;
    int m_nextColour = 0; // the palette's place of the next outline made
    QHash<QString, QRgb> m_givenLabelColours;
    std::vector<QRgb> m_freeColours; // the palette's unlike those given; empty: all of it
    // A label's palette place, from the outline it was first shown on: it
    // keeps it while that outline is relabelled or goes.
    mutable QHash<QString, int> m_labelColours;
    int m_selected = -1;
    struct TDrag {
        int index;
        TOutlinePoint start;
        bool inserted; // the point was inserted by this press: one edit with it
        QList<TEditStep::TAlso> sharers; // the same point in other outlines
        std::optional<std::pair<int, int>> landing; // a point of another outline it sits on
    };
    std::optional<TDrag> m_drag;
};
