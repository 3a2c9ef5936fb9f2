#include "outline/Cutout.h"

#include "document/Bitmap.h"
#include "document/ZavikError.h"
#include "outline/CutoutState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <queue>
#include <thread>

using namespace cutout;

namespace {

// The least side of a cell, in pixels: a small box is cut on cells of
// half a pixel, no finer, as many as four to a pixel.
constexpr double MinCellSide = 0.5;

// The pixels one direction of cells is made of: for each cell, the pixels
// its colour is read from and their weights. A cell's colour is the mean
// over its area of the picture read between its pixels with Lanczos's
// window of three lobes, as photos are enlarged: a cell of many pixels is
// nearly their mean, one smaller than a pixel nearly the picture read at
// its middle, and a photo and the same photo enlarged give their cells the
// same colours.
struct TTaps {
    std::vector<int32_t> start; // cell k's taps: [start[k], start[k + 1])
    std::vector<int32_t> pixel;
    std::vector<float> weight;
};

// The share of the window (of a pixel at 0) before t, from a table of its
// integral.
double LanczosBefore(double t)
{
    constexpr int Steps = 1024; // a table entry per 1/Steps of a pixel
    static const std::vector<double> table = [] {
        std::vector<double> sums(size_t(3 * Steps) + 1, 0.0);
        const auto window = [](double x) {
            if (x == 0)
                return 1.0;
            const double px = std::numbers::pi * x;
            return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
        };
        // From 0 to k / Steps, by the midpoint rule on sixteen points a step.
        for (int k = 1; k <= 3 * Steps; ++k) {
            double part = 0;
            for (int q = 0; q < 16; ++q)
                part += window((k - 1 + (q + 0.5) / 16) / Steps);
            sums[size_t(k)] = sums[size_t(k) - 1] + part / (16.0 * Steps);
        }
        return sums;
    }();
    const double u = std::min(3.0, std::abs(t)) * Steps;
    const int k = std::min(3 * Steps - 1, int(u));
    const double from0 = table[size_t(k)] + (u - k) * (table[size_t(k) + 1] - table[size_t(k)]);
    return t < 0 ? table.back() - from0 : table.back() + from0;
}

// Cells `first` to `last` (counted from the box's first, which begins at
// pixel `origin`), `side` pixels each, of a picture `limit` pixels along:
// each cell's part within the picture.
TTaps MakeTaps(int origin, double side, int first, int last, int limit)
{
    TTaps taps;
    for (int i = first; i <= last; ++i) {
        taps.start.push_back(int32_t(taps.pixel.size()));
        const double a = std::max(0.0, origin + i * side), b = std::min(double(limit), origin + (i + 1) * side);
        if (!(b > a))
            continue;
        const int begin = taps.start.back();
        for (int p = int(std::floor(a)) - 3; p <= int(std::ceil(b)) + 2; ++p) {
            const double centre = p + 0.5;
            const double w = (LanczosBefore(b - centre) - LanczosBefore(a - centre)) / (b - a);
            if (std::abs(w) < 1e-7)
                continue;
            // Beyond the picture's edge it goes on as its edge pixel.
            const int q = std::clamp(p, 0, limit - 1);
            if (int(taps.pixel.size()) > begin && taps.pixel.back() == q)
                taps.weight.back() += float(w);
            else {
                taps.pixel.push_back(q);
                taps.weight.push_back(float(w));
            }
        }
    }
    taps.start.push_back(int32_t(taps.pixel.size()));
    return taps;
}

} // namespace

void TCutout::TState::TAxis::make(int pixels, int cells)
{
    count = cells;
    side = double(pixels) / cells;
    first.resize(size_t(pixels));
    last.resize(size_t(pixels));
    for (int x = 0; x < pixels; ++x) {
        // The cells whose middles lie in [x, x + 1).
        int a = int(std::ceil(x / side - 0.5)), b = int(std::ceil((x + 1) / side - 0.5)) - 1;
        if (b < a)
            a = b = int(std::floor((x + 0.5) / side));
        first[size_t(x)] = std::clamp(a, 0, cells - 1);
        last[size_t(x)] = std::clamp(b, 0, cells - 1);
    }
}

void TCutout::TState::makeCells()
{
    const int64_t pixels = int64_t(box.width()) * box.height();
    unit = float(std::max(1.0e-3, std::sqrt(double(pixels) / UnitsInBox)));
    // The cells: about coarsePixels of them at every size of the box, so
    // that a photo and the same photo enlarged are cut on the same cells.
    const double target = options.scale > 0 ? double(options.scale)
                                            : std::max(MinCellSide, std::sqrt(double(pixels) / double(std::max<int64_t>(1, options.coarsePixels))));
    ax.make(box.width(), std::max(1, int(std::lround(box.width() / target))));
    ay.make(box.height(), std::max(1, int(std::lround(box.height() / target))));
    cw = ax.count;
    ch = ay.count;
    // A ring of a tenth of the box round it, at least two cells, for the
    // colours of the surroundings; cut at the picture's edge.
    const int ring = std::max(2, std::max(cw, ch) / 10);
    const auto cellsTo = [](int pixels, double side) { return int(std::ceil(pixels / side - 1e-9)); };
    const int left = -std::min(ring, cellsTo(box.left(), ax.side));
    const int top = -std::min(ring, cellsTo(box.top(), ay.side));
    const int right = cw + std::min(ring, cellsTo(image.width() - box.right() - 1, ax.side));
    const int bottom = ch + std::min(ring, cellsTo(image.height() - box.bottom() - 1, ay.side));
    cells = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    colour.assign(size_t(cells.width()) * cells.height(), TColour{0, 0, 0});
    valid.assign(colour.size(), 0);
    // Each cell from the pixels of its own side of the box's edge: the
    // cells tile the box from its corner, the ring's go on beyond it.
    const TTaps columns = MakeTaps(box.left(), ax.side, left, right - 1, image.width());
    const TTaps rows = MakeTaps(box.top(), ay.side, top, bottom - 1, image.height());
    const int cellColumns = cells.width();
    {
        std::atomic<bool> stop = false;
        const int threads = int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                std::vector<double> across(size_t(cellColumns) * 3);
                std::vector<double> sum(size_t(cellColumns) * 4);
                for (int j = t; j < cells.height() && !stop; j += threads) {
                    if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
                        stop = true;
                        break;
                    }
                    std::fill(sum.begin(), sum.end(), 0.0);
                    for (int r = rows.start[size_t(j)]; r < rows.start[size_t(j) + 1]; ++r) {
                        const uchar* line = image.constScanLine(rows.pixel[size_t(r)]);
                        const double wy = rows.weight[size_t(r)];
                        for (int i = 0; i < cellColumns; ++i) {
                            double c0 = 0, c1 = 0, c2 = 0, wx = 0;
                            for (int q = columns.start[size_t(i)]; q < columns.start[size_t(i) + 1]; ++q) {
                                const uchar* p = line + 3 * columns.pixel[size_t(q)];
                                const double w = columns.weight[size_t(q)];
                                c0 += w * p[0], c1 += w * p[1], c2 += w * p[2], wx += w;
                            }
                            double* s = sum.data() + 4 * size_t(i);
                            s[0] += wy * c0, s[1] += wy * c1, s[2] += wy * c2, s[3] += wy * wx;
                        }
                    }
                    for (int i = 0; i < cellColumns; ++i) {
                        const double* s = sum.data() + 4 * size_t(i);
                        const size_t k = size_t(j) * cellColumns + size_t(i);
                        if (s[3] > 1e-9) {
                            valid[k] = 1;
                            for (int c = 0; c < 3; ++c)
                                colour[k][size_t(c)] = float(std::clamp(s[c] / s[3], 0.0, 255.0));
                        }
                    }
                }
            });
        for (std::thread& worker : workers)
            worker.join();
    }
    check();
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
    // The band's blocks: half a unit, smaller than a cell.
    block = std::clamp(int(unit / 2), 1, std::max(1, int(std::min(ax.side, ay.side) / 2)));
    if (!banded()) {
        betaFull = betaCoarse;
    } else {
        // The same for the band's blocks, from a sample of the box.
        sum = 0;
        n = 0;
        const int b = block;
        const auto blockMean = [&](int x0, int y0) {
            TColour c{0, 0, 0};
            for (int y = y0; y < y0 + b; ++y)
                for (int x = x0; x < x0 + b; ++x) {
                    const TColour p = PixelColour(image, x, y);
                    c[0] += p[0], c[1] += p[1], c[2] += p[2];
                }
            for (float& v : c)
                v /= float(b * b);
            return c;
        };
        const int step = std::max(b, int(std::sqrt(double(pixels) / 250000.0)) / b * b);
        for (int y = box.top(); y + 2 * b <= box.bottom() + 1; y += step)
            for (int x = box.left(); x + 2 * b <= box.right() + 1; x += step) {
                const TColour c = blockMean(x, y);
                sum += Squared(c, blockMean(x + b, y)) + Squared(c, blockMean(x, y + b));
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
        // In the box's own units, as the band's costs are (see unit).
        const float scaleData = float(ax.side * ay.side) / (unit * unit);
        const float scaleLink = float(std::sqrt(ax.side * ay.side)) / unit;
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
        // A cell with a marked pixel is held to the mark's side; one whose
        // every pixel the latest stroke holds, to the side held.
        std::vector<uint8_t> in(size_t(nodes), 0), out(size_t(nodes), 0);
        if (!strokes.isEmpty()) {
            in = markedCells(true);
            out = markedCells(false);
        }
        if (!hold.empty()) {
            std::vector<int32_t> heldIn(size_t(nodes), 0), heldOut(size_t(nodes), 0), count(size_t(nodes), 0);
            forPixelCells([&](size_t k, size_t cell) {
                ++count[cell];
                heldIn[cell] += hold[k] == 1;
                heldOut[cell] += hold[k] == 2;
            });
            for (size_t cell = 0; cell < size_t(nodes); ++cell) {
                in[cell] |= heldIn[cell] == count[cell] ? 1 : 0;
                out[cell] |= heldOut[cell] == count[cell] ? 1 : 0;
            }
        }
        for (int cell = 0; cell < nodes; ++cell)
            if (in[size_t(cell)] || out[size_t(cell)])
                graph->addTerminal(cell, in[size_t(cell)] ? Hard : 0, out[size_t(cell)] ? Hard : 0);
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
    thinRing = ringColours.size() < size_t(std::max(64, nodes / 20));
    if (thinRing) {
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
    holdToBox();
}

bool TCutout::TState::spansBox() const
{
    int x0 = cw, x1 = -1, y0 = ch, y1 = -1;
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
            if (cellLabel[size_t(j * cw + i)])
                x0 = std::min(x0, i), x1 = std::max(x1, i), y0 = std::min(y0, j), y1 = std::max(y1, j);
    // The box the protocol of interactive cutting draws is a tenth wider
    // than the object each way; a user's may be looser.
    constexpr double Least = 0.8;
    return x1 - x0 + 1 >= Least * cw && y1 - y0 + 1 >= Least * ch;
}

void TCutout::TState::holdToBox()
{
    // The box is drawn round the object: the object crosses it from side to
    // side both ways. A cut that keeps a part of it only, or nothing (the
    // object's colours are common in the surroundings: a bat before a
    // crowd, a sliver of a sink), has let the surroundings' colours take
    // what the box says is there. It is cut again with the object favoured
    // by about the least bias that makes it span the box.
    // A box on most of the picture need not be drawn round anything.
    if (!graph || thinRing || spansBox())
        return;
    const std::vector<float> source = toSource;
    const std::vector<uint8_t> found = cellLabel;
    const int nodes = cw * ch;
    const float scaleData = float(ax.side * ay.side) / (unit * unit);
    float given = 0; // the bias in the graph
    // A larger bias only adds to the capacities: the cut goes on from the
    // flow found, searching only the new paths.
    const auto raiseTo = [&](float bias) {
        check();
        for (int node = 0; node < nodes; ++node)
            graph->addTerminal(node, (bias - given) * scaleData, 0);
        given = bias;
        solve(*graph);
        for (int k = 0; k < nodes; ++k)
            cellLabel[size_t(k)] = graph->sourceSide(k) ? 1 : 0;
        return spansBox();
    };
    // By doubling, from the graph of the cut; then by tenths from half the
    // bias found, on a graph made again.
    float high = 0;
    for (float bias = 0.25f; bias <= 64.0f && high == 0; bias *= 2)
        if (raiseTo(bias))
            high = bias;
    if (high > 0) {
        for (size_t k = 0; k < source.size(); ++k)
            toSource[k] = source[k] + high / 2;
        cutCells(true);
        given = high / 2;
        float bias = high / 2;
        bool spans = spansBox();
        while (!spans && bias < high)
            spans = raiseTo(bias = std::min(high, bias * 1.1f));
        // Nothing but the whole box spans it (a box on a flat picture holds
        // no object): as it was found.
        if (spans && std::count(cellLabel.begin(), cellLabel.end(), uint8_t(1)) * 20 < int64_t(nodes) * 19) {
            for (size_t k = 0; k < source.size(); ++k)
                toSource[k] = source[k] + bias;
            return;
        }
    }
    toSource = source;
    cellLabel = found;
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
            // What the latest stroke reached teaches its side.
            const bool taught = !reached.empty() && (reached[size_t(j * cw + i)] == 2 || reached[size_t(j * cw + i)] == 3);
            if (taught)
                (reachedSide ? in : out).push_back(colour[size_t(cellIndex(i, j))]);
            else if (!mixed)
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
        // A pixel is of the side of the latest stroke that marks it: a
        // stroke of the object over one of the surroundings (or the other
        // way) corrects it.
        std::vector<uint8_t> latest(size_t(box.width()) * box.height(), 0); // 1 the surroundings, 2 the object
        for (const TCutoutStroke& stroke : strokes)
            paintStroke(latest, stroke, stroke.object ? 2 : 1);
        for (const int side : {0, 1}) {
            marks[side].assign(latest.size(), 0);
            for (size_t k = 0; k < latest.size(); ++k)
                marks[side][k] = latest[k] == side + 1;
            markCells[side].assign(size_t(cw) * ch, 0);
            if (strokes.isEmpty())
                continue;
            forPixelCells([&](size_t k, size_t cell) { markCells[side][cell] |= marks[side][k]; });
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
    std::vector<uint8_t> marked(size_t(box.width()) * box.height(), 0);
    for (const TCutoutStroke& stroke : list)
        if (stroke.object == object)
            paintStroke(marked, stroke, 1);
    return marked;
}

void TCutout::TState::paintStroke(std::vector<uint8_t>& into, const TCutoutStroke& stroke, uint8_t value) const
{
    // The box's pixels within the stroke's radius of its line.
    const int r = std::max(0, stroke.radius);
    const auto disc = [&](int cx, int cy) {
        for (int y = std::max(box.top(), cy - r); y <= std::min(box.bottom(), cy + r); ++y)
            for (int x = std::max(box.left(), cx - r); x <= std::min(box.right(), cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    into[size_t(y - box.top()) * box.width() + size_t(x - box.left())] = value;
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

double TCutout::scale() const
{
    return std::max(m->ax.side, m->ay.side);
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

void TCutout::TState::holdFor(const TCutoutStroke& stroke)
{
    const int nodes = cw * ch;
    // The cells the stroke may change: those of the other side it reaches
    // (the part of the object it touches, or the surroundings) along ways
    // that cross no edge, by the geodesic distance over the cells' colours
    // less their noise. A uniform false region goes as a whole, and what
    // lies across an edge from the stroke stays as it was.
    const std::vector<uint8_t> touched = strokeMask({stroke}, stroke.object);
    std::vector<uint8_t> other(size_t(nodes), 0), seed(size_t(nodes), 0);
    forPixelCells([&](size_t k, size_t cell) {
        other[cell] |= object[k] != (stroke.object ? 1 : 0);
        seed[cell] |= touched[k];
    });
    // A step costs its colour difference less half the neighbours' usual
    // difference (their noise and texture); a way ends at three times that.
    const float noise = 0.5f * (betaCoarse > 0 ? std::sqrt(1.0f / (2.0f * betaCoarse)) : 0.0f);
    const float reachLimit = 3.0f * std::max(noise, 4.0f);
    // And no farther than a share of the box's side: a stroke mends what
    // is about it, and a colour it shares with the other side does not
    // carry it across the box (a crust as dark as the table under it).
    const float share = stroke.object ? 0.25f : 0.15f;
    const float perCell = reachLimit / std::max(1.0f, share * float(std::max(cw, ch)));
    const auto geodesic = [&](const std::vector<uint8_t>& from, float limit, float perCell) {
        std::vector<float> distance(size_t(nodes), std::numeric_limits<float>::max());
        using TEntry = std::pair<float, int32_t>;
        std::priority_queue<TEntry, std::vector<TEntry>, std::greater<>> queue;
        for (int32_t cell = 0; cell < nodes; ++cell)
            if (from[size_t(cell)]) {
                distance[size_t(cell)] = 0;
                queue.push({0.0f, cell});
            }
        while (!queue.empty()) {
            const auto [d, cell] = queue.top();
            queue.pop();
            if (d > distance[size_t(cell)])
                continue;
            const int i = cell % cw, j = cell / cw;
            const TColour& c = colour[size_t(cellIndex(i, j))];
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const int ni = i + di, nj = j + dj;
                    if ((di == 0 && dj == 0) || !inBoxCells(ni, nj))
                        continue;
                    const int32_t n = nj * cw + ni;
                    if (!other[size_t(n)])
                        continue;
                    const float step = std::max(0.0f, std::sqrt(Squared(c, colour[size_t(cellIndex(ni, nj))])) - noise)
                        + perCell * ((di != 0 && dj != 0) ? float(std::numbers::sqrt2) : 1.0f);
                    if (d + step < distance[size_t(n)] && d + step <= limit) {
                        distance[size_t(n)] = d + step;
                        queue.push({d + step, n});
                    }
                }
        }
        return distance;
    };
    const std::vector<float> distance = geodesic(seed, reachLimit, perCell);
    // Beyond that share, what is alike all the way from the stroke still
    // teaches its side, though it stays as it was: a shadow marked at one
    // place no longer teaches the object its colour from its far end.
    const std::vector<float> alike = geodesic(seed, reachLimit, 0.0f);
    // The cells reached (2), a cell round them for the boundary to settle
    // (1), and the cells alike beyond them (3).
    reached.assign(size_t(nodes), 0);
    reachedSide = stroke.object;
    for (int32_t cell = 0; cell < nodes; ++cell)
        if (distance[size_t(cell)] <= reachLimit) {
            const int i = cell % cw, j = cell / cw;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di)
                    if (inBoxCells(i + di, j + dj)) {
                        uint8_t& r = reached[size_t((j + dj) * cw + i + di)];
                        r = di == 0 && dj == 0 ? 2 : std::max<uint8_t>(r, 1);
                    }
        }
    for (int32_t cell = 0; cell < nodes; ++cell)
        if (reached[size_t(cell)] == 0 && alike[size_t(cell)] <= reachLimit)
            reached[size_t(cell)] = 3;
    // A pixel may change where any cell it stands for may.
    hold.assign(object.size(), stroke.object ? 2 : 1);
    forPixelCells([&](size_t k, size_t cell) {
        if (object[k] == (stroke.object ? 1 : 0))
            hold[k] = stroke.object ? 1 : 2;
        else if (reached[cell] == 1 || reached[cell] == 2)
            hold[k] = 0;
    });
}

void TCutout::addStroke(const TCutoutStroke& stroke)
{
    if (!m->made)
        return; // the making was given up: nothing to add to
    m->cancelled = false;
    TState::TSnapshot snapshot = m->snapshot();
    try {
        m->history.push_back(m->before());
        m->strokes.append(stroke);
        ++m->strokesChanged;
        // The stroke's pixels held to their side, and what it may change
        // held to the object before it; then the colours are learnt again
        // with the stroke's telling which side they belong to, and cut
        // again, so that what looks like the stroked pixels follows them (a
        // shadow marked at one place goes as a whole).
        m->holdFor(stroke);
        m->cutCells(true);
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
        m->findObject(&m->history.back().object);
        // A stroke of the surroundings whose colours, learnt again, take
        // away most of the object has taught the models more than it said
        // (a shelf marked under a plant of its darkness): the stroke is then
        // held with the colours as they were.
        if (!stroke.object) {
            const std::vector<uint8_t>& was = m->history.back().object;
            const int64_t whole = std::count(was.begin(), was.end(), uint8_t(1));
            const int64_t left = std::count(m->object.begin(), m->object.end(), uint8_t(1));
            if (2 * left < whole) {
                const TState::TBefore& earlier = m->history.back();
                m->objectModel = earlier.objectModel;
                m->restModel = earlier.restModel;
                m->toSource = earlier.toSource;
                m->toSink = earlier.toSink;
                m->cutCells(true);
                m->refineBand();
                m->check();
                m->findObject(&m->history.back().object);
            }
        }
    } catch (const TGivenUp&) {
        m->restore(std::move(snapshot));
        m->cancelled = true;
    }
}

void TCutout::removeLastStroke()
{
    if (m->strokes.isEmpty())
        return;
    // All as it was before the stroke, kept; the band's graph is made anew
    // at the next cut.
    m->cancelled = false;
    m->strokes.removeLast();
    ++m->strokesChanged;
    m->restore(std::move(m->history.back()));
    m->history.pop_back();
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
