#pragma once

#include "registration/Work.h"
#include "work/SetFile.h"
#include "work/WorkFile.h"

#include <QLockFile>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Names compared as people sort them: letters in any case alike, a run of
// digits by its value (page2 before page10), '/' before anything else so a
// folder's pictures stay together; names equal so far by their bytes.
int NaturalCompare(const QString& a, const QString& b);
inline bool NaturalLess(const QString& a, const QString& b) { return NaturalCompare(a, b) < 0; }

// Whether Zavik opens a file of this name as a picture (BMP, JPEG, PNG,
// GIF, TIFF, WebP; not icons or metafiles, which it refuses).
bool IsSetPicture(const QString& fileName);

// The pictures of a folder as paths from it ('/' between names), in
// NaturalCompare's order: by their names alone, no picture opened; hidden
// files and folders (the set's own .zavik/ among them) left out; with
// `subfolders`, the pictures of every folder below too.
QStringList ListPictures(const QString& folder, bool subfolders);

// Writes the work as the work file of the picture, through a temporary
// beside it: the picture named from the work's folder and absolutely; the
// folder made when missing. A file there that is no work is never replaced.
void WriteWorkFile(const QString& workFile, TWork work, const QString& pictureFile);

// The lock of a work file: held by the one window that shows its picture
// or the one command that writes it, so two never write the same work. It
// lies beside the work (NAME.EXT.zavik.lock) and is stale only when the
// program holding it is gone (told by its start too, not by its id alone).
class TWorkLock {
public:
    explicit TWorkLock(const QString& workFile);
    ~TWorkLock();
    TWorkLock(const TWorkLock&) = delete;
    TWorkLock& operator=(const TWorkLock&) = delete;
    // Taken by this one.
    bool held() const { return m_held; }
    // Another program (or window) holds it.
    bool heldElsewhere() const { return m_elsewhere; }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    bool m_held = false;
    bool m_elsewhere = false;
};

// What the list of a set shows of a picture, read on a thread.
struct TPictureState {
    enum TKind { Unknown, NoWork, Work, Unreadable } kind = Unknown;
    int outlines = 0; // outlines with points, for Work
    int points = 0;
    QString why;      // for Unreadable: the reader's message
    QString english;  // and as the command-line tools say it
};

// A folder of pictures as one job: its pictures in order, each one's work
// file, and the set file with the labels and the done marks.
//
// A picture's work is NAME.EXT.zavik beside it, or under the set's own
// folder (.zavik/ in the folder) when the setting says so or the picture's
// folder cannot be written; a folder that cannot be written at all keeps
// its set file and works in Zavik's state folder, under a name of its own.
// The set file is changed only under its lock, read again first, so two
// windows or many processes on one folder add to each other's marks and
// labels instead of writing over them.
class TPictureSet {
public:
    // Reads the folder's set file (a damaged one is a ZavikError and nothing
    // is written) and lists its pictures.
    explicit TPictureSet(const QString& folder);

    const QString& folder() const { return m_folder; }
    const QStringList& pictures() const { return m_pictures; }
    int count() const { return int(m_pictures.size()); }
    int indexOf(const QString& relativePath) const;
    // A picture named by an absolute path or one from the folder (standard
    // input's lists are either); -1 when it is no picture of the set.
    int find(const QString& name) const;
    QString picturePath(int index) const;
    // Where the picture's work is read from: its file where one exists,
    // else where a new one is written.
    QString workPath(int index) const;
    bool hasWork(int index) const;
    // The picture's work and its state; a picture without a work file is
    // NoWork. Costs a read of the work file.
    TPictureState readState(int index) const;

    const TSetFile& file() const { return m_file; }
    QString setFilePath() const;
    // The folder where works go that cannot go beside their pictures.
    QString setFolder() const;
    // Lists the folder again (after a setting changed, or files came).
    void relist();

    bool isDone(int index) const;
    int doneCount() const;
    void setDone(int index, bool done);
    // The class of a label: its place in the set's list, added at the end
    // (with a colour of its own) when it is new; -1 for one the set file
    // cannot hold (over 255 characters, a NUL, no UTF-8), which stays out,
    // or when the list is full.
    int labelIndex(const QString& label);
    void addLabels(const QStringList& labels);
    // The picture this user showed last in this set (-1: none, or gone),
    // kept in Zavik's state folder at once: after a kill, the set opens
    // where the user was.
    int lastShown() const;
    void setLastShown(int index);
    void setSubfolders(bool on);
    void setWorkPlace(TWorkPlace place);

    // The set file changed under its lock: read again, `change` applied,
    // written (in the folder, or where it can be written).
    void change(const std::function<void(TSetFile&)>& change);
    // The set file read again, as another window or process left it.
    void reread();

private:
    QString besideWork(int index) const;
    QString inSetFolder(int index) const;

    QString m_folder;
    bool m_writable = true;
    TSetFile m_file;
    QStringList m_pictures;
};

// Reads the pictures' states on a thread of its own, in the order asked,
// and hands each to the window's thread as it is read; a set of 10,000 is
// shown at once and filled in as the reads come.
class TSetScanner : public QObject {
    Q_OBJECT
public:
    explicit TSetScanner(QObject* parent = nullptr);
    ~TSetScanner() override;
    // Reads these pictures' states of `set` (a copy is taken); what an
    // earlier call still had to read is dropped.
    void scan(const TPictureSet& set, const std::vector<int>& indices);
    void waitForDone();

signals:
    void stateRead(int index, const TPictureState& state);

private:
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<int>> m_generation = std::make_shared<std::atomic<int>>(0);
};
