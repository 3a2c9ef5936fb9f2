/*
 * Saves and puts back square tiles of a picture, so that lines drawn on it can be taken off again.
 * reset sizes the tile table and has to come first; tilesOfLine then names the tiles a line will
 * touch, keep copies them before the drawing, and restore writes them back. regionOf turns the
 * same list into an area to repaint. The lists must be ascending and without duplicates, because
 * regionOf and UniteTiles depend on that order.
 */
#include "registration/OriginalPixels.h"

#include "registration/OutlineDrawing.h"

#include <algorithm>
#include <cstring>
#include <iterator>

void TOriginalPixels::reset(int32_t width, int32_t height)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // Rounds up so that a partial tile at the edge counts: a width of 100 gives 131 / 32 = 4
    // columns.
    m_columns = (m_width + TileSize - 1) / TileSize;
    m_rows = (m_height + TileSize - 1) / TileSize;
    // Emptied before the resize, so that every entry starts null; resize alone would carry over
    // tiles of the previous picture.
    m_kept.clear();
    m_kept.shrink_to_fit();
    m_kept.resize(size_t(m_columns) * size_t(m_rows));
    m_keptPixels = 0;
}

QRect TOriginalPixels::tileRect(int32_t tile) const
{
    const int32_t x = tile % m_columns * TileSize;
    const int32_t y = tile / m_columns * TileSize;
    // Tiles at the right and bottom edges are cut to the picture. At 100 x 50, tile 7 of 4 columns
    // starts at (96, 32) and measures 4 x 18. The picture must not be empty, as m_columns is a
    // divisor.
    return QRect(x, y, std::min(TileSize, m_width - x), std::min(TileSize, m_height - y));
}

TOriginalPixels::TTiles TOriginalPixels::tilesOfLine(TPoint from, TPoint to, int penWidth) const
{
    TTiles tiles;
    const QRect area = PenLineArea(from, to, penWidth, QSize(m_width, m_height));
    if (area.isEmpty())
        return tiles;
    const int width = std::clamp(penWidth, 1, 64);
    // An even width puts its extra pixel on the right or below: width 4 gives 1 before, 2 after
    // and the pixel itself.
    const int before = (width - 1) / 2;
    const int after = width / 2;
    // Only the steps whose footprint can reach the picture, as the drawing
    // visits them; each step's footprint box lies in at most a few tiles.
    const int64_t dx = int64_t{to.X} - from.X;
    const int64_t dy = int64_t{to.Y} - from.Y;
    // Steps are counted along the longer axis, X on a tie. The clipping below relies on LinePixel
    // moving one pixel along that axis per step.
    const bool alongX = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t start = alongX ? from.X : from.Y;
    const int64_t direction = (alongX ? dx : dy) < 0 ? -1 : 1;
    // A footprint reaches from c - before to c + after, so the margins swap sides: with width 4
    // and an area from 0 to 99, c may run from -2 to 100.
    const int64_t low = (alongX ? area.left() : area.top()) - after;
    const int64_t high = (alongX ? area.right() : area.bottom()) + before;
    // A line starting at -1000 and going right, with low at -2, begins at step 998 instead of
    // walking there.
    const int64_t firstStep = std::max<int64_t>(direction > 0 ? low - start : start - high, 0);
    const int64_t lastStep = std::min<int64_t>(direction > 0 ? high - start : start - low, LinePixelCount(from, to) - 1);
    int32_t lastBox[4] = {-1, -1, -1, -1};
    for (int64_t step = firstStep; step <= lastStep; ++step) {
        const TPoint c = LinePixel(from, to, step);
        const int64_t left = std::max<int64_t>(int64_t{c.X} - before, area.left());
        const int64_t right = std::min<int64_t>(int64_t{c.X} + after, area.right());
        const int64_t top = std::max<int64_t>(int64_t{c.Y} - before, area.top());
        const int64_t bottom = std::min<int64_t>(int64_t{c.Y} + after, area.bottom());
        if (right < left || bottom < top)
            continue;
        const int32_t box[4] = {int32_t(left / TileSize), int32_t(top / TileSize), int32_t(right / TileSize),
                                int32_t(bottom / TileSize)};
        // Neighbouring steps often cover the same tiles, so a repeated box is skipped; the -1
        // start values match no real box.
        if (std::equal(box, box + 4, lastBox))
            continue;
        std::copy(box, box + 4, lastBox);
        for (int32_t ty = box[1]; ty <= box[3]; ++ty)
            for (int32_t tx = box[0]; tx <= box[2]; ++tx)
                tiles.push_back(ty * m_columns + tx);
    }
    // Different boxes can still share tiles, so duplicates are removed here, which needs the sort
    // first.
    std::sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    return tiles;
}

void TOriginalPixels::keep(const QImage& picture, const TTiles& tiles)
{
    for (const int32_t tile : tiles) {
        std::unique_ptr<uchar[]>& kept = m_kept[size_t(tile)];
        // A kept tile is not refreshed: the picture may have lines on it by now, and they would be
        // saved as original pixels.
        if (kept)
            continue;
        const QRect r = tileRect(tile);
        // Rows are stored without padding at 3 bytes a pixel, so the picture must have a 24-bit
        // format and the size given to reset.
        const size_t rowBytes = size_t(r.width()) * 3;
        kept.reset(new uchar[rowBytes * size_t(r.height())]);
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(kept.get() + rowBytes * size_t(y), picture.constScanLine(r.top() + y) + size_t(r.left()) * 3,
                        rowBytes);
        m_keptPixels += int64_t{r.width()} * r.height();
    }
}

void TOriginalPixels::restore(QImage& picture, const TTiles& tiles) const
{
    for (const int32_t tile : tiles) {
        const std::unique_ptr<uchar[]>& kept = m_kept[size_t(tile)];
        if (!kept)
            continue; // never drawn on: still the original
        const QRect r = tileRect(tile);
        const size_t rowBytes = size_t(r.width()) * 3;
        // The copy stays kept afterwards, so the same tile can be drawn on and restored again.
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(picture.scanLine(r.top() + y) + size_t(r.left()) * 3, kept.get() + rowBytes * size_t(y),
                        rowBytes);
    }
}

QRegion TOriginalPixels::regionOf(const TTiles& tiles) const
{
    // Runs of neighbouring tiles in a row become one rectangle; rows come in
    // order, so the rectangles are already banded as a region keeps them.
    QList<QRect> rects;
    for (size_t i = 0; i < tiles.size();) {
        size_t j = i + 1;
        // Consecutive numbers can also cross a row end: with 4 columns, tile 4 follows tile 3 but
        // starts the next row, so the run stops there.
        while (j < tiles.size() && tiles[j] == tiles[j - 1] + 1 && tiles[j] % m_columns != 0)
            ++j;
        rects.append(tileRect(tiles[i]) | tileRect(tiles[j - 1]));
        i = j;
    }
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    return region;
}

TOriginalPixels::TTiles UniteTiles(const TOriginalPixels::TTiles& a, const TOriginalPixels::TTiles& b)
{
    TOriginalPixels::TTiles all;
    all.reserve(a.size() + b.size());
    // Needs both inputs sorted; a tile in both appears once, so {1, 2, 5} and {2, 7} give {1, 2,
    // 5, 7}.
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(all));
    return all;
}
