#pragma once

#include "document/Bitmap.h"
#include "document/FilePath.h"
#include "document/PictureFile.h"

#include <QImage>

class QIODevice;

// GIF, TIFF and WebP through Qt's image readers (TIFF and WebP come with
// Debian's qt6-image-formats-plugins). The file must start as its kind does
// ("GIF image is not valid" and so on, as a BMP without "BM"); its size is
// checked before anything large is allocated. A GIF gives its first frame; a
// TIFF or WebP is turned upright as its EXIF orientation says.
TBitmap ReadQtPicture(QIODevice& device, TPictureKind kind, int64_t maxPixels = MaxBitmapPixels);
TBitmap ReadQtPictureFile(const TFilePath& fileName, TPictureKind kind, int64_t maxPixels = MaxBitmapPixels);

// A picture as a bitmap: a palette stays a palette, transparency is kept in
// 32-bit rows and shown over white, 16-bit channels become 8, the rest 24-bit.
TBitmap BitmapFromImage(const QImage& image, int64_t maxPixels = MaxBitmapPixels);

// The message for a file of this kind that cannot be read as one.
QString NotValidMessage(TPictureKind kind);
