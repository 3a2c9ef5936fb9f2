/*
 * Keeps a picture as a 24-bit image stored blue, green, red and, for formats of any other depth, a
 * second copy of its rows in the file's own layout. TPixelFormat turns single pixels into colours
 * and back, and decodeFileRows uses it to fill the image from the kept rows. Blacken, copyRow and
 * Oriented change both copies together, while rowForFile settles differences by encoding afresh
 * the pixels whose shown colour no longer matches the kept one. The turning code at the end works
 * on bands of rows and knows nothing of colours, so it serves both copies.
 */
#include "document/Bitmap.h"

#include <algorithm>

#include "document/ZavikError.h"

#include <QLocale>

#include <bit>
#include <cstdlib>
#include <sys/mman.h>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

TPixelFormat TPixelFormat::Rgb24()
{
    return TPixelFormat{};
}

TPixelFormat TPixelFormat::Bgra32OverWhite()
{
    TPixelFormat format;
    format.bitsPerPixel = 32;
    format.bitfields = true;
    format.redMask = 0x00FF0000;
    format.greenMask = 0x0000FF00;
    format.blueMask = 0x000000FF;
    format.alphaMask = 0xFF000000;
    format.headerSize = 124;
    // The tail begins at byte 56 of the 124-byte header, so header offset 108 is index 52 here.
    // Whatever is not set below stays zero.
    format.headerTail = QByteArray(124 - 56, '\0');
    auto* tail = reinterpret_cast<uchar*>(format.headerTail.data());
    std::memcpy(tail, "BGRs", 4); // LCS_sRGB, little-endian
    tail[108 - 56] = 4;           // LCS_GM_IMAGES
    format.overWhite = true;
    return format;
}

// Gives 16-bit pixels five bits a channel with the top bit unused, and 32-bit pixels eight bits a
// channel with the top byte unused. Other depths, and alphaMask in every case, are left as they
// were.
void TPixelFormat::setDefaultMasks()
{
    if (bitsPerPixel == 16) {
        redMask = 0x7C00;
        greenMask = 0x03E0;
        blueMask = 0x001F;
    } else if (bitsPerPixel == 32) {
        redMask = 0x00FF0000;
        greenMask = 0x0000FF00;
        blueMask = 0x000000FF;
    }
}

namespace {

// Puts the word together byte by byte, lowest first, so the result depends neither on the host's
// byte order nor on the row's alignment. Widening x before multiplying keeps the offset from
// overflowing 32 bits. Any depth but 16 reads four bytes.
uint32_t ReadWord(const uchar* row, int32_t x, uint16_t bits)
{
    if (bits == 16) {
        const uchar* p = row + int64_t{x} * 2;
        return uint32_t{p[0]} | uint32_t{p[1]} << 8;
    }
    const uchar* p = row + int64_t{x} * 4;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void WriteWord(uchar* row, int32_t x, uint16_t bits, uint32_t value)
{
    uchar* p = row + int64_t{x} * (bits / 8);
    p[0] = uchar(value);
    p[1] = uchar(value >> 8);
    if (bits == 32) {
        p[2] = uchar(value >> 16);
        p[3] = uchar(value >> 24);
    }
}

// A channel is the bits of its mask, shifted down; it is scaled so that its
// largest value is 255. Masks need not be contiguous.
int ChannelFromWord(uint32_t word, uint32_t mask)
{
    // A missing channel reads as 0. Without this the maximum below would be 0 and the division
    // would fail.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint64_t maximum = mask >> shift;
    const uint64_t value = (word & mask) >> shift;
    // Sixty-four bits hold the product even for a mask of all 32 bits. Adding half the maximum
    // rounds to the nearest: under mask 0x7C00 a value of 16 gives (4080 + 15) / 31 = 132.
    return int((value * 255 + maximum / 2) / maximum);
}

// The way back from ChannelFromWord, also rounded to the nearest: 132 under mask 0x7C00 gives
// (4092 + 127) / 255 = 16, placed as 0x4000. The last masking drops bits that fall into the gaps
// of a mask that is not contiguous.
uint32_t WordFromChannel(int channel, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint64_t maximum = mask >> shift;
    const uint64_t value = (uint64_t(channel) * maximum + 127) / 255;
    return uint32_t(value << shift) & mask;
}

// The leftmost pixel of a byte sits in its highest bits: at 1 bit, pixel 5 is bit 2 of byte 0; at
// 4 bits, pixel 3 is the low half of byte 1.
uint32_t ReadIndex(const uchar* row, int32_t x, uint16_t bits)
{
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    default: return row[x];
    }
}

// Below 8 bits the byte is read, changed and written back, so the neighbouring pixels survive; the
// byte must therefore hold defined contents beforehand. At 1 bit any nonzero index sets the bit.
void WriteIndex(uchar* row, int32_t x, uint16_t bits, uint32_t index)
{
    switch (bits) {
    case 1: {
        const uchar bit = uchar(0x80 >> (x & 7));
        row[x >> 3] = index ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = uchar((row[x >> 1] & ~(0xF << shift)) | ((index & 0xF) << shift));
        break;
    }
    default: row[x] = uchar(index);
    }
}

// Painted pixels are opaque: where the palette has opaque entries, only
// they are candidates.
int NearestPaletteIndex(const QList<QRgb>& palette, QRgb colour)
{
    const bool anyOpaque = std::any_of(palette.begin(), palette.end(), [](QRgb c) { return qAlpha(c) == 255; });
    int best = 0;
    int bestDistance = INT32_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        if (anyOpaque && qAlpha(palette[i]) != 255)
            continue;
        const int dr = qRed(palette[i]) - qRed(colour);
        const int dg = qGreen(palette[i]) - qGreen(colour);
        const int db = qBlue(palette[i]) - qBlue(colour);
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison gives equal distances to the lowest index, and an empty palette
        // leaves the result at 0. The largest distance, 3 * 255 * 255 = 195,075, fits an int with
        // ease.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

} // namespace

QRgb TPixelFormat::decodeArgb(const uchar* row, int32_t x) const
{
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8: {
        const uint32_t index = ReadIndex(row, x, bitsPerPixel);
        // An index past the end of a short palette shows as black instead of reading outside the
        // list.
        return index < uint32_t(palette.size()) ? palette[index] : qRgb(0, 0, 0);
    }
    case 24: {
        const uchar* p = row + int64_t{x} * 3;
        return qRgb(p[2], p[1], p[0]);
    }
    default: {
        const uint32_t word = ReadWord(row, x, bitsPerPixel);
        // Without an alpha mask the pixel is opaque; ChannelFromWord would return 0 for it, which
        // means fully transparent.
        return qRgba(ChannelFromWord(word, redMask), ChannelFromWord(word, greenMask),
                     ChannelFromWord(word, blueMask), alphaMask ? ChannelFromWord(word, alphaMask) : 255);
    }
    }
}

// The result is opaque in every case, so two results can be compared with ==, as rowForFile does.
// With overWhite, black at alpha 128 becomes (0 + 255 * 127 + 127) / 255 = 127; without it the
// alpha is simply dropped.
QRgb TPixelFormat::decode(const uchar* row, int32_t x) const
{
    const QRgb c = decodeArgb(row, x);
    const int a = qAlpha(c);
    if (!overWhite || a == 255)
        return qRgb(qRed(c), qGreen(c), qBlue(c));
    // Over white: what a transparent pixel looks like on a white page.
    const auto over = [a](int channel) { return (channel * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(over(qRed(c)), over(qGreen(c)), over(qBlue(c)));
}

// Writes the same bits as encode for each pixel from fromX up to but not including toX, but
// searches the palette or builds the masked word once for the whole run.
void TPixelFormat::encodeRun(uchar* row, int32_t fromX, int32_t toX, QRgb colour) const
{
    if (fromX >= toX)
        return;
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8: {
        const uint32_t index = uint32_t(NearestPaletteIndex(palette, colour));
        for (int32_t x = fromX; x < toX; ++x)
            WriteIndex(row, x, bitsPerPixel, index);
        break;
    }
    case 24:
        for (int32_t x = fromX; x < toX; ++x)
            encode(row, x, colour);
        break;
    default: {
        const uint32_t word = WordFromChannel(qRed(colour), redMask) | WordFromChannel(qGreen(colour), greenMask)
            | WordFromChannel(qBlue(colour), blueMask) | opaqueBits();
        for (int32_t x = fromX; x < toX; ++x)
            WriteWord(row, x, bitsPerPixel, word);
    }
    }
}

void TPixelFormat::encode(uchar* row, int32_t x, QRgb colour) const
{
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
        WriteIndex(row, x, bitsPerPixel, uint32_t(NearestPaletteIndex(palette, colour)));
        break;
    case 24: {
        uchar* p = row + int64_t{x} * 3;
        p[0] = uchar(qBlue(colour));
        p[1] = uchar(qGreen(colour));
        p[2] = uchar(qRed(colour));
        break;
    }
    default:
        WriteWord(row, x, bitsPerPixel,
                  WordFromChannel(qRed(colour), redMask) | WordFromChannel(qGreen(colour), greenMask)
                      | WordFromChannel(qBlue(colour), blueMask) | opaqueBits());
    }
}

namespace {

// Pixel buffers of photo size are placed on huge pages where the system
// offers them: a 24-megapixel picture then costs a few dozen page faults
// instead of eighteen thousand, which on a virtual machine is most of the
// time it takes to open it.
constexpr size_t HugePage = size_t(2) << 20;

// Memory from aligned_alloc goes back through free. QImage calls this once the last image sharing
// the buffer is gone.
void FreePixels(void* pixels)
{
    std::free(pixels);
}

QImage AllocateImage(int32_t width, int32_t height)
{
    // Rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16.
    const qsizetype bytesPerLine = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
    const size_t bytes = size_t(bytesPerLine) * size_t(height);
    if (bytes < 4 * HugePage)
        return QImage(width, height, QImage::Format_BGR888);
    // The size is rounded up to whole huge pages because aligned_alloc expects a multiple of the
    // alignment.
    const size_t rounded = (bytes + HugePage - 1) & ~(HugePage - 1);
    void* pixels = std::aligned_alloc(HugePage, rounded);
    if (!pixels)
        return QImage();
#ifdef MADV_HUGEPAGE
    madvise(pixels, rounded, MADV_HUGEPAGE);
#endif
    QImage image(static_cast<uchar*>(pixels), width, height, bytesPerLine, QImage::Format_BGR888, FreePixels,
                 pixels);
    // A null image has not taken the buffer over, so it is released here.
    if (image.isNull())
        std::free(pixels);
    return image;
}

} // namespace

// Refuses sides of zero or less as well as too many pixels. Each side is held to the cap before
// the two are multiplied, so the 64-bit product is formed only from numbers already within it,
// whatever a file header claimed.
void TBitmap::CheckSize(int64_t width, int64_t height, int64_t maxPixels)
{
    if (width <= 0 || height <= 0 || width > maxPixels || height > maxPixels
        || width * height > maxPixels) {
        // The window says what the platform it imitates says; a script is
        // told the size and the cap.
        const QLocale english(QLocale::English);
        throw ZavikError(QStringLiteral("Out of memory"),
                         QStringLiteral("the picture is %1 x %2 pixels; Zavik takes pictures of up to %3 pixels")
                             .arg(english.toString(qlonglong(width)), english.toString(qlonglong(height)),
                                  english.toString(qlonglong(maxPixels))),
                         TErrorKind::SizeCap);
    }
}

// Checks the size before any memory is asked for, then obtains the image and, for depths other
// than 24, the file rows. A failure at any step throws, and the half-built bitmap frees what it
// holds. The image's pixels are not set here; the caller has to fill them.
TBitmap TBitmap::Allocate(int32_t width, int32_t height, TPixelFormat format, int64_t maxPixels,
                          TKeptRows keptRows)
{
    CheckSize(width, height, maxPixels);
    TBitmap bitmap;
    bitmap.m_image = AllocateImage(width, height);
    if (bitmap.m_image.isNull())
        throw ZavikError::OutOfMemory();
    if (format.bitsPerPixel != 24) {
        const int64_t stride = format.stride(width);
        bitmap.m_fileStride = stride;
        const int64_t bytes = stride * height;
        try {
            if (keptRows == TKeptRows::Zeroed) {
                // The padding at the end of each row is written to files as
                // it stands, and decoders fill only the pixels.
                bitmap.m_fileRows = QByteArray(qsizetype(bytes), '\0');
            } else {
                bitmap.m_fileRows = QByteArray(qsizetype(bytes), Qt::Uninitialized);
                // Huge pages before the first touch, as for the pixels.
                if (size_t(bytes) >= 4 * HugePage) {
                    // The array's data need not start on a huge page, and madvise wants an aligned
                    // address. Rounding the start up and the end down also keeps the advice to
                    // whole pages inside the array.
                    const auto start = (reinterpret_cast<uintptr_t>(bitmap.m_fileRows.data()) + HugePage - 1)
                        & ~uintptr_t(HugePage - 1);
                    const auto end = reinterpret_cast<uintptr_t>(bitmap.m_fileRows.data() + bytes) & ~uintptr_t(HugePage - 1);
#ifdef MADV_HUGEPAGE
                    if (end > start)
                        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
                }
                // On this path the pixel bytes stay unwritten until the caller fills them, and
                // only the rest of each row is cleared. Ten pixels of 1 bit use (10 + 7) / 8 = 2
                // bytes, so a stride of 4 leaves two to clear.
                const int64_t used = (int64_t{width} * format.bitsPerPixel + 7) / 8;
                if (used < stride)
                    for (int32_t y = 0; y < height; ++y)
                        std::memset(bitmap.m_fileRows.data() + y * stride + used, 0, size_t(stride - used));
            }
        } catch (const std::bad_alloc&) {
            // Turned into the same error as a failed image allocation, so callers have one case to
            // handle.
            throw ZavikError::OutOfMemory();
        }
    }
    bitmap.m_format = std::move(format);
    return bitmap;
}

TBitmap TBitmap::Blank(int32_t width, int32_t height)
{
    // At 24 bits there are no file rows to keep in step, so filling the image is enough.
    TBitmap bitmap = Allocate(width, height, TPixelFormat::Rgb24());
    bitmap.m_image.fill(Qt::white);
    return bitmap;
}

// Tells whether each kept pixel has a palette entry. No scan is needed when the palette covers
// every value the depth can hold, such as 16 entries at 4 bits; with 10 entries, the first index
// of 10 or more ends the search. Padding bits are not looked at.
bool TBitmap::indicesWithinPalette() const
{
    const uint16_t bits = m_format.bitsPerPixel;
    if (bits > 8 || !hasFileRows() || m_format.palette.size() >= (qsizetype(1) << bits))
        return true;
    const uint32_t entries = uint32_t(m_format.palette.size());
    const int32_t w = width();
    for (int32_t y = 0; y < height(); ++y) {
        const uchar* row = fileRow(y);
        if (bits == 8) {
            // Taking the row's maximum first leaves one comparison with the palette size per row
            // instead of one per pixel.
            uchar largest = 0;
            for (int32_t x = 0; x < w; ++x)
                largest = std::max(largest, row[x]);
            if (largest >= entries)
                return false;
            continue;
        }
        for (int32_t x = 0; x < w; ++x)
            if (ReadIndex(row, x, bits) >= entries)
                return false;
    }
    return true;
}

// Fills the image for rowCount rows from firstRow on. File rows must exist and the range must lie
// within the picture; neither is checked here. All three routes below must give the colours decode
// gives, or rowForFile would see untouched pixels as changed.
void TBitmap::decodeFileRows(int32_t firstRow, int32_t rowCount)
{
    const int32_t w = width();
    // The two layouts the readers of big pictures hand over, through a
    // table or a few multiplications a pixel instead of the general decode.
    if (m_format.bitsPerPixel == 8 && !m_format.palette.isEmpty()) {
        uchar table[256][3];
        // All 256 values go through decode, including those past a short palette, so any byte
        // found in a row has an entry in the table.
        for (int i = 0; i < 256; ++i) {
            const uchar index = uchar(i);
            const QRgb c = m_format.decode(&index, 0);
            table[i][0] = uchar(qBlue(c));
            table[i][1] = uchar(qGreen(c));
            table[i][2] = uchar(qRed(c));
        }
        for (int32_t y = firstRow; y < firstRow + rowCount; ++y) {
            const uchar* in = fileRow(y);
            uchar* out = m_image.scanLine(y);
            for (int32_t x = 0; x < w; ++x, out += 3)
                std::memcpy(out, table[in[x]], 3);
        }
        return;
    }
    if (m_format.bitsPerPixel == 32 && m_format.redMask == 0x00FF0000 && m_format.greenMask == 0x0000FF00
        && m_format.blueMask == 0x000000FF && m_format.alphaMask == 0xFF000000) {
        for (int32_t y = firstRow; y < firstRow + rowCount; ++y) {
            const uchar* in = fileRow(y);
            uchar* out = m_image.scanLine(y);
            for (int32_t x = 0; x < w; ++x, in += 4, out += 3) {
                const int a = in[3];
                if (a == 255 || !m_format.overWhite) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                } else {
                    // Over white, rounded as decode rounds it; below 65,536
                    // a division by 255 is (x * 257 + 257) >> 16 exactly.
                    const uint32_t white = 255 * uint32_t(255 - a) + 127;
                    // Black at alpha 128: white is 255 * 127 + 127 = 32,512, and (32,512 * 257 +
                    // 257) >> 16 = 127, the same as decode. The largest possible sum is 255 * 255
                    // + 127 = 65,152, within the bound.
                    const auto over = [&](uint32_t v) { return uchar(((v * uint32_t(a) + white) * 257 + 257) >> 16); };
                    out[0] = over(in[0]);
                    out[1] = over(in[1]);
                    out[2] = over(in[2]);
                }
            }
        }
        return;
    }
    for (int32_t y = firstRow; y < firstRow + rowCount; ++y) {
        const uchar* in = fileRow(y);
        uchar* out = m_image.scanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            const QRgb c = m_format.decode(in, x);
            out[0] = uchar(qBlue(c));
            out[1] = uchar(qGreen(c));
            out[2] = uchar(qRed(c));
            out += 3;
        }
    }
}

// Makes row y black from fromX to its end in both copies, padding included, and leaves the pixels
// before fromX alone.
void TBitmap::blacken(int32_t y, int32_t fromX)
{
    const int32_t w = width();
    if (fromX >= w)
        return;
    uchar* shown = m_image.scanLine(y);
    std::memset(shown + int64_t{fromX} * 3, 0, size_t(m_image.bytesPerLine() - int64_t{fromX} * 3));
    if (!hasFileRows())
        return;
    // Whole bytes past the kept pixels, the row's padding among them, are
    // cleared first, so that nothing unwritten ever reaches a file.
    const int64_t firstWholeByte = (int64_t{fromX} * m_format.bitsPerPixel + 7) / 8;
    std::memset(fileRow(y) + firstWholeByte, 0, size_t(m_fileStride - firstWholeByte));
    // This has to follow the clearing, because black is not always zero bytes: it may be any
    // palette index, or carry alpha bits.
    m_format.encodeRun(fileRow(y), fromX, w, qRgb(0, 0, 0));
}

void TBitmap::copyRow(int32_t from, int32_t to)
{
    std::memcpy(m_image.scanLine(to), m_image.constScanLine(from), size_t(m_image.bytesPerLine()));
    if (hasFileRows())
        std::memcpy(fileRow(to), fileRow(from), size_t(m_fileStride));
}

// The colour a pixel would show after being stored in this format, found by encoding and decoding
// it once. With five bits a channel, 200 is stored as 24 and comes back as 197. At 24 bits only
// the alpha is lost.
QRgb TBitmap::representable(QRgb colour) const
{
    if (m_format.bitsPerPixel == 24)
        return qRgb(qRed(colour), qGreen(colour), qBlue(colour));
    // Four bytes hold one pixel of the widest depth; they start as zero because WriteIndex keeps
    // the bits around the one it sets.
    uchar pixel[4] = {0, 0, 0, 0};
    m_format.encode(pixel, 0, colour);
    return m_format.decode(pixel, 0);
}

// Returns row y as it should be written. The pointer leads into the image or into scratch, so it
// holds only until either is changed. Scratch grows when needed and never shrinks, so one array
// can serve row after row.
const uchar* TBitmap::rowForFile(int32_t y, QByteArray& scratch) const
{
    if (!hasFileRows())
        return m_image.constScanLine(y);
    const int64_t stride = m_fileStride;
    if (scratch.size() < stride)
        scratch.resize(qsizetype(stride));
    uchar* out = reinterpret_cast<uchar*>(scratch.data());
    const uchar* kept = fileRow(y);
    // Starting from the kept bytes preserves what the image cannot show: alpha, the padding, and
    // which of two equal palette entries a pixel used.
    std::memcpy(out, kept, size_t(stride));
    const uchar* shown = m_image.constScanLine(y);
    const int32_t w = width();
    for (int32_t x = 0; x < w; ++x, shown += 3) {
        const QRgb colour = qRgb(shown[2], shown[1], shown[0]);
        // Only pixels whose shown colour differs from the kept one are encoded afresh.
        if (m_format.decode(kept, x) != colour)
            m_format.encode(out, x, colour);
    }
    return out;
}

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
#define ZAVIK_TURN_BLOCKS 1
// Pixels of three bytes turned four rows by four columns at a time: each
// row's four pixels widened to four lanes, the lanes transposed, and each
// column narrowed back into the twelve bytes of an upright row, in the
// order that row wants them. A byte at a time, the turn took half as long
// again as decoding the photo.
__attribute__((target("ssse3"))) int32_t TurnBlocks3(uchar* const* lines, int32_t n, const uchar* const* rows,
                                                       int32_t count, int32_t sx0, int32_t width, int32_t first,
                                                       int32_t height, bool downward)
{
    // An index of -1 makes a zero byte, so each three-byte pixel gets a four-byte lane to itself.
    const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // Drops the spare byte of each lane. When source rows run from right to left in the upright
    // picture, the four pixels are also reversed.
    const __m128i narrow = downward ? _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)
                                    : _mm_setr_epi8(12, 13, 14, 8, 9, 10, 4, 5, 6, 0, 1, 2, -1, -1, -1, -1);
    // Sixteen bytes are read from a row for twelve: the last block stops
    // where that stays within the row.
    int32_t columns = 0;
    while (columns + 4 <= n && (sx0 + columns) * 3 + 16 <= width * 3)
        columns += 4;
    // Only whole groups of four rows are turned; a band of 10 leaves its last two to the caller.
    const int32_t blocks = count / 4 * 4;
    for (int32_t r = 0; r < blocks; r += 4) {
        // The leftmost of the four upright columns. Counting from the right, it belongs to the
        // last row of the group: with height 10, source rows 0 to 3 land in columns 9 to 6, so the
        // start is 6.
        const int32_t start = downward ? first + r : height - 1 - (first + r + 3);
        for (int32_t k = 0; k < columns; k += 4) {
            const int64_t from = int64_t{sx0 + k} * 3;
            const __m128i a0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + from)), widen);
            const __m128i a1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r + 1] + from)), widen);
            const __m128i a2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r + 2] + from)), widen);
            const __m128i a3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r + 3] + from)), widen);
            // Pairing the lanes by 32 and then by 64 bits transposes the block: column[j] ends up
            // with pixel k + j of the four rows, top row first.
            const __m128i t0 = _mm_unpacklo_epi32(a0, a1);
            const __m128i t1 = _mm_unpacklo_epi32(a2, a3);
            const __m128i t2 = _mm_unpackhi_epi32(a0, a1);
            const __m128i t3 = _mm_unpackhi_epi32(a2, a3);
            const __m128i column[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                                       _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
            for (int j = 0; j < 4; ++j) {
                const __m128i c = _mm_shuffle_epi8(column[j], narrow);
                uchar* d = lines[k + j] + int64_t{start} * 3;
                // Exactly twelve bytes are stored, as eight and four. A full 16-byte store would
                // run over the next pixels of the upright row, or past its end.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(d), c);
                const uint32_t tail = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(c, 8)));
                std::memcpy(d + 8, &tail, 4);
            }
        }
    }
    // With fewer than four rows nothing was turned, and 0 tells the caller to place all of the
    // columns itself.
    return blocks == 0 ? 0 : columns;
}
#endif

template <int Bytes>
void PlaceRows(uchar* dst, int64_t dstStride, const uchar* const* rows, int32_t first, int32_t count, int32_t width,
               int32_t height, int orientation)
{
    const auto copy = [](uchar* d, const uchar* s) {
        for (int i = 0; i < Bytes; ++i)
            d[i] = s[i];
    };
    if (orientation <= 4) {
        // Rows stay rows: mirrored (2, 3) or put in the other order (3, 4).
        for (int32_t r = 0; r < count; ++r) {
            const int32_t sy = first + r;
            // Orientation 2 keeps the order of the rows; 3 and 4 reverse it. Orientation 1 has no
            // branch of its own, so callers must deal with it beforehand.
            const int32_t dy = orientation == 2 ? sy : height - 1 - sy;
            uchar* d = dst + dy * dstStride;
            const uchar* s = rows[r];
            if (orientation == 4) {
                std::memcpy(d, s, size_t(width) * Bytes);
            } else {
                for (int32_t x = 0; x < width; ++x)
                    copy(d + int64_t{width - 1 - x} * Bytes, s + int64_t{x} * Bytes);
            }
        }
        return;
    }
    // Rows become columns: each source column is one upright row, and the
    // band's rows fill a short run of it. A few columns at a time, so that
    // the upright rows being written and the pieces of the band being read
    // all stay in the first-level cache.
    const bool downward = orientation == 5 || orientation == 8; // upright column = source row
    const bool byColumn = orientation == 5 || orientation == 6; // upright row = source column
    constexpr int32_t Columns = 16;
    uchar* lines[Columns];
#ifdef ZAVIK_TURN_BLOCKS
    // TurnBlocks3 is compiled for SSSE3 whatever the build targets, so the processor is asked
    // first, once per instantiation.
    static const bool fastTurn = __builtin_cpu_supports("ssse3");
#endif
    for (int32_t sx0 = 0; sx0 < width; sx0 += Columns) {
        const int32_t n = std::min(Columns, width - sx0);
        // One pointer for each source column of this strip, to the upright row it fills;
        // orientations 7 and 8 count those rows from the bottom.
        for (int32_t k = 0; k < n; ++k)
            lines[k] = dst + int64_t{byColumn ? sx0 + k : width - 1 - (sx0 + k)} * dstStride;
        // What the blocks leave: the last rows of the band, the last columns.
        int32_t blockRows = 0;
        int32_t blockColumns = 0;
#ifdef ZAVIK_TURN_BLOCKS
        if (Bytes == 3 && fastTurn) {
            blockColumns = TurnBlocks3(lines, n, rows, count, sx0, width, first, height, downward);
            blockRows = blockColumns > 0 ? count / 4 * 4 : 0;
        }
#endif
        for (int32_t r = 0; r < count; ++r) {
            const int32_t sy = first + r;
            const int64_t at = int64_t{downward ? sy : height - 1 - sy} * Bytes;
            // Rows the blocks covered resume after the last block column; the others start at 0.
            // With 10 rows and 12 block columns of 16, rows 0 to 7 place columns 12 to 15 here,
            // and rows 8 and 9 place all 16.
            const int32_t k0 = r < blockRows ? blockColumns : 0;
            const uchar* s = rows[r] + int64_t{sx0 + k0} * Bytes;
            for (int32_t k = k0; k < n; ++k, s += Bytes)
                copy(lines[k] + at, s);
        }
    }
}

} // namespace

// Puts count source rows, of which rows[0] is row first, where they belong in the upright picture.
// Width and height are those of the whole source, so bands can arrive in any order. For
// orientations 5 to 8 the destination needs width rows of height pixels each. The switch fixes the
// pixel size at compile time for the inner copies; sizes other than 1, 2 and 3 are taken as 4.
void PlaceOrientedRows(uchar* dst, int64_t dstStride, const uchar* const* rows, int32_t first, int32_t count,
                       int32_t width, int32_t height, int bytes, int orientation)
{
    switch (bytes) {
    case 1: PlaceRows<1>(dst, dstStride, rows, first, count, width, height, orientation); break;
    case 2: PlaceRows<2>(dst, dstStride, rows, first, count, width, height, orientation); break;
    case 3: PlaceRows<3>(dst, dstStride, rows, first, count, width, height, orientation); break;
    default: PlaceRows<4>(dst, dstStride, rows, first, count, width, height, orientation); break;
    }
}

namespace {

// The whole picture through PlaceOrientedRows, a band of rows at a time.
void CopyOriented(const uchar* src, int64_t srcStride, int32_t width, int32_t height, uchar* dst, int64_t dstStride,
                  int bytes, int orientation)
{
    constexpr int32_t Band = 16;
    const uchar* rows[Band];
    for (int32_t first = 0; first < height; first += Band) {
        // The last band may be short: a height of 50 gives bands of 16, 16, 16 and 2.
        const int32_t count = std::min(Band, height - first);
        for (int32_t r = 0; r < count; ++r)
            rows[r] = src + int64_t{first + r} * srcStride;
        PlaceOrientedRows(dst, dstStride, rows, first, count, width, height, bytes, orientation);
    }
}

} // namespace

// Returns the picture as its orientation code says it should be seen. Codes outside 2 to 8 and
// empty pictures come back unchanged. Otherwise a new bitmap is allocated, with the sides swapped
// from code 5 on, so both pictures are in memory at once.
TBitmap TBitmap::Oriented(TBitmap bitmap, int orientation)
{
    if (orientation < 2 || orientation > 8 || bitmap.isEmpty())
        return bitmap;
    const bool turned = orientation >= 5;
    const int32_t w = bitmap.width();
    const int32_t h = bitmap.height();
    TBitmap upright = Allocate(turned ? h : w, turned ? w : h, bitmap.m_format);
    CopyOriented(bitmap.m_image.constBits(), bitmap.m_image.bytesPerLine(), w, h, upright.m_image.bits(),
                 upright.m_image.bytesPerLine(), 3, orientation);
    // Pixels of whole bytes are moved without being decoded, so their alpha and palette indices
    // survive exactly.
    if (bitmap.hasFileRows() && bitmap.m_format.bitsPerPixel % 8 == 0) {
        CopyOriented(bitmap.fileRow(0), bitmap.m_fileStride, w, h, upright.fileRow(0), upright.m_fileStride,
                     bitmap.m_format.bitsPerPixel / 8, orientation);
    } else if (bitmap.hasFileRows()) {
        // Rows of 1 or 4 bits a pixel: pixel by pixel, through the colours.
        for (int32_t y = 0; y < upright.height(); ++y)
            for (int32_t x = 0; x < upright.width(); ++x) {
                // Reads the upright image, which must therefore be filled before this loop. Where
                // two palette entries share a colour, encode may choose another index than the
                // source had; the colour shown is the same.
                const uchar* p = upright.m_image.constScanLine(y) + int64_t{x} * 3;
                upright.m_format.encode(upright.fileRow(y), x, qRgb(p[2], p[1], p[0]));
            }
    }
    return upright;
}
