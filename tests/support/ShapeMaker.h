#pragma once

// Pictures where no colour tolerance separates a shape from its background,
// for following an edge: the tests measure how near the path comes to the
// true boundary, the benchmark follows it on a photo-sized picture.
#include "document/Bitmap.h"
#include "outline/Point.h"

#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <vector>

// A blob whose radius swings with the angle.
struct TShape {
    double cx, cy, radius;
    double radiusAt(double theta) const { return radius * (1 + 0.18 * std::sin(3 * theta) + 0.06 * std::cos(5 * theta)); }
    QPointF boundary(double theta) const
    {
        const double r = radiusAt(theta);
        return {cx + r * std::cos(theta), cy + r * std::sin(theta)};
    }
};

struct TShapeStyle {
    double edgeWidth; // pixels over which the shape fades into the background
    double texture;   // peak of the texture (waves of 11 to 80 pixels) over shape and background, levels
    double noise;     // standard deviation of each pixel's noise, levels
};

// The shape over a background in colours whose ranges overlap the shape's
// once the texture is laid over both.
inline TBitmap DrawShape(const TShape& shape, const TShapeStyle& style, int w, int h, quint32 seed)
{
    QRandomGenerator random(seed);
    struct TWave { double fx, fy, phase, amplitude; };
    std::vector<TWave> waves;
    for (int i = 0; i < 6; ++i)
        waves.push_back({random.generateDouble() * 0.8 - 0.4, random.generateDouble() * 0.8 - 0.4,
                         random.generateDouble() * 2 * M_PI, style.texture / 6});
    // sin(fx x + fy y + phase) split into a column's and a row's part, so a
    // photo-sized picture takes a second, not a minute.
    std::vector<double> sinX(waves.size() * w);
    std::vector<double> cosX(waves.size() * w);
    for (size_t i = 0; i < waves.size(); ++i)
        for (int x = 0; x < w; ++x) {
            sinX[i * w + x] = std::sin(waves[i].fx * x);
            cosX[i * w + x] = std::cos(waves[i].fx * x);
        }
    static constexpr double inside[3] = {95, 125, 150}; // B, G, R
    static constexpr double outside[3] = {120, 105, 115};
    TBitmap bitmap = TBitmap::Blank(w, h);
    std::vector<double> sinY(waves.size() * 3);
    std::vector<double> cosY(waves.size() * 3);
    for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < waves.size(); ++i)
            for (int c = 0; c < 3; ++c) {
                const double b = waves[i].fy * y + waves[i].phase + c * double(i + 1);
                sinY[i * 3 + c] = std::sin(b);
                cosY[i * 3 + c] = std::cos(b);
            }
        uchar* row = bitmap.image().scanLine(y);
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5 - shape.cx;
            const double py = y + 0.5 - shape.cy;
            const double signedDistance = shape.radiusAt(std::atan2(py, px)) - std::hypot(px, py);
            const double t = std::clamp(signedDistance / style.edgeWidth + 0.5, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                double texture = 0;
                for (size_t i = 0; i < waves.size(); ++i)
                    texture += waves[i].amplitude
                               * (sinX[i * w + x] * cosY[i * 3 + c] + cosX[i * w + x] * sinY[i * 3 + c]);
                const double noise = style.noise > 0 ? random.generateDouble() * 2 - 1 : 0;
                const double v = t * inside[c] + (1 - t) * outside[c] + texture + noise * style.noise * std::sqrt(3.0);
                row[x * 3 + c] = uchar(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    return bitmap;
}

// How near a closed path of pixels (each taken at its centre) comes to the
// shape's true boundary: the share of its length within 1.5 pixels of the
// boundary, and the share of the boundary within 1.5 pixels of it.
struct TCloseness {
    double onEdge;
    double coverage;
};

inline TCloseness PathCloseness(const TShape& shape, const QList<TPoint>& path)
{
    const auto nearest = [](QPointF p, const std::vector<QPointF>& points) {
        double best = 1e300;
        for (const QPointF& q : points)
            best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
        return best;
    };
    std::vector<QPointF> boundary;
    for (int i = 0; i < 20000; ++i)
        boundary.push_back(shape.boundary(i * 2 * M_PI / 20000));
    std::vector<QPointF> centres;
    for (const TPoint& p : path)
        centres.push_back({p.X + 0.5, p.Y + 0.5});
    double near = 0;
    double length = 0;
    for (size_t i = 0; i < centres.size(); ++i) {
        const QPointF& a = centres[i];
        const QPointF& b = centres[(i + 1) % centres.size()];
        const double step = std::hypot(b.x() - a.x(), b.y() - a.y());
        length += step;
        if (nearest(a, boundary) <= 1.5)
            near += step;
    }
    int covered = 0;
    for (size_t i = 0; i < boundary.size(); i += 10)
        covered += nearest(boundary[i], centres) <= 1.5;
    return {length > 0 ? near / length : 0, covered / double(boundary.size() / 10)};
}
