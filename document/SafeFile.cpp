#include "document/SafeFile.h"

#include "document/ZavikError.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TDiskFault& DiskFault()
{
    static TDiskFault fault;
    return fault;
}

// 0, or the errno a test wants this step to fail with.
int FaultAt(TDiskStep step)
{
    const TDiskFault& fault = DiskFault();
    return fault ? fault(step) : 0;
}

// The temporaries of the saves under way (a window's save and its autosave
// may run at once, on two threads), for a signal that ends the process while
// they are written: the handler may do no more than read these.
constexpr int TemporarySlots = 4;
char g_temporary[TemporarySlots][PATH_MAX + 1];
std::atomic<int> g_temporaryState[TemporarySlots]; // 0 free, 1 being made and named, 2 known
static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");

// The signals whose handler removes the temporaries, one bit each.
std::atomic<uint64_t> g_handledSignals{0};

// Holds the handled signals back on this thread while it makes a temporary
// and notes its name: one that arrived in between would end the process
// with the file made but not yet noted, and leave it behind. Held back, the
// signal comes the moment the name is known.
class THeldSignals {
public:
    THeldSignals()
    {
        const uint64_t handled = g_handledSignals.load();
        sigset_t held;
        sigemptyset(&held);
        for (int number = 1; number <= 64; ++number)
            if (handled & (uint64_t{1} << (number - 1)))
                sigaddset(&held, number);
        m_holding = handled != 0 && ::pthread_sigmask(SIG_BLOCK, &held, &m_before) == 0;
    }
    ~THeldSignals()
    {
        if (m_holding)
            ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    THeldSignals(const THeldSignals&) = delete;
    THeldSignals& operator=(const THeldSignals&) = delete;

private:
    sigset_t m_before;
    bool m_holding = false;
};

// A slot for the temporary about to be made, or -1 when none is free.
int TakeTemporarySlot()
{
    for (int slot = 0; slot < TemporarySlots; ++slot) {
        int expected = 0;
        if (g_temporaryState[slot].compare_exchange_strong(expected, 1))
            return slot;
    }
    return -1;
}

// The temporary made (its name no longer than a path may be: the system
// made it), in the slot taken for it.
void NoteTemporary(int slot, const QByteArray& name)
{
    if (slot < 0)
        return;
    std::memcpy(g_temporary[slot], name.constData(), size_t(name.size()) + 1);
    g_temporaryState[slot].store(2);
}

void ForgetTemporary(int slot)
{
    if (slot >= 0)
        g_temporaryState[slot].store(0);
}

extern "C" void RemoveTemporaryAndEnd(int signal)
{
    for (int slot = 0; slot < TemporarySlots; ++slot) {
        // A slot being filled is another thread's, which holds this signal
        // back until its temporary is made and named: a moment, unless the
        // disk hangs (then a second is all it gets).
        for (int wait = 0; wait < 1000 && g_temporaryState[slot].load() == 1; ++wait) {
            const timespec millisecond{0, 1000 * 1000};
            ::nanosleep(&millisecond, nullptr);
        }
        if (g_temporaryState[slot].load() == 2)
            ::unlink(g_temporary[slot]);
    }
    // Then the signal does what it always did: the process ends by it, as
    // its parent expects to see.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A step that fails as the system would: -1 with errno set.
template <class Call>
int Step(TDiskStep step, Call call)
{
    if (const int error = FaultAt(step); error > 0) {
        errno = error;
        return -1;
    }
    return call();
}

// The file's bytes, gathered into buffers of 64 KiB and handed to write(2)
// here: every write is a step a test can fail, and a short write is
// followed by the rest.
class TDescriptorWriter : public QIODevice {
public:
    explicit TDescriptorWriter(int fd) : m_fd(fd) { QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    // Writes what is left; false when that, or any write before, failed.
    bool finish()
    {
        if (!m_failed && !m_buffer.isEmpty()) {
            m_failed = !writeOut(m_buffer.constData(), size_t(m_buffer.size()), TDiskStep::Flush);
            m_buffer.clear();
        }
        return !m_failed;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_failed)
            return -1;
        // A big piece with nothing gathered goes out as it is, uncopied.
        if (m_buffer.isEmpty() && size >= BufferSize) {
            m_failed = !writeOut(data, size_t(size), TDiskStep::Write);
            return m_failed ? -1 : size;
        }
        m_buffer.append(data, size);
        if (m_buffer.size() >= BufferSize) {
            m_failed = !writeOut(m_buffer.constData(), size_t(m_buffer.size()), TDiskStep::Write);
            m_buffer.clear();
        }
        return m_failed ? -1 : size;
    }

private:
    static constexpr qsizetype BufferSize = 64 * 1024;

    bool writeOut(const char* p, size_t left, TDiskStep step)
    {
        while (left > 0) {
            const int fault = FaultAt(step);
            if (fault > 0) {
                errno = fault;
                return false;
            }
            const size_t asked = fault == ShortWrite ? (left + 1) / 2 : left;
            const ssize_t n = ::write(m_fd, p, asked);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            p += n;
            left -= size_t(n);
        }
        return true;
    }

    int m_fd;
    QByteArray m_buffer;
    bool m_failed = false;
};

[[noreturn]] void CannotCreate(const TFilePath& fileName)
{
    throw ZavikError(QStringLiteral("Cannot create file %1").arg(fileName.shown));
}

// A device such as /dev/null takes the bytes itself, as `cp` writes to it:
// there is nothing to replace, and replacing it would destroy it.
void WriteDirectly(const TFilePath& fileName, const std::function<void(QIODevice&)>& write)
{
    const int fd = Step(TDiskStep::Create, [&] { return ::open(fileName.native.constData(), O_WRONLY | O_CLOEXEC); });
    if (fd < 0)
        CannotCreate(fileName);
    struct TClose {
        int fd;
        ~TClose() { ::close(fd); }
    } closeAtEnd{fd};
    TDescriptorWriter file(fd);
    write(file);
    if (!file.finish())
        throw ZavikError(QStringLiteral("Stream write error"));
}

// The file a chain of symbolic links ends at, which may not exist yet.
QByteArray LinkTarget(QByteArray path)
{
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[4096];
        const ssize_t size = ::readlink(path.constData(), buffer, sizeof buffer);
        if (size < 0 || size == ssize_t(sizeof buffer))
            break;
        QByteArray target(buffer, qsizetype(size));
        if (!target.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : path.left(slash + 1));
        }
        path = target;
    }
    return path;
}

// The new file takes the old one's place with the old one's owner, group
// and permission bits, as far as this process may set them: a read-only
// file stays read-only, another user's file stays theirs.
void KeepOwnerAndMode(int fd, const struct stat& old)
{
    // A user may still give a group of theirs; failing that too, the file
    // keeps this process's owner and group, as any new file would.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
    }
    // After the owner: changing it clears the set-user and set-group bits.
    (void)::fchmod(fd, old.st_mode & 07777);
}

// The temporary's name: the file's own with a suffix, or, where that would
// be longer than a name may be (a name near the file system's 255 bytes), a
// short one in the same folder; either way the rename stays in the folder.
QByteArray TemporaryBeside(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const qsizetype nameLength = target.size() - (slash + 1);
    if (nameLength + 7 <= NAME_MAX)
        return target + ".XXXXXX";
    return target.left(slash + 1) + ".zavik.XXXXXX";
}

// A new file gets what creating it plainly would give: 0666 less the umask.
void NewFileMode(int fd)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
}

} // namespace

void SaveThroughTemporary(const TFilePath& fileName, const std::function<void(QIODevice&)>& write)
{
    // What stands at the name, a symbolic link followed to the file it names.
    struct stat old {};
    const bool exists = ::stat(fileName.native.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        if (S_ISCHR(old.st_mode)) {
            WriteDirectly(fileName, write);
            return;
        }
        if (S_ISFIFO(old.st_mode) || S_ISSOCK(old.st_mode) || S_ISBLK(old.st_mode))
            throw ZavikError(QStringLiteral("Cannot create file %1: it is not a regular file").arg(fileName.shown));
        CannotCreate(fileName);
    }
    // Replacing a file needs only the folder's permission; writing into it
    // needs the file's own. A file the user may not write is refused, as cp
    // refuses it, and root keeps its power to write anything.
    if (exists && ::faccessat(AT_FDCWD, fileName.native.constData(), W_OK, AT_EACCESS) != 0)
        CannotCreate(fileName);
    // The file a link names is replaced; the link stays. The temporary lies
    // beside that file, so that the rename replaces it in one step.
    const QByteArray target = LinkTarget(fileName.native);
    QByteArray temporary = TemporaryBeside(target);
    int fd = -1;
    int slot = -1;
    {
        const THeldSignals held;
        // A name the system could not make either is not noted.
        slot = temporary.size() > PATH_MAX ? -1 : TakeTemporarySlot();
        fd = Step(TDiskStep::Create, [&] { return ::mkostemp(temporary.data(), O_CLOEXEC); });
        if (fd < 0)
            ForgetTemporary(slot);
        else
            NoteTemporary(slot, temporary);
    }
    if (fd < 0)
        CannotCreate(fileName);
    if (exists)
        KeepOwnerAndMode(fd, old);
    else
        NewFileMode(fd);
    bool written = false;
    try {
        TDescriptorWriter file(fd);
        write(file);
        written = file.finish() && Step(TDiskStep::Sync, [&] { return ::fsync(fd); }) == 0;
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.constData());
        ForgetTemporary(slot);
        throw;
    }
    // The descriptor is closed whatever the step says: a failed close still
    // releases it.
    const bool closed = Step(TDiskStep::Close, [&] { return 0; }) == 0;
    written = ::close(fd) == 0 && closed && written;
    if (!written) {
        ::unlink(temporary.constData());
        ForgetTemporary(slot);
        throw ZavikError(QStringLiteral("Stream write error"));
    }
    // Written whole, but it cannot take the name (one too long for the file
    // system, a folder made read-only meanwhile): the name is what failed.
    const bool renamed = Step(TDiskStep::Rename, [&] { return ::rename(temporary.constData(), target.constData()); }) == 0;
    if (!renamed)
        ::unlink(temporary.constData());
    ForgetTemporary(slot);
    if (!renamed)
        CannotCreate(fileName);
}

void RemoveTemporaryOnSignals(std::initializer_list<int> signalNumbers)
{
    for (const int number : signalNumbers) {
        struct sigaction now {};
        if (::sigaction(number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN)
            continue; // ignored, as under nohup: it stays ignored
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        if (number >= 1 && number <= 64)
            g_handledSignals.fetch_or(uint64_t{1} << (number - 1));
        ::sigaction(number, &action, nullptr);
    }
}

void SetDiskFault(TDiskFault fault)
{
    DiskFault() = std::move(fault);
}

void WriteAll(QIODevice& device, const char* data, qint64 size)
{
    if (size > 0 && device.write(data, size) != size)
        throw ZavikError(QStringLiteral("Stream write error"));
}
