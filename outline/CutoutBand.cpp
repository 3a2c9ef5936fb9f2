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
    // Each pixel as the cells it stands for: most of them (cells smaller
    // than a pixel), or the one it lies in.
    mask.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = mask.data() + size_t(y) * w;
        const int j0 = ay.first[size_t(y)], j1 = ay.last[size_t(y)];
        for (int x = 0; x < w; ++x) {
            const int i0 = ax.first[size_t(x)], i1 = ax.last[size_t(x)];
            int in = 0;
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i)
                    in += cellLabel[size_t(j) * cw + size_t(i)];
            row[x] = 2 * in >= (j1 - j0 + 1) * (i1 - i0 + 1) ? 1 : 0;
        }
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
    if (!banded())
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
    // The band is cut in blocks of b x b pixels, b half the box's unit
    // (a pixel in all but large boxes): the boundary is then as exact as
    // half a unit at every size, and a 24 MP box's band has a fortieth of
    // the nodes it would have pixel by pixel.
    const int b = block;
    const int bw = (w + b - 1) / b, bh = (h + b - 1) / b;
    std::vector<int32_t> node(size_t(bw) * bh, -1);
    std::vector<int32_t> at; // the block of each node
    for (int v = 0; v < bh; ++v)
        for (int u = 0; u < bw; ++u)
            if (band[size_t(ay.first[size_t(std::min(h - 1, v * b + b / 2))]) * cw + size_t(ax.first[size_t(std::min(w - 1, u * b + b / 2))])]) {
                node[size_t(v) * bw + size_t(u)] = int32_t(at.size());
                at.push_back(v * bw + u);
            }
    const int nodes = int(at.size());
    if (nodes == 0)
        return;
    const std::vector<uint8_t>& objectMarks = marked(true);
    const std::vector<uint8_t>& restMarks = marked(false);
    // A block's costs and links in the box's units (see unit).
    const float perEdge = float(b) / unit;
    // The blocks' colours and costs, the most work of the band, on every
    // core there is. A block with a marked pixel is held to the mark's
    // side, one whose middle the latest stroke holds to the side held.
    std::vector<TColour> mean(static_cast<size_t>(nodes));
    std::vector<float> source(static_cast<size_t>(nodes)), sink(static_cast<size_t>(nodes));
    {
        const int threads = int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (int n = t; n < nodes; n += threads) {
                    const int u = at[size_t(n)] % bw, v = at[size_t(n)] / bw;
                    const int x0 = u * b, y0 = v * b, x1 = std::min(w, x0 + b), y1 = std::min(h, y0 + b);
                    TColour c{0, 0, 0};
                    bool in = false, out = false;
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x) {
                            const TColour p = PixelColour(image, box.left() + x, box.top() + y);
                            c[0] += p[0], c[1] += p[1], c[2] += p[2];
                            in |= objectMarks[size_t(y) * w + size_t(x)] != 0;
                            out |= restMarks[size_t(y) * w + size_t(x)] != 0;
                        }
                    const float count = float((x1 - x0) * (y1 - y0));
                    for (float& v : c)
                        v /= count;
                    mean[size_t(n)] = c;
                    const uint8_t held = hold.empty() ? 0 : hold[size_t((y0 + y1) / 2) * w + size_t((x0 + x1) / 2)];
                    const float area = count / (unit * unit);
                    source[size_t(n)] = restModel.cost(c) * area + (in || held == 1 ? Hard : 0.0f);
                    sink[size_t(n)] = objectModel.cost(c) * area + (out || held == 2 ? Hard : 0.0f);
                }
            });
        for (std::thread& worker : workers)
            worker.join();
    }
    check();
    // The colour of a block outside the band, its neighbours' side.
    const auto blockColour = [&](int u, int v) {
        const int x0 = u * b, y0 = v * b;
        if (b == 1)
            return PixelColour(image, box.left() + x0, box.top() + y0);
        // Outside the box: the picture's pixels there, a block's side away.
        TColour c{0, 0, 0};
        int count = 0;
        for (int y = y0; y < y0 + b; ++y)
            for (int x = x0; x < x0 + b; ++x) {
                const int px = box.left() + x, py = box.top() + y;
                if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
                    continue;
                const TColour p = PixelColour(image, px, py);
                c[0] += p[0], c[1] += p[1], c[2] += p[2];
                ++count;
            }
        for (float& v : c)
            v /= float(std::max(1, count));
        return c;
    };
    const TLinkTable links(betaFull);
    TMaxFlow flow(nodes, int64_t(nodes) * 4);
    for (int n = 0; n < nodes; ++n) {
        const int u = at[size_t(n)] % bw, v = at[size_t(n)] / bw;
        const TColour& c = mean[size_t(n)];
        for (int dv = -1; dv <= 1; ++dv)
            for (int du = -1; du <= 1; ++du) {
                if (du == 0 && dv == 0)
                    continue;
                const int nu = u + du, nv = v + dv;
                const int px = box.left() + nu * b, py = box.top() + nv * b;
                if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
                    continue;
                const bool inBox = nu >= 0 && nv >= 0 && nu < bw && nv < bh;
                const int32_t other = inBox ? node[size_t(nv) * bw + size_t(nu)] : -1;
                const bool forward = dv > 0 || (dv == 0 && du > 0);
                if (other >= 0 && !forward)
                    continue; // made from the other side
                const TColour& d = other >= 0 ? mean[size_t(other)] : blockColour(nu, nv);
                const float link = links(Squared(c, d), du != 0 && dv != 0) * perEdge;
                if (other >= 0)
                    flow.addEdge(n, other, link, link);
                else if (inBox && mask[size_t(std::min(h - 1, nv * b)) * w + size_t(std::min(w - 1, nu * b))])
                    source[size_t(n)] += link; // beside the object as the cells found it
                else
                    sink[size_t(n)] += link;
            }
        flow.addTerminal(n, source[size_t(n)], sink[size_t(n)]);
    }
    solve(flow);
    for (int n = 0; n < nodes; ++n) {
        const int u = at[size_t(n)] % bw, v = at[size_t(n)] / bw;
        const uint8_t label = flow.sourceSide(n) ? 1 : 0;
        for (int y = v * b; y < std::min(h, (v + 1) * b); ++y)
            std::fill(mask.begin() + y * w + u * b, mask.begin() + y * w + std::min(w, (u + 1) * b), label);
    }
}
