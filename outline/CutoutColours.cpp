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
    // The clusters: all the samples at first, then again and again the
    // cluster that spreads the most split across its longest axis at its
    // mean (Orchard and Bouman's way of finding a palette). Unlike centres
    // picked from far-off samples it moves little when the samples do: a
    // photo and the same photo enlarged learn the same colours.
    std::vector<int> cluster(samples.size(), 0);
    struct TSplit {
        double spread = 0;
        std::array<double, 3> mean{}, axis{};
    };
    const auto measure = [&](int c) {
        double n = 0, mu[3] = {0, 0, 0}, cov[3][3] = {};
        for (size_t i = 0; i < samples.size(); ++i)
            if (cluster[i] == c) {
                n += 1;
                for (int a = 0; a < 3; ++a)
                    mu[a] += samples[i][size_t(a)];
            }
        TSplit split;
        if (n < 2)
            return split;
        for (double& v : mu)
            v /= n;
        for (size_t i = 0; i < samples.size(); ++i)
            if (cluster[i] == c)
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        cov[a][b] += (samples[i][size_t(a)] - mu[a]) * (samples[i][size_t(b)] - mu[b]);
        // The longest axis by power iteration, from the widest colour.
        std::array<double, 3> v{0, 0, 0};
        v[size_t(cov[0][0] >= cov[1][1] && cov[0][0] >= cov[2][2] ? 0 : cov[1][1] >= cov[2][2] ? 1 : 2)] = 1;
        double length = 0;
        for (int round = 0; round < 30; ++round) {
            std::array<double, 3> next{};
            for (int a = 0; a < 3; ++a)
                next[size_t(a)] = cov[a][0] * v[0] + cov[a][1] * v[1] + cov[a][2] * v[2];
            length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
            if (!(length > 0))
                return split;
            for (int a = 0; a < 3; ++a)
                v[size_t(a)] = next[size_t(a)] / length;
        }
        split.spread = length; // n times the largest eigenvalue: the split takes the cluster that costs most
        split.mean = {mu[0], mu[1], mu[2]};
        split.axis = v;
        return split;
    };
    std::vector<TSplit> splits{measure(0)};
    for (int count = 1; count < Components; ++count) {
        int widest = 0;
        for (int c = 1; c < count; ++c)
            if (splits[size_t(c)].spread > splits[size_t(widest)].spread)
                widest = c;
        const TSplit at = splits[size_t(widest)];
        if (!(at.spread > VarianceFloor))
            break; // every cluster is as good as one colour
        for (size_t i = 0; i < samples.size(); ++i)
            if (cluster[i] == widest) {
                double d = 0;
                for (int a = 0; a < 3; ++a)
                    d += (samples[i][size_t(a)] - at.mean[size_t(a)]) * at.axis[size_t(a)];
                if (d > 0)
                    cluster[i] = count;
            }
        splits[size_t(widest)] = measure(widest);
        splits.push_back(measure(count));
    }
    std::vector<TColour> centres(splits.size());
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
