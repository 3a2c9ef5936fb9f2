#include "document/SafeFile.h"

#include "document/ZavikError.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void CannotCreate(const TFilePath& fileName)
{
    throw ZavikError(QStringLiteral("Cannot create file %1").arg(fileName.shown));
}

// A device such as /dev/null takes the bytes itself, as `cp` writes to it:
// there is nothing to replace, and replacing it would destroy it.
void WriteDirectly(const TFilePath& fileName, const std::function<void(QIODevice&)>& write)
{
    const int fd = ::open(fileName.native.constData(), O_WRONLY | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        CannotCreate(fileName);
    }
    write(file);
    if (!file.flush() || file.error() != QFileDevice::NoError)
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
    // The file a link names is replaced; the link stays. The temporary lies
    // beside that file, so that the rename replaces it in one step.
    const QByteArray target = LinkTarget(fileName.native);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        CannotCreate(fileName);
    if (exists)
        KeepOwnerAndMode(fd, old);
    else
        NewFileMode(fd);
    QFile file;
    bool written = false;
    try {
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            ::close(fd);
            ::unlink(temporary.constData());
            CannotCreate(fileName);
        }
        write(file);
        written = file.flush() && file.error() == QFileDevice::NoError && ::fsync(fd) == 0;
    } catch (...) {
        file.close();
        ::close(fd);
        ::unlink(temporary.constData());
        throw;
    }
    file.close();
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        throw ZavikError(QStringLiteral("Stream write error"));
    }
}

void WriteAll(QIODevice& device, const char* data, qint64 size)
{
    if (size > 0 && device.write(data, size) != size)
        throw ZavikError(QStringLiteral("Stream write error"));
}
