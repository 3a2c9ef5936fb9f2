/*
 * Converts between view and bitmap pixels by multiplying by the zoom factor one way and dividing,
 * rounded down, the other, so that blocks are equally wide on both sides of zero.
 */
#include "registration/ZoomMapping.h"

namespace {
int FloorDiv(int64_t n, int d)
{
    int64_t q = n / d;
    // Division truncates toward zero: -1 / 4 gives 0 with remainder -1, and the step down makes it
    // -1.
    if (n % d < 0)
        --q;
    return int(q);
}
} // namespace

TPoint TZoomMapping::mapToBitmap(TPoint view) const
{
    return TPoint{FloorDiv(view.X, m_factor), FloorDiv(view.Y, m_factor)};
}

QRect TZoomMapping::mapToView(TPoint bitmap) const
{
    return QRect(int(int64_t{bitmap.X} * m_factor), int(int64_t{bitmap.Y} * m_factor), m_factor, m_factor);
}

TPoint TZoomMapping::pixelCentre(TPoint bitmap) const
{
    const int64_t half = (m_factor - 1) / 2;
    return TPoint{int32_t(int64_t{bitmap.X} * m_factor + half), int32_t(int64_t{bitmap.Y} * m_factor + half)};
}

QRect TZoomMapping::mapToView(const QRect& bitmapArea) const
{
    if (bitmapArea.isEmpty())
        return QRect();
    return QRect(bitmapArea.left() * m_factor, bitmapArea.top() * m_factor, bitmapArea.width() * m_factor,
                 bitmapArea.height() * m_factor);
}

QRect TZoomMapping::mapToBitmap(const QRect& viewArea) const
{
    if (viewArea.isEmpty())
        return QRect();
    const int left = FloorDiv(viewArea.left(), m_factor);
    const int top = FloorDiv(viewArea.top(), m_factor);
    // right() is the last pixel inside: at factor 4, view columns 3 to 8 need bitmap columns 0 to
    // 2.
    const int right = FloorDiv(viewArea.right(), m_factor);
    const int bottom = FloorDiv(viewArea.bottom(), m_factor);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
