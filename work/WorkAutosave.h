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
// program that ended without closing. The file is named by the process and
// its start, so that a stale lock is told by more than a process id that
// may have been given to another program since (see LockIsStale). A change is written at most `quiet`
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

    // Empty while the state folder cannot be made or locked (a file in its
    // way, no room, read-only): then failed() says so once, and every change
    // tries again.
    QString fileName() const { return m_fileName; }
    // The work file the window's work is (empty: none), told to other
    // windows beside the autosave at once, so that a second window opens it
    // only to read (OpenElsewhere).
    void setWorkFile(const QString& workFile);
    // Whether another window, of this program or another, has the work file
    // open; a window whose program is gone does not count.
    bool openElsewhere(const QString& workFile) const;
    // The work changed: written when the user pauses, or on the longest wait.
    void changed();
    // What a due write does on the window's thread: the work captured and
    // handed to the writer's thread (after the write under way, if any).
    void writeInBackground();
    // Written now and waited for, as after a work was recovered.
    void writeNow();
    // Waits until no write is under way, a write due when the one before
    // finished included.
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
    // Makes the folder and takes a file of its own; false when it cannot.
    bool takeFile();
    void sayUnavailable();
    void startWrite();
    void writeFinished(const QString& error);
    void writeWorkFileNote();

    TCapture m_capture;
    QString m_fileName;
    QString m_workFile;
    QString m_unavailable; // why there is no file, while there is none
    std::unique_ptr<QLockFile> m_lock;
    QTimer m_quiet;
    QTimer m_longest;
    QThreadPool m_pool;
    bool m_writing = false;
    bool m_pending = false; // a change came while a write was under way
    bool m_failureSaid = false;
    int m_writesDone = 0;
};

// Whether a window, of this program or another, has the work file open:
// the note beside its autosave names it. `exceptAutosave` (a window's own
// autosave file) is left out; a window whose program is gone does not count.
bool WorkOpenInWindow(const QString& workFile, const QString& exceptAutosave = QString());

// Whether the lock file's program is gone: on this host, its process is
// not running, or a process of that id runs that started at another time
// than the one `started` records (0: not recorded; then the process's name
// decides, as QLockFile decides). A lock of another host is never stale
// (it cannot be told from here).
bool LockIsStale(const QString& lockFile, qint64 started);
// When this process started, in hundredths of a second since 1970 (0 when
// the system does not say).
qint64 ProcessStart(qint64 pid);

// What a saved work is made of, for a list to choose from.
struct TWorkSummary {
    QString fileName;    // where it is kept
    QString workFile;    // the work file it is, if any
    QString pictureName; // the picture's file name, or "Nieuwe bitmap W x H"
    int outlines = 0;
    int points = 0;
    QDateTime saved;
    // The work file's name where there is one, else the picture's.
    QString name() const;
};
TWorkSummary SummaryOf(const TWork& work, const QString& fileName, const QDateTime& saved);

// An autosave whose program ended without closing, locked by this one while
// it is offered.
struct TOrphanWork : TWorkSummary {
    std::shared_ptr<QLockFile> lock;
};

// An autosave whose program ended without closing that cannot be read (too
// large, damaged, of a newer Zavik): moved once into the autosave folder's
// onleesbaar/, where it is never read again, for the user to look at.
struct TUnreadableWork {
    QString fileName; // where it is now
    qint64 bytes = 0;
    QString reason;
};

// The autosaves in the state folder whose lock is stale, newest first;
// those that cannot be read are set aside (and told in `setAside`).
std::vector<TOrphanWork> FindOrphanWorks(std::vector<TUnreadableWork>* setAside = nullptr);

// Works replaced by "Wissen", "Nieuw" or an open, newest last, at most
// `keep` of them: kept in the state folder's vorig/.
class TKeptWorks {
public:
    static constexpr int Keep = 10;
    static QString folder();
    // Keeps the work; the oldest beyond Keep go.
    static void keep(const TWork& work);
    // The kept works' files, newest first.
    static QStringList files();
    // The kept works, newest first, as their files count them (one that is
    // no work file is left out).
    static std::vector<TWorkSummary> list();
    static bool any() { return !files().isEmpty(); }
};
