#pragma once

#include "work/WorkFile.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QLockFile;

// Zavik's folder for what it keeps between runs: $XDG_STATE_HOME/zavik, by
// default ~/.local/state/zavik.
QString ZavikStateFolder();

// Writes the window's work into a file of its own in the state folder's
// autosave/, held with a lock for as long as the window lives, so that two
// programs never share one and a file whose lock is stale is the work of a
// program that ended without closing. A change is written at most `quiet`
// after the last change and at least every `longest` while changes go on.
// The work is captured on the window's thread (points and text, no JSON);
// turning it into JSON and writing it through the safe writer happens on a
// thread of its own, so the window never waits for the disk. A failed write
// keeps the previous file. A work with nothing in it has no file. Going (a
// clean close) removes the file.
class TWorkAutosave : public QObject {
    Q_OBJECT
public:
    using TCapture = std::function<TWork()>;
    explicit TWorkAutosave(TCapture capture, QObject* parent = nullptr);
    ~TWorkAutosave() override;

    QString fileName() const { return m_fileName; }
    // The work changed: written when the user pauses, or on the longest wait.
    void changed();
    // What a due write does on the window's thread: the work captured and
    // handed to the writer's thread (after the write under way, if any).
    void writeInBackground();
    // Written now and waited for, as after a work was recovered.
    void writeNow();
    // Waits for a write under way.
    void waitForWrites();
    void setDelays(int quietMs, int longestMs);
    // The number of writes finished, failed or not.
    int writesDone() const { return m_writesDone; }

signals:
    // A write succeeded: the file holds the work captured for it (or, for
    // a work with nothing in it, is gone).
    void written();
    // A write failed; the previous file is still there. Said once, until a
    // write succeeds again.
    void failed(const QString& message);

private:
    void startWrite();
    void writeFinished(const QString& error);

    TCapture m_capture;
    QString m_fileName;
    std::unique_ptr<QLockFile> m_lock;
    QTimer m_quiet;
    QTimer m_longest;
    QThreadPool m_pool;
    bool m_writing = false;
    bool m_pending = false; // a change came while a write was under way
    bool m_failureSaid = false;
    int m_writesDone = 0;
};

// An autosave whose program ended without closing, locked by this one while
// it is offered.
struct TOrphanWork {
    QString fileName;
    std::shared_ptr<QLockFile> lock;
    QString pictureName; // the picture's file name, or "Nieuwe bitmap W x H"
    int outlines = 0;
    int points = 0;
    QDateTime saved;
};

// The autosaves in the state folder whose lock is stale, newest first.
std::vector<TOrphanWork> FindOrphanWorks();

// Works replaced by "Wissen", "Nieuw" or an open, newest last, at most
// `keep` of them: kept in the state folder's vorig/.
class TKeptWorks {
public:
    static constexpr int Keep = 10;
    static QString folder();
    // Keeps the work; the oldest beyond Keep go.
    static void keep(const TWork& work);
    // The newest kept work's file, or empty when none is kept.
    static QString newest();
    static bool any() { return !newest().isEmpty(); }
};
