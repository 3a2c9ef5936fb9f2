#include "registration/CutoutMode.h"

#include "document/Bitmap.h"
#include "outline/Simplify.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <mutex>

// What the window's thread and the cut's thread share, under the mutex: the
// newest request, and the step the cut's thread is on. The cut itself is the
// cut's thread's alone while a job runs.
struct TCutoutMode::TWorker {
    struct TRequest {
        uint64_t number = 0;
        TBitmap picture; // a shallow copy; empty when the cut is dropped
        QRect box;
        QList<TCutoutStroke> strokes;
        QList<uint64_t> strokeIds;
    };
    // What the cut is after the step under way: it leads to a request when
    // that holds the same box and the step's strokes first.
    struct TStep {
        QRect box;
        QList<uint64_t> strokeIds;
        bool leadsTo(const TRequest& r) const
        {
            return r.box == box && r.strokeIds.size() >= strokeIds.size()
                   && std::equal(strokeIds.begin(), strokeIds.end(), r.strokeIds.begin());
        }
    };

    std::mutex mutex;
    TRequest request;
    bool running = false;       // a job is in the pool
    std::optional<TStep> step;  // while one is under way
    std::atomic<bool> cancel{false};
    std::function<void()> hook;

    // The cut's thread's.
    std::unique_ptr<TCutout> cut;
    QList<uint64_t> cutIds; // the strokes the cut holds
};

TCutoutMode::TCutoutMode(QObject* parent) : QObject(parent), m_worker(std::make_shared<TWorker>())
{
    // One cut at a time, each step after the one before.
    m_pool.setMaxThreadCount(1);
}

TCutoutMode::~TCutoutMode()
{
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->request = {};
        m_worker->cancel = true;
    }
    m_pool.waitForDone();
}

void TCutoutMode::setStepHook(std::function<void()> hook)
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->hook = std::move(hook);
}

bool TCutoutMode::press(Qt::MouseButton button, TPoint pixel)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return false;
    if (m_drag)
        m_clicked = false; // a second button during a drag
    TDrag drag;
    // Strokes correct an outline the user has seen; until the box's cut
    // came, a drag draws the box again.
    drag.box = !m_arrived;
    if (drag.box && button != Qt::LeftButton)
        return false;
    drag.object = button == Qt::LeftButton;
    drag.from = drag.to = pixel;
    drag.points = {pixel};
    m_drag = drag;
    return true;
}

void TCutoutMode::moveTo(TPoint pixel)
{
    if (!m_drag)
        return;
    m_drag->to = pixel;
    if (!m_drag->box && !(m_drag->points.last() == pixel))
        m_drag->points.append(pixel);
}

namespace {
QRect BoxBetween(TPoint a, TPoint b)
{
    return QRect(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)), QPoint(std::max(a.X, b.X), std::max(a.Y, b.Y)));
}
} // namespace

void TCutoutMode::release(Qt::MouseButton button, TPoint pixel, const TBitmap& picture, int radius)
{
    if (!m_drag || (button == Qt::LeftButton) != m_drag->object)
        return;
    moveTo(pixel);
    const TDrag drag = *m_drag;
    m_drag.reset();
    m_clicked = drag.from == drag.to && drag.points.size() == 1;
    m_clickMarked = m_clicked && !drag.box;
    if (drag.box) {
        const QRect box = BoxBetween(drag.from, drag.to);
        if (box.width() < TCutout::MinBoxSide || box.height() < TCutout::MinBoxSide)
            return; // no box: what was there stays
        m_box = box;
        m_strokes.clear();
        m_strokeIds.clear();
        m_outlines.clear();
        m_shown.reset();
        submit(&picture);
        return;
    }
    m_strokes.append(TCutoutStroke{drag.points, radius, drag.object});
    m_strokeIds.append(m_nextStrokeId++);
    submit(nullptr);
}

bool TCutoutMode::doubleClick()
{
    if (!std::exchange(m_clicked, false))
        return false;
    m_drag.reset();
    if (std::exchange(m_clickMarked, false))
        takeBack();
    finish();
    return true;
}

bool TCutoutMode::takeBack()
{
    if (m_strokes.isEmpty())
        return false;
    m_strokes.removeLast();
    m_strokeIds.removeLast();
    submit(nullptr);
    return true;
}

bool TCutoutMode::escape()
{
    if (m_box.isEmpty() && !m_drag)
        return false;
    drop();
    return true;
}

void TCutoutMode::drop()
{
    m_drag.reset();
    m_clicked = m_clickMarked = false;
    m_box = QRect();
    m_strokes.clear();
    m_strokeIds.clear();
    m_outlines.clear();
    m_shown.reset();
    m_busy = m_arrived = m_finishing = false;
    ++m_request; // whatever is under way will not be shown
    std::lock_guard lock(m_worker->mutex);
    m_worker->request = {};
    m_worker->request.number = m_request;
    if (m_worker->step)
        m_worker->cancel = true;
}

void TCutoutMode::finish()
{
    if (m_box.isEmpty())
        return;
    // With nothing found there is nothing to register.
    m_finishing = m_busy || !m_outlines.isEmpty();
}

QRect TCutoutMode::box() const
{
    if (m_drag && m_drag->box)
        return BoxBetween(m_drag->from, m_drag->to);
    return m_box;
}

QList<TCutoutStroke> TCutoutMode::strokes() const
{
    QList<TCutoutStroke> strokes = m_strokes;
    if (m_drag && !m_drag->box)
        strokes.append(TCutoutStroke{m_drag->points, 1, m_drag->object});
    return strokes;
}

const QList<TMaskOutline>& TCutoutMode::shownOutlines(double deviation)
{
    // Simplified once a change of the cut: the overlay asks at every move of
    // a stroke being drawn.
    if (!m_shown || m_shown->first != deviation) {
        QList<TMaskOutline> shown;
        for (const TMaskOutline& o : m_outlines)
            shown.append(TMaskOutline{SimplifyOutline(o.points, deviation), o.hole});
        m_shown.emplace(deviation, std::move(shown));
    }
    return m_shown->second;
}

QList<TMaskOutline> TCutoutMode::takeRegistration(double deviation)
{
    if (!registrationDue())
        return {};
    QList<TMaskOutline> outlines = shownOutlines(deviation);
    drop();
    return outlines;
}

void TCutoutMode::rethrowError()
{
    if (std::exception_ptr error = std::exchange(m_error, nullptr))
        std::rethrow_exception(error);
}

void TCutoutMode::submit(const TBitmap* picture)
{
    const uint64_t number = ++m_request;
    m_busy = true;
    m_finishing = false; // a change after Enter asks for Enter again
    if (picture)
        m_arrived = false;
    std::lock_guard lock(m_worker->mutex);
    TWorker::TRequest& r = m_worker->request;
    r.number = number;
    if (picture)
        r.picture = *picture; // shallow, taken on the picture's own thread
    r.box = m_box;
    r.strokes = m_strokes;
    r.strokeIds = m_strokeIds;
    // A step that does not lead to the new request is given up; one that
    // does (the cut the new stroke goes on from) is let finish.
    if (m_worker->step && !m_worker->step->leadsTo(r))
        m_worker->cancel = true;
    if (!m_worker->running) {
        m_worker->running = true;
        std::shared_ptr<TWorker> worker = m_worker;
        m_pool.start([worker, this] { Run(worker, this); });
    }
}

void TCutoutMode::Run(const std::shared_ptr<TWorker>& worker, QObject* receiver)
{
    TWorker& w = *worker;
    // To the window's thread; dropped there when the mode is gone.
    const auto post = [receiver](TResult result) {
        QMetaObject::invokeMethod(
            receiver, [receiver, result] { static_cast<TCutoutMode*>(receiver)->arrive(result); },
            Qt::QueuedConnection);
    };
    for (;;) {
        TWorker::TRequest r;
        enum class TKind { Make, Add, Remove } kind;
        std::function<void()> hook;
        {
            std::lock_guard lock(w.mutex);
            w.step.reset();
            r = w.request;
            if (r.box.isEmpty()) {
                // Dropped: the cut and its copy of the picture go, here.
                w.cut.reset();
                w.cutIds.clear();
                w.running = false;
                return;
            }
            const bool sameBox = w.cut && w.cut->box() == r.box;
            const bool prefix = sameBox && w.cutIds.size() <= r.strokeIds.size()
                                && std::equal(w.cutIds.begin(), w.cutIds.end(), r.strokeIds.begin());
            TWorker::TStep step{r.box, r.strokeIds.mid(0, w.cutIds.size())};
            if (!sameBox) {
                kind = TKind::Make;
                step.strokeIds.clear();
            } else if (!prefix) {
                kind = TKind::Remove;
                step.strokeIds = w.cutIds.mid(0, w.cutIds.size() - 1);
            } else if (w.cutIds.size() < r.strokeIds.size()) {
                kind = TKind::Add;
                step.strokeIds = r.strokeIds.mid(0, w.cutIds.size() + 1);
            } else {
                // The cut is the request's: it goes to the window, which
                // shows it unless a newer request came meanwhile.
                post(TResult{r.number, w.cut->outlines(), nullptr});
                w.running = false;
                return;
            }
            w.step = step;
            w.cancel = false;
            hook = w.hook;
        }
        if (hook)
            hook();
        try {
            // A step given up leaves the cut as it was, or none when it was
            // being made; the next round takes up the newest request.
            switch (kind) {
            case TKind::Make: {
                w.cut.reset();
                w.cutIds.clear();
                TCutoutOptions options;
                options.cancel = &w.cancel;
                w.cut = std::make_unique<TCutout>(r.picture, r.box, options);
                if (w.cut->cancelled())
                    w.cut.reset();
                break;
            }
            case TKind::Add:
                w.cut->addStroke(r.strokes[w.cutIds.size()]);
                if (!w.cut->cancelled())
                    w.cutIds.append(r.strokeIds[w.cutIds.size()]);
                break;
            case TKind::Remove:
                w.cut->removeLastStroke();
                if (!w.cut->cancelled())
                    w.cutIds.removeLast();
                break;
            }
        } catch (...) {
            // The cut is gone. The window hears of it when this was its
            // newest request; a newer one is taken up afresh.
            w.cut.reset();
            w.cutIds.clear();
            std::lock_guard lock(w.mutex);
            w.step.reset();
            if (w.request.number == r.number) {
                post(TResult{r.number, {}, std::current_exception()});
                w.running = false;
                return;
            }
        }
    }
}

void TCutoutMode::arrive(const TResult& result)
{
    if (result.request != m_request)
        return; // superseded, or dropped
    m_busy = false;
    if (result.error) {
        drop();
        m_error = result.error;
        emit cutArrived();
        return;
    }
    m_arrived = true;
    m_outlines = result.outlines;
    m_shown.reset();
    if (m_outlines.isEmpty())
        m_finishing = false;
    emit cutArrived();
}
