/*
 * Opens by descriptor, so the name's bytes reach the system unchanged, and refuses folders;
 * OpenToRead turns a false into an error.
 */
#include "document/FilePath.h"

#include "document/ZavikError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool TryOpenToRead(QFile& file, const TFilePath& name, QIODevice::OpenMode extra)
{
    const int fd = ::open(name.native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A folder opens for reading, but is no file to read.
    struct stat s {};
    if (::fstat(fd, &s) == 0 && S_ISDIR(s.st_mode)) {
        ::close(fd);
        return false;
    }
    // AutoCloseHandle hands the descriptor to the file only once this open succeeds; until then a
    // failure must close it here.
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

void OpenToRead(QFile& file, const TFilePath& name, QIODevice::OpenMode extra)
{
    if (!TryOpenToRead(file, name, extra))
        throw ZavikError(QStringLiteral("Cannot open file %1").arg(name.shown));
}
