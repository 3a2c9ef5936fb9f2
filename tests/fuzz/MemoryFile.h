#pragma once

// A file in memory for the fuzz targets: the input written to a memfd, so
// that the readers' file paths (reading rows straight from a file, libjpeg's
// stdio source) run on every input too, without touching a disk.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

class MemoryFile {
public:
    MemoryFile() : m_fd(memfd_create("zavik-fuzz", 0)) {}
    ~MemoryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Holds exactly these bytes; its name opens it afresh.
    QString hold(const uint8_t* data, size_t size)
    {
        if (m_fd < 0 || ftruncate(m_fd, 0) != 0)
            return QString();
        size_t written = 0;
        while (written < size) {
            const ssize_t n = pwrite(m_fd, data + written, size - written, off_t(written));
            if (n <= 0)
                return QString();
            written += size_t(n);
        }
        return QStringLiteral("/proc/self/fd/%1").arg(m_fd);
    }

private:
    int m_fd;
};
