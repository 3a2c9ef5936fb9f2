#include "document/SafeFile.h"

#include "document/ZavikError.h"

#include <QFile>
#include <QSaveFile>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A device such as /dev/null takes the bytes itself, as `cp` writes to it:
// there is nothing to replace, and replacing it would destroy it.
void WriteDirectly(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ZavikError(QStringLiteral("Cannot create file %1").arg(fileName));
    write(file);
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw ZavikError(QStringLiteral("Stream write error"));
}

// The new file takes the old one's place with the old one's owner, group
// and permission bits, as far as this process may set them: a read-only
// file stays read-only, another user's file stays theirs.
void KeepOwnerAndMode(int fd, const struct stat& old)
{
    if (fd < 0)
        return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid); // a user may still give a group of theirs
    // After the owner: changing it clears the set-user and set-group bits.
    (void)::fchmod(fd, old.st_mode & 07777);
}

} // namespace

void SaveThroughTemporary(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    // What stands at the name, a symbolic link followed to the file it names
    // (which is replaced; the link stays).
    struct stat old {};
    const bool exists = ::stat(QFile::encodeName(fileName).constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        if (S_ISCHR(old.st_mode)) {
            WriteDirectly(fileName, write);
            return;
        }
        if (S_ISFIFO(old.st_mode) || S_ISSOCK(old.st_mode) || S_ISBLK(old.st_mode))
            throw ZavikError(QStringLiteral("Cannot create file %1: it is not a regular file").arg(fileName));
        throw ZavikError(QStringLiteral("Cannot create file %1").arg(fileName));
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ZavikError(QStringLiteral("Cannot create file %1").arg(fileName));
    if (exists)
        KeepOwnerAndMode(file.handle(), old);
    write(file);
    if (!file.commit())
        throw ZavikError(QStringLiteral("Stream write error"));
}

void WriteAll(QIODevice& device, const char* data, qint64 size)
{
    if (size > 0 && device.write(data, size) != size)
        throw ZavikError(QStringLiteral("Stream write error"));
}
