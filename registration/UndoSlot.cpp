/*
 * Saves the clipped part of a picture and copies it back row by row, if generation and bounds
 * still fit.
 */
#include "registration/UndoSlot.h"

#include "document/Bitmap.h"

#include <cstring>

void TUndoSlot::take(const TBitmap& picture, const QRect& area, uint64_t generation)
{
    m_generation = generation;
    m_area = area & QRect(0, 0, picture.width(), picture.height());
    m_pixels = m_area.isEmpty() ? QImage() : picture.image().copy(m_area);
}

QRect TUndoSlot::restoreInto(TBitmap& picture, uint64_t generation) const
{
    if (generation != m_generation || m_area.isEmpty()
        || !QRect(0, 0, picture.width(), picture.height()).contains(m_area))
        return QRect();
    QImage& image = picture.image();
    // Three bytes a pixel: an area 10 wide at left 4 copies 30 bytes from byte 12 of each row.
    const size_t bytes = size_t(m_area.width()) * 3;
    for (int y = 0; y < m_area.height(); ++y)
        std::memcpy(image.scanLine(m_area.top() + y) + size_t(m_area.left()) * 3, m_pixels.constScanLine(y), bytes);
    return m_area;
}
