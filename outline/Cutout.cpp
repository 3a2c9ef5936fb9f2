#include "outline/Cutout.h"

#include "document/Bitmap.h"
#include "document/ZavikError.h"
#include "outline/MaxFlow.h"
#include "outline/OutlineTrace.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

namespace {

using TColour = std::array<float, 3>;

// The weight of the links between neighbours against the colour costs, as
// in the literature on cutting objects from a box.
constexpr float Gamma = 50.0f;
// A pixel a stroke marks is held to its side by this: more than all its
// links together can ever cost.
constexpr float Hard = 1.0e6f;
// Added to each colour model's variances, so that a flat part of a picture
// makes no model of no width (in levels squared).
constexpr double VarianceFloor = 2.0;
constexpr int Components = 5;

// The eight neighbours, four of them forward: each link is made once.
constexpr int Forward[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};

float Squared(const TColour& a, const TColour& b)
{
    const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// A mixture of Gaussians over colours.
class TGmm {
public:
    // Fitted to the samples: centres found by k-means from points far
    // apart, then each cluster's weight, mean and covariance.
    void fit(const std::vector<TColour>& all)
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

// The colour of a pixel of a 24-bit BGR picture.
TColour PixelColour(const QImage& image, int x, int y)
{
    const uchar* p = image.constScanLine(y) + 3 * x;
    return {float(p[0]), float(p[1]), float(p[2])};
}

// The link between two neighbours: strong where their colours are alike.
float Link(float beta, float squared, bool diagonal)
{
    return Gamma * std::exp(-beta * squared) * (diagonal ? float(std::numbers::sqrt2 / 2) : 1.0f);
}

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

// Thrown inside the cut when its cancel flag is set, caught where the
// public operation began.
struct TGivenUp {};

} // namespace

struct TCutout::TState {
    QImage image;
    QRect box;
    TCutoutOptions options;
    int s = 1;        // full pixels to a cell's side
    QRect cells;      // the cells of the box and a ring round it, in cell units; the box's cells from (0, 0)
    int cw = 0, ch = 0; // the box's cells
    std::vector<TColour> colour; // of every cell of `cells`, a mean
    std::vector<uint8_t> valid;  // cells within the picture
    TGmm objectModel, restModel;
    float betaCoarse = 0, betaFull = 0;
    std::vector<float> toSource, toSink; // the box cells' colour costs, learnt
    std::unique_ptr<TMaxFlow> graph;     // the cut of the cells
    std::vector<uint8_t> cellLabel;      // the box's cells: 1 in the object
    std::vector<uint8_t> mask;           // the box's pixels: 1 in the object
    std::vector<uint8_t> object;         // the box's pixels in the outlines' object
    QList<TCutoutStroke> strokes;
    // What each stroke changed, to take it back exactly: the colour models,
    // their costs and the cells' cut before it.
    struct TBefore {
        TGmm objectModel, restModel;
        std::vector<float> toSource, toSink;
        std::vector<uint8_t> cellLabel;
    };
    std::vector<TBefore> history;
    QList<TMaskOutline> outlines;
    bool cancelled = false;
    bool made = false; // the cut from the box was finished, not given up
    // The cells' graph no longer matches the strokes (an operation was
    // given up halfway): made again before it is next used.
    bool graphStale = false;

    // Gives up the operation under way when the cancel flag is set.
    void check() const
    {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed))
            throw TGivenUp();
    }
    void solve(TMaxFlow& flow) const
    {
        flow.setCancel(options.cancel);
        flow.solve();
        if (flow.cancelled())
            throw TGivenUp();
    }
    // What an operation changes, to be put back when it is given up.
    struct TSnapshot {
        TGmm objectModel, restModel;
        std::vector<float> toSource, toSink;
        std::vector<uint8_t> cellLabel, mask, object;
        QList<TCutoutStroke> strokes;
        std::vector<TBefore> history;
        QList<TMaskOutline> outlines;
    };
    TSnapshot snapshot() const
    {
        return TSnapshot{objectModel, restModel, toSource, toSink, cellLabel, mask, object, strokes, history, outlines};
    }
    void restore(TSnapshot&& before)
    {
        objectModel = before.objectModel;
        restModel = before.restModel;
        toSource = std::move(before.toSource);
        toSink = std::move(before.toSink);
        cellLabel = std::move(before.cellLabel);
        mask = std::move(before.mask);
        object = std::move(before.object);
        strokes = std::move(before.strokes);
        history = std::move(before.history);
        outlines = std::move(before.outlines);
        ++strokesChanged;
        graphStale = true;
        std::fill(node.begin(), node.end(), -1);
    }

    int cellIndex(int i, int j) const { return (j - cells.top()) * cells.width() + (i - cells.left()); }
    bool inBoxCells(int i, int j) const { return i >= 0 && j >= 0 && i < cw && j < ch; }

    void makeCells();
    void learnAndCut();
    bool learn(bool skipMixed);
    std::vector<TColour> ringColours;
    void cutCells(bool fresh);
    void refineBand();
    void findObject();
    std::vector<uint8_t> strokeMask(const QList<TCutoutStroke>& list, bool object) const;
    // The box's pixels the strokes mark as the object (true) or not, made
    // again only when the strokes change.
    const std::vector<uint8_t>& marked(bool object);
    // The same for the cells: those holding a marked pixel.
    const std::vector<uint8_t>& markedCells(bool object);
    std::vector<uint8_t> marks[2], markCells[2];
    int64_t strokesChanged = 0, marksMade = -1;
    // The band's node of each box pixel, -1 outside it: kept from cut to cut.
    std::vector<int32_t> node;
    void markStrokeCells(const TCutoutStroke& stroke);
};

void TCutout::TState::makeCells()
{
    const int64_t pixels = int64_t(box.width()) * box.height();
    s = options.scale > 0 ? options.scale
                          : std::max(1, int(std::ceil(std::sqrt(double(pixels) / double(std::max<int64_t>(1, options.coarsePixels))))));
    cw = (box.width() + s - 1) / s;
    ch = (box.height() + s - 1) / s;
    // A ring of a tenth of the box round it, at least two cells, for the
    // colours of the surroundings.
    const int ring = std::max(2, std::max(cw, ch) / 10);
    const int left = -std::min(ring, (box.left() + s - 1) / s);
    const int top = -std::min(ring, (box.top() + s - 1) / s);
    const int right = cw + std::min(ring, (image.width() - box.right() - 1 + s - 1) / s);
    const int bottom = ch + std::min(ring, (image.height() - box.bottom() - 1 + s - 1) / s);
    cells = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    colour.assign(size_t(cells.width()) * cells.height(), TColour{0, 0, 0});
    valid.assign(colour.size(), 0);
    std::vector<int> counts(colour.size(), 0);
    // Cells hold whole blocks of the box's grid; those beyond the picture
    // are cut at its edge.
    const int x0 = box.left() + left * s, y0 = box.top() + top * s;
    const int x1 = std::min(image.width(), box.left() + right * s), y1 = std::min(image.height(), box.top() + bottom * s);
    for (int y = std::max(0, y0); y < y1; ++y) {
        if ((y & 63) == 0)
            check();
        const uchar* row = image.constScanLine(y);
        const int j = top + (y - y0) / s;
        for (int x = std::max(0, x0); x < x1; ++x) {
            // Cells of the box take only the box's pixels; ring cells the rest.
            const int i = left + (x - x0) / s;
            const bool inBox = box.contains(x, y);
            if (inBoxCells(i, j) != inBox)
                continue;
            const size_t k = size_t(cellIndex(i, j));
            const uchar* p = row + 3 * x;
            colour[k][0] += p[0];
            colour[k][1] += p[1];
            colour[k][2] += p[2];
            ++counts[k];
        }
    }
    for (size_t k = 0; k < colour.size(); ++k)
        if (counts[k] > 0) {
            valid[k] = 1;
            for (float& c : colour[k])
                c /= float(counts[k]);
        }
    // How much neighbours' colours differ on the whole, at both scales.
    double sum = 0;
    int64_t n = 0;
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
            for (const auto& d : Forward)
                if (inBoxCells(i + d[0], j + d[1])) {
                    sum += Squared(colour[size_t(cellIndex(i, j))], colour[size_t(cellIndex(i + d[0], j + d[1]))]);
                    ++n;
                }
    betaCoarse = sum > 0 ? float(n / (2 * sum)) : 0;
    if (s == 1) {
        betaFull = betaCoarse;
    } else {
        sum = 0;
        n = 0;
        const int step = std::max(1, int(std::sqrt(double(pixels) / 250000.0)));
        for (int y = box.top(); y < box.bottom(); y += step)
            for (int x = box.left(); x < box.right(); x += step) {
                const TColour c = PixelColour(image, x, y);
                sum += Squared(c, PixelColour(image, x + 1, y)) + Squared(c, PixelColour(image, x, y + 1));
                n += 2;
            }
        betaFull = sum > 0 ? float(n / (2 * sum)) : 0;
    }
}

void TCutout::TState::cutCells(bool fresh)
{
    const int nodes = cw * ch;
    if (fresh) {
        graph = std::make_unique<TMaxFlow>(nodes, int64_t(nodes) * 4);
        const float scaleData = float(s) * float(s);
        const float scaleLink = float(s);
        for (int j = 0; j < ch; ++j)
            for (int i = 0; i < cw; ++i) {
                const int node = j * cw + i;
                const TColour& c = colour[size_t(cellIndex(i, j))];
                float source = toSource[size_t(node)] * scaleData;
                float sink = toSink[size_t(node)] * scaleData;
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) {
                        if (di == 0 && dj == 0)
                            continue;
                        const int ni = i + di, nj = j + dj;
                        if (inBoxCells(ni, nj)) {
                            // Each link once, forward.
                            if (dj > 0 || (dj == 0 && di > 0)) {
                                const float w = Link(betaCoarse, Squared(c, colour[size_t(cellIndex(ni, nj))]), di != 0 && dj != 0) * scaleLink;
                                graph->addEdge(node, nj * cw + ni, w, w);
                            }
                        } else if (cells.contains(ni, nj) && valid[size_t(cellIndex(ni, nj))]) {
                            // Beside the box: not the object.
                            sink += Link(betaCoarse, Squared(c, colour[size_t(cellIndex(ni, nj))]), di != 0 && dj != 0) * scaleLink;
                        }
                    }
                graph->addTerminal(node, source, sink);
            }
        for (const TCutoutStroke& stroke : strokes)
            markStrokeCells(stroke);
    }
    solve(*graph);
    cellLabel.assign(size_t(nodes), 0);
    for (int k = 0; k < nodes; ++k)
        cellLabel[size_t(k)] = graph->sourceSide(k) ? 1 : 0;
}

void TCutout::TState::learnAndCut()
{
    const int nodes = cw * ch;
    cellLabel.assign(size_t(nodes), 1);
    toSource.assign(size_t(nodes), 0);
    toSink.assign(size_t(nodes), 0);
    // The box's outer cells stand in for the surroundings where the ring is
    // thin (a box on most of the picture).
    ringColours.clear();
    for (int j = cells.top(); j <= cells.bottom(); ++j)
        for (int i = cells.left(); i <= cells.right(); ++i)
            if (!inBoxCells(i, j) && valid[size_t(cellIndex(i, j))])
                ringColours.push_back(colour[size_t(cellIndex(i, j))]);
    if (ringColours.size() < size_t(std::max(64, nodes / 20))) {
        const int edge = std::max(1, std::min(cw, ch) / 20);
        for (int j = 0; j < ch; ++j)
            for (int i = 0; i < cw; ++i)
                if (i < edge || j < edge || i >= cw - edge || j >= ch - edge)
                    ringColours.push_back(colour[size_t(cellIndex(i, j))]);
    }
    for (int round = 0; round < std::max(1, options.iterations); ++round) {
        check();
        if (!learn(round > 0))
            break;
        const std::vector<uint8_t> before = cellLabel;
        cutCells(true);
        if (cellLabel == before)
            break;
    }
}

bool TCutout::TState::learn(bool skipMixed)
{
    // Cells on the boundary hold both sides' colours mixed: they teach
    // neither model once there is a boundary.
    std::vector<TColour> in, out = ringColours;
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i) {
            const uint8_t l = cellLabel[size_t(j * cw + i)];
            bool mixed = false;
            if (skipMixed)
                for (int dj = -1; dj <= 1 && !mixed; ++dj)
                    for (int di = -1; di <= 1 && !mixed; ++di)
                        mixed = inBoxCells(i + di, j + dj) && cellLabel[size_t((j + dj) * cw + i + di)] != l;
            if (!mixed)
                (l ? in : out).push_back(colour[size_t(cellIndex(i, j))]);
        }
    // The strokes say outright which side a colour belongs to: their cells
    // count as a tenth of that side's samples at least.
    if (!strokes.isEmpty()) {
        for (const bool side : {true, false}) {
            const std::vector<uint8_t>& cell = markedCells(side);
            std::vector<TColour> picked;
            for (int j = 0; j < ch; ++j)
                for (int i = 0; i < cw; ++i)
                    if (cell[size_t(j * cw + i)])
                        picked.push_back(colour[size_t(cellIndex(i, j))]);
            std::vector<TColour>& samples = side ? in : out;
            if (picked.empty())
                continue;
            const size_t repeat = std::clamp<size_t>(samples.size() / (10 * picked.size()), 1, 50);
            for (size_t r = 0; r < repeat; ++r)
                samples.insert(samples.end(), picked.begin(), picked.end());
        }
    }
    if (in.empty())
        return false; // nothing left to learn the object from
    objectModel.fit(in);
    restModel.fit(out);
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i) {
            const TColour& c = colour[size_t(cellIndex(i, j))];
            toSource[size_t(j * cw + i)] = restModel.cost(c);
            toSink[size_t(j * cw + i)] = objectModel.cost(c);
        }
    return true;
}

const std::vector<uint8_t>& TCutout::TState::marked(bool object)
{
    if (marksMade != strokesChanged) {
        for (const int side : {0, 1}) {
            marks[side] = strokeMask(strokes, side == 1);
            markCells[side].assign(size_t(cw) * ch, 0);
            if (strokes.isEmpty())
                continue;
            for (int y = 0; y < box.height(); ++y)
                for (int x = 0; x < box.width(); ++x)
                    if (marks[side][size_t(y) * box.width() + size_t(x)])
                        markCells[side][size_t(y / s) * cw + size_t(x / s)] = 1;
        }
        marksMade = strokesChanged;
    }
    return marks[object ? 1 : 0];
}

const std::vector<uint8_t>& TCutout::TState::markedCells(bool object)
{
    marked(object);
    return markCells[object ? 1 : 0];
}

std::vector<uint8_t> TCutout::TState::strokeMask(const QList<TCutoutStroke>& list, bool object) const
{
    // The box's pixels within a stroke's radius of its line.
    std::vector<uint8_t> marked(size_t(box.width()) * box.height(), 0);
    for (const TCutoutStroke& stroke : list) {
        if (stroke.object != object)
            continue;
        const int r = std::max(0, stroke.radius);
        const auto disc = [&](int cx, int cy) {
            for (int y = std::max(box.top(), cy - r); y <= std::min(box.bottom(), cy + r); ++y)
                for (int x = std::max(box.left(), cx - r); x <= std::min(box.right(), cx + r); ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                        marked[size_t(y - box.top()) * box.width() + size_t(x - box.left())] = 1;
        };
        for (qsizetype k = 0; k < stroke.points.size(); ++k) {
            const TPoint a = stroke.points[k];
            const TPoint b = k + 1 < stroke.points.size() ? stroke.points[k + 1] : a;
            const int steps = std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y));
            for (int t = 0; t <= steps; ++t) {
                const int x = steps ? a.X + int(std::lround(double(b.X - a.X) * t / steps)) : a.X;
                const int y = steps ? a.Y + int(std::lround(double(b.Y - a.Y) * t / steps)) : a.Y;
                disc(x, y);
            }
        }
    }
    return marked;
}

void TCutout::TState::markStrokeCells(const TCutoutStroke& stroke)
{
    // Only capacity is added, so the flow so far stays a flow.
    const std::vector<uint8_t> marked = strokeMask({stroke}, stroke.object);
    std::vector<uint8_t> done(size_t(cw) * ch, 0);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            if (marked[size_t(y) * box.width() + size_t(x)]) {
                const size_t cell = size_t(y / s) * cw + size_t(x / s);
                if (done[cell])
                    continue;
                done[cell] = 1;
                graph->addTerminal(int(cell), stroke.object ? Hard : 0, stroke.object ? 0 : Hard);
            }
}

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
                    source[size_t(n)] = restModel.cost(c) + (objectMarks[size_t(k)] ? Hard : 0.0f);
                    sink[size_t(n)] = objectModel.cost(c) + (restMarks[size_t(k)] ? Hard : 0.0f);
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
                const float link = links(Squared(c, PixelColour(image, px, py)), dx != 0 && dy != 0);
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

namespace {

// The pixels of one kind reached from the seeds on `stack` (eight
// neighbours, or four), set to `to` in `paint`; `same` says which pixels are
// of the kind. A row's stretch at a time: a seed is widened to the whole
// stretch it lies in, and the rows above and below are looked at once for
// each stretch. Returns how many pixels it set.
template <typename Same>
int64_t Flood(std::vector<uint8_t>& paint, uint8_t to, int w, int h, std::vector<int32_t>& stack, bool eight, Same same,
              std::vector<int32_t>* visited = nullptr)
{
    const auto open = [&](int32_t n) { return paint[size_t(n)] != to && same(n); };
    int64_t count = 0;
    while (!stack.empty()) {
        const int32_t at = stack.back();
        stack.pop_back();
        if (!open(at))
            continue;
        const int y = at / w;
        const int32_t row = y * w;
        int left = at % w, right = left;
        while (left > 0 && open(row + left - 1))
            --left;
        while (right < w - 1 && open(row + right + 1))
            ++right;
        for (int x = left; x <= right; ++x) {
            paint[size_t(row + x)] = to;
            if (visited)
                visited->push_back(row + x);
        }
        count += right - left + 1;
        const int from = eight ? std::max(0, left - 1) : left;
        const int until = eight ? std::min(w - 1, right + 1) : right;
        for (const int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const int32_t other = ny * w;
            bool inRun = false;
            for (int x = from; x <= until; ++x) {
                const bool o = open(other + x);
                if (o && !inRun)
                    stack.push_back(other + x);
                inRun = o;
            }
        }
    }
    return count;
}

// A region of the box as the runs TraceBoundary walks, in picture pixels.
QList<TPoint> BoundaryOf(const std::vector<uint8_t>& paint, uint8_t value, const QRect& box, TConnectivity connectivity)
{
    const int w = box.width(), h = box.height();
    TTraceRegion region;
    region.size = QSize(box.right() + 1, box.bottom() + 1);
    region.connectivity = connectivity;
    region.rowStart.assign(size_t(region.size.height()) + 1, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = paint.data() + size_t(y) * w;
        for (int x = 0; x < w;) {
            if (row[x] != value) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < w && row[end] == value)
                ++end;
            region.runs.push_back(TPixelRun{box.left() + x, box.left() + end});
            ++region.rowStart[size_t(box.top() + y) + 1];
            x = end;
        }
    }
    for (size_t y = 0; y + 1 < region.rowStart.size(); ++y)
        region.rowStart[y + 1] += region.rowStart[y];
    return TraceBoundary(region);
}

} // namespace

void TCutout::TState::findObject()
{
    outlines.clear();
    const int w = box.width(), h = box.height();
    // 1: the object; 2: outside it, reached from the box's edge; 3: a hole
    // kept; 8: a hole filled.
    object.assign(size_t(w) * h, 0);
    std::vector<int32_t> stack;
    const auto inCut = [&](int32_t n) { return mask[size_t(n)] != 0; };
    // The part: the largest of those that hold the box's centre or an
    // object stroke; with none of them in the cut, the largest.
    int32_t seed = -1;
    const std::vector<uint8_t>& objectMarks = marked(true);
    const int32_t centre = (h / 2) * w + w / 2;
    bool anyHeld = mask[size_t(centre)] != 0;
    for (size_t k = 0; k < objectMarks.size() && !anyHeld; ++k)
        anyHeld = objectMarks[k] && mask[k];
    const auto held = [&](int32_t k) { return !anyHeld || k == centre || objectMarks[size_t(k)] != 0; };
    const bool objectMarked = std::find(objectMarks.begin(), objectMarks.end(), uint8_t(1)) != objectMarks.end();
    if (!objectMarked && mask[size_t(centre)]) {
        seed = centre; // the only part held: no need to measure the others
    } else {
        // Every part measured once: painted 1 while it is counted, then 4.
        int64_t best = 0;
        std::vector<int32_t> visited;
        for (int32_t start = 0; start < w * h; ++start) {
            if (!mask[size_t(start)] || object[size_t(start)] != 0)
                continue;
            stack.push_back(start);
            visited.clear();
            const int64_t size = Flood(object, 1, w, h, stack, true, inCut, &visited);
            bool holds = false;
            for (const int32_t k : visited) {
                holds |= held(k);
                object[size_t(k)] = 4;
            }
            if (holds && size > best) {
                best = size;
                seed = start;
            }
        }
        std::fill(object.begin(), object.end(), 0);
    }
    if (seed < 0)
        return; // the cut found nothing
    stack.push_back(seed);
    Flood(object, 1, w, h, stack, true, inCut);
    // Outside the part: what the box's edge reaches; the rest are holes.
    const auto free = [&](int32_t n) { return object[size_t(n)] != 1; };
    for (int x = 0; x < w; ++x) {
        stack.push_back(x);
        stack.push_back((h - 1) * w + x);
    }
    for (int y = 0; y < h; ++y) {
        stack.push_back(y * w);
        stack.push_back(y * w + w - 1);
    }
    Flood(object, 2, w, h, stack, false, free);
    // A hole is filled when it is a speck (less than a hundredth of the
    // part, as noise leaves them); a larger one is kept, as a mug's handle
    // shows the wall through it; a stroke that marks a pixel of a hole as
    // not the object keeps it whatever its size. 3: kept, 8: filled.
    const std::vector<uint8_t>& restMarks = marked(false);
    const int64_t partSize = std::count(object.begin(), object.end(), uint8_t(1));
    const int64_t speck = std::max<int64_t>(16, partSize / 100);
    QList<int32_t> kept;
    std::vector<int32_t> visited;
    for (int32_t k = 0; k < w * h; ++k) {
        if (object[size_t(k)] != 0)
            continue;
        stack.push_back(k);
        visited.clear();
        const int64_t size = Flood(object, 7, w, h, stack, false, [&](int32_t n) { return object[size_t(n)] == 0; }, &visited);
        bool marked = false;
        for (const int32_t v : visited)
            marked |= restMarks[size_t(v)] != 0;
        const bool keep = marked || size >= speck;
        for (const int32_t v : visited)
            object[size_t(v)] = keep ? 3 : 8;
        if (keep)
            kept << k;
    }
    const QList<TPoint> shape = BoundaryOf(
        [&] {
            std::vector<uint8_t> filled(object.size());
            for (size_t k = 0; k < object.size(); ++k)
                filled[k] = object[k] == 1 || object[k] == 8 || object[k] == 3 ? 1 : 0;
            return filled;
        }(),
        1, box, TConnectivity::Eight);
    outlines.append(TMaskOutline{shape, false});
    for (const int32_t k : kept) {
        // Each kept hole apart: painted 5 while it is traced.
        stack.push_back(k);
        Flood(object, 5, w, h, stack, false, [&](int32_t n) { return object[size_t(n)] == 3; });
        outlines.append(TMaskOutline{BoundaryOf(object, 5, box, TConnectivity::Four), true});
        std::replace(object.begin(), object.end(), uint8_t(5), uint8_t(6));
    }
    // What the outlines hold: the part and the holes filled.
    for (uint8_t& v : object)
        v = v == 1 || v == 8 ? 1 : 0;
}

TCutout::TCutout(const TBitmap& picture, const QRect& box, const TCutoutOptions& options)
    : m(std::make_unique<TState>())
{
    const QRect whole(0, 0, picture.width(), picture.height());
    if (!whole.contains(box))
        throw ZavikError(QStringLiteral("Het vak ligt niet binnen de afbeelding"),
                         QStringLiteral("the box %1,%2,%3,%4 does not lie within the picture of %5 x %6 pixels")
                             .arg(box.x())
                             .arg(box.y())
                             .arg(box.width())
                             .arg(box.height())
                             .arg(picture.width())
                             .arg(picture.height()));
    if (box.width() < MinBoxSide || box.height() < MinBoxSide)
        throw ZavikError(QStringLiteral("Het vak is te klein: ten minste %1 x %1 pixels").arg(MinBoxSide),
                         QStringLiteral("the box is too small: it takes at least %1 x %1 pixels").arg(MinBoxSide));
    m->image = picture.image();
    m->box = box;
    m->options = options;
    try {
        m->makeCells();
        m->learnAndCut();
        m->refineBand();
        m->check();
        m->findObject();
        m->made = true;
    } catch (const TGivenUp&) {
        // Nothing is kept to go on from: the cut is empty for good.
        m->cancelled = true;
        m->outlines.clear();
        m->mask.assign(size_t(box.width()) * box.height(), 0);
        m->object = m->mask;
    }
}

TCutout::~TCutout() = default;

QRect TCutout::box() const
{
    return m->box;
}

int TCutout::scale() const
{
    return m->s;
}

const QList<TCutoutStroke>& TCutout::strokes() const
{
    return m->strokes;
}

bool TCutout::cancelled() const
{
    return m->cancelled;
}

void TCutout::setCancel(const std::atomic<bool>* cancel)
{
    m->options.cancel = cancel;
}

void TCutout::addStroke(const TCutoutStroke& stroke)
{
    if (!m->made)
        return; // the making was given up: nothing to add to
    m->cancelled = false;
    TState::TSnapshot before = m->snapshot();
    try {
        m->history.push_back(TState::TBefore{m->objectModel, m->restModel, m->toSource, m->toSink, m->cellLabel});
        m->strokes.append(stroke);
        ++m->strokesChanged;
        // At once, on from the flow there was: the stroke's pixels held to
        // their side (a graph left halfway by a cancel is made again, with
        // every stroke). Then the colours are learnt again with the stroke's
        // telling which side they belong to, and cut again, so that what
        // looks like the stroked pixels follows them (a shadow marked at one
        // place goes as a whole).
        if (m->graphStale) {
            m->cutCells(true);
            m->graphStale = false;
        } else {
            m->markStrokeCells(stroke);
            m->cutCells(false);
        }
        for (int round = 0; round < 2; ++round) {
            m->check();
            const std::vector<uint8_t> labels = m->cellLabel;
            if (!m->learn(true))
                break;
            m->cutCells(true);
            if (m->cellLabel == labels)
                break;
        }
        m->refineBand();
        m->check();
        m->findObject();
    } catch (const TGivenUp&) {
        m->restore(std::move(before));
        m->cancelled = true;
    }
}

void TCutout::removeLastStroke()
{
    if (m->strokes.isEmpty())
        return;
    m->cancelled = false;
    TState::TSnapshot before = m->snapshot();
    try {
        // The colours and the cut as they were before the stroke. Capacity
        // taken away could leave more flow than fits: the graph is made
        // again for the strokes to come.
        m->strokes.removeLast();
        ++m->strokesChanged;
        TState::TBefore earlier = std::move(m->history.back());
        m->history.pop_back();
        m->objectModel = earlier.objectModel;
        m->restModel = earlier.restModel;
        m->toSource = std::move(earlier.toSource);
        m->toSink = std::move(earlier.toSink);
        m->cutCells(true);
        m->graphStale = false;
        m->cellLabel = std::move(earlier.cellLabel);
        m->refineBand();
        m->check();
        m->findObject();
    } catch (const TGivenUp&) {
        m->restore(std::move(before));
        m->cancelled = true;
    }
}

bool TCutout::cutContains(int x, int y) const
{
    if (!m->box.contains(x, y))
        return false;
    return m->mask[size_t(y - m->box.top()) * m->box.width() + size_t(x - m->box.left())] != 0;
}

bool TCutout::objectContains(int x, int y) const
{
    if (!m->box.contains(x, y))
        return false;
    return m->object[size_t(y - m->box.top()) * m->box.width() + size_t(x - m->box.left())] != 0;
}

const QList<TMaskOutline>& TCutout::outlines() const
{
    return m->outlines;
}
