#pragma once

#include "registration/RegistrationState.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <vector>

// The picture's own pixels where lines have been drawn over them, so that an
// edited outline can be drawn again on the picture as it was. The picture is
// cut into square tiles; a tile's pixels are kept the first time a line
// touches it, so a whole photo is never copied, and a place no line has
// touched needs nothing kept: it still is the original.
//
// Invariant, kept by whoever draws: every tile whose pixels differ from the
// original has been kept before it was drawn on.
class TOriginalPixels {
public:
    static constexpr int TileSize = 32;
    using TTiles = std::vector<int32_t>; // tile numbers, row by row, ascending

    // A new original picture of this size; nothing is kept.
    void reset(int32_t width, int32_t height);

    // The tiles the pen's footprint reaches along the line from one point to
    // the other, as DrawPenLine draws it.
    TTiles tilesOfLine(TPoint from, TPoint to, int penWidth) const;
    // Keeps the tiles that are not kept yet, from the picture as it is now.
    void keep(const QImage& picture, const TTiles& tiles);
    // Puts the kept pixels of these tiles back into the picture.
    void restore(QImage& picture, const TTiles& tiles) const;

    QRect tileRect(int32_t tile) const;
    // The tiles as one region of bitmap pixels, for repainting them.
    QRegion regionOf(const TTiles& tiles) const;
    int64_t keptPixels() const { return m_keptPixels; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    std::vector<std::unique_ptr<uchar[]>> m_kept; // per tile; empty = untouched
    int64_t m_keptPixels = 0;
};

// Both sets of tiles in one, ascending.
TOriginalPixels::TTiles UniteTiles(const TOriginalPixels::TTiles& a, const TOriginalPixels::TTiles& b);
