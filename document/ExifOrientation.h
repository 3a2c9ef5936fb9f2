#pragma once

#include <QtGlobal>
#include <cstddef>

// How a picture is stored against how it is seen, as its EXIF block says:
// 1 upright; 2 mirrored; 3 turned half round; 4 mirrored top to bottom;
// 5 to 8 the same with a quarter turn (6 and 8 are a phone held upright).
//
// `data` is an EXIF block in TIFF form ("II*\0" or "MM\0*" first), as a WebP
// picture's EXIF chunk holds it; a JPEG's APP1 segment holds the same after
// "Exif\0\0", which is skipped where it stands. A missing or damaged block,
// or a value outside 1 to 8, gives 1: a picture is never refused for it.
int ExifOrientation(const uchar* data, size_t size);
