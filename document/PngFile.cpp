#include "document/PngFile.h"

#include "document/SafeFile.h"
#include "document/ZavikError.h"

#include <QFile>
#include <QIODevice>
#include <csetjmp>
#include <algorithm>
#include <cstring>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace {

// The library's messages are not shown, but one says more than a damaged
// file: that memory ran out inside it.
thread_local bool t_memoryRanOut = false;

[[noreturn]] void NotValid()
{
    if (t_memoryRanOut)
        throw ZavikError::OutOfMemory();
    throw ZavikError(QStringLiteral("PNG image is not valid"));
}

// The library's errors come back through longjmp to the protected call that
// made them; its warnings (a damaged ancillary chunk) are not shown.
extern "C" void PngError(png_structp png, png_const_charp message)
{
    if (message && (std::strstr(message, "Out of memory") || std::strstr(message, "Insufficient memory")))
        t_memoryRanOut = true;
    // The library requires that its error handler does not return; the jump lands in the setjmp of
    // the Protected call now running.
    png_longjmp(png, 1);
}

extern "C" void PngWarning(png_structp, png_const_charp) {}

// The chunks as the library reads them, byte by byte, each image data
// chunk's CRC summed on the way: reading stops after the last row, inside
// the image data, so the library never sees the end of the chunk it was in,
// nor the image data chunks after it. Those are read on and summed here,
// never inflated.
class TImageDataChunks {
public:
    // The bytes the library read, in order from the first chunk on.
    void feed(const uchar* data, size_t length)
    {
        while (length > 0) {
            size_t taken = 0;
            if (m_part == TPart::Data) {
                taken = size_t(std::min<uint64_t>(length, m_remaining));
                if (m_imageData)
                    m_crc = crc32(m_crc, data, uInt(taken));
                m_remaining -= taken;
                if (m_remaining == 0)
                    m_part = TPart::Crc;
            } else {
                const size_t size = m_part == TPart::Header ? 8 : 4;
                taken = std::min(length, size - m_got);
                std::memcpy(m_bytes + m_got, data, taken);
                m_got += taken;
                if (m_got == size)
                    partDone();
            }
            data += taken;
            length -= taken;
        }
    }
    // Reads the device on from where the library stopped to the end of the
    // image data: the chunk it stopped in and every image data chunk right
    // after it, each CRC checked. False for a wrong CRC, a chunk too long
    // for the format, or a file that breaks off before the image data ends.
    bool finish(QIODevice& device)
    {
        std::vector<uchar> buffer(64 * 1024);
        while (!m_failed) {
            if (m_readHeader && !m_imageData)
                return true; // the chunk begun is no image data
            const size_t wanted = m_part == TPart::Data ? size_t(std::min<uint64_t>(buffer.size(), m_remaining))
                                                        : (m_part == TPart::Header ? 8 : 4) - m_got;
            const qint64 got = device.read(reinterpret_cast<char*>(buffer.data()), qint64(wanted));
            if (got == 0 && m_part == TPart::Header && m_got == 0)
                return true; // the file ends where a chunk would begin
            if (got <= 0)
                return false;
            feed(buffer.data(), size_t(got));
        }
        return false;
    }

private:
    enum class TPart : uint8_t { Header, Data, Crc };
    void partDone()
    {
        m_got = 0;
        if (m_part == TPart::Crc) {
            const uint32_t stored = uint32_t(m_bytes[0]) << 24 | uint32_t(m_bytes[1]) << 16 | uint32_t(m_bytes[2]) << 8
                | uint32_t(m_bytes[3]);
            if (m_imageData && stored != m_crc)
                m_failed = true;
            m_part = TPart::Header;
            return;
        }
        const uint32_t length = uint32_t(m_bytes[0]) << 24 | uint32_t(m_bytes[1]) << 16 | uint32_t(m_bytes[2]) << 8
            | uint32_t(m_bytes[3]);
        m_imageData = std::memcmp(m_bytes + 4, "IDAT", 4) == 0;
        m_readHeader = true;
        if (m_imageData && length > 0x7FFFFFFFu)
            m_failed = true;
        m_crc = crc32(crc32(0, nullptr, 0), m_bytes + 4, 4);
        m_remaining = length;
        m_part = length > 0 ? TPart::Data : TPart::Crc;
    }

    TPart m_part = TPart::Header;
    uchar m_bytes[8] = {};
    size_t m_got = 0;
    uint64_t m_remaining = 0;
    bool m_imageData = false;
    bool m_readHeader = false;
    bool m_failed = false;
    uLong m_crc = 0;
};

// What the reading function needs: the device, and when the rows are all
// in, so that nothing after them is inflated.
struct TReadSource {
    QIODevice* device = nullptr;
    png_uint_32 height = 0;
    bool interlaced = false;
    bool readingRows = false;
    bool rowsDone = false;
    TImageDataChunks chunks;
};

extern "C" void ReadFromDevice(png_structp png, png_bytep data, size_t length)
{
    auto* source = static_cast<TReadSource*>(png_get_io_ptr(png));
    // Once the last row is in, the library would go on inflating whatever
    // compressed data follows it, to its end: a small file can hold
    // gigabytes of it. The rows are what was asked for; the library stops
    // here, and the rest of the image data is only summed (TImageDataChunks).
    if (source->readingRows
        && (source->interlaced ? png_get_current_pass_number(png) >= 7
                               : png_get_current_row_number(png) >= source->height)) {
        source->rowsDone = true;
        png_error(png, "rows done");
    }
    QIODevice* device = source->device;
    size_t total = 0;
    while (total < length) {
        const qint64 got = device->read(reinterpret_cast<char*>(data) + total, qint64(length - total));
        if (got <= 0)
            png_error(png, "short read");
        total += size_t(got);
    }
    source->chunks.feed(data, length);
}

struct TWriteTarget {
    QIODevice* device;
    // Tells a device that took too few bytes from a header the library refused; both come back
    // from Protected as a plain false.
    bool failed = false;
};

extern "C" void WriteToDevice(png_structp png, png_bytep data, size_t length)
{
    auto* target = static_cast<TWriteTarget*>(png_get_io_ptr(png));
    if (target->device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
        target->failed = true;
        png_error(png, "short write");
    }
}

extern "C" void FlushDevice(png_structp) {}

// Runs library calls so that an error lands here. The lambdas make no object
// with a destructor, so the jump skips nothing that needs undoing.
template <class F>
bool Protected(png_structp png, F&& calls)
{
    // The jump target is this frame and dies with it, so each group of library calls needs a
    // Protected of its own: an error raised later would jump into a function that has already
    // returned.
    if (setjmp(png_jmpbuf(png)))
        return false;
    calls();
    return true;
}

class TReadStruct {
public:
    TReadStruct()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
        if (png)
            info = png_create_info_struct(png);
        if (!png || !info)
            throw ZavikError::OutOfMemory();
    }
    // Frees both structures when the reader leaves, by an exception too. Copying is barred because
    // two owners would free them twice.
    ~TReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
    TReadStruct(const TReadStruct&) = delete;
    TReadStruct& operator=(const TReadStruct&) = delete;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

class TWriteStruct {
public:
    TWriteStruct()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
        if (png)
            info = png_create_info_struct(png);
        if (!png || !info)
            throw ZavikError::OutOfMemory();
    }
    ~TWriteStruct() { png_destroy_write_struct(&png, &info); }
    TWriteStruct(const TWriteStruct&) = delete;
    TWriteStruct& operator=(const TWriteStruct&) = delete;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

} // namespace

TBitmap ReadPng(QIODevice& device, int64_t maxPixels)
{
    t_memoryRanOut = false;
    uchar signature[8];
    if (device.read(reinterpret_cast<char*>(signature), 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        NotValid();
    TReadStruct s;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    bool hasTransparency = false;
    TReadSource source;
    source.device = &device;
    if (!Protected(s.png, [&] {
            png_set_read_fn(s.png, &source, ReadFromDevice);
            png_set_sig_bytes(s.png, 8);
            png_set_user_limits(s.png, 0x7FFFFFFF, 0x7FFFFFFF);
            // Text and profile chunks are small; a huge one is an attack.
            png_set_chunk_malloc_max(s.png, 16 * 1024 * 1024);
            png_read_info(s.png, s.info);
            png_get_IHDR(s.png, s.info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
            hasTransparency = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
        }))
        NotValid();
    TBitmap::CheckSize(int64_t{width}, int64_t{height}, maxPixels);

    const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    const bool alpha = !palette && ((colourType & PNG_COLOR_MASK_ALPHA) || hasTransparency);
    TPixelFormat format = TPixelFormat::Rgb24();
    if (palette) {
        png_colorp entries = nullptr;
        int count = 0;
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_color_16p unused = nullptr;
        if (!Protected(s.png, [&] {
                png_get_PLTE(s.png, s.info, &entries, &count);
                if (hasTransparency)
                    png_get_tRNS(s.png, s.info, &alphas, &alphaCount, &unused);
            }))
            NotValid();
        format.bitsPerPixel = 8;
        format.overWhite = true;
        for (int i = 0; i < count; ++i)
            format.palette.append(qRgba(entries[i].red, entries[i].green, entries[i].blue,
                                        i < alphaCount && alphas ? alphas[i] : 255));
    } else if (alpha) {
        format = TPixelFormat::Bgra32OverWhite();
    }
    // Every row is decoded into its place, or the read fails.
    TBitmap bitmap = TBitmap::Allocate(int32_t(width), int32_t(height), std::move(format), maxPixels,
                                       TBitmap::TKeptRows::WrittenWhole);
    // Row addresses are taken here, outside the protected calls: straight
    // into the kept rows, or into the picture's own.
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = bitmap.hasFileRows() ? bitmap.fileRow(int32_t(y)) : bitmap.image().scanLine(int(y));
    if (!Protected(s.png, [&] {
            if (depth == 16)
                png_set_strip_16(s.png);
            if (palette) {
                png_set_packing(s.png);
            } else {
                if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
                    png_set_expand_gray_1_2_4_to_8(s.png);
                    png_set_gray_to_rgb(s.png);
                }
                if (hasTransparency)
                    png_set_tRNS_to_alpha(s.png);
                png_set_bgr(s.png);
            }
            png_set_interlace_handling(s.png);
            png_read_update_info(s.png, s.info);
            source.height = height;
            source.interlaced = interlace != PNG_INTERLACE_NONE;
            source.readingRows = true;
            png_read_image(s.png, rows.data());
        })
        && !source.rowsDone)
        NotValid();
    // A damaged chunk is refused as the library refuses one, whether or not
    // its rows were needed.
    if (!source.chunks.finish(device))
        NotValid();
    if (palette && !bitmap.indicesWithinPalette())
        NotValid();
    if (bitmap.hasFileRows())
        bitmap.decodeFileRows(0, bitmap.height());
    return bitmap;
}

TBitmap ReadPngFile(const TFilePath& fileName, int64_t maxPixels)
{
    QFile file;
    OpenToRead(file, fileName);
    return ReadPng(file, maxPixels);
}

void WritePng(const TBitmap& bitmap, QIODevice& device)
{
    if (bitmap.isEmpty())
        return;
    const TPixelFormat& f = bitmap.format();
    const int32_t width = bitmap.width();
    const int32_t height = bitmap.height();
    // A palette goes out as one only with up to 8 bits a pixel and 1 to 256 colours, the most a
    // PNG palette holds; otherwise the pixels are written as RGB or RGBA.
    const bool palette = f.bitsPerPixel <= 8 && !f.palette.isEmpty() && f.palette.size() <= 256;
    const bool withAlpha = f.bitsPerPixel > 8 && f.bitsPerPixel != 24 && f.alphaMask != 0;
    const bool fromImage = !palette && !bitmap.hasFileRows();

    TWriteStruct s;
    TWriteTarget target{&device};
    std::vector<png_color> entries;
    std::vector<png_byte> alphas;
    if (palette) {
        for (const QRgb c : f.palette) {
            entries.push_back(png_color{png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
            alphas.push_back(png_byte(qAlpha(c)));
        }
        // Entries past the end of tRNS count as opaque, so trailing 255s can go: 0, 255, 128, 255,
        // 255 shrinks to 0, 255, 128. When all are opaque nothing is left, and no tRNS chunk is
        // written.
        while (!alphas.empty() && alphas.back() == 255)
            alphas.pop_back();
    }
    const int depth = palette ? f.bitsPerPixel : 8;
    const int colourType = palette ? PNG_COLOR_TYPE_PALETTE : withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    // Packed indices round up to whole bytes: 5 pixels of 4 bits are 20 bits, (20 + 7) / 8 = 3
    // bytes. The same 5 pixels take 15 bytes as RGB and 20 as RGBA.
    const size_t rowBytes = palette ? size_t((int64_t{width} * depth + 7) / 8) : size_t(width) * (withAlpha ? 4 : 3);
    std::vector<png_byte> row(fromImage ? 0 : rowBytes);
    QByteArray scratch;
    const QImage& image = bitmap.image();

    // Rows are made here, one at a time, outside the protected calls.
    const auto makeRow = [&](int32_t y) -> png_bytep {
        // Without kept rows the picture's own scan lines go to the library uncopied, and row stays
        // empty.
        if (fromImage)
            return const_cast<png_bytep>(image.constScanLine(y));
        const uchar* kept = bitmap.rowForFile(y, scratch);
        if (palette) {
            std::memcpy(row.data(), kept, rowBytes);
        } else {
            // The kept bits where a pixel is as it was, its painted colour
            // (opaque) where it is not, as B, G, R (, A).
            png_bytep out = row.data();
            for (int32_t x = 0; x < width; ++x) {
                const QRgb c = f.decodeArgb(kept, x);
                *out++ = png_byte(qBlue(c));
                *out++ = png_byte(qGreen(c));
                *out++ = png_byte(qRed(c));
                if (withAlpha)
                    *out++ = png_byte(qAlpha(c));
            }
        }
        return row.data();
    };

    if (!Protected(s.png, [&] {
            png_set_write_fn(s.png, &target, WriteToDevice, FlushDevice);
            png_set_IHDR(s.png, s.info, png_uint_32(width), png_uint_32(height), depth, colourType,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            if (palette) {
                png_set_PLTE(s.png, s.info, entries.data(), int(entries.size()));
                if (!alphas.empty())
                    png_set_tRNS(s.png, s.info, alphas.data(), int(alphas.size()), nullptr);
            }
            // Both values are already in pixels per metre, the unit of pHYs, so they pass
            // unconverted; if either is zero or negative, the chunk is left out.
            if (f.xPelsPerMeter > 0 && f.yPelsPerMeter > 0)
                png_set_pHYs(s.png, s.info, png_uint_32(f.xPelsPerMeter), png_uint_32(f.yPelsPerMeter),
                             PNG_RESOLUTION_METER);
            png_write_info(s.png, s.info);
            // Rows come with blue first, while a PNG stores red first; palette indices have no
            // channels to swap.
            if (!palette)
                png_set_bgr(s.png);
        }))
        throw ZavikError(target.failed ? QStringLiteral("Stream write error") : QStringLiteral("PNG image is not valid"));
    // Each row gets its own Protected, so that makeRow, which works with scratch, runs where no
    // jump can pass over it. The row buffer is reused, so a row must be written before the next is
    // made.
    for (int32_t y = 0; y < height; ++y) {
        png_bytep data = makeRow(y);
        if (!Protected(s.png, [&] { png_write_row(s.png, data); }))
            throw ZavikError(QStringLiteral("Stream write error"));
    }
    // Sends the compressed data still held back and the closing chunk; without it the file would
    // break off.
    if (!Protected(s.png, [&] { png_write_end(s.png, nullptr); }))
        throw ZavikError(QStringLiteral("Stream write error"));
}

void SavePngFile(const TBitmap& bitmap, const TFilePath& fileName)
{
    // An exception from WritePng passes through SaveThroughTemporary, which removes its temporary
    // and rethrows, so a regular file already at the name keeps its old contents.
    SaveThroughTemporary(fileName, [&](QIODevice& file) { WritePng(bitmap, file); });
}
