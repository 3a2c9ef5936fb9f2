#include "outline/CutoutColours.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace cutout {

void TGmm::fit(const std::vector<TColour>& all)
{
    m_count = 0;
    if (all.empty())
        return;
    // At most this many samples shape the model; a stride keeps them
    // spread over the region.
    constexpr size_t MaxSamples = 24000;
    std::vector<TColour> samples;
    const size_t stride = std::max<size_t>(1, all.size() / MaxSamples);
    for (size_t i = 0; i < all.size(); i += stride)
        samples.push_back(all[i]);
    TColour mean{0, 0, 0};
    for (const TColour& c : samples)
        for (int k = 0; k < 3; ++k)
            mean[size_t(k)] += c[size_t(k)];
    for (int k = 0; k < 3; ++k)
        mean[size_t(k)] /= float(samples.size());
    std::vector<TColour> centres;
    std::vector<float> nearest(samples.size(), std::numeric_limits<float>::max());
    TColour next = mean;
    for (int c = 0; c < Components; ++c) {
        centres.push_back(next);
        float far = -1;
        for (size_t i = 0; i < samples.size(); ++i) {
            nearest[i] = std::min(nearest[i], Squared(samples[i], next));
            if (nearest[i] > far) {
                far = nearest[i];
                next = samples[i];
            }
        }
        if (far <= 0)
            break; // every sample is a centre already
    }
    std::vector<int> cluster(samples.size(), 0);
    for (int round = 0; round < 8; ++round) {
        for (size_t i = 0; i < samples.size(); ++i) {
            float best = std::numeric_limits<float>::max();
            for (size_t c = 0; c < centres.size(); ++c)
                if (const float d = Squared(samples[i], centres[c]); d < best) {
                    best = d;
                    cluster[i] = int(c);
                }
        }
        std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
        for (size_t i = 0; i < samples.size(); ++i) {
            auto& s = sums[size_t(cluster[i])];
            for (int k = 0; k < 3; ++k)
                s[size_t(k)] += samples[i][size_t(k)];
            s[3] += 1;
        }
        for (size_t c = 0; c < centres.size(); ++c)
            if (sums[c][3] > 0)
                for (int k = 0; k < 3; ++k)
                    centres[c][size_t(k)] = float(sums[c][size_t(k)] / sums[c][3]);
    }
    for (size_t c = 0; c < centres.size(); ++c) {
        double n = 0, mu[3] = {0, 0, 0}, cov[3][3] = {};
        for (size_t i = 0; i < samples.size(); ++i)
            if (cluster[i] == int(c)) {
                n += 1;
                for (int a = 0; a < 3; ++a)
                    mu[a] += samples[i][size_t(a)];
            }
        if (n == 0)
            continue;
        for (double& v : mu)
            v /= n;
        for (size_t i = 0; i < samples.size(); ++i)
            if (cluster[i] == int(c))
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        cov[a][b] += (samples[i][size_t(a)] - mu[a]) * (samples[i][size_t(b)] - mu[b]);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                cov[a][b] = cov[a][b] / n + (a == b ? VarianceFloor : 0);
        const double det = cov[0][0] * (cov[1][1] * cov[2][2] - cov[1][2] * cov[2][1])
            - cov[0][1] * (cov[1][0] * cov[2][2] - cov[1][2] * cov[2][0])
            + cov[0][2] * (cov[1][0] * cov[2][1] - cov[1][1] * cov[2][0]);
        if (!(det > 0))
            continue;
        TComponent& k = m_components[size_t(m_count++)];
        for (int a = 0; a < 3; ++a)
            k.mean[size_t(a)] = float(mu[a]);
        // The inverse, by cofactors.
        const double inv[3][3] = {
            {(cov[1][1] * cov[2][2] - cov[1][2] * cov[2][1]) / det, (cov[0][2] * cov[2][1] - cov[0][1] * cov[2][2]) / det,
             (cov[0][1] * cov[1][2] - cov[0][2] * cov[1][1]) / det},
            {(cov[1][2] * cov[2][0] - cov[1][0] * cov[2][2]) / det, (cov[0][0] * cov[2][2] - cov[0][2] * cov[2][0]) / det,
             (cov[0][2] * cov[1][0] - cov[0][0] * cov[1][2]) / det},
            {(cov[1][0] * cov[2][1] - cov[1][1] * cov[2][0]) / det, (cov[0][1] * cov[2][0] - cov[0][0] * cov[2][1]) / det,
             (cov[0][0] * cov[1][1] - cov[0][1] * cov[1][0]) / det}};
        k.inverse = {float(inv[0][0]), float(inv[1][1]), float(inv[2][2]), float(inv[0][1] + inv[1][0]),
                     float(inv[0][2] + inv[2][0]), float(inv[1][2] + inv[2][1])};
        k.log = float(std::log(n / double(samples.size())) - 0.5 * std::log(det) - 1.5 * std::log(2 * std::numbers::pi));
    }
}

} // namespace cutout
