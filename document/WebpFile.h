#pragma once

#include "document/Bitmap.h"

class QIODevice;

// WebP: a still lossless picture is decoded by our own decoder as the file
// is read (a pipe is read into memory first), its rows put in their upright
// places a band at a time. The rest through libwebp: an upright picture is
// decoded straight into the bitmap's rows; one whose EXIF chunk says it is
// stored turned is decoded a stretch of the file at a time, each stretch's
// rows put in their upright places and their scratch pages given back. An animation opens as its
// first frame on its canvas (transparent around the frame). Transparency is
// kept in 32-bit rows, not premultiplied. "WebP image is not valid" for a
// damaged file, "Out of memory" beyond maxPixels.
TBitmap ReadWebp(QIODevice& device, int64_t maxPixels = MaxBitmapPixels);
