#pragma once
// The colour models of a cut-out: mixtures of Gaussians over a picture's
// colours, fitted to samples of the object or of its surroundings.
#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace cutout {

using TColour = std::array<float, 3>;

// Added to each colour model's variances, so that a flat part of a picture
// makes no model of no width (in levels squared).
constexpr double VarianceFloor = 2.0;
constexpr int Components = 5;

inline float Squared(const TColour& a, const TColour& b)
{
    const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// The colour of a pixel of a 24-bit BGR picture.
inline TColour PixelColour(const QImage& image, int x, int y)
{
    const uchar* p = image.constScanLine(y) + 3 * x;
    return {float(p[0]), float(p[1]), float(p[2])};
}

// A mixture of Gaussians over colours.
class TGmm {
public:
    // Fitted to the samples: centres found by k-means from points far
    // apart, then each cluster's weight, mean and covariance.
    void fit(const std::vector<TColour>& all);

    bool empty() const { return m_count == 0; }

    // Minus the log of the colour's likelihood.
    float cost(const TColour& c) const
    {
        float terms[Components];
        float best = -std::numeric_limits<float>::max();
        for (int i = 0; i < m_count; ++i) {
            const TComponent& k = m_components[size_t(i)];
            const float d0 = c[0] - k.mean[0], d1 = c[1] - k.mean[1], d2 = c[2] - k.mean[2];
            const float m = k.inverse[0] * d0 * d0 + k.inverse[1] * d1 * d1 + k.inverse[2] * d2 * d2 + k.inverse[3] * d0 * d1
                + k.inverse[4] * d0 * d2 + k.inverse[5] * d1 * d2;
            terms[i] = k.log - 0.5f * m;
            best = std::max(best, terms[i]);
        }
        if (m_count == 0)
            return 0;
        float sum = 0;
        for (int i = 0; i < m_count; ++i)
            sum += std::exp(terms[i] - best);
        // Far off every component the cost still grows, but stays a number.
        return std::min(-(best + std::log(sum)), 1.0e4f);
    }

private:
    struct TComponent {
        TColour mean{};
        std::array<float, 6> inverse{}; // xx, yy, zz, xy + yx, xz + zx, yz + zy
        float log = 0;                  // log(weight) - log(det) / 2 - 3 log(2 pi) / 2
    };
    std::array<TComponent, Components> m_components{};
    int m_count = 0;
};

} // namespace cutout
