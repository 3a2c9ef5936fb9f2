#pragma once

#include "document/Bitmap.h"

#include <QSize>
#include <QString>
#include <QtGlobal>
#include <cmath>
#include <cstdint>

// What every reader of outlines takes at most (other tools' files, Zavik's
// JSON, a comma list), in one place, so that whatever one reader takes every
// writer writes and every reader reads back. Each is checked before
// anything is built from it.
constexpr qint64 ImportMaxBytes = 64LL * 1024 * 1024;
constexpr int ImportMaxOutlines = 10000;
// A label (a COCO category, labelme's label, a YOLO class's name): as long
// as a work, a set file and the session keep one.
constexpr int ImportMaxLabelLength = 255;
constexpr qint64 ImportMaxPoints = 2000000;
// A coordinate, once read back to the pixel it names: within ±2^30, as far
// as a picture reaches and a little beyond.
constexpr int32_t ImportMaxCoordinate = 1 << 30;
// A picture size a file states (or the writers work out from the points):
// no more pixels than a picture Zavik opens.
constexpr int64_t ImportMaxPicturePixels = MaxBitmapPixels;
// A mask read pixel by pixel (labelme's mask shape, a PNG): at most 4,096 x
// 4,096 pixels. COCO's run-length masks cost what their runs hold and may
// be as large as a picture.
constexpr int64_t ImportMaxMaskPixels = int64_t(1) << 24;

inline bool CoordinateInRange(double v)
{
    return std::isfinite(v) && std::abs(v) <= ImportMaxCoordinate;
}

// Sides of 0 or more, whole, and at most ImportMaxPicturePixels in all.
inline bool PictureSizeInRange(double width, double height)
{
    return width >= 0 && height >= 0 && width == std::floor(width) && height == std::floor(height)
        && width <= double(ImportMaxPicturePixels) && height <= double(ImportMaxPicturePixels)
        && width * height <= double(ImportMaxPicturePixels);
}

// "1048576 x 1048576 pixels is more than a picture holds (268435456)", in
// Dutch or English, for a size out of range.
inline QString PictureSizeTooLarge(double width, double height, bool english)
{
    return (english ? QStringLiteral("%1 x %2 pixels is more than a picture holds (%3)")
                    : QStringLiteral("%1 x %2 pixels is meer dan een afbeelding bevat (%3)"))
        .arg(width, 0, 'f', 0)
        .arg(height, 0, 'f', 0)
        .arg(ImportMaxPicturePixels);
}
