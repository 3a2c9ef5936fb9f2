#include "outline/CutoutState.h"

#include <algorithm>
#include <thread>

using namespace cutout;

namespace {


// The links of one contrast, looked up by the squared colour difference
// (to a quarter of a level squared): the band asks for millions of them.
class TLinkTable {
public:
    explicit TLinkTable(float beta) : m_values(size_t(3 * 255 * 255 / 4 + 1))
    {
        for (size_t i = 0; i < m_values.size(); ++i)
            m_values[i] = Link(beta, float(i * 4), false);
    }
    float operator()(float squared, bool diagonal) const
    {
        const float v = m_values[std::min(m_values.size() - 1, size_t(squared) / 4)];
        return diagonal ? v * float(std::numbers::sqrt2 / 2) : v;
    }

private:
    std::vector<float> m_values;
};


} // namespace

void TCutout::TState::refineBand()
{
    const int w = box.width(), h = box.height();
    mask.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* labels = cellLabel.data() + size_t(y / s) * cw;
        uint8_t* row = mask.data() + size_t(y) * w;
        for (int i = 0; i < cw; ++i)
            std::fill(row + i * s, row + std::min(w, (i + 1) * s), labels[i]);
    }
    // Whatever the band finds, what the latest stroke holds stays held.
    struct THeld {
        TState& m;
        ~THeld()
        {
            if (!m.hold.empty())
                for (size_t k = 0; k < m.mask.size(); ++k)
                    m.mask[k] = m.hold[k] == 1 ? 1 : m.hold[k] == 2 ? 0 : m.mask[k];
        }
    } held{*this};
    if (s == 1)
        return;
    // The cells on the boundary, and their neighbours: the band.
    std::vector<uint8_t> band(size_t(cw) * ch, 0);
    const auto label = [&](int i, int j) { return inBoxCells(i, j) ? cellLabel[size_t(j * cw + i)] : uint8_t(0); };
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i) {
            bool edge = false;
            for (int dj = -1; dj <= 1 && !edge; ++dj)
                for (int di = -1; di <= 1 && !edge; ++di)
                    edge = label(i + di, j + dj) != label(i, j) && cells.contains(i + di, j + dj);
            if (!edge)
                continue;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di)
                    if (inBoxCells(i + di, j + dj))
                        band[size_t(j + dj) * cw + size_t(i + di)] = 1;
        }
    if (node.empty())
        node.assign(size_t(w) * h, -1);
    std::vector<int32_t> at; // the box pixel of each node
    for (int j = 0; j < ch; ++j)
        for (int y = j * s; y < std::min(h, (j + 1) * s); ++y)
            for (int i = 0; i < cw; ++i) {
                if (!band[size_t(j) * cw + size_t(i)])
                    continue;
                for (int x = i * s; x < std::min(w, (i + 1) * s); ++x) {
                    node[size_t(y) * w + size_t(x)] = int32_t(at.size());
                    at.push_back(y * w + x);
                }
            }
    const int nodes = int(at.size());
    if (nodes == 0)
        return;
    const std::vector<uint8_t>& objectMarks = marked(true);
    const std::vector<uint8_t>& restMarks = marked(false);
    // A pixel's costs and links in the box's units (see unit).
    const float perPixel = 1.0f / (unit * unit), perEdge = 1.0f / unit;
    // The colour costs, the most work of the band, on every core there is.
    std::vector<float> source(static_cast<size_t>(nodes)), sink(static_cast<size_t>(nodes));
    {
        const int threads = int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (int n = t; n < nodes; n += threads) {
                    const int32_t k = at[size_t(n)];
                    const TColour c = PixelColour(image, box.left() + k % w, box.top() + k / w);
                    const uint8_t held = hold.empty() ? 0 : hold[size_t(k)];
                    source[size_t(n)] = restModel.cost(c) * perPixel + (objectMarks[size_t(k)] || held == 1 ? Hard : 0.0f);
                    sink[size_t(n)] = objectModel.cost(c) * perPixel + (restMarks[size_t(k)] || held == 2 ? Hard : 0.0f);
                }
            });
        for (std::thread& worker : workers)
            worker.join();
    }
    check();
    const TLinkTable links(betaFull);
    TMaxFlow flow(nodes, int64_t(nodes) * 4);
    for (int n = 0; n < nodes; ++n) {
        const int32_t k = at[size_t(n)];
        const int x = k % w, y = k / w;
        const TColour c = PixelColour(image, box.left() + x, box.top() + y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                const int nx = x + dx, ny = y + dy;
                const int px = box.left() + nx, py = box.top() + ny;
                if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
                    continue;
                const bool inBox = nx >= 0 && ny >= 0 && nx < w && ny < h;
                const size_t nk = inBox ? size_t(ny) * w + size_t(nx) : 0;
                const bool forward = dy > 0 || (dy == 0 && dx > 0);
                if (inBox && node[nk] >= 0 && !forward)
                    continue; // made from the other side
                const float link = links(Squared(c, PixelColour(image, px, py)), dx != 0 && dy != 0) * perEdge;
                if (inBox && node[nk] >= 0)
                    flow.addEdge(n, node[nk], link, link);
                else if (inBox && mask[nk])
                    source[size_t(n)] += link; // beside the object as the cells found it
                else
                    sink[size_t(n)] += link;
            }
        flow.addTerminal(n, source[size_t(n)], sink[size_t(n)]);
    }
    solve(flow);
    for (int n = 0; n < nodes; ++n) {
        mask[size_t(at[size_t(n)])] = flow.sourceSide(n) ? 1 : 0;
        node[size_t(at[size_t(n)])] = -1; // left as it was found, for the next cut
    }
}

