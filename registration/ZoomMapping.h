#pragma once

#include "outline/Point.h"

#include <QRect>
#include <QSize>
#include <cstdint>

// Between the view's pixels and the bitmap's at a zoom of `numerator` view
// pixels for `denominator` bitmap pixels, counted from the picture's
// top-left corner. At a whole factor (denominator 1) every bitmap pixel is a
// block of factor x factor view pixels. Below 100 % a view pixel covers
// several bitmap pixels, and stands for the one its top-left corner lies in;
// a bitmap pixel then has a view pixel only where it is such a corner.
class TZoomMapping {
public:
    explicit TZoomMapping(int factor = 1) : TZoomMapping(factor, 1) {}
    TZoomMapping(int numerator, int denominator)
        : m_numerator(numerator < 1 ? 1 : numerator), m_denominator(denominator < 1 ? 1 : denominator)
    {
    }
    int numerator() const { return m_numerator; }
    int denominator() const { return m_denominator; }
    // A whole factor: 1:1 or enlarged.
    bool whole() const { return m_denominator == 1; }
    // The factor of a whole zoom; 1 below 100 %.
    int factor() const { return whole() ? m_numerator : 1; }
    // View pixels per bitmap pixel.
    double scale() const { return double(m_numerator) / m_denominator; }
    bool operator==(const TZoomMapping& other) const
    {
        return int64_t{m_numerator} * other.m_denominator == int64_t{other.m_numerator} * m_denominator;
    }

    // The bitmap pixel under the view pixel's top-left corner; positions
    // left of or above the picture give negative pixels.
    TPoint mapToBitmap(TPoint view) const;
    // The view pixels whose top-left corner lies in the bitmap pixel (at a
    // whole factor its block; below 100 % one pixel or none).
    QRect mapToView(TPoint bitmap) const;
    // The view pixel where a point on that pixel is shown and picked up: the
    // middle of its block; below 100 % the view pixel that stands for it, or
    // where none does, the one whose area holds it.
    TPoint pixelCentre(TPoint bitmap) const;
    // The view position of a bitmap pixel's top-left corner (outlines that
    // run on pixel corners), rounded down.
    TPoint cornerToView(TPoint bitmapCorner) const;
    // Every view pixel that shows any part of an area of the bitmap.
    QRect mapToView(const QRect& bitmapArea) const;
    // The bitmap pixels needed to paint an area of the view: every one the
    // area covers.
    QRect mapToBitmap(const QRect& viewArea) const;
    // The view's size for a bitmap of this size: every view pixel shows a
    // pixel of the bitmap.
    QSize viewSize(QSize bitmapSize) const;
    // A length of view pixels in bitmap pixels, rounded up, at least 1.
    int bitmapLength(int viewPixels) const;

    // The largest zoom at which a bitmap of this size fits the area whole:
    // below 100 % a fraction whose numerator is at most MaxNumerator, from
    // 100 % on the whole factor.
    static TZoomMapping Fitting(QSize bitmapSize, QSize area);
    static constexpr int MaxNumerator = 255;

private:
    int m_numerator;
    int m_denominator;
};
