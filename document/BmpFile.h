#pragma once

#include "document/Bitmap.h"
#include "document/FilePath.h"

#include <QString>

class QIODevice;

// Windows BMP, read in every header form, depth and compression, written
// uncompressed in the bitmap's own format.
//
// Reading fails with "Bitmap image is not valid" when the data is no BMP
// (no "BM" at the start, an impossible header, an index beyond the palette),
// "Stream read error" when it
// ends inside its headers or palette, and "Out of memory" when it claims more
// pixels than maxPixels. Data that ends inside the pixel rows reads without
// error, the missing pixels black.
TBitmap ReadBmp(QIODevice& device, int64_t maxPixels = MaxBitmapPixels);
// As ReadBmp, from a file: "Cannot open file %s" when it cannot be opened.
TBitmap ReadBmpFile(const TFilePath& fileName, int64_t maxPixels = MaxBitmapPixels);

// What a BMP file's headers say, as the file has it (before it becomes a
// bitmap): the header's size, the picture's size, depth, compression, the
// palette entries the reader takes and the masks.
struct TBmpFileInfo {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;
    bool topDown = false;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bitfields, 6 alpha bitfields
    int64_t paletteEntries = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
};
// Reads the headers and the palette's place; the same failures as ReadBmp.
TBmpFileInfo InspectBmp(QIODevice& device);

// Writes the whole file; "Stream write error" when the device takes less.
// An empty bitmap writes nothing.
void WriteBmp(const TBitmap& bitmap, QIODevice& device);
// Writes beside the target and replaces it only once every byte is on disk,
// so a failed save leaves the old file as it was. "Cannot create file %s"
// when the file cannot be made, "Stream write error" when writing fails.
void SaveBmpFile(const TBitmap& bitmap, const TFilePath& fileName);
