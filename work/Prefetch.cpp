/*
 * Reads one picture ahead on a worker thread, so that opening it can skip the read. want() puts a
 * name in m_wanted; run() moves it to m_reading, reads the file without the lock and leaves the
 * result in m_ready, where take() collects it. m_mutex guards these fields, and m_wake serves both
 * directions: new work or the stop for the worker, the end of a read for waiting callers. take()
 * hands a result out only if the file's identity still matches.
 */
#include "work/Prefetch.h"

#include "document/DisplayInfo.h"
#include "document/FilePath.h"
#include "document/JpegFile.h"
#include "document/PictureFile.h"
#include "document/ZavikError.h"

#include <QFile>
#include <sys/stat.h>

TFileIdentity TFileIdentity::Of(const QString& fileName)
{
    TFileIdentity id;
    struct stat st{};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return id;
    id.exists = true;
    id.bytes = st.st_size;
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The change time also moves when a program rewrites a file and then sets its modification
    // time back.
    id.changedNs = quint64(st.st_ctim.tv_sec) * 1000000000 + quint64(st.st_ctim.tv_nsec);
    id.inode = st.st_ino;
    return id;
}

TPictureRead ReadPictureNow(const QString& fileName, bool paletteDisplay)
{
    TPictureRead read;
    read.fileName = fileName;
    // Taken before the read, so that a write during it shows in the comparison at the end.
    read.identity = TFileIdentity::Of(fileName);
    if (PictureKindOf(fileName) == TPictureKind::Jpeg) {
        TJpegOptions options;
        options.paletteDisplay = paletteDisplay;
        read.bitmap = LoadJpegFile(TFilePath(fileName), options);
    } else {
        read.bitmap = LoadPictureFile(TFilePath(fileName));
    }
    read.stamp = StampPictureFile(fileName);
    // Changed while it was read: what was read is of no one file.
    if (!(TFileIdentity::Of(fileName) == read.identity))
        read.identity = TFileIdentity();
    return read;
}

// The thread may enter run() at once, so the members run() uses must be constructed before
// m_thread.
TPrefetch::TPrefetch() : m_thread([this] { run(); }) {}

TPrefetch::~TPrefetch()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, or the worker could miss it between testing the condition and going
        // to sleep. The join then waits out a read under way.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TPrefetch::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_wanted.isEmpty(); });
        if (m_stop)
            return;
        const QString name = m_wanted;
        const bool palette = m_paletteDisplay;
        m_wanted.clear();
        m_reading = name;
        lock.unlock();
        std::optional<TPictureRead> read;
        try {
            read = ReadPictureNow(name, palette);
        } catch (const ZavikError&) {
            // Shown when the user goes there: the open reads it and says why.
        } catch (const std::bad_alloc&) {
        }
        lock.lock();
        // Cleared under the same lock that stores the result, so take() never sees the read ended
        // without its outcome.
        m_reading.clear();
        // Kept unless another picture was asked for meanwhile.
        if (read && read->identity.exists && m_wanted.isEmpty())
            m_ready = std::move(read);
        lock.unlock();
        m_wake.notify_all();
        lock.lock();
    }
}

void TPrefetch::want(const QString& fileName)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_reading == fileName || (m_ready && m_ready->fileName == fileName))
            return;
        // The one held goes first: never more than three pictures in memory.
        m_ready.reset();
        // Replaces a name not yet begun: of several quick calls only the last is read.
        m_wanted = fileName;
        m_paletteDisplay = DisplayShowsPalette();
    }
    m_wake.notify_all();
}

std::optional<TPictureRead> TPrefetch::take(const QString& fileName)
{
    std::unique_lock lock(m_mutex);
    if (m_wanted == fileName)
        m_wanted.clear(); // not begun: the caller reads it as quickly
    m_wake.wait(lock, [&] { return m_reading != fileName; });
    if (!m_ready || m_ready->fileName != fileName)
        return std::nullopt;
    std::optional<TPictureRead> read = std::move(m_ready);
    // A moved-from optional still counts as filled, so it is emptied by hand.
    m_ready.reset();
    lock.unlock();
    if (!(TFileIdentity::Of(fileName) == read->identity))
        return std::nullopt;
    return read;
}

void TPrefetch::drop()
{
    const std::lock_guard lock(m_mutex);
    m_wanted.clear();
    m_ready.reset();
}

bool TPrefetch::holds(const QString& fileName) const
{
    const std::lock_guard lock(m_mutex);
    return m_ready && m_ready->fileName == fileName && TFileIdentity::Of(fileName) == m_ready->identity;
}

void TPrefetch::waitIdle()
{
    std::unique_lock lock(m_mutex);
    // Both are tested because a name waits in m_wanted first and is in m_reading only during its
    // read.
    m_wake.wait(lock, [this] { return m_wanted.isEmpty() && m_reading.isEmpty(); });
}
