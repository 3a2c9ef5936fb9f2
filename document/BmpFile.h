#pragma once

#include "document/Bitmap.h"
#include "document/FilePath.h"

#include <QString>

class QIODevice;

// Windows BMP, read in every header form, depth and compression, written
// uncompressed in the bitmap's own format.
//
// Reading fails with "Bitmap image is not valid" when the data is no BMP
// (no "BM" at the start, an impossible header), "Stream read error" when it
// ends inside its headers or palette, and "Out of memory" when it claims more
// pixels than maxPixels. Data that ends inside the pixel rows reads without
// error, the missing pixels black.
TBitmap ReadBmp(QIODevice& device, int64_t maxPixels = MaxBitmapPixels);
// As ReadBmp, from a file: "Cannot open file %s" when it cannot be opened.
TBitmap ReadBmpFile(const TFilePath& fileName, int64_t maxPixels = MaxBitmapPixels);

// Writes the whole file; "Stream write error" when the device takes less.
// An empty bitmap writes nothing.
void WriteBmp(const TBitmap& bitmap, QIODevice& device);
// Writes beside the target and replaces it only once every byte is on disk,
// so a failed save leaves the old file as it was. "Cannot create file %s"
// when the file cannot be made, "Stream write error" when writing fails.
void SaveBmpFile(const TBitmap& bitmap, const TFilePath& fileName);
