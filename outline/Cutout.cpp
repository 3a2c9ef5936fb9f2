#include "outline/Cutout.h"

#include "document/Bitmap.h"
#include "document/ZavikError.h"
#include "outline/CutoutState.h"

#include <algorithm>
#include <cmath>

using namespace cutout;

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
