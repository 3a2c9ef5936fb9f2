#include "outline/BitFill.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZAVIK_AVX2_STROKES 1
#endif

TBitPlane::TBitPlane(int width, int height)
    : m_width(width), m_height(height), m_words((width + 63) / 64),
      m_bits(size_t(m_words) * size_t(height))
{
}

bool ProcessorHasAvx2()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Asked once; the processor's description is read first in case this
    // runs before the run-time library's own constructor has.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

uint64_t TBitPlane::lastWordMask() const
{
    const int used = m_width % 64;
    return used == 0 ? ~uint64_t{0} : (uint64_t{1} << used) - 1;
}

uint64_t TBitPlane::alone(int y, int word, bool eight) const
{
    const size_t here = index(y, word);
    const size_t aside = size_t(m_height);
    // Each neighbour's bit moved onto the pixel it neighbours.
    const auto sideways = [&](size_t at) {
        const uint64_t w = m_bits[at];
        uint64_t v = (w << 1) | (w >> 1);
        if (word > 0)
            v |= m_bits[at - aside] >> 63;
        if (word + 1 < m_words)
            v |= m_bits[at + aside] << 63;
        return v;
    };
    uint64_t near = sideways(here);
    for (const int dy : {-1, 1}) {
        if (y + dy < 0 || y + dy >= m_height)
            continue;
        const size_t at = dy < 0 ? here - 1 : here + 1;
        near |= m_bits[at];
        if (eight)
            near |= sideways(at);
    }
    return m_bits[here] & ~near;
}

void TBitPlane::clear()
{
    std::fill(m_bits.begin(), m_bits.end(), 0);
}

void TBitPlane::assignComplement(const TBitPlane& other)
{
    m_width = other.m_width;
    m_height = other.m_height;
    m_words = other.m_words;
    m_bits.resize(other.m_bits.size());
    for (size_t k = 0; k < m_bits.size(); ++k)
        m_bits[k] = ~other.m_bits[k];
    // The last word of every row holds bits past the width.
    const uint64_t last = lastWordMask();
    for (size_t k = index(0, m_words - 1); k < m_bits.size(); ++k)
        m_bits[k] &= last;
}

void TBitPlane::remove(const TBitPlane& other)
{
    for (size_t k = 0; k < m_bits.size(); ++k)
        m_bits[k] &= ~other.m_bits[k];
}

namespace {

// The bits of `mask` joined to a bit of `seeds` through bits of `mask`,
// along the word: upwards by one addition (a carry runs through a stretch
// of ones from each seed to its top), downwards by doubling shifts.
uint64_t Spread(uint64_t seeds, uint64_t mask)
{
    const uint64_t up = (((mask + seeds) ^ mask) | seeds) & mask;
    uint64_t down = seeds;
    uint64_t pass = mask;
    down |= pass & (down >> 1);
    pass &= pass >> 1;
    down |= pass & (down >> 2);
    pass &= pass >> 2;
    down |= pass & (down >> 4);
    pass &= pass >> 4;
    down |= pass & (down >> 8);
    pass &= pass >> 8;
    down |= pass & (down >> 16);
    pass &= pass >> 16;
    down |= pass & (down >> 32);
    return up | down;
}

constexpr uint64_t Top = uint64_t{1} << 63;

#ifdef ZAVIK_AVX2_STROKES
const bool HasAvx2 = ProcessorHasAvx2();

// Straight on down (dy 1) or up (dy -1) a stroke, four rows a step while
// each row is the stroke's: `grown` all still to fill in the mask and
// nothing of the mask beside it. Returns the row the four-row steps
// stopped at; the rows left are the caller's. Followed one row at a time
// this is most of a serpentine's fill; four at once it is one load of each
// plane, one store and one test.
__attribute__((target("avx2"))) inline bool StrokeStepAvx2(const uint64_t* mask, uint64_t* filled, __m256i grown,
                                                            __m256i side)
{
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask));
    const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(filled));
    // (m & side) | (~(m & ~f) & grown): bits that must all be 0.
    const __m256i stop = _mm256_or_si256(_mm256_and_si256(m, side), _mm256_andnot_si256(_mm256_andnot_si256(f, m), grown));
    if (!_mm256_testz_si256(stop, stop))
        return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(filled), _mm256_or_si256(f, grown));
    return true;
}

__attribute__((target("avx2"))) int StrokeRowsAvx2(const uint64_t* mask, uint64_t* filled, int next, int height,
                                                   int dy, uint64_t grown, uint64_t side)
{
    const __m256i g = _mm256_set1_epi64x(static_cast<long long>(grown));
    const __m256i s = _mm256_set1_epi64x(static_cast<long long>(side));
    if (dy > 0) {
        while (next + 4 <= height && StrokeStepAvx2(mask + next, filled + next, g, s))
            next += 4;
    } else {
        while (next >= 3 && StrokeStepAvx2(mask + next - 3, filled + next - 3, g, s))
            next -= 4;
    }
    return next;
}
#endif

// Without a popcnt instruction in the baseline, std::popcount is a call
// into the compiler's library for every word; this stays inline.
int Ones(uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((x * 0x0101010101010101ull) >> 56);
}

} // namespace

TBitFill::TBitFill(const TBitPlane& mask, TBitPlane& filled, bool eight)
    : m_mask(mask.data()), m_filled(filled.data()), m_words(mask.words()), m_height(mask.height()),
      m_aside(size_t(mask.height())),
      m_eight(eight), m_waiting(size_t(m_height), 0), m_marked((size_t(m_words) * size_t(m_height) + 63) / 64, 0)
{
}

// What the filled pixels of the word at `at` (of a row above or below)
// reach in the same word of the next row.
inline uint64_t TBitFill::reachFrom(size_t at, int word) const
{
    uint64_t v = m_filled[at];
    if (m_eight) {
        v |= (v << 1) | (v >> 1);
        if (word > 0)
            v |= m_filled[at - m_aside] >> 63;
        if (word + 1 < m_words)
            v |= m_filled[at + m_aside] << 63;
    }
    return v;
}

inline void TBitFill::offer(int y, int word, uint64_t bits)
{
    const size_t at = size_t(word) * m_aside + size_t(y);
    if ((bits & m_mask[at] & ~m_filled[at]) == 0)
        return;
    // The marks go row by row, so that a row's marked words are found in
    // a few words of marks.
    const size_t mark = size_t(y) * size_t(m_words) + size_t(word);
    uint64_t& marked = m_marked[mark / 64];
    const uint64_t bit = uint64_t{1} << (mark % 64);
    if (marked & bit)
        return;
    marked |= bit;
    if (!m_waiting[size_t(y)]) {
        m_waiting[size_t(y)] = 1;
        m_rows.push_back(y);
    }
}

inline void TBitFill::unmark(int y, int word)
{
    const size_t at = size_t(y) * size_t(m_words) + size_t(word);
    m_marked[at / 64] &= ~(uint64_t{1} << (at % 64));
}

// The first marked word of row y from `from` on, or the row's word count.
int TBitFill::nextMarked(int y, int from) const
{
    const size_t base = size_t(y) * size_t(m_words);
    const size_t end = base + size_t(m_words);
    size_t at = base + size_t(from);
    while (at < end) {
        const uint64_t bits = m_marked[at / 64] >> (at % 64);
        if (bits != 0) {
            at += size_t(std::countr_zero(bits));
            return at < end ? int(at - base) : m_words;
        }
        at = (at / 64 + 1) * 64;
    }
    return m_words;
}

// One word: what its neighbours and `extra` reach, spread along it, then
// followed up and down the word and offered to the words beside it.
inline void TBitFill::grow(int y, int word, uint64_t extra)
{
    const size_t at = size_t(word) * m_aside + size_t(y);
    const uint64_t mask = m_mask[at];
    const uint64_t filled = m_filled[at];
    const uint64_t open = mask & ~filled;
    if (open == 0)
        return;
    uint64_t seeds = extra;
    if (word > 0)
        seeds |= m_filled[at - m_aside] >> 63;
    if (word + 1 < m_words)
        seeds |= m_filled[at + m_aside] << 63;
    if (y > 0)
        seeds |= reachFrom(at - 1, word);
    if (y + 1 < m_height)
        seeds |= reachFrom(at + 1, word);
    seeds &= open;
    if (seeds == 0)
        return;
    const uint64_t grown = Spread(seeds, mask) & ~filled;
    m_filled[at] = filled | grown;
    m_count += Ones(grown);
    offerAside(y, word, grown);
    chase(y, word, grown, 1);
    chase(y, word, grown, -1);
}

// What new bits of word `word` in row y reach in the words beside it, in
// that row and, eight ways, in the rows above and below.
inline void TBitFill::offerAside(int y, int word, uint64_t grown)
{
    if (word > 0 && (grown & 1)) {
        offer(y, word - 1, Top);
        if (m_eight) {
            if (y > 0)
                offer(y - 1, word - 1, Top);
            if (y + 1 < m_height)
                offer(y + 1, word - 1, Top);
        }
    }
    if (word + 1 < m_words && (grown & Top)) {
        offer(y, word + 1, 1);
        if (m_eight) {
            if (y > 0)
                offer(y - 1, word + 1, 1);
            if (y + 1 < m_height)
                offer(y + 1, word + 1, 1);
        }
    }
}

// From new bits of a word on up or down the same word, row after row, for
// as long as each row gains bits: a shape of tall thin stretches (a comb,
// a serpentine) then costs a few instructions a row, read on through
// memory, not a turn of the worklist. What a row's new bits reach
// elsewhere (back where the chase came from, the words beside) is offered
// to the worklist as usual.
void TBitFill::chase(int y, int word, uint64_t grown, int dy)
{
    const size_t column = size_t(word) * m_aside;
    int64_t count = 0;
    uint64_t counted = 0; // the bits `ones` was counted for: a stroke keeps its width
    int ones = 0;
    for (int next = y + dy; next >= 0 && next < m_height && grown != 0; next += dy) {
        // Straight on down a stroke: the same bits row after row and
        // nothing beside them in the mask, so nothing spreads and nothing
        // is offered back or aside (what lies beside the last row's bits is
        // either no part of the mask or filled already); a row is two loads
        // and a store.
        if (grown == counted) {
            const uint64_t side = ((grown << 1) | (grown >> 1)) & ~grown;
            // A stroke on a word's first or last bit has a side in the word
            // beside, where the mask must be empty too.
            const uint64_t* before = (grown & 1) && word > 0 ? m_mask - m_aside : nullptr;
            const uint64_t* after = (grown & Top) && word + 1 < m_words ? m_mask + m_aside : nullptr;
            const int start = next;
            // A row goes on the stroke when nothing lies beside it and all
            // of it is still to fill: both are bits that must be 0, so four
            // rows are tested with one branch.
            const auto straight = [&](auto besides, bool wide) {
                const auto stops = [&](size_t at) {
                    return (m_mask[at] & side) | ((~m_mask[at] | m_filled[at]) & grown) | besides(at);
                };
                // Four rows from `first` up: all on the stroke, then filled.
                const auto four = [&](size_t first) {
                    const uint64_t* mask = m_mask + first;
                    uint64_t* filled = m_filled + first;
                    uint64_t f[4];
                    uint64_t stop = 0;
                    for (size_t k = 0; k < 4; ++k) {
                        f[k] = filled[k];
                        stop |= (mask[k] & side) | ((~mask[k] | f[k]) & grown) | besides(first + k);
                    }
                    if (stop != 0)
                        return false;
                    for (size_t k = 0; k < 4; ++k)
                        filled[k] = f[k] | grown;
                    return true;
                };
#ifdef ZAVIK_AVX2_STROKES
                if (wide)
                    next = StrokeRowsAvx2(m_mask + column, m_filled + column, next, m_height, dy, grown, side);
                else
#endif
                if (dy > 0) {
                    while (next + 4 <= m_height && four(column + size_t(next)))
                        next += 4;
                } else {
                    while (next >= 3 && four(column + size_t(next) - 3))
                        next -= 4;
                }
                for (; next >= 0 && next < m_height; next += dy) {
                    const size_t at = column + size_t(next);
                    if (stops(at) != 0)
                        break;
                    m_filled[at] |= grown;
                }
            };
#ifdef ZAVIK_AVX2_STROKES
            const bool wide = HasAvx2;
#else
            const bool wide = false;
#endif
            if (!before && !after)
                straight([](size_t) { return uint64_t{0}; }, wide);
            else
                straight([&](size_t at) { return (before ? before[at] & Top : 0) | (after ? after[at] & 1 : 0); },
                         false);
            count += int64_t{ones} * ((next - start) * dy);
            if (next < 0 || next >= m_height)
                break;
        }
        const size_t at = column + size_t(next);
        const uint64_t mask = m_mask[at];
        const uint64_t filled = m_filled[at];
        const uint64_t reach = m_eight ? grown | (grown << 1) | (grown >> 1) : grown;
        const uint64_t seeds = reach & mask & ~filled;
        if (seeds == 0)
            break;
        const uint64_t before = grown;
        // Nothing beside the seeds to spread to: they are all that grows.
        const bool alone = (mask & ((seeds << 1) | (seeds >> 1)) & ~seeds) == 0;
        grown = alone ? seeds : Spread(seeds, mask) & ~filled;
        m_filled[at] = filled | grown;
        if (grown != counted) {
            counted = grown;
            ones = Ones(grown);
        }
        count += ones;
        // Straight on down a stroke (four ways), the new bits lie under
        // the last row's, which are filled: nothing to offer back.
        const uint64_t back = m_eight ? grown | (grown << 1) | (grown >> 1) : grown & ~before;
        if (back != 0)
            offer(next - dy, word, back);
        if (grown & (Top | 1))
            offerAside(next, word, grown);
    }
    m_count += count;
}

// A word, then the words beside it while a stretch runs on into them;
// returns the last word looked at to the right.
int TBitFill::growOn(int y, int word, uint64_t extra)
{
    const size_t row = size_t(y);
    const auto filled = [&](int k) { return m_filled[size_t(k) * m_aside + row]; };
    const auto open = [&](int k) { return m_mask[size_t(k) * m_aside + row] & ~filled(k); };
    grow(y, word, extra);
    for (int k = word - 1; k >= 0 && (filled(k + 1) & 1) && (open(k) & Top); --k) {
        unmark(y, k);
        grow(y, k, 0);
    }
    int k = word + 1;
    for (; k < m_words && (filled(k - 1) & Top) && (open(k) & 1); ++k) {
        unmark(y, k);
        grow(y, k, 0);
    }
    return k - 1;
}

void TBitFill::visitRow(int y, int seedWord, uint64_t seedBits)
{
    if (seedWord >= 0) {
        unmark(y, seedWord);
        growOn(y, seedWord, seedBits);
    }
    for (int word = nextMarked(y, 0); word < m_words; word = nextMarked(y, word + 1)) {
        unmark(y, word);
        word = growOn(y, word, 0);
    }
}

void TBitFill::seed(int y, int word, uint64_t bits)
{
    visitRow(y, word, bits);
}

int64_t TBitFill::drain()
{
    while (!m_rows.empty()) {
        const int y = m_rows.back();
        m_rows.pop_back();
        m_waiting[size_t(y)] = 0;
        visitRow(y, -1, 0);
    }
    const int64_t count = m_count;
    m_count = 0;
    return count;
}

int64_t TBitFill::fill(int y, int word, uint64_t bits)
{
    seed(y, word, bits);
    return drain();
}
