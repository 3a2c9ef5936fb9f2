#include "document/WebpLossless.h"

#include "document/ZavikError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace {

[[noreturn]] void NotValid()
{
    throw ZavikError(QStringLiteral("WebP image is not valid"));
}

// The stream's bits, least significant first, taken from the source a
// buffer at a time. Bits asked for past the end read as zero until they are
// consumed; consuming one is the end of a damaged stream.
class TBits {
public:
    explicit TBits(const TWebpBytes& source) : m_source(source), m_buffer(BufferSize) {}

    // At least 32 bits ready to peek at.
    void fill()
    {
        if (m_count >= 32)
            return;
        if (m_end - m_at < 8)
            refill();
        if (m_end - m_at >= 8) {
            // Eight bytes at once; the bits of the bytes past the ones counted
            // are the stream's own next bits, so they may stay in the buffer.
            uint64_t word;
            std::memcpy(&word, m_buffer.data() + m_at, 8);
            if constexpr (std::endian::native == std::endian::big)
                word = __builtin_bswap64(word);
            m_bits |= word << m_count;
            const int bytes = (63 - m_count) >> 3;
            m_at += size_t(bytes);
            m_count += bytes * 8;
            return;
        }
        while (m_count <= 56) {
            if (m_at < m_end) {
                m_bits |= uint64_t{m_buffer[m_at++]} << m_count;
            } else {
                m_padding += 8;
            }
            m_count += 8;
        }
    }
    uint32_t peek() const { return uint32_t(m_bits); }
    void skip(int bits)
    {
        m_bits >>= bits;
        m_count -= bits;
        if (m_count < m_padding) [[unlikely]]
            NotValid(); // the stream ended before the picture
    }
    // Up to 32 bits.
    uint32_t read(int bits)
    {
        if (bits == 0)
            return 0;
        fill();
        const uint32_t value = uint32_t(m_bits & ((uint64_t{1} << bits) - 1));
        skip(bits);
        return value;
    }

private:
    static constexpr size_t BufferSize = 64 * 1024;

    void refill()
    {
        if (m_done)
            return;
        const size_t kept = m_end - m_at;
        std::memmove(m_buffer.data(), m_buffer.data() + m_at, kept);
        m_at = 0;
        m_end = kept;
        while (m_end < BufferSize) {
            const size_t got = m_source(m_buffer.data() + m_end, BufferSize - m_end);
            if (got == 0) {
                m_done = true;
                break;
            }
            m_end += got;
        }
    }

    const TWebpBytes& m_source;
    std::vector<uint8_t> m_buffer;
    size_t m_at = 0;
    size_t m_end = 0;
    bool m_done = false;
    uint64_t m_bits = 0;
    int m_count = 0;   // bits in m_bits
    int m_padding = 0; // of them, the zeros past the stream's end
};

// A canonical prefix code as a table: eight bits look up a symbol or a
// second table for the longer codes.
class TPrefixCode {
public:
    // False when the lengths make no complete code. A code of one symbol
    // takes no bits at all.
    bool build(const uint8_t* lengths, int symbols);

    int read(TBits& bits) const
    {
        bits.fill();
        return readFilled(bits);
    }
    // With at least 15 bits ready.
    int readFilled(TBits& bits) const
    {
        const uint32_t peeked = bits.peek();
        TEntry entry = m_table[peeked & m_rootMask];
        if (entry.bits > RootBits) {
            bits.skip(RootBits);
            entry = m_table[entry.value + ((peeked >> RootBits) & ((1u << (entry.bits - RootBits)) - 1))];
        }
        bits.skip(entry.bits);
        return entry.value;
    }

private:
    static constexpr int RootBits = 8;
    static constexpr uint32_t RootMask = (1u << RootBits) - 1;
    struct TEntry {
        uint16_t value; // a symbol, or where a second table starts
        uint8_t bits;   // the code's length; beyond RootBits, a second table's
    };
    std::vector<TEntry> m_table;
    // A code no longer than eight bits needs a table only as long as its
    // longest code (one entry for a single symbol): pictures with many code
    // groups hold thousands of them.
    uint32_t m_rootMask = 0;
};

bool TPrefixCode::build(const uint8_t* lengths, int symbols)
{
    constexpr int MaxLength = 15;
    std::array<int, MaxLength + 1> count{};
    int used = 0;
    int last = 0;
    for (int s = 0; s < symbols; ++s) {
        if (lengths[s]) {
            ++count[lengths[s]];
            ++used;
            last = s;
        }
    }
    if (used == 0)
        return false;
    if (used == 1) {
        m_table.assign(1, TEntry{uint16_t(last), 0});
        m_rootMask = 0;
        return true;
    }
    int left = 1;
    for (int length = 1; length <= MaxLength; ++length) {
        left = 2 * left - count[size_t(length)];
        if (left < 0)
            return false; // over-subscribed
    }
    if (left != 0)
        return false; // incomplete
    int longest = MaxLength;
    while (count[size_t(longest)] == 0)
        --longest;
    const int rootBits = std::min(longest, RootBits);
    m_rootMask = (1u << rootBits) - 1;

    std::array<uint32_t, MaxLength + 1> first{};
    for (int length = 1, code = 0; length <= MaxLength; ++length) {
        code = (code + count[size_t(length - 1)]) << 1;
        first[size_t(length)] = uint32_t(code);
    }
    const auto reversed = [](uint32_t code, int length) {
        uint32_t r = 0;
        for (int i = 0; i < length; ++i, code >>= 1)
            r = (r << 1) | (code & 1);
        return r;
    };
    // The second tables: as many index bits as the longest code sharing
    // their first eight bits has beyond them.
    std::array<uint8_t, RootMask + 1> secondBits{};
    std::array<uint32_t, MaxLength + 1> next = first;
    for (int s = 0; s < symbols; ++s) {
        const int length = lengths[s];
        if (length > RootBits) {
            const uint32_t root = reversed(next[size_t(length)]++, length) & RootMask;
            secondBits[root] = std::max<uint8_t>(secondBits[root], uint8_t(length - RootBits));
        }
    }
    size_t size = size_t{m_rootMask} + 1;
    std::array<uint32_t, RootMask + 1> secondAt{};
    for (uint32_t root = 0; root <= RootMask; ++root) {
        if (secondBits[root]) {
            secondAt[root] = uint32_t(size);
            size += size_t{1} << secondBits[root];
        }
    }
    m_table.assign(size, TEntry{0, 0});
    for (uint32_t root = 0; root <= RootMask; ++root) {
        if (secondBits[root])
            m_table[root] = TEntry{uint16_t(secondAt[root]), uint8_t(RootBits + secondBits[root])};
    }
    next = first;
    for (int s = 0; s < symbols; ++s) {
        const int length = lengths[s];
        if (!length)
            continue;
        const uint32_t code = reversed(next[size_t(length)]++, length);
        if (length <= RootBits) {
            for (uint32_t k = code; k <= m_rootMask; k += 1u << length)
                m_table[k] = TEntry{uint16_t(s), uint8_t(length)};
        } else {
            const uint32_t root = code & RootMask;
            const uint32_t span = 1u << secondBits[root];
            for (uint32_t k = code >> RootBits; k < span; k += 1u << (length - RootBits))
                m_table[secondAt[root] + k] = TEntry{uint16_t(s), uint8_t(length - RootBits)};
        }
    }
    return true;
}

// The five codes a stretch of pixels is read with.
struct TCodeGroup {
    TPrefixCode green; // green, a back reference's length, or a cached colour
    TPrefixCode red;
    TPrefixCode blue;
    TPrefixCode alpha;
    TPrefixCode distance;
};

constexpr int Literals = 256;
constexpr int LengthCodes = 24;
constexpr int DistanceCodes = 40;
constexpr int MaxCacheBits = 11;

TPrefixCode ReadPrefixCode(TBits& bits, int alphabet)
{
    std::vector<uint8_t> lengths(size_t(std::max(alphabet, Literals)), 0);
    if (bits.read(1)) {
        // One or two symbols written as they are; one beyond the alphabet
        // stands for nothing.
        const int symbols = int(bits.read(1)) + 1;
        const int firstBits = bits.read(1) ? 8 : 1;
        lengths[bits.read(firstBits)] = 1;
        if (symbols == 2)
            lengths[bits.read(8)] = 1;
    } else {
        static constexpr std::array<uint8_t, 19> Order = {17, 18, 0, 1, 2, 3, 4, 5, 16, 6,
                                                          7, 8, 9, 10, 11, 12, 13, 14, 15};
        std::array<uint8_t, 19> lengthLengths{};
        const int coded = 4 + int(bits.read(4));
        for (int i = 0; i < coded; ++i)
            lengthLengths[Order[size_t(i)]] = uint8_t(bits.read(3));
        TPrefixCode lengthCode;
        if (!lengthCode.build(lengthLengths.data(), 19))
            NotValid();
        int left = alphabet;
        if (bits.read(1)) {
            const int width = 2 + 2 * int(bits.read(3));
            left = 2 + int(bits.read(width));
            if (left > alphabet)
                NotValid();
        }
        int previous = 8;
        for (int s = 0; s < alphabet && left-- > 0;) {
            const int code = lengthCode.read(bits);
            if (code < 16) {
                lengths[size_t(s++)] = uint8_t(code);
                if (code)
                    previous = code;
                continue;
            }
            static constexpr int ExtraBits[3] = {2, 3, 7};
            static constexpr int Offsets[3] = {3, 3, 11};
            const int repeat = int(bits.read(ExtraBits[code - 16])) + Offsets[code - 16];
            if (s + repeat > alphabet)
                NotValid();
            std::fill_n(lengths.begin() + s, repeat, uint8_t(code == 16 ? previous : 0));
            s += repeat;
        }
    }
    TPrefixCode code;
    if (!code.build(lengths.data(), alphabet))
        NotValid();
    return code;
}

void ReadCodeGroup(TBits& bits, int cacheBits, TCodeGroup& group)
{
    group.green = ReadPrefixCode(bits, Literals + LengthCodes + (cacheBits ? 1 << cacheBits : 0));
    group.red = ReadPrefixCode(bits, Literals);
    group.blue = ReadPrefixCode(bits, Literals);
    group.alpha = ReadPrefixCode(bits, Literals);
    group.distance = ReadPrefixCode(bits, DistanceCodes);
}

// A length or a distance: a prefix symbol and its extra bits.
int PrefixValue(TBits& bits, int symbol)
{
    if (symbol < 4)
        return symbol + 1;
    const int extra = (symbol - 2) >> 1;
    const int offset = (2 + (symbol & 1)) << extra;
    return offset + int(bits.read(extra)) + 1;
}

// The 120 nearest pixels, as (dx, dy) back from the one being written.
constexpr std::array<std::array<int8_t, 2>, 120> Neighbours = {{
    {0, 1},  {1, 0},  {1, 1},  {-1, 1}, {0, 2},  {2, 0},  {1, 2},  {-1, 2}, {2, 1},  {-2, 1}, {2, 2},  {-2, 2},
    {0, 3},  {3, 0},  {1, 3},  {-1, 3}, {3, 1},  {-3, 1}, {2, 3},  {-2, 3}, {3, 2},  {-3, 2}, {0, 4},  {4, 0},
    {1, 4},  {-1, 4}, {4, 1},  {-4, 1}, {3, 3},  {-3, 3}, {2, 4},  {-2, 4}, {4, 2},  {-4, 2}, {0, 5},  {3, 4},
    {-3, 4}, {4, 3},  {-4, 3}, {5, 0},  {1, 5},  {-1, 5}, {5, 1},  {-5, 1}, {2, 5},  {-2, 5}, {5, 2},  {-5, 2},
    {4, 4},  {-4, 4}, {3, 5},  {-3, 5}, {5, 3},  {-5, 3}, {0, 6},  {6, 0},  {1, 6},  {-1, 6}, {6, 1},  {-6, 1},
    {2, 6},  {-2, 6}, {6, 2},  {-6, 2}, {4, 5},  {-4, 5}, {5, 4},  {-5, 4}, {3, 6},  {-3, 6}, {6, 3},  {-6, 3},
    {0, 7},  {7, 0},  {1, 7},  {-1, 7}, {5, 5},  {-5, 5}, {7, 1},  {-7, 1}, {4, 6},  {-4, 6}, {6, 4},  {-6, 4},
    {2, 7},  {-2, 7}, {7, 2},  {-7, 2}, {3, 7},  {-3, 7}, {7, 3},  {-7, 3}, {5, 6},  {-5, 6}, {6, 5},  {-6, 5},
    {8, 0},  {4, 7},  {-4, 7}, {7, 4},  {-7, 4}, {8, 1},  {8, 2},  {6, 6},  {-6, 6}, {8, 3},  {5, 7},  {-5, 7},
    {7, 5},  {-7, 5}, {8, 4},  {6, 7},  {-6, 7}, {7, 6},  {-7, 6}, {8, 5},  {7, 7},  {-7, 7}, {8, 6},  {8, 7},
}};

int64_t Distance(int width, int code)
{
    if (code > int(Neighbours.size()))
        return code - int(Neighbours.size());
    const auto& [dx, dy] = Neighbours[size_t(code - 1)];
    return std::max<int64_t>(1, int64_t{dx} + int64_t{dy} * width);
}

int32_t Subsampled(int32_t size, int bits)
{
    return (size + (1 << bits) - 1) >> bits;
}

uint32_t AddPixels(uint32_t a, uint32_t b)
{
    return (((a & 0xff00ff00u) + (b & 0xff00ff00u)) & 0xff00ff00u)
        | (((a & 0x00ff00ffu) + (b & 0x00ff00ffu)) & 0x00ff00ffu);
}

uint32_t Average2(uint32_t a, uint32_t b)
{
    return (((a ^ b) & 0xfefefefeu) >> 1) + (a & b);
}

int Channel(uint32_t pixel, int shift)
{
    return int((pixel >> shift) & 0xff);
}

uint32_t Clip255(int v)
{
    return uint32_t(std::clamp(v, 0, 255));
}

uint32_t Select(uint32_t left, uint32_t top, uint32_t topLeft)
{
    int towardsLeft = 0; // how far the gradient's guess is from the left pixel, less from the top
    for (int shift = 0; shift < 32; shift += 8) {
        const int tl = Channel(topLeft, shift);
        towardsLeft += std::abs(Channel(top, shift) - tl) - std::abs(Channel(left, shift) - tl);
    }
    return towardsLeft < 0 ? left : top;
}

uint32_t ClampAddSubtractFull(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= Clip255(Channel(a, shift) + Channel(b, shift) - Channel(c, shift)) << shift;
    return out;
}

uint32_t ClampAddSubtractHalf(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = Channel(a, shift);
        out |= Clip255(ca + (ca - Channel(b, shift)) / 2) << shift;
    }
    return out;
}

uint32_t Predicted(int mode, uint32_t left, uint32_t top, uint32_t topLeft, uint32_t topRight)
{
    switch (mode) {
    case 1: return left;
    case 2: return top;
    case 3: return topRight;
    case 4: return topLeft;
    case 5: return Average2(Average2(left, topRight), top);
    case 6: return Average2(left, topLeft);
    case 7: return Average2(left, top);
    case 8: return Average2(topLeft, top);
    case 9: return Average2(top, topRight);
    case 10: return Average2(Average2(left, topLeft), Average2(top, topRight));
    case 11: return Select(left, top, topLeft);
    case 12: return ClampAddSubtractFull(left, top, topLeft);
    case 13: return ClampAddSubtractHalf(Average2(left, top), topLeft);
    default: return 0xff000000u; // 0, and 14 and 15 that no encoder writes
    }
}

// Pixels [from, to) of a row whose block predicts with `Mode`; the last
// column's top-right neighbour is the row's first pixel.
template <int Mode>
void PredictRun(const uint32_t* in, uint32_t* out, const uint32_t* up, int32_t from, int32_t to, int32_t width)
{
    const int32_t inner = std::min(to, width - 1);
    for (int32_t x = from; x < inner; ++x)
        out[x] = AddPixels(in[x], Predicted(Mode, out[x - 1], up[x], up[x - 1], up[x + 1]));
    if (to == width)
        out[width - 1] = AddPixels(in[width - 1], Predicted(Mode, out[width - 2], up[width - 1], up[width - 2], out[0]));
}

using TPredictRun = void (*)(const uint32_t*, uint32_t*, const uint32_t*, int32_t, int32_t, int32_t);
constexpr std::array<TPredictRun, 16> PredictRuns = {
    PredictRun<0>,  PredictRun<1>,  PredictRun<2>,  PredictRun<3>, PredictRun<4>,  PredictRun<5>,
    PredictRun<6>,  PredictRun<7>,  PredictRun<8>,  PredictRun<9>, PredictRun<10>, PredictRun<11>,
    PredictRun<12>, PredictRun<13>, PredictRun<14>, PredictRun<15>,
};

int ColourDelta(uint8_t factor, uint8_t colour)
{
    return (int(int8_t(factor)) * int(int8_t(colour))) >> 5;
}

enum class TTransformKind : uint8_t { Predictor = 0, Colour = 1, SubtractGreen = 2, ColourIndexing = 3 };

// One of the transforms the encoder applied, undone a row at a time.
struct TTransform {
    TTransformKind kind{};
    int bits = 0;           // a block's size, or (colour indexing) pixels packed in one
    int32_t width = 0;      // of the rows it makes
    int32_t inWidth = 0;    // of the rows it is given
    int32_t blocksWide = 0; // of its image
    std::vector<uint32_t> image; // the blocks' modes or factors, or the colour table
    std::vector<uint32_t> row;
    std::vector<uint32_t> above; // the row it made before (the predictor's)

    const uint32_t* undo(const uint32_t* in, int32_t y);
};

const uint32_t* TTransform::undo(const uint32_t* in, int32_t y)
{
    uint32_t* out = row.data();
    switch (kind) {
    case TTransformKind::SubtractGreen:
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t green = (in[x] >> 8) & 0xff;
            out[x] = AddPixels(in[x], green << 16 | green);
        }
        break;
    case TTransformKind::Colour: {
        const uint32_t* factors = image.data() + int64_t{y >> bits} * blocksWide;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t f = factors[x >> bits];
            const uint32_t argb = in[x];
            const uint8_t green = uint8_t(argb >> 8);
            const int red = (int((argb >> 16) & 0xff) + ColourDelta(uint8_t(f), green)) & 0xff;
            const int blue = (int(argb & 0xff) + ColourDelta(uint8_t(f >> 8), green)
                              + ColourDelta(uint8_t(f >> 16), uint8_t(red)))
                & 0xff;
            out[x] = (argb & 0xff00ff00u) | uint32_t(red) << 16 | uint32_t(blue);
        }
        break;
    }
    case TTransformKind::Predictor: {
        std::swap(row, above);
        out = row.data();
        const uint32_t* up = above.data();
        if (y == 0) {
            out[0] = AddPixels(in[0], 0xff000000u);
            for (int32_t x = 1; x < width; ++x)
                out[x] = AddPixels(in[x], out[x - 1]);
            break;
        }
        out[0] = AddPixels(in[0], up[0]);
        const uint32_t* modes = image.data() + int64_t{y >> bits} * blocksWide;
        for (int32_t x = 1; x < width;) {
            const int32_t end = std::min(width, ((x >> bits) + 1) << bits);
            PredictRuns[(modes[x >> bits] >> 8) & 0xf](in, out, up, x, end, width);
            x = end;
        }
        break;
    }
    case TTransformKind::ColourIndexing: {
        const uint32_t* table = image.data();
        if (bits == 0) {
            for (int32_t x = 0; x < width; ++x)
                out[x] = table[(in[x] >> 8) & 0xff];
            break;
        }
        const int indexBits = 8 >> bits;
        const uint32_t indexMask = (1u << indexBits) - 1;
        const int32_t packMask = (1 << bits) - 1;
        uint32_t packed = 0;
        for (int32_t x = 0; x < width; ++x) {
            if ((x & packMask) == 0)
                packed = (in[x >> bits] >> 8) & 0xff;
            out[x] = table[packed & indexMask];
            packed >>= indexBits;
        }
        break;
    }
    }
    return out;
}

class TDecoder {
public:
    TDecoder(const TWebpBytes& read, int32_t width, int32_t height, const TWebpRow& row)
        : m_bits(read), m_width(width), m_height(height), m_row(row)
    {
    }
    void decode();

private:
    // An image in the stream: the picture itself (the main one) or one of
    // the small ones that steer its decoding, kept whole.
    std::vector<uint32_t> readImage(int32_t width, int32_t height, bool main);
    void readTransform(int32_t& width);
    template <bool Main>
    void readPixels(int32_t width, int32_t height, int cacheBits, const std::vector<TCodeGroup>& groups,
                    const std::vector<uint32_t>& groupOf, int groupBits, uint32_t* pixels, uint32_t mask);
    void emitRow(const uint32_t* pixels, uint32_t mask, int32_t width, int32_t y);

    TBits m_bits;
    int32_t m_width;
    int32_t m_height;
    const TWebpRow& m_row;
    std::vector<TTransform> m_transforms;
    std::vector<uint32_t> m_coded; // a row of the main image, unwrapped from the window
};

void TDecoder::decode()
{
    if (m_bits.read(8) != 0x2f)
        NotValid();
    const int32_t width = int32_t(m_bits.read(14)) + 1;
    const int32_t height = int32_t(m_bits.read(14)) + 1;
    m_bits.read(1); // whether alpha is used: a hint only
    if (m_bits.read(3) != 0 || width != m_width || height != m_height)
        NotValid();
    int32_t coded = width;
    while (m_bits.read(1))
        readTransform(coded);
    readImage(coded, height, true);
}

void TDecoder::readTransform(int32_t& width)
{
    TTransform t;
    t.kind = TTransformKind(m_bits.read(2));
    for (const TTransform& seen : m_transforms) {
        if (seen.kind == t.kind)
            NotValid(); // each at most once
    }
    t.width = width;
    t.inWidth = width;
    switch (t.kind) {
    case TTransformKind::Predictor:
    case TTransformKind::Colour:
        t.bits = int(m_bits.read(3)) + 2;
        t.blocksWide = Subsampled(width, t.bits);
        t.image = readImage(t.blocksWide, Subsampled(m_height, t.bits), false);
        break;
    case TTransformKind::SubtractGreen:
        break;
    case TTransformKind::ColourIndexing: {
        const int colours = int(m_bits.read(8)) + 1;
        t.bits = colours > 16 ? 0 : colours > 4 ? 1 : colours > 2 ? 2 : 3;
        std::vector<uint32_t> deltas = readImage(colours, 1, false);
        // The table is stored as differences; indices past it are transparent black.
        t.image.assign(size_t{1} << (8 >> t.bits), 0);
        uint32_t colour = 0;
        for (int i = 0; i < colours; ++i)
            t.image[size_t(i)] = colour = AddPixels(colour, deltas[size_t(i)]);
        t.inWidth = Subsampled(width, t.bits);
        width = t.inWidth;
        break;
    }
    }
    t.row.resize(size_t(t.width));
    if (t.kind == TTransformKind::Predictor)
        t.above.resize(size_t(t.width));
    m_transforms.push_back(std::move(t));
}

std::vector<uint32_t> TDecoder::readImage(int32_t width, int32_t height, bool main)
{
    int cacheBits = 0;
    if (m_bits.read(1)) {
        cacheBits = int(m_bits.read(4));
        if (cacheBits < 1 || cacheBits > MaxCacheBits)
            NotValid();
    }
    // Which code group each block of the main image is read with; the
    // groups no block uses are read and dropped.
    std::vector<uint32_t> groupOf;
    int groupBits = 0;
    uint32_t groups = 1;
    std::vector<int32_t> kept(1, 0);
    if (main && m_bits.read(1)) {
        groupBits = int(m_bits.read(3)) + 2;
        groupOf = readImage(Subsampled(width, groupBits), Subsampled(height, groupBits), false);
        groups = 0;
        for (uint32_t& g : groupOf) {
            g = (g >> 8) & 0xffff;
            groups = std::max(groups, g + 1);
        }
        kept.assign(groups, -1);
        int32_t next = 0;
        for (uint32_t& g : groupOf) {
            if (kept[g] < 0)
                kept[g] = next++;
            g = uint32_t(kept[g]);
        }
    }
    std::vector<TCodeGroup> codes(size_t(*std::max_element(kept.begin(), kept.end()) + 1));
    TCodeGroup dropped;
    for (uint32_t g = 0; g < groups; ++g)
        ReadCodeGroup(m_bits, cacheBits, kept[g] < 0 ? dropped : codes[size_t(kept[g])]);

    const int64_t total = int64_t{width} * height;
    if (!main) {
        std::vector<uint32_t> image(static_cast<size_t>(total));
        readPixels<false>(width, height, cacheBits, codes, groupOf, groupBits, image.data(), ~0u);
        return image;
    }
    // Back references reach at most 2^20 pixels back: a window that size
    // holds all the picture they can still copy from.
    constexpr int64_t MaxWindow = int64_t{1} << 20;
    const int64_t window = std::min<int64_t>(MaxWindow, int64_t(std::bit_ceil(uint64_t(total))));
    std::vector<uint32_t> pixels(static_cast<size_t>(window));
    m_coded.resize(size_t(width));
    readPixels<true>(width, height, cacheBits, codes, groupOf, groupBits, pixels.data(), uint32_t(window - 1));
    return {};
}

void TDecoder::emitRow(const uint32_t* pixels, uint32_t mask, int32_t width, int32_t y)
{
    const uint32_t start = uint32_t(int64_t{y} * width) & mask;
    const uint32_t first = std::min<uint32_t>(uint32_t(width), mask + 1 - start);
    std::copy_n(pixels + start, first, m_coded.data());
    std::copy_n(pixels, uint32_t(width) - first, m_coded.data() + first);
    const uint32_t* row = m_coded.data();
    for (auto t = m_transforms.rbegin(); t != m_transforms.rend(); ++t)
        row = t->undo(row, y);
    m_row(y, row);
}

template <bool Main>
void TDecoder::readPixels(int32_t width, int32_t height, int cacheBits, const std::vector<TCodeGroup>& groups,
                          const std::vector<uint32_t>& groupOf, int groupBits, uint32_t* pixels, uint32_t mask)
{
    std::vector<uint32_t> cache(cacheBits ? size_t{1} << cacheBits : 0, 0);
    const int cacheShift = 32 - cacheBits;
    const auto remember = [&](uint32_t argb) {
        if (cacheBits)
            cache[(0x1e35a7bdu * argb) >> cacheShift] = argb;
    };
    const int64_t total = int64_t{width} * height;
    const int32_t blocksWide = groupOf.empty() ? 0 : Subsampled(width, groupBits);
    const int32_t blockMask = (1 << groupBits) - 1;
    const auto groupAt = [&](int32_t x, int32_t y) -> const TCodeGroup& {
        if (groupOf.empty())
            return groups[0];
        return groups[groupOf[size_t(int64_t{y >> groupBits} * blocksWide + (x >> groupBits))]];
    };
    int64_t at = 0;
    int32_t x = 0;
    int32_t y = 0;
    const TCodeGroup* group = &groupAt(0, 0);
    const auto advance = [&](int64_t count) {
        at += count;
        x += int32_t(count);
        while (x >= width) {
            x -= width;
            if constexpr (Main)
                emitRow(pixels, mask, width, y);
            ++y;
        }
    };
    while (at < total) {
        if (!groupOf.empty() && (x & blockMask) == 0)
            group = &groupAt(x, y);
        // Two codes of at most 15 bits each to every fill.
        m_bits.fill();
        const int symbol = group->green.readFilled(m_bits);
        if (symbol < Literals) {
            const uint32_t red = uint32_t(group->red.readFilled(m_bits));
            m_bits.fill();
            const uint32_t blue = uint32_t(group->blue.readFilled(m_bits));
            const uint32_t alpha = uint32_t(group->alpha.readFilled(m_bits));
            const uint32_t argb = alpha << 24 | red << 16 | uint32_t(symbol) << 8 | blue;
            pixels[uint32_t(at) & mask] = argb;
            remember(argb);
            advance(1);
        } else if (symbol < Literals + LengthCodes) {
            const int length = PrefixValue(m_bits, symbol - Literals);
            const int distanceSymbol = group->distance.read(m_bits);
            const int64_t distance = Distance(width, PrefixValue(m_bits, distanceSymbol));
            if (distance > at || length > total - at)
                NotValid();
            for (int i = 0; i < length; ++i) {
                const uint32_t argb = pixels[uint32_t(at + i - distance) & mask];
                pixels[uint32_t(at + i) & mask] = argb;
                remember(argb);
            }
            // Rows completed by the copy are handed on before the window
            // moves past them; a copy is at most 4096 pixels, far less.
            advance(length);
            if (at < total)
                group = &groupAt(x, y);
        } else {
            const uint32_t argb = cache[size_t(symbol - Literals - LengthCodes)];
            pixels[uint32_t(at) & mask] = argb;
            remember(argb);
            advance(1);
        }
    }
}

} // namespace

void DecodeLosslessWebp(const TWebpBytes& read, int32_t width, int32_t height, const TWebpRow& row)
{
    try {
        TDecoder(read, width, height, row).decode();
    } catch (const std::bad_alloc&) {
        throw ZavikError::OutOfMemory();
    }
}
