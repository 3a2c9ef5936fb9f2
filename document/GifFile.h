#pragma once

#include "document/Bitmap.h"

class QIODevice;

// GIF through giflib: the first frame on the logical screen it is drawn on,
// as a viewer shows it (where the frame does not reach, the screen's
// background, or transparent when the frame has a transparent colour),
// kept as 8-bit indices with the frame's own colour table. Each line is
// decoded straight into the bitmap's rows. "GIF image is not valid" for a
// damaged file or an index beyond the colour table, "Out of memory" for a
// screen beyond maxPixels.
TBitmap ReadGif(QIODevice& device, int64_t maxPixels = MaxBitmapPixels);
