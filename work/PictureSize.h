#pragma once

#include <QSize>
#include <QString>

// A picture's size in pixels as Zavik shows it (a JPEG turned upright by
// its EXIF orientation), read from the file's header where the kind allows
// (BMP, JPEG, PNG, GIF) and by reading the picture otherwise. A file that
// is no picture is a ZavikError, as opening it is.
QSize PictureSizeOf(const QString& fileName);
// The same from the first bytes of a file (64 KiB hold any header Zavik
// reads here); an invalid size when they do not tell.
QSize PictureSizeFromHeader(const QByteArray& head, const QString& fileName);
