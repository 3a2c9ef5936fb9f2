#pragma once

#include "registration/RegistrationState.h"

#include <QRect>
#include <cstdint>

// Between the view's pixels and the bitmap's at a whole zoom factor: every
// bitmap pixel is a block of factor x factor view pixels, counted from the
// picture's top-left corner.
class TZoomMapping {
public:
    explicit TZoomMapping(int factor = 1) : m_factor(factor < 1 ? 1 : factor) {}
    int factor() const { return m_factor; }

    // The bitmap pixel whose block holds the view position; positions left
    // of or above the picture give negative pixels.
    TPoint mapToBitmap(TPoint view) const;
    // The block of view pixels that shows the bitmap pixel.
    QRect mapToView(TPoint bitmap) const;
    // The view pixel at the middle of the pixel's block, where a point on that
    // pixel is shown and picked up.
    TPoint pixelCentre(TPoint bitmap) const;
    // The view pixels that show an area of the bitmap.
    QRect mapToView(const QRect& bitmapArea) const;
    // The bitmap pixels needed to paint an area of the view.
    QRect mapToBitmap(const QRect& viewArea) const;

private:
    int m_factor;
};
