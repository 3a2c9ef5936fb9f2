#pragma once

#include "outline/Cutout.h"
#include "outline/MaskOutline.h"
#include "outline/Point.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TBitmap;

// "Object uitsnijden": what the mode holds and decides, fed bitmap pixels.
// A drag with the left button draws a box round an object; its release cuts
// the object out of the box (TCutout) on a thread of its own, so that the
// window answers while it works: the box is shown at once with the cut under
// way, the outline when it comes. Once the box's outline has come, drags mark
// the object (the left button) or not (the right), each a stroke the cut goes
// on with; Backspace takes back the last. A newer request supersedes the cut
// under way: a box drawn while the box's own cut runs takes its place; a
// stroke, or one taken back, while a stroke's cut runs is done after it; only
// the cut for the newest request is ever shown. Escape, and the picture about
// to change, drop the cut at once.
//
// The cut keeps a shallow copy of the picture while it lives; every command
// that changes the picture drops the cut first (drop), so the picture is never
// copied for it.
class TCutoutMode : public QObject {
    Q_OBJECT
public:
    explicit TCutoutMode(QObject* parent = nullptr);
    // Gives up the step of the cut under way and waits for it to end.
    ~TCutoutMode() override;
    TCutoutMode(const TCutoutMode&) = delete;
    TCutoutMode& operator=(const TCutoutMode&) = delete;

    // A press begins a drag: a box while no outline has come for the box
    // (drawn with the left button only), else a stroke. Whether it did.
    bool press(Qt::MouseButton button, TPoint pixel);
    void moveTo(TPoint pixel);
    // The release of the drag's button ends it. A box of at least
    // TCutout::MinBoxSide each way is cut in `picture` (which must hold the
    // box); a smaller one leaves everything as it was. A stroke marks the
    // pixels within `radius` of its line.
    void release(Qt::MouseButton button, TPoint pixel, const TBitmap& picture, int radius);
    // The second press of a double click (after its press): when the press
    // before was a click, that click's mark was no stroke, and then as
    // finish; whether it was so taken. A quick press after a dragged stroke
    // or box is no double click: its drag goes on.
    bool doubleClick();
    // Backspace: the last stroke goes. Whether there was one.
    bool takeBack();
    // Escape: the cut and the drag go. False when there was neither (the
    // mode ends then).
    bool escape();
    // The picture is about to change, or the mode ends: everything goes.
    void drop();
    // Enter: the outline is to be registered as soon as the cut for the
    // latest request is there (at once when it is): registrationDue.
    void finish();

    // What the window shows: the box being drawn, else the box being cut
    // in (empty when none); the strokes, the one being drawn last.
    QRect box() const;
    QList<TCutoutStroke> strokes() const;
    bool hasBox() const { return !m_box.isEmpty(); }
    bool dragging() const { return m_drag.has_value(); }
    // A cut is under way whose outline has not come.
    bool busy() const { return m_busy; }
    // The box's cut came at least once: drags are strokes now.
    bool arrived() const { return m_arrived; }
    // The outlines of the last cut that came (pixel corners, bitmap pixels;
    // the object's first, then its holes); empty when it found nothing.
    const QList<TMaskOutline>& outlines() const { return m_outlines; }
    // The same, simplified within the deviation (kept until either changes).
    const QList<TMaskOutline>& shownOutlines(double deviation);

    // Enter was pressed and the outline it asked for is here.
    bool registrationDue() const { return m_finishing && !m_busy && !m_outlines.isEmpty(); }
    // The outlines to register, simplified within the deviation; the cut is
    // dropped. Empty when none is due.
    QList<TMaskOutline> takeRegistration(double deviation);
    // An error the cut ended with (a ZavikError, memory that ran out),
    // thrown again on the caller's thread; the cut was dropped with it.
    void rethrowError();

    // For the tests: runs on the cut's thread before each step (the cut from
    // the box, a stroke added or taken back).
    void setStepHook(std::function<void()> hook);

signals:
    // A cut came, or ended in an error: what is shown changed.
    void cutArrived();

private:
    struct TWorker;
    struct TResult {
        uint64_t request = 0;
        QList<TMaskOutline> outlines;
        std::exception_ptr error;
    };
    void submit(const TBitmap* picture);
    void arrive(const TResult& result);
    static void Run(const std::shared_ptr<TWorker>& worker, QObject* receiver);

    struct TDrag {
        bool box = true;    // the box, or a stroke
        bool object = true; // a stroke of the object (left button) or not
        TPoint from, to;
        QList<TPoint> points;
    };
    std::optional<TDrag> m_drag;
    bool m_clicked = false;      // the last press was released where it was made
    bool m_clickMarked = false;  // and its release marked one pixel
    QRect m_box; // the box cut in
    QList<TCutoutStroke> m_strokes;
    QList<uint64_t> m_strokeIds; // to tell strokes apart on the cut's thread
    uint64_t m_nextStrokeId = 1;
    uint64_t m_request = 0; // the newest request's number
    bool m_busy = false;
    bool m_arrived = false;
    bool m_finishing = false;
    QList<TMaskOutline> m_outlines;
    std::optional<std::pair<double, QList<TMaskOutline>>> m_shown;
    std::exception_ptr m_error;

    std::shared_ptr<TWorker> m_worker;
    QThreadPool m_pool;
};
