#pragma once

#include "document/Bitmap.h"
#include "document/FilePath.h"

#include <QList>
#include <QSize>
#include <QString>
#include <cstddef>

struct TJpegOptions {
    // Colour pictures are quantised to a palette as well, for a display of
    // 256 colours or fewer. Greyscale pictures always are.
    bool paletteDisplay = false;
    // 1 for the picture itself; 2, 4 or 8 for a quick smaller preview.
    int scaleDenominator = 1;
    int64_t maxPixels = MaxBitmapPixels;
    // The library's own working memory; a progressive picture keeps all its
    // coefficients, which this bounds.
    long maxLibraryMemory = 1024L * 1024 * 1024;
    // More scans than this is no picture but a decoding bomb.
    int maxScans = 500;
    // Turned upright as its EXIF orientation says.
    bool upright = true;
};

// What a JPEG file's headers say: its size, coding and components.
struct TJpegFileInfo {
    int width = 0;
    int height = 0;
    bool progressive = false;
    bool arithmetic = false;
    int components = 0;
    QString colourSpace;              // "greyscale", "YCbCr", "RGB", "CMYK", "YCCK"
    QList<QSize> sampling;            // per component, horizontal x vertical
};
// Reads only the headers; a library failure is "JPEG error #%d".
TJpegFileInfo InspectJpegFile(const TFilePath& fileName);
// The same of a JPEG held in memory.
TJpegFileInfo InspectJpeg(const uchar* data, size_t size);

// Decodes a whole JPEG held in memory, at full scale with the library's
// best-quality settings: 24-bit rows, or for greyscale (and for palette
// displays) at most 236 colours quantised by the library into an 8-bit
// palette bitmap. CMYK and YCCK pictures are converted with Adobe's inverted
// convention. A library failure is "JPEG error #%d" with its message number;
// a picture larger than maxPixels is "Out of memory".
TBitmap DecodeJpeg(const uchar* data, size_t size, const TJpegOptions& options = {});
// As DecodeJpeg, after reading the whole file: "Cannot open file %s" when
// it cannot be opened.
TBitmap LoadJpegFile(const TFilePath& fileName, const TJpegOptions& options = {});
