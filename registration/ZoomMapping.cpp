/*
 * Converts positions, areas and lengths between view pixels and bitmap pixels with exact integer
 * arithmetic. Each conversion multiplies in 64 bits by one half of the zoom fraction, divides by
 * the other with a chosen rounding direction, and saturates the result to 32 bits. Rounding down
 * finds the pixel that holds a position, while rounding up gives the exclusive end of a span.
 * Fitting searches for the fraction that the other methods then apply.
 */
#include "registration/ZoomMapping.h"

#include <algorithm>

namespace {
// Integer division in C++ truncates towards zero, so a negative inexact quotient needs one less:
// -1 / 3 gives 0, corrected to -1. Without this, positions just left of or above the picture would
// land on pixel 0.
int64_t FloorDiv(int64_t n, int64_t d)
{
    int64_t q = n / d;
    if (n % d != 0 && (n < 0) != (d < 0))
        --q;
    return q;
}

int64_t CeilDiv(int64_t n, int64_t d)
{
    return -FloorDiv(-n, d);
}

int32_t Clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
} // namespace

TPoint TZoomMapping::mapToBitmap(TPoint view) const
{
    return TPoint{Clamp32(FloorDiv(int64_t{view.X} * m_denominator, m_numerator)),
                  Clamp32(FloorDiv(int64_t{view.Y} * m_denominator, m_numerator))};
}

QRect TZoomMapping::mapToView(TPoint bitmap) const
{
    // The view pixels v with floor(v * d / n) == b: from ceil(b * n / d) up
    // to ceil((b + 1) * n / d), exclusive.
    const auto span = [this](int32_t b) {
        const int64_t first = CeilDiv(int64_t{b} * m_numerator, m_denominator);
        const int64_t end = CeilDiv((int64_t{b} + 1) * m_numerator, m_denominator);
        // The width is 0 when no view pixel's corner lies in the bitmap pixel: at 1/3, pixel 1
        // gives first = 1 and end = 1.
        return std::pair<int, int>(Clamp32(first), Clamp32(end - first));
    };
    const auto [x, w] = span(bitmap.X);
    const auto [y, h] = span(bitmap.Y);
    return QRect(x, y, w, h);
}

TPoint TZoomMapping::pixelCentre(TPoint bitmap) const
{
    if (whole()) {
        // An even factor has no middle pixel, so this takes the one before the centre: offset 1
        // for factor 4, 2 for factor 5.
        const int64_t half = (m_numerator - 1) / 2;
        return TPoint{Clamp32(int64_t{bitmap.X} * m_numerator + half), Clamp32(int64_t{bitmap.Y} * m_numerator + half)};
    }
    // The view pixel whose corner lies in the pixel, where there is one;
    // else the one whose area holds it.
    const auto at = [this](int32_t b) {
        const int64_t first = CeilDiv(int64_t{b} * m_numerator, m_denominator);
        // At 1/3, pixel 3 gives first = 1 and 3 < 4 holds, so 1 is used; pixel 1 also gives first
        // = 1, but 3 < 2 fails, so it falls back to view pixel 0.
        return first * m_denominator < (int64_t{b} + 1) * m_numerator ? Clamp32(first)
                                                                       : Clamp32(FloorDiv(int64_t{b} * m_numerator, m_denominator));
    };
    return TPoint{at(bitmap.X), at(bitmap.Y)};
}

TPoint TZoomMapping::cornerToView(TPoint bitmapCorner) const
{
    return TPoint{Clamp32(FloorDiv(int64_t{bitmapCorner.X} * m_numerator, m_denominator)),
                  Clamp32(FloorDiv(int64_t{bitmapCorner.Y} * m_numerator, m_denominator))};
}

QRect TZoomMapping::mapToView(const QRect& bitmapArea) const
{
    if (bitmapArea.isEmpty())
        return QRect();
    const int64_t left = FloorDiv(int64_t{bitmapArea.left()} * m_numerator, m_denominator);
    const int64_t top = FloorDiv(int64_t{bitmapArea.top()} * m_numerator, m_denominator);
    // QRect's right() is the last column inside, so one is added for the exclusive edge, after
    // widening so that it cannot overflow.
    const int64_t right = CeilDiv((int64_t{bitmapArea.right()} + 1) * m_numerator, m_denominator);
    const int64_t bottom = CeilDiv((int64_t{bitmapArea.bottom()} + 1) * m_numerator, m_denominator);
    return QRect(Clamp32(left), Clamp32(top), Clamp32(right - left), Clamp32(bottom - top));
}

QRect TZoomMapping::mapToBitmap(const QRect& viewArea) const
{
    if (viewArea.isEmpty())
        return QRect();
    // Edges round outwards: at factor 4, view columns 3 to 4 need bitmap columns 0 to 1.
    const int64_t left = FloorDiv(int64_t{viewArea.left()} * m_denominator, m_numerator);
    const int64_t top = FloorDiv(int64_t{viewArea.top()} * m_denominator, m_numerator);
    const int64_t right = CeilDiv((int64_t{viewArea.right()} + 1) * m_denominator, m_numerator);
    const int64_t bottom = CeilDiv((int64_t{viewArea.bottom()} + 1) * m_denominator, m_numerator);
    return QRect(Clamp32(left), Clamp32(top), Clamp32(right - left), Clamp32(bottom - top));
}

QSize TZoomMapping::viewSize(QSize bitmapSize) const
{
    return QSize(Clamp32(CeilDiv(int64_t{bitmapSize.width()} * m_numerator, m_denominator)),
                 Clamp32(CeilDiv(int64_t{bitmapSize.height()} * m_numerator, m_denominator)));
}

int TZoomMapping::bitmapLength(int viewPixels) const
{
    return std::max<int>(1, Clamp32(CeilDiv(int64_t{viewPixels} * m_denominator, m_numerator)));
}

TZoomMapping TZoomMapping::Fitting(QSize bitmapSize, QSize area)
{
    // Sizes of at least 1 keep the divisions below defined for empty input.
    const int64_t bw = std::max(1, bitmapSize.width());
    const int64_t bh = std::max(1, bitmapSize.height());
    const int64_t aw = std::max(1, area.width());
    const int64_t ah = std::max(1, area.height());
    if (bw <= aw && bh <= ah)
        return TZoomMapping(int(std::min(aw / bw, ah / bh)));
    // For each numerator the smallest denominator that fits; the largest
    // fraction of them (the smallest numerator of equal ones) is the fit.
    int64_t bestP = 1;
    int64_t bestQ = std::max(CeilDiv(bw, aw), CeilDiv(bh, ah));
    for (int64_t p = 2; p <= MaxNumerator; ++p) {
        const int64_t q = std::max(CeilDiv(p * bw, aw), CeilDiv(p * bh, ah));
        // Cross-multiplying compares the fractions without rounding. For a width of 1000 in 300,
        // 1/4 gives way to 2/7 and then 3/10; 6/20 is equal and changes nothing.
        if (p * bestQ > bestP * q) {
            bestP = p;
            bestQ = q;
        }
    }
    return TZoomMapping(int(bestP), Clamp32(bestQ));
}
