/*
 * Takes a file's length and SHA-256 together, filled in only after hashing succeeds; an earlier
 * failure returns the default, unknown stamp.
 */
#include "document/PictureStamp.h"

#include <QCryptographicHash>
#include <QFile>

TPictureStamp StampPictureFile(const QString& fileName)
{
    TPictureStamp stamp;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return stamp;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return stamp;
    stamp.bytes = file.size();
    stamp.sha256 = hash.result();
    return stamp;
}
