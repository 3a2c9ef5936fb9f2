#pragma once

#include "document/Bitmap.h"

class QIODevice;

// TIFF through libtiff, its first picture: strips a row at a time and
// tiles a row of tiles at a time, decoded straight into the bitmap's rows
// (or, when the file says it is stored turned, a band at a time into their
// upright places). Grey, palette and RGB pictures of 1 to 16 bits are read
// by our own code, so alpha that is not premultiplied stays exactly as
// stored; other kinds (YCbCr, CMYK, Lab, ...) through the library's RGBA
// interface. "TIFF image is not valid" for a damaged file, "Out of memory"
// beyond maxPixels; the library's own messages are never printed.
TBitmap ReadTiff(QIODevice& device, int64_t maxPixels = MaxBitmapPixels);
