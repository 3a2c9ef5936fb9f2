#pragma once

// How a line of the outline must look, worked out independently of the
// program's drawing: for the drawing tests and the random-action test.
#include "outline/Point.h"

#include <QImage>
#include <algorithm>
#include <cmath>

// The reference: every pixel near each step of the line is tested against
// it, the line's pixels and the pen's disc computed in floating point. Draws
// onto an RGB32 image, so that a chain of lines can be drawn in turn.
inline void DrawReferenceLine(QImage& image, TPoint a, TPoint b, int width, QRgb colour)
{
    const QSize size = image.size();
    const double dx = double(b.X) - a.X;
    const double dy = double(b.Y) - a.Y;
    const long steps = long(std::max(std::fabs(dx), std::fabs(dy)));
    const double radius = width / 2.0;
    const double centre = width % 2 == 0 ? 0.5 : 0.0;
    for (long s = 0; s <= steps; ++s) {
        double cx;
        double cy;
        if (steps == 0) {
            cx = a.X;
            cy = a.Y;
        } else if (std::fabs(dx) >= std::fabs(dy)) {
            cx = a.X + (dx < 0 ? -s : s);
            cy = a.Y + std::floor(s * dy / std::fabs(dx) + 0.5);
        } else {
            cy = a.Y + (dy < 0 ? -s : s);
            cx = a.X + std::floor(s * dx / std::fabs(dy) + 0.5);
        }
        // Only pixels within the pen's reach of this step can be drawn.
        const int top = std::max(0, int(cy) - width - 1);
        const int bottom = std::min(size.height() - 1, int(cy) + width + 1);
        const int left = std::max(0, int(cx) - width - 1);
        const int right = std::min(size.width() - 1, int(cx) + width + 1);
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                const double ox = x - cx;
                const double oy = y - cy;
                if (ox < -(width - 1) / 2 || ox > width / 2 || oy < -(width - 1) / 2 || oy > width / 2)
                    continue;
                if ((ox - centre) * (ox - centre) + (oy - centre) * (oy - centre) <= radius * radius)
                    image.setPixel(x, y, colour);
            }
        }
    }
}

inline QImage ReferenceLine(QSize size, TPoint a, TPoint b, int width, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawReferenceLine(image, a, b, width, colour);
    return image;
}
