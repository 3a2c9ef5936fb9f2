#include "document/TiffFile.h"

#include "document/ZavikError.h"

#include <QIODevice>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tiffio.h>
#include <vector>

namespace {

// The library's messages are never shown, but one says more than a damaged
// file: that memory ran out inside it.
thread_local bool t_memoryRanOut = false;

[[noreturn]] void NotValid()
{
    if (t_memoryRanOut)
        throw ZavikError::OutOfMemory();
    throw ZavikError(QStringLiteral("TIFF image is not valid"));
}

// The library reads through the device; it writes and maps nothing.
extern "C" tmsize_t TiffReadProc(thandle_t handle, void* data, tmsize_t size)
{
    const qint64 got = static_cast<QIODevice*>(handle)->read(static_cast<char*>(data), size);
    return got < 0 ? 0 : tmsize_t(got);
}
extern "C" tmsize_t TiffWriteProc(thandle_t, void*, tmsize_t) { return 0; }
extern "C" toff_t TiffSeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* device = static_cast<QIODevice*>(handle);
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR)
        to += device->pos();
    else if (whence == SEEK_END)
        to += device->size();
    // Nothing of the picture lies past the end of the file.
    if (offset > toff_t(INT64_MAX) || to < 0 || to > device->size() || !device->seek(to))
        return toff_t(-1);
    return toff_t(to);
}
extern "C" int TiffCloseProc(thandle_t) { return 0; }
extern "C" toff_t TiffSizeProc(thandle_t handle) { return toff_t(static_cast<QIODevice*>(handle)->size()); }
extern "C" int TiffMapProc(thandle_t, void**, toff_t*) { return 0; }
extern "C" void TiffUnmapProc(thandle_t, void*, toff_t) {}

// The library's messages go nowhere: a damaged file is one line of ours,
// and a file that reads needs none. Running out of memory is noted.
extern "C" int TiffQuiet(TIFF*, void*, const char*, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    if (std::strstr(text, "Failed to allocate") || std::strstr(text, "Out of memory")
        || std::strstr(text, "Cannot allocate") || std::strstr(text, "No space"))
        t_memoryRanOut = true;
    return 1;
}
extern "C" int TiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

class TTiff {
public:
    explicit TTiff(QIODevice& device)
    {
        std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                           TIFFOpenOptionsFree);
        if (!options)
            throw ZavikError::OutOfMemory();
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), TiffQuiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), TiffWarning, nullptr);
        // Nothing the reader asks for is near this; a file that makes the
        // library ask for more is refused, not obeyed.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t{1} << 28);
        m_tiff = TIFFClientOpenExt("TIFF", "rm", &device, TiffReadProc, TiffWriteProc, TiffSeekProc, TiffCloseProc, TiffSizeProc,
                                   TiffMapProc, TiffUnmapProc, options.get());
        if (!m_tiff)
            NotValid();
    }
    ~TTiff() { TIFFClose(m_tiff); }
    TTiff(const TTiff&) = delete;
    TTiff& operator=(const TTiff&) = delete;
    operator TIFF*() const { return m_tiff; }

private:
    TIFF* m_tiff = nullptr;
};

uint16_t Field16(TIFF* tiff, uint32_t tag, uint16_t otherwise)
{
    uint16_t value = otherwise;
    return TIFFGetFieldDefaulted(tiff, tag, &value) ? value : otherwise;
}

uint32_t Field32(TIFF* tiff, uint32_t tag)
{
    uint32_t value = 0;
    return TIFFGetField(tiff, tag, &value) ? value : 0;
}

// How the stored pixels become the bitmap's: 8-bit indices with a palette,
// 24-bit B, G, R, or 32-bit B, G, R, A (alpha not premultiplied).
enum class TLayout { Index, Bgr, Bgra };

int BytesOf(TLayout layout)
{
    return layout == TLayout::Index ? 1 : layout == TLayout::Bgr ? 3 : 4;
}

// What the file says of its pixels, when the reader of our own can take
// them exactly; otherwise the library's RGBA interface does.
struct TSamples {
    uint16_t bits = 1;
    uint16_t perPixel = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    bool separate = false; // one plane per sample
    int colours = 1;       // colour samples: 1 grey or index, 3 RGB
    int alpha = -1;        // the sample that is alpha, -1 none
    bool associated = false;
    TLayout layout = TLayout::Bgr;
};

bool OurOwn(TIFF* tiff, TSamples& s)
{
    s.bits = Field16(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    s.perPixel = Field16(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    s.separate = Field16(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_SEPARATE;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &s.photometric))
        return false;
    if (Field16(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) != SAMPLEFORMAT_UINT)
        return false;
    switch (s.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_PALETTE: s.colours = 1; break;
    case PHOTOMETRIC_RGB: s.colours = 3; break;
    default: return false; // YCbCr, CMYK, Lab, ...: the library converts them
    }
    // A few extra samples beside the colours are common; hundreds make
    // rows of megabytes a pixel wide, and go to the library's interface.
    if (s.perPixel < s.colours || s.perPixel > 8)
        return false;
    const bool narrow = s.bits == 1 || s.bits == 2 || s.bits == 4;
    if (!(s.bits == 8 || s.bits == 16 || (narrow && s.colours == 1 && s.perPixel == 1)))
        return false;
    uint16_t extraCount = 0;
    uint16_t* extras = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extras) && extraCount > 0 && extras
        && s.perPixel > s.colours && (extras[0] == EXTRASAMPLE_ASSOCALPHA || extras[0] == EXTRASAMPLE_UNASSALPHA)) {
        s.alpha = s.colours;
        s.associated = extras[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    if (s.photometric == PHOTOMETRIC_PALETTE) {
        if (s.bits == 16 || s.alpha >= 0)
            return false;
        s.layout = TLayout::Index;
    } else if (narrow) {
        s.layout = TLayout::Index; // a few greys: a palette of them
    } else {
        s.layout = s.alpha >= 0 ? TLayout::Bgra : TLayout::Bgr;
    }
    return true;
}

QList<QRgb> PaletteOf(TIFF* tiff, const TSamples& s)
{
    const int entries = 1 << s.bits;
    QList<QRgb> palette;
    palette.reserve(entries);
    if (s.photometric != PHOTOMETRIC_PALETTE) {
        for (int i = 0; i < entries; ++i) {
            int grey = i * 255 / (entries - 1);
            if (s.photometric == PHOTOMETRIC_MINISWHITE)
                grey = 255 - grey;
            palette.append(qRgb(grey, grey, grey));
        }
        return palette;
    }
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        NotValid();
    // Some writers put 8-bit values in the 16-bit table; as the library
    // itself does, a table with nothing above 255 is read as such.
    bool eightBit = true;
    for (int i = 0; i < entries && eightBit; ++i)
        eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    const int shift = eightBit ? 0 : 8;
    for (int i = 0; i < entries; ++i)
        palette.append(qRgb(red[i] >> shift, green[i] >> shift, blue[i] >> shift));
    return palette;
}

// Alpha taken back out of a premultiplied colour, at the file's precision,
// then as 8 bits (16-bit samples lose their low byte, as a PNG's do).
inline int Unpremultiplied(int64_t colour, int64_t alpha, int64_t maximum)
{
    if (alpha == 0)
        return 0;
    const int64_t straight = std::min(maximum, (colour * maximum + alpha / 2) / alpha);
    return maximum == 255 ? int(straight) : int(straight >> 8);
}

// One stored row of samples (contiguous, or one plane per sample) made into
// a row of the bitmap's layout.
class TRowMaker {
public:
    TRowMaker(const TSamples& s, int32_t width) : m_s(s), m_width(width) {}

    // planes[k] is sample k's plane for separate data; planes[0] the row else.
    void make(const uchar* const* planes, uchar* out) const
    {
        const TSamples& s = m_s;
        if (s.layout == TLayout::Index) {
            const uchar* in = planes[0];
            if (s.bits == 8) {
                std::memcpy(out, in, size_t(m_width));
                return;
            }
            const int perByte = 8 / s.bits;
            const int mask = (1 << s.bits) - 1;
            for (int32_t x = 0; x < m_width; ++x)
                out[x] = uchar((in[x / perByte] >> (8 - s.bits * (x % perByte + 1))) & mask);
            return;
        }
        if (s.bits == 8 && !s.separate && !s.associated && s.photometric != PHOTOMETRIC_MINISWHITE) {
            makeEightBit(planes[0], out);
            return;
        }
        const int maximum = s.bits == 16 ? 65535 : 255;
        const bool inverted = s.photometric == PHOTOMETRIC_MINISWHITE;
        const int bytes = BytesOf(s.layout);
        for (int32_t x = 0; x < m_width; ++x, out += bytes) {
            // Sample k of this pixel: in its own plane, or k after the pixel's first.
            const auto full = [&](int k) -> int {
                const uchar* row = planes[s.separate ? k : 0];
                const int64_t i = s.separate ? x : int64_t{x} * s.perPixel + k;
                if (s.bits == 8)
                    return row[i];
                uint16_t v;
                std::memcpy(&v, row + i * 2, 2);
                return v;
            };
            const auto colour = [&](int k) {
                int c = full(k);
                if (inverted)
                    c = maximum - c;
                if (s.associated)
                    return Unpremultiplied(c, full(s.alpha), maximum);
                return s.bits == 8 ? c : c >> 8;
            };
            const int r = colour(0);
            const int g = s.colours == 1 ? r : colour(1);
            const int b = s.colours == 1 ? r : colour(2);
            out[0] = uchar(b);
            out[1] = uchar(g);
            out[2] = uchar(r);
            if (s.alpha >= 0)
                out[3] = uchar(s.bits == 8 ? full(s.alpha) : full(s.alpha) >> 8);
        }
    }

private:
    // The common case, 8-bit samples side by side, without a call a sample.
    void makeEightBit(const uchar* in, uchar* out) const
    {
        const int n = m_s.perPixel;
        const bool grey = m_s.colours == 1;
        const int alpha = m_s.alpha;
        for (int32_t x = 0; x < m_width; ++x, in += n) {
            const uchar r = in[0];
            const uchar g = grey ? r : in[1];
            const uchar b = grey ? r : in[2];
            *out++ = b;
            *out++ = g;
            *out++ = r;
            if (alpha >= 0)
                *out++ = in[alpha];
        }
    }

    const TSamples& m_s;
    int32_t m_width;
};

// Where the rows of the picture as stored go: straight into the bitmap's
// rows when it is upright, else a band at a time through PlaceOrientedRows.
class TRowSink {
public:
    TRowSink(TBitmap& bitmap, TLayout layout, int32_t width, int32_t height, int orientation)
        : m_bitmap(bitmap), m_layout(layout), m_width(width), m_height(height), m_orientation(orientation),
          m_bytes(BytesOf(layout))
    {
    }

    // Room for `count` stored rows from `first` on.
    void begin(int32_t first, int32_t count)
    {
        m_first = first;
        m_rows.resize(size_t(count));
        if (m_orientation == 1) {
            for (int32_t r = 0; r < count; ++r)
                m_rows[size_t(r)] = destinationRow(first + r);
            return;
        }
        m_band.resize(size_t(count) * size_t(m_width) * size_t(m_bytes));
        for (int32_t r = 0; r < count; ++r)
            m_rows[size_t(r)] = m_band.data() + size_t(r) * size_t(m_width) * size_t(m_bytes);
    }
    uchar* row(int32_t r) { return m_rows[size_t(r)]; }
    // The band's rows are complete: into their places.
    void end()
    {
        if (m_orientation == 1)
            return;
        const bool kept = m_layout != TLayout::Bgr;
        uchar* dst = kept ? m_bitmap.fileRow(0) : m_bitmap.image().bits();
        const int64_t stride = kept ? m_bitmap.fileStride() : m_bitmap.image().bytesPerLine();
        PlaceOrientedRows(dst, stride, m_rows.data(), m_first, int32_t(m_rows.size()), m_width, m_height, m_bytes,
                          m_orientation);
    }

private:
    uchar* destinationRow(int32_t y)
    {
        return m_layout == TLayout::Bgr ? m_bitmap.image().scanLine(y) : m_bitmap.fileRow(y);
    }

    TBitmap& m_bitmap;
    TLayout m_layout;
    int32_t m_width;
    int32_t m_height;
    int m_orientation;
    int m_bytes;
    int32_t m_first = 0;
    std::vector<uchar*> m_rows;
    std::vector<uchar> m_band;
};

constexpr int32_t StripBand = 16;

// Strips, a row at a time: the library decodes each row as it is asked for,
// so nothing of picture size is made beside the bitmap. Samples in planes
// of their own are read a strip at a time instead: asked row by row, the
// library would decode each plane's strip again from its start.
void ReadStrips(TIFF* tiff, const TSamples& s, int32_t width, int32_t height, TRowSink& sink)
{
    const tmsize_t lineSize = TIFFScanlineSize(tiff);
    if (lineSize <= 0)
        NotValid();
    const int planes = s.separate ? s.perPixel : 1;
    uint32_t rowsPerStrip = Field32(tiff, TIFFTAG_ROWSPERSTRIP);
    if (rowsPerStrip == 0 || rowsPerStrip > uint32_t(height))
        rowsPerStrip = uint32_t(height);
    const int32_t band = s.separate ? int32_t(rowsPerStrip) : StripBand;
    const size_t bandBytes = size_t(lineSize) * size_t(s.separate ? band : 1);
    std::vector<std::vector<uchar>> buffers(static_cast<size_t>(planes), std::vector<uchar>(bandBytes));
    std::vector<const uchar*> pointers(static_cast<size_t>(planes));
    const TRowMaker maker(s, width);
    for (int32_t first = 0; first < height; first += band) {
        const int32_t count = std::min(band, height - first);
        if (s.separate) {
            for (int k = 0; k < planes; ++k)
                if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, uint32_t(first), uint16_t(k)),
                                         buffers[size_t(k)].data(), tmsize_t(size_t(lineSize) * size_t(count)))
                    < tmsize_t(size_t(lineSize) * size_t(count)))
                    NotValid();
        }
        sink.begin(first, count);
        for (int32_t r = 0; r < count; ++r) {
            for (int k = 0; k < planes; ++k) {
                if (s.separate) {
                    pointers[size_t(k)] = buffers[size_t(k)].data() + size_t(r) * size_t(lineSize);
                } else {
                    if (TIFFReadScanline(tiff, buffers[0].data(), uint32_t(first + r), 0) < 0)
                        NotValid();
                    pointers[0] = buffers[0].data();
                }
            }
            maker.make(pointers.data(), sink.row(r));
        }
        sink.end();
    }
}

// Tiles, a row of tiles at a time.
void ReadTiles(TIFF* tiff, const TSamples& s, int32_t width, int32_t height, TRowSink& sink)
{
    const uint32_t tileWidth = Field32(tiff, TIFFTAG_TILEWIDTH);
    const uint32_t tileLength = Field32(tiff, TIFFTAG_TILELENGTH);
    const tmsize_t tileSize = TIFFTileSize(tiff);
    const tmsize_t tileRowSize = TIFFTileRowSize(tiff);
    if (tileWidth == 0 || tileLength == 0 || tileSize <= 0 || tileRowSize <= 0 || tileLength > uint32_t(INT32_MAX))
        NotValid();
    // A tile may be larger than a small picture, but a tile of gigabytes
    // round a picture of a few pixels is no picture: the bands it would
    // need are refused, not allocated.
    if (uint64_t{tileWidth} * tileLength > std::max<uint64_t>(uint64_t(width) * uint64_t(height) * 4, uint64_t{1} << 20))
        NotValid();
    const int planes = s.separate ? s.perPixel : 1;
    // One band of stored rows as whole rows of samples, each plane apart.
    const int64_t bitsPerPixelPlane = int64_t{s.bits} * (s.separate ? 1 : s.perPixel);
    const int64_t across = (int64_t{width} + tileWidth - 1) / tileWidth;
    const int64_t rowBytes = (across * tileWidth * bitsPerPixelPlane + 7) / 8;
    const int32_t band = int32_t(std::min<uint32_t>(tileLength, uint32_t(height)));
    std::vector<std::vector<uchar>> rows(static_cast<size_t>(planes), std::vector<uchar>(size_t(rowBytes) * size_t(band)));
    std::vector<uchar> tile(static_cast<size_t>(tileSize));
    std::vector<const uchar*> pointers(static_cast<size_t>(planes));
    const TRowMaker maker(s, width);
    for (int32_t first = 0; first < height; first += band) {
        const int32_t count = std::min(band, height - first);
        for (int k = 0; k < planes; ++k) {
            for (int64_t t = 0; t < across; ++t) {
                if (TIFFReadTile(tiff, tile.data(), uint32_t(t * tileWidth), uint32_t(first), 0, uint16_t(k)) < 0)
                    NotValid();
                const int64_t at = t * tileWidth * bitsPerPixelPlane / 8;
                for (int32_t r = 0; r < count; ++r)
                    std::memcpy(rows[size_t(k)].data() + size_t(r) * size_t(rowBytes) + size_t(at),
                                tile.data() + size_t(r) * size_t(tileRowSize), size_t(tileRowSize));
            }
        }
        sink.begin(first, count);
        for (int32_t r = 0; r < count; ++r) {
            for (int k = 0; k < planes; ++k)
                pointers[size_t(k)] = rows[size_t(k)].data() + size_t(r) * size_t(rowBytes);
            maker.make(pointers.data(), sink.row(r));
        }
        sink.end();
    }
}

// Everything else (YCbCr, CMYK, Lab, old JPEG, ...) through the library's
// RGBA interface, a strip's or a tile's height at a time. Its colours come
// premultiplied; alpha is taken back out.
void ReadThroughRgba(TIFF* tiff, TLayout layout, int32_t width, int32_t height, TRowSink& sink)
{
    char message[1024];
    TIFFRGBAImage image;
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image, tiff, 1, message))
        NotValid();
    struct TEnd {
        TIFFRGBAImage* image;
        ~TEnd() { TIFFRGBAImageEnd(image); }
    } end{&image};
    image.req_orientation = image.orientation; // as stored: the turn is ours
    uint32_t band = TIFFIsTiled(tiff) ? Field32(tiff, TIFFTAG_TILELENGTH) : Field32(tiff, TIFFTAG_ROWSPERSTRIP);
    if (band == 0 || band > uint32_t(height))
        band = uint32_t(height);
    std::vector<uint32_t> raster(size_t(width) * band);
    for (int32_t first = 0; first < height; first += int32_t(band)) {
        const int32_t count = std::min(int32_t(band), height - first);
        image.row_offset = first;
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), uint32_t(width), uint32_t(count)))
            NotValid();
        sink.begin(first, count);
        for (int32_t r = 0; r < count; ++r) {
            const uint32_t* in = raster.data() + size_t(r) * size_t(width);
            uchar* out = sink.row(r);
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t v = in[x];
                const int a = int(v >> 24);
                const bool premultiplied = layout == TLayout::Bgra && a < 255;
                const auto channel = [&](int shift) {
                    const int c = int((v >> shift) & 0xFF);
                    return premultiplied ? Unpremultiplied(c, a, 255) : c;
                };
                *out++ = uchar(channel(16));
                *out++ = uchar(channel(8));
                *out++ = uchar(channel(0));
                if (layout == TLayout::Bgra)
                    *out++ = uchar(a);
            }
        }
        sink.end();
    }
}

} // namespace

TBitmap ReadTiff(QIODevice& device, int64_t maxPixels)
{
    const QByteArray head = device.peek(4);
    if (head != QByteArray("II*\0", 4) && head != QByteArray("MM\0*", 4) && head != QByteArray("II+\0", 4)
        && head != QByteArray("MM\0+", 4))
        NotValid();
    t_memoryRanOut = false;
    const TTiff tiff(device);
    const uint32_t storedWidth = Field32(tiff, TIFFTAG_IMAGEWIDTH);
    const uint32_t storedHeight = Field32(tiff, TIFFTAG_IMAGELENGTH);
    if (storedWidth == 0 || storedHeight == 0)
        NotValid();
    TBitmap::CheckSize(storedWidth, storedHeight, maxPixels);
    const int32_t width = int32_t(storedWidth);
    const int32_t height = int32_t(storedHeight);
    int orientation = Field16(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (orientation < 1 || orientation > 8)
        orientation = 1;
    const bool turned = orientation >= 5;

    TSamples samples;
    const bool ours = OurOwn(tiff, samples);
    TLayout layout = samples.layout;
    if (!ours) {
        uint16_t extraCount = 0;
        uint16_t* extras = nullptr;
        const bool alpha = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extras) && extraCount > 0 && extras
            && (extras[0] == EXTRASAMPLE_ASSOCALPHA || extras[0] == EXTRASAMPLE_UNASSALPHA);
        layout = alpha ? TLayout::Bgra : TLayout::Bgr;
    }
    TPixelFormat format = TPixelFormat::Rgb24();
    if (layout == TLayout::Bgra) {
        format = TPixelFormat::Bgra32OverWhite();
    } else if (layout == TLayout::Index) {
        format.bitsPerPixel = 8;
        format.overWhite = true;
        format.palette = PaletteOf(tiff, samples);
    }
    // Every stored row is decoded into its place, or the read fails.
    TBitmap bitmap = TBitmap::Allocate(turned ? height : width, turned ? width : height, std::move(format), maxPixels,
                                       TBitmap::TKeptRows::WrittenWhole);
    TRowSink sink(bitmap, layout, width, height, orientation);
    if (!ours)
        ReadThroughRgba(tiff, layout, width, height, sink);
    else if (TIFFIsTiled(tiff))
        ReadTiles(tiff, samples, width, height, sink);
    else
        ReadStrips(tiff, samples, width, height, sink);
    if (bitmap.hasFileRows())
        bitmap.decodeFileRows(0, bitmap.height());
    return bitmap;
}
