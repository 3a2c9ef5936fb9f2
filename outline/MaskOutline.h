#pragma once

#include "outline/Point.h"
#include "outline/RegionFold.h"

#include <QList>
#include <QSize>
#include <cstdint>
#include <vector>

// The outlines of a mask: every part of it (its pixels held together across
// corners too) as a shape, and every gap a part surrounds as a hole, each
// traced along pixel corners, so that the outlines folded in order (a shape
// added, a hole cut; the winding rule) give exactly the mask's pixels.
struct TMaskOutline {
    QList<TPoint> points;
    bool hole = false;
};

// The parts come in reading order of their first pixel, each followed by
// its holes; a part inside a hole comes after that hole. A region of more
// than `maxOutlines` parts and holes gives none (nothing is traced). What
// it costs follows the region's runs, not the rows or columns it spans: an
// empty mask costs nothing.
QList<TMaskOutline> OutlinesOfRegion(const TSpanRegion& region, int maxOutlines = 1 << 30);

// The same for a mask of size.width() * size.height() bytes, row after
// row, non-zero inside.
QList<TMaskOutline> OutlinesOfMask(const std::vector<uint8_t>& mask, QSize size, int maxOutlines = 1 << 30);
