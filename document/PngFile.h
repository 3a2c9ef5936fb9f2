#pragma once

#include "document/Bitmap.h"
#include "document/FilePath.h"

class QIODevice;

// PNG through libpng, row by row into the bitmap, so that opening a photo
// costs its bitmap and little more.
//
// Read: 16-bit channels become 8; a palette stays a palette (its transparent
// entries kept); grey becomes colour; a picture with transparency keeps it in
// 32-bit rows (written back as a v5 BMP with an alpha mask, or as PNG) and is
// shown over white. "PNG image is not valid" for data that is no PNG or
// breaks off, "Out of memory" beyond maxPixels, before anything large is
// allocated.
TBitmap ReadPng(QIODevice& device, int64_t maxPixels = MaxBitmapPixels);
TBitmap ReadPngFile(const TFilePath& fileName, int64_t maxPixels = MaxBitmapPixels);

// Written losslessly: a palette as a palette (with its transparency), 24-bit
// as RGB, a picture with an alpha mask as RGBA, painted pixels opaque.
void WritePng(const TBitmap& bitmap, QIODevice& device);
void SavePngFile(const TBitmap& bitmap, const TFilePath& fileName);
