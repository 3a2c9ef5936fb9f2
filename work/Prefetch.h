#pragma once

#include "document/Bitmap.h"
#include "document/PictureStamp.h"

#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// What a picture file was when it was read: a picture changed on disk
// since is read again, never shown as it was.
struct TFileIdentity {
    bool exists = false;
    qint64 bytes = 0;
    qint64 modifiedNs = 0;
    quint64 changedNs = 0; // the inode's own change: a file replaced by a rename changes it
    quint64 inode = 0;
    static TFileIdentity Of(const QString& fileName);
    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// A picture read as opening it reads it: its bitmap and its stamp.
struct TPictureRead {
    QString fileName;
    TBitmap bitmap;
    TPictureStamp stamp;
    TFileIdentity identity;
};

// Reads a picture now: the file's bitmap as LoadPictureFile reads it (a
// colour JPEG quantised as well for a display of 256 colours or fewer) and
// its stamp, for the window's open and the prefetch alike. A picture that
// cannot be read is the reader's ZavikError.
TPictureRead ReadPictureNow(const QString& fileName, bool paletteDisplay = false);

// Reads the picture the user will most likely show next on a thread of its
// own, so that showing it costs no decode. It holds at most one picture
// (with the one being read: two), so that with the one shown no more than
// three are ever in memory; asking for another drops the one held.
class TPrefetch {
public:
    TPrefetch();
    ~TPrefetch();
    TPrefetch(const TPrefetch&) = delete;
    TPrefetch& operator=(const TPrefetch&) = delete;

    // Reads this picture ahead (unless it is held or being read already).
    void want(const QString& fileName);
    // The picture read ahead, when it is this one and its file is still as
    // it was read; waits for a read of it under way. None otherwise (not
    // asked for, failed, changed on disk since): the caller reads it.
    std::optional<TPictureRead> take(const QString& fileName);
    // Drops what is held and what is wanted.
    void drop();
    // Whether this picture is held, read and unchanged (for the tests and the
    // benchmark).
    bool holds(const QString& fileName) const;
    // Waits until nothing is being read.
    void waitIdle();

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QString m_wanted;
    bool m_paletteDisplay = false; // asked of the screen on the window's thread
    QString m_reading;
    std::optional<TPictureRead> m_ready;
    bool m_stop = false;
    std::thread m_thread;
};
