#pragma once

#include <QByteArray>
#include <QString>

// A picture file as it was when it was read: what a work file checks it
// against when it is opened again.
struct TPictureStamp {
    qint64 bytes = -1;  // -1: not known (the file could not be read again)
    QByteArray sha256;  // 32 bytes, or empty when not known
    bool known() const { return bytes >= 0 && sha256.size() == 32; }
    friend bool operator==(const TPictureStamp&, const TPictureStamp&) = default;
};

// The stamp of the file as it is on disk now; not known when it cannot be read.
TPictureStamp StampPictureFile(const QString& fileName);
