#include "outline/OutlineTrace.h"

#include "document/Bitmap.h"
#include "document/ZavikError.h"
#include "outline/BitFill.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZAVIK_AVX2_EDGES 1
#endif

namespace {

// The rows of a big photo are most of a trace's time: a branch-free loop
// the compiler turns into vector code, with an AVX2 copy chosen at load
// time where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZAVIK_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZAVIK_VECTOR_CLONES
#endif

// A channel is near when it lies in [low, low + span]: with the bytes'
// wrap-around one unsigned comparison covers both ends.
struct TChannelBand {
    uint8_t low;
    uint8_t span;
};

TChannelBand Band(int seed, int tolerance)
{
    const int low = std::max(0, seed - tolerance);
    const int high = std::min(255, seed + tolerance);
    return {uint8_t(low), uint8_t(high - low)};
}

// 1 where a pixel is near the seed's colour, else 0. Thirty-two pixels at
// a time, their 96 bytes compared in order with the bands repeated, so the
// comparisons need no shuffling; a block wholly near, the common case inside
// a region, skips gathering the three channels.
ZAVIK_VECTOR_CLONES
void ClassifyRow(const uchar* __restrict bgr, uint8_t* __restrict out, int width, TChannelBand b, TChannelBand g,
                 TChannelBand r)
{
    constexpr int Pixels = 32;
    constexpr int Bytes = 3 * Pixels;
    alignas(32) uint8_t low[Bytes];
    alignas(32) uint8_t span[Bytes];
    for (int i = 0; i < Bytes; i += 3) {
        low[i] = b.low;
        low[i + 1] = g.low;
        low[i + 2] = r.low;
        span[i] = b.span;
        span[i + 1] = g.span;
        span[i + 2] = r.span;
    }
    int x = 0;
    for (; x + Pixels <= width; x += Pixels, bgr += Bytes) {
        alignas(32) uint8_t near[Bytes];
        uint8_t all = 1;
        for (int i = 0; i < Bytes; ++i) {
            near[i] = uint8_t(uint8_t(bgr[i] - low[i]) <= span[i]);
            all &= near[i];
        }
        if (all) {
            std::memset(out + x, 1, Pixels);
            continue;
        }
        for (int k = 0; k < Pixels; ++k)
            out[x + k] = near[3 * k] & near[3 * k + 1] & near[3 * k + 2];
    }
    for (; x < width; ++x, bgr += 3) {
        const uint8_t db = uint8_t(bgr[0] - b.low);
        const uint8_t dg = uint8_t(bgr[1] - g.low);
        const uint8_t dr = uint8_t(bgr[2] - r.low);
        out[x] = uint8_t((db <= b.span) & (dg <= g.span) & (dr <= r.span));
    }
}

// A row of bytes 0 or 1 as bits, sixty-four to a word.
void PackRow(const uint8_t* near, uint64_t* words, int width)
{
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        uint64_t word = 0;
#ifdef __SSE2__
        for (int k = 0; k < 4; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(near + x + 16 * k));
            // Each byte's low bit up to its top, where the mask gathers it.
            word |= uint64_t(unsigned(_mm_movemask_epi8(_mm_slli_epi16(bytes, 7)))) << (16 * k);
        }
#else
        for (int k = 0; k < 64; ++k)
            word |= uint64_t(near[x + k]) << k;
#endif
        words[x / 64] = word;
    }
    if (x < width) {
        uint64_t word = 0;
        for (int k = 0; x + k < width; ++k)
            word |= uint64_t(near[x + k]) << k;
        words[x / 64] = word;
    }
}

// The first index in [x, end) whose byte is not v, or end; sixteen or
// eight bytes at a time, since a photo's background gives runs as long as
// the row.
int RunEnd(const uint8_t* row, int x, int end, uint8_t v)
{
#ifdef __SSE2__
    const __m128i pattern16 = _mm_set1_epi8(char(v));
    for (; x + 16 <= end; x += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern16)));
        if (same != 0xFFFFu)
            return x + std::countr_one(same);
    }
#endif
    const uint64_t pattern = 0x0101010101010101ull * v;
    for (; x + 8 <= end; x += 8) {
        uint64_t word;
        std::memcpy(&word, row + x, 8);
        if (const uint64_t diff = word ^ pattern) {
            if constexpr (std::endian::native == std::endian::little)
                return x + (std::countr_zero(diff) >> 3);
            else
                return x + (std::countl_zero(diff) >> 3);
        }
    }
    while (x < end && row[x] == v)
        ++x;
    return x;
}

// The first index in [x, end) whose byte is v, or end.
int Find(const uint8_t* row, int x, int end, uint8_t v)
{
    if (x >= end)
        return end;
    const void* hit = std::memchr(row + x, v, size_t(end - x));
    return hit ? int(static_cast<const uint8_t*>(hit) - row) : end;
}

// Labels of the runs while tracing.
constexpr uint8_t Like = 0;     // near the seed's colour / the rest, not reached yet
constexpr uint8_t Region = 1;   // in the region around the seed
constexpr uint8_t Outside = 2;  // shape mode: the rest, reached from the border
constexpr uint8_t Enclosed = 3; // shape mode: a part of the rest looked at
constexpr uint8_t Chosen = 4;   // shape mode: the largest part

// Pixels held as runs, row by row, each run with a label: a photo's
// background is a few runs a row, so the fill touches runs, not pixels,
// and no picture-sized mask is written. Rows can be added in any order
// (the trace classifies a row when the fill first reaches it).
class TRunRows {
public:
    explicit TRunRows(int height)
        : m_first(size_t(height), -1), m_count(size_t(height), 0)
    {
    }
    bool has(int y) const { return m_first[size_t(y)] >= 0; }
    void begin(int y) { m_first[size_t(y)] = int32_t(runs.size()); }
    void add(int y, int left, int end)
    {
        runs.push_back({left, end});
        ++m_count[size_t(y)];
    }
    int first(int y) const { return std::max(0, m_first[size_t(y)]); }
    int end(int y) const { return first(y) + m_count[size_t(y)]; }

    std::vector<TPixelRun> runs;
    std::vector<uint8_t> labels; // one per run, sized by the caller

private:
    std::vector<int32_t> m_first;
    std::vector<int32_t> m_count;
};

// Fills from a run every run reachable through runs labelled `from`,
// labelling them `to`; `ready(y)` is asked before a row is looked at, and
// the fill gives up, returning -1, when it says no. Returns the pixels
// filled.
class TRunFill {
public:
    TRunFill(TRunRows& rows, int height, bool eight)
        : m_rows(rows), m_h(height), m_eight(eight)
    {
    }

    template <class Ready>
    int64_t fill(int y, int run, uint8_t from, uint8_t to, Ready&& ready)
    {
        int64_t filled = 0;
        m_stack.clear();
        m_stack.push_back({y, run});
        while (!m_stack.empty()) {
            const auto [ry, r] = m_stack.back();
            m_stack.pop_back();
            if (m_rows.labels[size_t(r)] != from)
                continue;
            m_rows.labels[size_t(r)] = to;
            const TPixelRun span = m_rows.runs[size_t(r)];
            filled += span.end - span.left;
            // Diagonal neighbours count when eight-connected.
            const int left = m_eight ? span.left - 1 : span.left;
            const int end = m_eight ? span.end + 1 : span.end;
            for (const int ny : {ry - 1, ry + 1}) {
                if (ny < 0 || ny >= m_h)
                    continue;
                if (!ready(ny))
                    return -1;
                const auto first = m_rows.runs.begin() + m_rows.first(ny);
                const auto last = m_rows.runs.begin() + m_rows.end(ny);
                auto n = std::partition_point(first, last, [&](const TPixelRun& q) { return q.end <= left; });
                for (; n != last && n->left < end; ++n) {
                    const int index = int(n - m_rows.runs.begin());
                    if (m_rows.labels[size_t(index)] == from)
                        m_stack.push_back({ny, index});
                }
            }
        }
        return filled;
    }

private:
    TRunRows& m_rows;
    int m_h;
    bool m_eight;
    std::vector<std::pair<int, int>> m_stack;
};

} // namespace

bool TTraceRegion::contains(int x, int y) const
{
    if (x < 0 || y < 0 || x >= size.width() || y >= size.height())
        return false;
    if (!bits.empty())
        return (bits[size_t(x / 64) * size_t(size.height()) + size_t(y)] >> (x % 64)) & 1;
    const auto first = runs.begin() + rowStart[size_t(y)];
    const auto last = runs.begin() + rowStart[size_t(y) + 1];
    const auto run = std::partition_point(first, last, [&](const TPixelRun& r) { return r.end <= x; });
    return run != last && run->left <= x;
}

namespace {

// The runs of `rows` labelled `value`, row by row.
TTraceRegion Collect(const TRunRows& rows, QSize size, uint8_t value, TConnectivity connectivity)
{
    TTraceRegion region;
    region.size = size;
    region.connectivity = connectivity;
    region.rowStart.reserve(size_t(size.height()) + 1);
    for (int y = 0; y < size.height(); ++y) {
        region.rowStart.push_back(int32_t(region.runs.size()));
        for (int r = rows.first(y); r < rows.end(y); ++r)
            if (rows.labels[size_t(r)] == value)
                region.runs.push_back(rows.runs[size_t(r)]);
    }
    region.rowStart.push_back(int32_t(region.runs.size()));
    return region;
}

TTraceRegion BitRegion(TBitPlane&& plane, TConnectivity connectivity)
{
    TTraceRegion region;
    region.size = QSize(plane.width(), plane.height());
    region.connectivity = connectivity;
    region.wordsPerRow = plane.words();
    region.bits = plane.release();
    return region;
}

uint64_t Bit(int x)
{
    return uint64_t{1} << (x % 64);
}

// The same region as the runs would give, one bit a pixel: two planes of
// an eighth of a byte a pixel, whatever the picture. The pixels near the
// seed's colour are compared all at once, since a picture that needs this
// has short runs everywhere the fill went.
TTraceRegion TraceRegionInBits(const TBitmap& bitmap, TPoint seed, const TTraceOptions& options, TChannelBand b,
                               TChannelBand g, TChannelBand r)
{
    const int w = bitmap.width();
    const int h = bitmap.height();
    const QImage& image = bitmap.image();
    const bool eight = options.connectivity == TConnectivity::Eight;
    TBitPlane work(w, h);
    {
        // Eight rows packed at a time, then put in the plane a column's
        // eight words (a cache line) at a time.
        constexpr int Rows = 8;
        const size_t words = size_t(work.words());
        std::vector<uint8_t> nearRow(static_cast<size_t>(w));
        std::vector<uint64_t> packed(words * Rows);
        for (int y0 = 0; y0 < h; y0 += Rows) {
            const int rows = std::min(Rows, h - y0);
            for (int k = 0; k < rows; ++k) {
                ClassifyRow(image.constScanLine(y0 + k), nearRow.data(), w, b, g, r);
                PackRow(nearRow.data(), packed.data() + size_t(k) * words, w);
            }
            for (size_t i = 0; i < words; ++i) {
                uint64_t* to = &work.at(y0, int(i));
                for (int k = 0; k < rows; ++k)
                    to[k] = packed[size_t(k) * words + i];
            }
        }
    }
    TBitPlane found(w, h);
    const int64_t grown = TBitFill(work, found, eight).fill(seed.Y, seed.X / 64, Bit(seed.X));
    if (!options.shape) {
        if (grown == int64_t{w} * h)
            throw ZavikError(QStringLiteral("Het gebied beslaat het hele plaatje: kies een beginpunt op een vorm"),
                             QStringLiteral("the region covers the whole picture: choose a seed on a shape"));
        return BitRegion(std::move(found), options.connectivity);
    }

    // The rest, connected the other way round; what the border reaches of
    // it is taken away, and of what is left the largest part is chosen.
    work.assignComplement(found);
    found.clear();
    {
        TBitFill outside(work, found, !eight);
        const int words = work.words();
        for (int i = 0; i < words; ++i) {
            outside.seed(0, i, ~uint64_t{0});
            outside.seed(h - 1, i, ~uint64_t{0});
        }
        for (int y = 0; y < h; ++y) {
            outside.seed(y, 0, 1);
            outside.seed(y, words - 1, Bit(w - 1));
        }
        outside.drain();
    }
    work.remove(found);
    found.clear();
    int64_t best = 0;
    int bestY = -1;
    int bestWord = 0;
    uint64_t bestBit = 0;
    {
        TBitFill parts(work, found, !eight);
        for (int y = 0; y < h; ++y) {
            for (int i = 0; i < work.words(); ++i) {
                const uint64_t part = work.at(y, i);
                uint64_t& seen = found.at(y, i);
                if ((part & ~seen) == 0)
                    continue;
                // Once a part is found, one of a single pixel can never be
                // larger: a checkerboard's millions of them are passed by
                // a word at a time.
                if (best > 0)
                    seen |= work.alone(y, i, !eight);
                for (uint64_t left = part & ~seen; left != 0; left = part & ~seen) {
                    const uint64_t bit = left & (~left + 1);
                    const int64_t size = parts.fill(y, i, bit);
                    if (size > best) {
                        best = size;
                        bestY = y;
                        bestWord = i;
                        bestBit = bit;
                    }
                }
            }
        }
    }
    if (bestY < 0)
        throw ZavikError(QStringLiteral("Geen vorm: de achtergrond rond het beginpunt omsluit niets"),
                         QStringLiteral("no outline there: the background round the seed surrounds nothing"));
    found.clear();
    TBitFill(work, found, !eight).fill(bestY, bestWord, bestBit);
    return BitRegion(std::move(found), eight ? TConnectivity::Four : TConnectivity::Eight);
}

} // namespace

TTraceRegion TraceRegion(const TBitmap& bitmap, TPoint seed, const TTraceOptions& options)
{
    const int w = bitmap.width();
    const int h = bitmap.height();
    if (seed.X < 0 || seed.Y < 0 || seed.X >= w || seed.Y >= h)
        throw ZavikError(QStringLiteral("Het beginpunt %1,%2 ligt buiten het plaatje").arg(seed.X).arg(seed.Y),
                         QStringLiteral("the seed %1,%2 lies outside the picture").arg(seed.X).arg(seed.Y));
    const QImage& image = bitmap.image();
    const uchar* seedPixel = image.constScanLine(seed.Y) + size_t(seed.X) * 3;
    const int tolerance = std::clamp(options.tolerance, 0, 255);
    const TChannelBand b = Band(seedPixel[0], tolerance);
    const TChannelBand g = Band(seedPixel[1], tolerance);
    const TChannelBand r = Band(seedPixel[2], tolerance);
    const bool eight = options.connectivity == TConnectivity::Eight;

    // The runs of pixels near the seed's colour. A row is compared with the
    // seed's colour once, when the fill first looks at it: a small shape in
    // a big photo costs only its own rows. Runs cost some twenty bytes each
    // while the trace works; a picture of short runs is traced one bit a
    // pixel instead, which bounds the worst case (a checkerboard) at a
    // quarter of a byte a pixel. Unless told a limit, the runs give way once
    // there are more than a sixty-fourth of the pixels of the rows looked at
    // so far: a picture of short runs shows it in its first rows, before
    // millions of runs are gathered only to be dropped.
    const std::optional<int64_t> runLimit = options.runLimit;
    if (runLimit && *runLimit <= 0)
        return TraceRegionInBits(bitmap, seed, options, b, g, r);
    int64_t pixelsLooked = 0;
    TRunRows like(h);
    std::vector<uint8_t> nearRow(static_cast<size_t>(w));
    const auto ready = [&](int y) {
        if (like.has(y))
            return true;
        ClassifyRow(image.constScanLine(y), nearRow.data(), w, b, g, r);
        like.begin(y);
        for (int x = Find(nearRow.data(), 0, w, 1); x < w; x = Find(nearRow.data(), x, w, 1)) {
            const int end = RunEnd(nearRow.data(), x, w, 1);
            like.add(y, x, end);
            x = end;
        }
        like.labels.resize(like.runs.size(), Like);
        pixelsLooked += w;
        const int64_t runs = int64_t(like.runs.size());
        return runLimit ? runs <= *runLimit : runs <= std::max<int64_t>(pixelsLooked / 64, 1 << 16);
    };
    if (!ready(seed.Y))
        return TraceRegionInBits(bitmap, seed, options, b, g, r);
    int seedRun = like.first(seed.Y);
    while (like.runs[size_t(seedRun)].end <= seed.X)
        ++seedRun;
    TRunFill grower(like, h, eight);
    const int64_t grown = grower.fill(seed.Y, seedRun, Like, Region, ready);
    if (grown < 0) {
        like = TRunRows(0); // its memory back before the planes are made
        return TraceRegionInBits(bitmap, seed, options, b, g, r);
    }

    if (!options.shape) {
        if (grown == int64_t{w} * h)
            throw ZavikError(QStringLiteral("Het gebied beslaat het hele plaatje: kies een beginpunt op een vorm"),
                             QStringLiteral("the region covers the whole picture: choose a seed on a shape"));
        return Collect(like, QSize(w, h), Region, options.connectivity);
    }

    // The shape the background surrounds: of the rest (the gaps between the
    // region's runs, pixels near the seed's colour but not reached
    // included), what cannot be reached from the border. The rest is
    // connected the other way round (a four-connected background leaves
    // eight-connected shapes).
    TRunRows rest(h);
    for (int y = 0; y < h; ++y) {
        rest.begin(y);
        int x = 0;
        for (int k = like.first(y); k < like.end(y); ++k) {
            if (like.labels[size_t(k)] != Region)
                continue;
            const TPixelRun run = like.runs[size_t(k)];
            if (run.left > x)
                rest.add(y, x, run.left);
            x = run.end;
        }
        if (x < w)
            rest.add(y, x, w);
    }
    rest.labels.assign(rest.runs.size(), Like);
    TRunFill restFill(rest, h, !eight);
    const auto nothing = [](int) { return true; };
    for (int y = 0; y < h; ++y) {
        for (int k = rest.first(y); k < rest.end(y); ++k) {
            const TPixelRun run = rest.runs[size_t(k)];
            if (y == 0 || y == h - 1 || run.left == 0 || run.end == w)
                restFill.fill(y, k, Like, Outside, nothing);
        }
    }
    // Of what is left, the largest piece.
    int64_t best = 0;
    int bestY = -1;
    int bestRun = -1;
    for (int y = 0; y < h; ++y) {
        for (int k = rest.first(y); k < rest.end(y); ++k) {
            if (rest.labels[size_t(k)] != Like)
                continue;
            const int64_t size = restFill.fill(y, k, Like, Enclosed, nothing);
            if (size > best) {
                best = size;
                bestY = y;
                bestRun = k;
            }
        }
    }
    if (bestRun < 0)
        throw ZavikError(QStringLiteral("Geen vorm: de achtergrond rond het beginpunt omsluit niets"),
                         QStringLiteral("no outline there: the background round the seed surrounds nothing"));
    restFill.fill(bestY, bestRun, Enclosed, Chosen, nothing);
    return Collect(rest, QSize(w, h), Chosen, eight ? TConnectivity::Four : TConnectivity::Eight);
}

namespace {

#ifdef ZAVIK_AVX2_EDGES
const bool HasAvx2 = ProcessorHasAvx2();

__attribute__((target("avx2"))) inline bool EdgeGoesOnAvx2(const uint64_t* rows, __m256i both, __m256i in)
{
    const __m256i a = _mm256_xor_si256(_mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows)), both), in);
    const __m256i b = _mm256_xor_si256(_mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + 4)), both), in);
    const __m256i any = _mm256_or_si256(a, b);
    return _mm256_testz_si256(any, any);
}

// Down (step 1) or up (step -1) a column of words eight rows at a time
// while in each row the bits of `both` read exactly `in`: an upright edge
// between two pixels of one word. Returns where the eight-row steps
// stopped; the rows left are the caller's.
__attribute__((target("avx2"))) int EdgeRowsAvx2(const uint64_t* column, int from, int height, int step, uint64_t both,
                                                 uint64_t in)
{
    const __m256i b = _mm256_set1_epi64x(static_cast<long long>(both));
    const __m256i i = _mm256_set1_epi64x(static_cast<long long>(in));
    int y = from;
    if (step > 0) {
        while (y + 8 <= height && EdgeGoesOnAvx2(column + y, b, i))
            y += 8;
    } else {
        while (y >= 7 && EdgeGoesOnAvx2(column + y - 7, b, i))
            y -= 8;
    }
    return y;
}
#endif

// How many corners on from (cx, cy) a walk in direction d (east, south,
// west, north) goes straight, the region on its right, in a region held as
// bits: down or up a column of words a row at a time, along a row a word
// at a time. A serpentine's edges run the picture's full height, and one
// step a time through `contains` was most of its trace.
int StraightRun(const TTraceRegion& region, int cx, int cy, int d)
{
    const int w = region.size.width();
    const int h = region.size.height();
    const uint64_t* bits = region.bits.data();
    // Word `word` of row y, empty outside the picture.
    const auto rowWord = [&](int y, int word) {
        return y < 0 || y >= h ? uint64_t{0} : bits[size_t(word) * size_t(h) + size_t(y)];
    };
    // Pixel x's column of words and its bit; outside the picture the bit is
    // none, so the pixel reads as out (any column does to read from).
    const auto column = [&](int x) {
        return x < 0 || x >= w ? std::pair<const uint64_t*, uint64_t>{bits, 0}
                               : std::pair<const uint64_t*, uint64_t>{bits + size_t(x / 64) * size_t(h),
                                                                      uint64_t{1} << (x % 64)};
    };
    // Rows from `from` on, by `step`, while the pixel in `inside`'s column
    // is in and the one in `outside`'s is out.
    // Rows from `from` on, by `step`, while `stops` is 0 for them (known
    // for those before `start`); eight rows are tested with one branch.
    const auto rowsUntil = [&](auto stops, int from, int step, int start) {
        int y = start;
        if (step > 0) {
            for (; y + 8 <= h; y += 8) {
                uint64_t any = 0;
                for (int k = 0; k < 8; ++k)
                    any |= stops(y + k);
                if (any != 0)
                    break;
            }
        } else {
            for (; y >= 7; y -= 8) {
                uint64_t any = 0;
                for (int k = 0; k < 8; ++k)
                    any |= stops(y - k);
                if (any != 0)
                    break;
            }
        }
        for (; y >= 0 && y < h && stops(y) == 0; y += step) {
        }
        return (y - from) * step;
    };
    // Rows while the pixel in `inside`'s column is in and the one in
    // `outside`'s is out; two pixels of one word cost one load a row.
    const auto upright = [&](std::pair<const uint64_t*, uint64_t> inside, std::pair<const uint64_t*, uint64_t> outside,
                             int from, int step) {
        const uint64_t* a = inside.first;
        const uint64_t* b = outside.first;
        const uint64_t in = inside.second;
        const uint64_t out = outside.second;
        if (a == b) {
            int start = from;
#ifdef ZAVIK_AVX2_EDGES
            if (HasAvx2)
                start = EdgeRowsAvx2(a, from, h, step, in | out, in);
#endif
            return rowsUntil([&](int y) { return (a[y] & (in | out)) ^ in; }, from, step, start);
        }
        return rowsUntil([&](int y) { return (~a[y] & in) | (b[y] & out); }, from, step, from);
    };
    int n = 0;
    switch (d) {
    case 0: // along the top of row cy: pixels of row cy in, of row cy - 1 out
        for (int x = cx; x < w;) {
            const int b = x % 64;
            const uint64_t along = (rowWord(cy, x / 64) & ~rowWord(cy - 1, x / 64)) >> b;
            const int ones = std::countr_one(along);
            n += ones;
            x += ones;
            if (ones < 64 - b)
                break;
        }
        break;
    case 2: // along the bottom of row cy - 1: its pixels in, of row cy out
        for (int p = cx - 1; p >= 0;) {
            const int b = p % 64;
            const uint64_t along = (rowWord(cy - 1, p / 64) & ~rowWord(cy, p / 64)) << (63 - b);
            const int ones = std::countl_one(along);
            n += ones;
            p -= ones;
            if (ones < b + 1)
                break;
        }
        break;
    case 1: // down between column cx - 1 (in) and column cx (out)
        n = upright(column(cx - 1), column(cx), cy, 1);
        break;
    default: // up between column cx (in) and column cx - 1 (out)
        n = upright(column(cx), column(cx - 1), cy - 1, -1);
        break;
    }
    return n;
}

} // namespace

QList<TPoint> TraceBoundary(const TTraceRegion& region)
{
    const int h = region.size.height();
    int sx = -1;
    int sy = -1;
    for (int y = 0; y < h && sx < 0; ++y) {
        if (!region.bits.empty()) {
            for (int i = 0; i < region.wordsPerRow && sx < 0; ++i) {
                const uint64_t word = region.bits[size_t(i) * size_t(h) + size_t(y)];
                if (word != 0) {
                    sx = 64 * i + std::countr_zero(word);
                    sy = y;
                }
            }
        } else if (region.rowStart[size_t(y)] < region.rowStart[size_t(y) + 1]) {
            sx = region.runs[size_t(region.rowStart[size_t(y)])].left;
            sy = y;
        }
    }
    QList<TPoint> outline;
    if (sx < 0)
        return outline;
    const bool eight = region.connectivity == TConnectivity::Eight;
    const auto in = [&](int x, int y) { return region.contains(x, y); };
    // Directions clockwise on the screen: east, south, west, north.
    constexpr int DX[4] = {1, 0, -1, 0};
    constexpr int DY[4] = {0, 1, 0, -1};
    int cx = sx;
    int cy = sy;
    int d = 0;
    outline.append(TPoint{sx, sy});
    const bool inBits = !region.bits.empty();
    for (;;) {
        if (inBits) {
            const int n = StraightRun(region, cx, cy, d);
            cx += n * DX[d];
            cy += n * DY[d];
        }
        // The two pixels ahead of the corner, left and right of the way on;
        // the region is kept on the right.
        bool left = false;
        bool right = false;
        switch (d) {
        case 0: left = in(cx, cy - 1); right = in(cx, cy); break;
        case 1: left = in(cx, cy); right = in(cx - 1, cy); break;
        case 2: left = in(cx - 1, cy); right = in(cx - 1, cy - 1); break;
        default: left = in(cx - 1, cy - 1); right = in(cx, cy - 1); break;
        }
        int turn;
        if (left && (right || eight))
            turn = 3; // left: around the pixel ahead
        else if (right)
            turn = 0;
        else
            turn = 1; // right: around the pixel we walked along
        const int next = (d + turn) % 4;
        if (cx == sx && cy == sy && next == 0 && outline.size() > 1)
            break;
        if (next != d && !(cx == sx && cy == sy))
            outline.append(TPoint{cx, cy});
        d = next;
        cx += DX[d];
        cy += DY[d];
    }
    return outline;
}

QList<TPoint> TraceOutline(const TBitmap& bitmap, TPoint seed, const TTraceOptions& options)
{
    return TraceBoundary(TraceRegion(bitmap, seed, options));
}
