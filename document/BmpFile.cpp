#include "document/BmpFile.h"

#include "document/SafeFile.h"
#include "document/ZavikError.h"

#include <QFile>
#include <QIODevice>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

constexpr int FileHeaderSize = 14;
constexpr int CoreHeaderSize = 12;
constexpr int InfoHeaderSize = 40;
// The header forms written back as they are: masks inside (52 bytes), with
// alpha (56), and the v4 (108) and v5 (124) forms with their colour space.
constexpr bool KeptHeaderSize(uint32_t size)
{
    return size == 52 || size == 56 || size == 108 || size == 124;
}
constexpr uint32_t ColourSpaceSrgb = 0x73524742;     // 'sRGB'
constexpr uint32_t ProfileEmbedded = 0x4D424544;     // 'MBED'
constexpr uint32_t ProfileLinked = 0x4C494E4B;       // 'LINK'
// Everything a header can say lies in its first 124 bytes (the v5 form);
// anything longer is skipped.
constexpr int LargestHeaderRead = 124;

[[noreturn]] void NotValid()
{
    throw ZavikError(QStringLiteral("Bitmap image is not valid"));
}

[[noreturn]] void ReadError()
{
    throw ZavikError(QStringLiteral("Stream read error"));
}

uint16_t U16(const uchar* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t U32(const uchar* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put16(uchar*& p, uint16_t v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
    p += 2;
}

void Put32(uchar*& p, uint32_t v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
    p[2] = uchar(v >> 16);
    p[3] = uchar(v >> 24);
    p += 4;
}

// Reads exactly n bytes or fails with "Stream read error".
void ReadExactly(QIODevice& device, void* into, qint64 n)
{
    if (n > 0 && device.read(static_cast<char*>(into), n) != n)
        ReadError();
}

// Reads as many of n bytes as there are; returns how many.
qint64 ReadUpTo(QIODevice& device, void* into, qint64 n)
{
    qint64 total = 0;
    while (total < n) {
        const qint64 got = device.read(static_cast<char*>(into) + total, n - total);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

// Reads rows of `stride` bytes into the given places, in order, until the
// data ends; returns the bytes read. From a file, many rows go in one
// system call, straight into the bitmap.
int64_t ReadRows(QIODevice& device, const std::vector<uchar*>& rows, int64_t stride)
{
    auto* file = qobject_cast<QFile*>(&device);
    if (!file || file->handle() < 0 || !(file->openMode() & QIODevice::Unbuffered)) {
        int64_t total = 0;
        for (uchar* row : rows) {
            const qint64 got = ReadUpTo(device, row, stride);
            total += got;
            if (got < stride)
                break;
        }
        return total;
    }
    const int fd = file->handle();
    if (::lseek(fd, file->pos(), SEEK_SET) < 0)
        return 0;
    int64_t total = 0;
    size_t row = 0;
    int64_t into = 0; // bytes of `row` already read
    std::vector<iovec> parts;
    while (row < rows.size()) {
        parts.clear();
        for (size_t i = row; i < rows.size() && parts.size() < size_t(IOV_MAX); ++i) {
            const int64_t skip = i == row ? into : 0;
            parts.push_back(iovec{rows[i] + skip, size_t(stride - skip)});
        }
        const ssize_t n = ::readv(fd, parts.data(), int(parts.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
        const int64_t advanced = into + n;
        row += size_t(advanced / stride);
        into = advanced % stride;
    }
    return total;
}

struct Header {
    uint32_t size = 0;
    int64_t width = 0;
    int64_t height = 0; // positive: rows bottom-up
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t colorsUsed = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    bool masksInHeader = false;
    QByteArray tail; // a v4 or v5 header's bytes after its four masks
};

Header ReadHeader(QIODevice& device)
{
    uchar sizeBytes[4];
    ReadExactly(device, sizeBytes, 4);
    Header h;
    h.size = U32(sizeBytes);
    if (h.size == CoreHeaderSize) {
        uchar core[8];
        ReadExactly(device, core, 8);
        h.width = U16(core);
        h.height = U16(core + 2);
        h.bitCount = U16(core + 6);
        if (h.width == 0 || h.height == 0)
            NotValid();
        if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
            NotValid();
        return h;
    }
    // The 16-byte OS/2 form and every longer one share the fields up to
    // the size they have; the rest reads as zero.
    if (h.size < 16 || h.size > (1u << 20))
        NotValid();
    uchar info[LargestHeaderRead] = {};
    const qint64 kept = qMin<qint64>(h.size, LargestHeaderRead) - 4;
    ReadExactly(device, info, kept);
    if (h.size > LargestHeaderRead) {
        const qint64 skip = h.size - LargestHeaderRead;
        if (device.skip(skip) != skip)
            ReadError();
    }
    const int32_t width = int32_t(U32(info));
    const int32_t height = int32_t(U32(info + 4));
    h.bitCount = U16(info + 10);
    h.compression = U32(info + 12);
    h.xPelsPerMeter = int32_t(U32(info + 20));
    h.yPelsPerMeter = int32_t(U32(info + 24));
    h.colorsUsed = U32(info + 28);
    if (h.size >= 52) {
        h.masks[0] = U32(info + 36);
        h.masks[1] = U32(info + 40);
        h.masks[2] = U32(info + 44);
        h.masksInHeader = true;
    }
    if (h.size >= 56)
        h.masks[3] = U32(info + 48);
    if (h.size == 108 || h.size == 124) {
        h.tail = QByteArray(reinterpret_cast<const char*>(info + 52), qsizetype(h.size) - 56);
        // A profile lies elsewhere in the file and is not kept; a copy that
        // pointed at it would point at pixels, so it says sRGB instead.
        const uint32_t space = U32(reinterpret_cast<const uchar*>(h.tail.constData()));
        if (h.size == 124 && (space == ProfileEmbedded || space == ProfileLinked)) {
            uchar* tail = reinterpret_cast<uchar*>(h.tail.data());
            Put32(tail, ColourSpaceSrgb);
            uchar* profile = reinterpret_cast<uchar*>(h.tail.data()) + (112 - 56);
            Put32(profile, 0);
            Put32(profile, 0);
        }
    }
    if (width <= 0 || height == 0 || height == INT32_MIN)
        NotValid();
    h.width = width;
    h.height = height < 0 ? -int64_t(height) : height;
    h.topDown = height < 0;
    switch (h.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: NotValid();
    }
    const bool valid = h.compression == BI_RGB
        || (h.compression == BI_RLE8 && h.bitCount == 8)
        || (h.compression == BI_RLE4 && h.bitCount == 4)
        || ((h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS)
            && (h.bitCount == 16 || h.bitCount == 32));
    if (!valid)
        NotValid();
    return h;
}

// Decodes run-length rows into a 24-bit bitmap. Pixels the runs never reach
// stay black; data that stops early leaves the rest black too. Returns
// false when an index lies beyond the palette.
bool DecodeRleRuns(const QByteArray& data, const Header& h, const QList<QRgb>& palette, TBitmap& bitmap)
{
    QImage& image = bitmap.image();
    image.fill(Qt::black);
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const auto* end = p + data.size();
    const bool rle4 = h.compression == BI_RLE4;
    const int64_t width = h.width;
    const int64_t height = h.height;
    int64_t x = 0;
    int64_t row = 0; // in file order: bottom row first unless top-down
    bool withinPalette = true;
    auto put = [&](uint32_t index) {
        if (x < width && row < height) {
            withinPalette &= index < uint32_t(palette.size());
            const QRgb c = index < uint32_t(palette.size()) ? palette[index] : qRgb(0, 0, 0);
            const int64_t y = h.topDown ? row : height - 1 - row;
            uchar* out = image.scanLine(int(y)) + x * 3;
            out[0] = uchar(qBlue(c));
            out[1] = uchar(qGreen(c));
            out[2] = uchar(qRed(c));
        }
        ++x;
    };
    while (end - p >= 2 && row < height) {
        const uchar count = p[0];
        const uchar value = p[1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(rle4 ? ((i & 1) ? value & 0xF : value >> 4) : value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++row;
            break;
        case 1: // end of bitmap
            return withinPalette;
        case 2: // delta
            if (end - p < 2)
                return withinPalette;
            x += p[0];
            row += p[1];
            p += 2;
            break;
        default: { // absolute run of `value` pixels, padded to a 16-bit boundary
            const int n = value;
            const int64_t bytes = rle4 ? (n + 1) / 2 : n;
            const int64_t padded = (bytes + 1) & ~int64_t{1};
            if (end - p < bytes)
                return withinPalette;
            for (int i = 0; i < n; ++i)
                put(rle4 ? ((i & 1) ? p[i / 2] & 0xF : p[i / 2] >> 4) : p[i]);
            p += qMin<int64_t>(padded, end - p);
            break;
        }
        }
    }
    return withinPalette;
}

// The file header: "BM", or the file is no BMP; returns where the pixels start.
uint32_t ReadFileHeader(QIODevice& device)
{
    uchar fileHeader[FileHeaderSize];
    const qint64 got = ReadUpTo(device, fileHeader, FileHeaderSize);
    if (got < 2 || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        NotValid();
    if (got < FileHeaderSize)
        ReadError();
    return U32(fileHeader + 10);
}

} // namespace

TBitmap ReadBmp(QIODevice& device, int64_t maxPixels)
{
    const uint32_t pixelOffset = ReadFileHeader(device);

    const Header h = ReadHeader(device);
    const bool core = h.size == CoreHeaderSize;
    const bool bitfields = h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS;
    const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    TBitmap::CheckSize(h.width, h.height, maxPixels);

    TPixelFormat format;
    format.bitsPerPixel = h.bitCount;
    format.headerForm = core ? TBmpHeaderForm::Core : TBmpHeaderForm::Info;
    format.headerSize = h.size;
    format.headerTail = h.tail;
    format.alphaMask = h.masks[3];
    format.xPelsPerMeter = h.xPelsPerMeter;
    format.yPelsPerMeter = h.yPelsPerMeter;
    int64_t position = FileHeaderSize + int64_t{h.size};

    if (bitfields) {
        if (h.masksInHeader) {
            format.redMask = h.masks[0];
            format.greenMask = h.masks[1];
            format.blueMask = h.masks[2];
        } else {
            const int maskBytes = h.compression == BI_ALPHABITFIELDS ? 16 : 12;
            uchar masks[16];
            ReadExactly(device, masks, maskBytes);
            format.redMask = U32(masks);
            format.greenMask = U32(masks + 4);
            format.blueMask = U32(masks + 8);
            if (maskBytes == 16)
                format.alphaMask = U32(masks + 12);
            position += maskBytes;
        }
        format.bitfields = true;
    } else {
        format.setDefaultMasks();
    }

    if (h.bitCount <= 8) {
        const int64_t largest = int64_t{1} << h.bitCount;
        int64_t count;
        if (core) {
            // The core form has no count: the palette fills the gap before the pixels.
            const int64_t gap = int64_t{pixelOffset} - position;
            count = pixelOffset >= position ? qMin(gap / 3, largest) : largest;
        } else {
            count = h.colorsUsed == 0 ? largest : qMin<int64_t>(h.colorsUsed, largest);
        }
        const int entrySize = core ? 3 : 4;
        QByteArray entries(qsizetype(count * entrySize), Qt::Uninitialized);
        ReadExactly(device, entries.data(), entries.size());
        const auto* e = reinterpret_cast<const uchar*>(entries.constData());
        format.palette.reserve(qsizetype(count));
        for (int64_t i = 0; i < count; ++i, e += entrySize)
            format.palette.append(qRgb(e[2], e[1], e[0]));
        position += count * entrySize;
    }

    // The pixels start where the file header says, when that is past the
    // headers; a file whose offset points before them (0, say) has its
    // pixels right after the palette.
    const int64_t fileSize = device.isSequential() ? -1 : device.size();
    if (int64_t{pixelOffset} > position) {
        const int64_t skip = int64_t{pixelOffset} - position;
        if (fileSize >= 0 && int64_t{pixelOffset} >= fileSize)
            device.seek(fileSize);
        else if (device.skip(skip) != skip)
            device.seek(device.size());
    }

    if (rle) {
        TPixelFormat rgb = TPixelFormat::Rgb24();
        rgb.xPelsPerMeter = h.xPelsPerMeter;
        rgb.yPelsPerMeter = h.yPelsPerMeter;
        TBitmap bitmap = TBitmap::Allocate(int32_t(h.width), int32_t(h.height), rgb, maxPixels);
        // A run-length stream is at most a few bytes per pixel; reading what
        // the file holds is bounded by the file itself.
        const QByteArray data = device.readAll();
        if (!DecodeRleRuns(data, h, format.palette, bitmap))
            NotValid();
        return bitmap;
    }

    const int32_t width = int32_t(h.width);
    const int32_t height = int32_t(h.height);
    const int64_t stride = format.stride(width);
    TBitmap bitmap = TBitmap::Allocate(width, height, std::move(format), maxPixels);
    QImage& image = bitmap.image();
    const bool kept = bitmap.hasFileRows();
    const auto rowOf = [&](int32_t fileRow) { return h.topDown ? fileRow : height - 1 - fileRow; };
    std::vector<uchar*> rows(static_cast<size_t>(height));
    for (int32_t r = 0; r < height; ++r)
        rows[size_t(r)] = kept ? bitmap.fileRow(rowOf(r)) : image.scanLine(rowOf(r));
    const int64_t read = ReadRows(device, rows, stride);
    const int32_t complete = int32_t(read / stride);
    if (kept)
        for (int32_t r = 0; r < complete; ++r)
            bitmap.decodeFileRows(rowOf(r), 1);
    if (complete < height) {
        // The file ends inside its pixel rows: what is missing is black,
        // kept in the file rows as the format's nearest to black.
        const int64_t partial = read % stride;
        const int32_t y = rowOf(complete);
        std::memset(rows[size_t(complete)] + partial, 0, size_t(stride - partial));
        if (kept)
            bitmap.decodeFileRows(y, 1);
        bitmap.blacken(y, int32_t(qMin<int64_t>(partial * 8 / h.bitCount, width)));
        if (complete + 1 < height) {
            const int32_t firstMissing = rowOf(complete + 1);
            bitmap.blacken(firstMissing, 0);
            for (int32_t r = complete + 2; r < height; ++r)
                bitmap.copyRow(firstMissing, rowOf(r));
        }
    }
    if (!bitmap.indicesWithinPalette())
        NotValid();
    return bitmap;
}

TBitmap ReadBmpFile(const TFilePath& fileName, int64_t maxPixels)
{
    QFile file;
    // Rows go straight from the file into the bitmap, not through a buffer.
    OpenToRead(file, fileName, QIODevice::Unbuffered);
    return ReadBmp(file, maxPixels);
}

TBmpFileInfo InspectBmp(QIODevice& device)
{
    const uint32_t pixelOffset = ReadFileHeader(device);
    const Header h = ReadHeader(device);
    TBmpFileInfo info;
    info.headerSize = h.size;
    info.width = h.width;
    info.height = h.height;
    info.topDown = h.topDown;
    info.bitsPerPixel = h.bitCount;
    info.compression = h.compression;
    std::copy(h.masks, h.masks + 4, info.masks);
    int64_t position = FileHeaderSize + int64_t{h.size};
    if ((h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) && !h.masksInHeader) {
        const int maskBytes = h.compression == BI_ALPHABITFIELDS ? 16 : 12;
        uchar masks[16] = {};
        ReadExactly(device, masks, maskBytes);
        for (int i = 0; i < maskBytes / 4; ++i)
            info.masks[i] = U32(masks + 4 * i);
        position += maskBytes;
    }
    if (h.bitCount <= 8) {
        const int64_t largest = int64_t{1} << h.bitCount;
        if (h.size == CoreHeaderSize)
            info.paletteEntries = pixelOffset >= position ? qMin((int64_t{pixelOffset} - position) / 3, largest) : largest;
        else
            info.paletteEntries = h.colorsUsed == 0 ? largest : qMin<int64_t>(h.colorsUsed, largest);
    }
    return info;
}

namespace {

// Gathers output into large blocks so that a big bitmap goes out in a few
// writes, not one per row. The block is no larger than the whole file and
// is never cleared first: a small bitmap costs a small buffer.
class BlockWriter {
public:
    BlockWriter(QIODevice& device, int64_t totalBytes)
        : m_device(device), m_size(std::clamp<int64_t>(totalBytes, 1, BlockSize)),
          m_buffer(new char[size_t(m_size)])
    {
    }
    void write(const void* data, int64_t n)
    {
        const auto* p = static_cast<const char*>(data);
        if (n >= m_size) {
            flush();
            put(p, n);
            return;
        }
        if (m_used + n > m_size)
            flush();
        std::memcpy(m_buffer.get() + m_used, p, size_t(n));
        m_used += n;
    }
    void flush()
    {
        if (m_used > 0)
            put(m_buffer.get(), m_used);
        m_used = 0;
    }

private:
    static constexpr int64_t BlockSize = int64_t{1} << 20;
    void put(const char* p, int64_t n) { WriteAll(m_device, p, n); }
    QIODevice& m_device;
    int64_t m_size;
    std::unique_ptr<char[]> m_buffer;
    int64_t m_used = 0;
};

} // namespace

namespace {

// The file for pixels of format `f`, whose row y (as a file of that format
// holds it) `rowOf` gives.
void WriteBmpFile(const TPixelFormat& f, int32_t width, int32_t height,
                  const std::function<const uchar*(int32_t y)>& rowOf, QIODevice& device)
{
    const bool core = f.headerForm == TBmpHeaderForm::Core;
    const int64_t stride = f.stride(width);
    const int64_t paletteBytes = int64_t(f.bitsPerPixel <= 8 ? f.palette.size() : 0) * (core ? 3 : 4);
    // A header form with the masks inside is written back in that form;
    // any other information header as the 40-byte one, its masks after it.
    const uint32_t headerSize = core ? CoreHeaderSize : KeptHeaderSize(f.headerSize) ? f.headerSize : InfoHeaderSize;
    const bool alphaAfterHeader = headerSize == InfoHeaderSize && f.bitfields && f.alphaMask != 0;
    const int64_t maskBytes = headerSize == InfoHeaderSize && f.bitfields ? (alphaAfterHeader ? 16 : 12) : 0;
    const int64_t pixelOffset = FileHeaderSize + headerSize + maskBytes + paletteBytes;
    const int64_t imageSize = stride * height;
    const int64_t fileSize = pixelOffset + imageSize;

    uchar header[FileHeaderSize + 124];
    uchar* p = header;
    *p++ = 'B';
    *p++ = 'M';
    // A file beyond 4 GiB cannot state its size; readers take the pixels
    // from the offset and the header, so the field saturates.
    Put32(p, fileSize > UINT32_MAX ? UINT32_MAX : uint32_t(fileSize));
    Put32(p, 0);
    Put32(p, uint32_t(pixelOffset));
    if (core) {
        Put32(p, CoreHeaderSize);
        Put16(p, uint16_t(width));
        Put16(p, uint16_t(height));
        Put16(p, 1);
        Put16(p, f.bitsPerPixel);
    } else {
        Put32(p, headerSize);
        Put32(p, uint32_t(width));
        Put32(p, uint32_t(height));
        Put16(p, 1);
        Put16(p, f.bitsPerPixel);
        Put32(p, !f.bitfields ? BI_RGB : alphaAfterHeader ? BI_ALPHABITFIELDS : BI_BITFIELDS);
        Put32(p, imageSize > UINT32_MAX ? 0 : uint32_t(imageSize));
        Put32(p, uint32_t(f.xPelsPerMeter));
        Put32(p, uint32_t(f.yPelsPerMeter));
        Put32(p, f.bitsPerPixel <= 8 ? uint32_t(f.palette.size()) : 0);
        Put32(p, 0);
        if (headerSize > InfoHeaderSize || f.bitfields) {
            Put32(p, f.redMask);
            Put32(p, f.greenMask);
            Put32(p, f.blueMask);
        }
        if (headerSize >= 56 || alphaAfterHeader)
            Put32(p, f.alphaMask);
        if (headerSize > 56) {
            const qsizetype tail = qsizetype(headerSize) - 56;
            std::memset(p, 0, size_t(tail));
            std::memcpy(p, f.headerTail.constData(), size_t(std::min(tail, f.headerTail.size())));
            p += tail;
        }
    }
    BlockWriter out(device, fileSize);
    out.write(header, p - header);
    if (f.bitsPerPixel <= 8) {
        QByteArray entries;
        entries.reserve(qsizetype(paletteBytes));
        for (QRgb c : f.palette) {
            entries.append(char(qBlue(c)));
            entries.append(char(qGreen(c)));
            entries.append(char(qRed(c)));
            if (!core)
                entries.append('\0');
        }
        out.write(entries.constData(), entries.size());
    }
    for (int32_t y = height - 1; y >= 0; --y)
        out.write(rowOf(y), stride);
    out.flush();
}

} // namespace

void WriteBmp(const TBitmap& bitmap, QIODevice& device)
{
    if (bitmap.isEmpty())
        return;
    const TPixelFormat& f = bitmap.format();
    QByteArray scratch;
    const bool transparentEntries = f.bitsPerPixel <= 8
        && std::any_of(f.palette.begin(), f.palette.end(), [](QRgb c) { return qAlpha(c) < 255; });
    if (!transparentEntries) {
        WriteBmpFile(f, bitmap.width(), bitmap.height(),
                     [&](int32_t y) { return bitmap.rowForFile(y, scratch); }, device);
        return;
    }
    // A palette entry's alpha has no place in a BMP's colour table, which
    // readers take as opaque: such a picture is written as 32-bit B, G, R, A
    // with its alpha mask, each pixel its entry's colour and alpha exactly.
    TPixelFormat bgra = TPixelFormat::Bgra32OverWhite();
    bgra.xPelsPerMeter = f.xPelsPerMeter;
    bgra.yPelsPerMeter = f.yPelsPerMeter;
    QByteArray wide(qsizetype(bgra.stride(bitmap.width())), '\0');
    WriteBmpFile(bgra, bitmap.width(), bitmap.height(), [&](int32_t y) {
        const uchar* indices = bitmap.rowForFile(y, scratch);
        auto* out = reinterpret_cast<uchar*>(wide.data());
        for (int32_t x = 0; x < bitmap.width(); ++x, out += 4) {
            const QRgb c = f.decodeArgb(indices, x);
            out[0] = uchar(qBlue(c));
            out[1] = uchar(qGreen(c));
            out[2] = uchar(qRed(c));
            out[3] = uchar(qAlpha(c));
        }
        return reinterpret_cast<const uchar*>(wide.constData());
    }, device);
}

void SaveBmpFile(const TBitmap& bitmap, const TFilePath& fileName)
{
    SaveThroughTemporary(fileName, [&](QIODevice& file) { WriteBmp(bitmap, file); });
}
