#include "document/WebpFile.h"

#include "document/ExifOrientation.h"
#include "document/WebpLossless.h"
#include "document/ZavikError.h"

#include <QBuffer>
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <vector>
#include <webp/decode.h>
#include <webp/demux.h>

namespace {

[[noreturn]] void NotValid()
{
    throw ZavikError(QStringLiteral("WebP image is not valid"));
}

[[noreturn]] void Failed(VP8StatusCode status)
{
    if (status == VP8_STATUS_OUT_OF_MEMORY)
        throw ZavikError::OutOfMemory();
    NotValid();
}

// The picture to decode: the whole file, or an animation's first frame and
// where it lies on the canvas.
struct TFrame {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool alpha = false;
};

class TDemuxer {
public:
    explicit TDemuxer(const WebPData& data) : m_demux(WebPDemux(&data)) {}
    ~TDemuxer()
    {
        if (m_iterator)
            WebPDemuxReleaseIterator(&m_frame);
        WebPDemuxDelete(m_demux);
    }
    TDemuxer(const TDemuxer&) = delete;
    TDemuxer& operator=(const TDemuxer&) = delete;
    WebPDemuxer* get() const { return m_demux; }
    const WebPIterator* firstFrame()
    {
        if (!m_demux || !WebPDemuxGetFrame(m_demux, 1, &m_frame))
            return nullptr;
        m_iterator = true;
        return &m_frame;
    }

private:
    WebPDemuxer* m_demux;
    WebPIterator m_frame{};
    bool m_iterator = false;
};

// Scratch pages for a frame being decoded: given back to the system as
// soon as the rows in them are placed, so the peak stays near the bitmap.
class TScratch {
public:
    explicit TScratch(size_t bytes) : m_size(std::max<size_t>(bytes, 1))
    {
        void* p = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw ZavikError::OutOfMemory();
        m_data = static_cast<uint8_t*>(p);
    }
    ~TScratch() { ::munmap(m_data, m_size); }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    // The pages wholly before `bytes` are no longer needed.
    void release(size_t bytes)
    {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t end = std::min(bytes, m_size) / page * page;
        if (end > m_released) {
            ::madvise(m_data + m_released, end - m_released, MADV_DONTNEED);
            m_released = end;
        }
    }

private:
    uint8_t* m_data = nullptr;
    size_t m_size;
    size_t m_released = 0;
};

// Puts the frame's rows [first, first + count), `bytes` a pixel, into the
// canvas as it stands upright.
class TPlacer {
public:
    TPlacer(TBitmap& bitmap, bool kept, int bytes, int canvasWidth, int canvasHeight, const TFrame& frame,
            int orientation)
        : m_bitmap(bitmap), m_kept(kept), m_bytes(bytes), m_width(canvasWidth), m_height(canvasHeight),
          m_frame(frame), m_orientation(orientation)
    {
        if (orientation != 1 && frame.width != canvasWidth)
            m_canvasRow.assign(size_t(canvasWidth) * size_t(bytes), 0); // transparent beside the frame
    }

    void place(const uint8_t* rows, int stride, int first, int count)
    {
        uchar* dst = m_kept ? m_bitmap.fileRow(0) : m_bitmap.image().bits();
        const int64_t dstStride = m_kept ? m_bitmap.fileStride() : m_bitmap.image().bytesPerLine();
        const size_t frameBytes = size_t(m_frame.width) * size_t(m_bytes);
        if (m_orientation != 1 && m_canvasRow.empty()) {
            // Rows as wide as the canvas: turned a band at a time.
            std::vector<const uchar*> band(static_cast<size_t>(count));
            for (int r = 0; r < count; ++r)
                band[size_t(r)] = rows + int64_t{r} * stride;
            PlaceOrientedRows(dst, dstStride, band.data(), m_frame.y + first, count, m_width, m_height, m_bytes,
                              m_orientation);
            return;
        }
        for (int r = 0; r < count; ++r) {
            const uint8_t* row = rows + int64_t{r} * stride;
            const int canvasRow = m_frame.y + first + r;
            if (m_orientation == 1) {
                std::memcpy(dst + canvasRow * dstStride + int64_t{m_frame.x} * m_bytes, row, frameBytes);
                continue;
            }
            std::memcpy(m_canvasRow.data() + size_t(m_frame.x) * size_t(m_bytes), row, frameBytes);
            const uchar* whole = m_canvasRow.data();
            PlaceOrientedRows(dst, dstStride, &whole, canvasRow, 1, m_width, m_height, m_bytes, m_orientation);
        }
    }

private:
    TBitmap& m_bitmap;
    bool m_kept;
    int m_bytes;
    int m_width;
    int m_height;
    TFrame m_frame;
    int m_orientation;
    std::vector<uchar> m_canvasRow;
};

// Decodes the frame a stretch of the file at a time, placing the rows each
// stretch completes and giving their scratch pages back.
void DecodeInSteps(const TFrame& frame, WEBP_CSP_MODE mode, int bytes, TPlacer& placer)
{
    const int stride = frame.width * bytes;
    TScratch scratch(size_t(stride) * size_t(frame.height));
    WebPDecBuffer output;
    if (!WebPInitDecBuffer(&output))
        NotValid();
    output.colorspace = mode;
    output.is_external_memory = 1;
    output.u.RGBA.rgba = scratch.data();
    output.u.RGBA.stride = stride;
    output.u.RGBA.size = scratch.size();
    struct TDecoder {
        WebPIDecoder* decoder;
        ~TDecoder() { WebPIDelete(decoder); }
    } idec{WebPINewDecoder(&output)};
    if (!idec.decoder)
        throw ZavikError::OutOfMemory();
    constexpr size_t Step = 64 * 1024;
    int placed = 0;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (size_t fed = 0; status == VP8_STATUS_SUSPENDED;) {
        if (fed == frame.size)
            NotValid(); // the file ends before the picture does
        fed = std::min(frame.size, fed + Step);
        status = WebPIUpdate(idec.decoder, frame.data, fed);
        if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED)
            Failed(status);
        int done = 0;
        if (WebPIDecGetRGB(idec.decoder, &done, nullptr, nullptr, nullptr) && done > placed) {
            done = std::min(done, frame.height);
            placer.place(scratch.data() + int64_t{placed} * stride, stride, placed, done - placed);
            placed = done;
            scratch.release(size_t(placed) * size_t(stride));
        }
    }
    if (placed < frame.height)
        NotValid();
}

// The bitmap a frame is placed on: its canvas as it stands upright.
struct TCanvas {
    TCanvas(const WebPBitstreamFeatures& features, const TFrame& frame, int orientation, int64_t maxPixels)
        : covered(frame.width == features.width && frame.height == features.height),
          // Transparency, where there is any, is kept in 32-bit rows; beside
          // an animation's first frame the canvas is transparent.
          alpha(frame.alpha || !covered), bytes(alpha ? 4 : 3)
    {
        const bool turned = orientation >= 5;
        // A frame that covers its canvas writes every row; around a smaller
        // one the canvas stays zero, that is transparent.
        bitmap = TBitmap::Allocate(turned ? features.height : features.width,
                                   turned ? features.width : features.height,
                                   alpha ? TPixelFormat::Bgra32OverWhite() : TPixelFormat::Rgb24(), maxPixels,
                                   covered ? TBitmap::TKeptRows::WrittenWhole : TBitmap::TKeptRows::Zeroed);
    }
    bool covered;
    bool alpha;
    int bytes;
    TBitmap bitmap;
};

// Where a picture's bitstream lies and how it is stored turned, from the
// chunks' headers alone (and the EXIF chunk's body); the file is not read.
struct TChunks {
    int64_t imageAt = -1; // the first VP8L, VP8 or ANMF chunk's body
    int64_t imageSize = 0;
    bool lossless = false;
    bool animation = false; // the first is an animation's frame
    int orientation = 1;
};

uint32_t Le32(const char* p)
{
    const auto* b = reinterpret_cast<const uchar*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

TChunks ScanChunks(QIODevice& device, int64_t start)
{
    TChunks found;
    const int64_t end = device.size();
    bool exif = false;
    for (int64_t at = start + 12; at + 8 <= end;) {
        char header[8];
        if (!device.seek(at) || device.read(header, 8) != 8)
            break;
        const int64_t length = Le32(header + 4);
        const int64_t body = at + 8;
        if (length > end - body)
            break;
        if (!exif && std::memcmp(header, "EXIF", 4) == 0) {
            const QByteArray data = device.read(length);
            found.orientation = ExifOrientation(reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()));
            exif = true;
        }
        if (found.imageAt < 0
            && (std::memcmp(header, "VP8L", 4) == 0 || std::memcmp(header, "VP8 ", 4) == 0
                || std::memcmp(header, "ANMF", 4) == 0)) {
            found.imageAt = body;
            found.imageSize = length;
            found.lossless = std::memcmp(header, "VP8L", 4) == 0;
            found.animation = std::memcmp(header, "ANMF", 4) == 0;
        }
        if (exif && found.imageAt >= 0)
            break;
        at = body + length + (length & 1);
    }
    return found;
}

// The file as libwebp's demuxer reads it to judge an animation and find its
// first frame: every chunk's header and the first bytes of its body in
// place, the rest of the bodies never written, so their pages never become
// resident.
class TSkeleton {
public:
    TSkeleton(QIODevice& device, int64_t start) : m_scratch(size_t(device.size() - start))
    {
        const int64_t end = device.size() - start;
        copy(device, start, 0, 12);
        walk(device, start, 12, end, true);
    }
    const uint8_t* data() const { return m_scratch.data(); }
    size_t size() const { return m_scratch.size(); }

private:
    // Enough of a body for the demuxer: VP8X, ANIM and a frame's header
    // whole, a bitstream's own header.
    static constexpr int64_t BodyBytes = 64;

    void copy(QIODevice& device, int64_t start, int64_t at, int64_t bytes)
    {
        bytes = std::min<int64_t>(bytes, int64_t(m_scratch.size()) - at);
        if (bytes > 0 && device.seek(start + at))
            device.read(reinterpret_cast<char*>(m_scratch.data() + at), bytes);
    }
    // A frame's chunks are walked too; frames hold no frames.
    void walk(QIODevice& device, int64_t start, int64_t at, int64_t end, bool top)
    {
        while (at + 8 <= end) {
            copy(device, start, at, 8 + BodyBytes);
            const int64_t length = Le32(reinterpret_cast<const char*>(m_scratch.data() + at + 4));
            const int64_t body = at + 8;
            if (top && std::memcmp(m_scratch.data() + at, "ANMF", 4) == 0 && length > 16)
                walk(device, start, body + 16, std::min(end, body + length), false);
            at = body + length + (length & 1);
        }
    }

    TScratch m_scratch;
};

// A lossless picture decoded as the file is read, a band of rows at a time
// into the bitmap: a still one, or an animation's first frame on its
// canvas. Empty for the rest (lossy pictures), which libwebp reads whole.
std::optional<TBitmap> ReadLossless(QIODevice& device, int64_t start, const TChunks& chunks, int64_t maxPixels)
{
    if (chunks.imageAt < 0 || !(chunks.lossless || chunks.animation))
        return std::nullopt;
    // libwebp judges the container from the headers up to the bitstream's
    // own, as it would the whole file.
    constexpr int64_t HeaderBytes = 5;
    if (!device.seek(start))
        NotValid();
    const QByteArray head = device.read(chunks.imageAt - start + std::min(chunks.imageSize, HeaderBytes));
    // A file shorter than its RIFF header says is cut short, as libwebp
    // finds when it reads the file whole.
    if (head.size() < 8 || int64_t{Le32(head.constData() + 4)} > device.size() - start - 8)
        return std::nullopt;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()), &features)
        != VP8_STATUS_OK)
        return std::nullopt;
    if (bool(features.has_animation) != chunks.animation || (!chunks.animation && features.format != 2))
        return std::nullopt;
    TBitmap::CheckSize(features.width, features.height, maxPixels);

    TFrame frame{nullptr, 0, 0, 0, features.width, features.height, bool(features.has_alpha)};
    // Where the bitstream lies in the file, and where what libwebp would be
    // given of it ends: a still picture's runs on to the end of the file.
    int64_t bitstreamAt = chunks.imageAt;
    int64_t bitstreamEnd = device.size();
    if (chunks.animation) {
        const TSkeleton skeleton(device, start);
        TDemuxer demux(WebPData{skeleton.data(), skeleton.size()});
        const WebPIterator* first = demux.firstFrame();
        if (!first || first->x_offset < 0 || first->y_offset < 0
            || int64_t{first->x_offset} + first->width > features.width
            || int64_t{first->y_offset} + first->height > features.height)
            NotValid();
        if (first->fragment.size < 8 || std::memcmp(first->fragment.bytes, "VP8L", 4) != 0)
            return std::nullopt; // a lossy frame
        const int64_t fragmentAt = start + (first->fragment.bytes - skeleton.data());
        bitstreamAt = fragmentAt + 8;
        bitstreamEnd = fragmentAt + int64_t(first->fragment.size);
        frame = TFrame{nullptr, 0, first->x_offset, first->y_offset, first->width, first->height,
                       bool(first->has_alpha)};
    }
    const int orientation = chunks.orientation;
    TCanvas canvas(features, frame, orientation, maxPixels);
    TBitmap& bitmap = canvas.bitmap;
    const bool alpha = canvas.alpha;
    const int bytes = canvas.bytes;
    TPlacer placer(bitmap, alpha, bytes, features.width, features.height, frame, orientation);

    // Rows are placed a band at a time, so that a turned picture's columns
    // are written in runs.
    constexpr int BandRows = 16;
    const int stride = frame.width * bytes;
    std::vector<uint8_t> band(size_t(stride) * BandRows);
    int banded = 0;
    int bandFirst = 0;
    const auto row = [&](int32_t y, const uint32_t* argb) {
        uint8_t* to = band.data() + size_t(banded) * size_t(stride);
        if (alpha) {
            for (int32_t x = 0; x < frame.width; ++x, to += 4) {
                const uint32_t p = argb[x];
                to[0] = uint8_t(p);
                to[1] = uint8_t(p >> 8);
                to[2] = uint8_t(p >> 16);
                to[3] = uint8_t(p >> 24);
            }
        } else {
            for (int32_t x = 0; x < frame.width; ++x, to += 3) {
                const uint32_t p = argb[x];
                to[0] = uint8_t(p);
                to[1] = uint8_t(p >> 8);
                to[2] = uint8_t(p >> 16);
            }
        }
        if (banded++ == 0)
            bandFirst = y;
        if (banded == BandRows || y == frame.height - 1) {
            placer.place(band.data(), stride, bandFirst, banded);
            banded = 0;
        }
    };
    if (!device.seek(bitstreamAt))
        NotValid();
    // As libwebp does, a still picture's bitstream may run on past its chunk
    // (into the chunk's padding byte; encoders have written sizes short).
    int64_t left = bitstreamEnd - bitstreamAt;
    const TWebpBytes read = [&](uint8_t* into, size_t most) -> size_t {
        const int64_t got = device.read(reinterpret_cast<char*>(into), std::min<int64_t>(int64_t(most), left));
        if (got <= 0)
            return 0;
        left -= got;
        return size_t(got);
    };
    DecodeLosslessWebp(read, frame.width, frame.height, row);
    if (alpha)
        bitmap.decodeFileRows(0, bitmap.height());
    return std::move(canvas.bitmap);
}

TBitmap ReadWhole(const QByteArray& whole, int orientation, int64_t maxPixels)
{
    const auto* data = reinterpret_cast<const uint8_t*>(whole.constData());
    const size_t size = size_t(whole.size());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK)
        NotValid();
    TBitmap::CheckSize(features.width, features.height, maxPixels);

    TFrame frame{data, size, 0, 0, features.width, features.height, bool(features.has_alpha)};
    std::unique_ptr<TDemuxer> demux;
    if (features.has_animation) {
        // An animation opens as its first frame on the canvas.
        demux = std::make_unique<TDemuxer>(WebPData{data, size});
        const WebPIterator* first = demux->firstFrame();
        if (!first || first->x_offset < 0 || first->y_offset < 0
            || int64_t{first->x_offset} + first->width > features.width
            || int64_t{first->y_offset} + first->height > features.height)
            NotValid();
        frame = TFrame{first->fragment.bytes, first->fragment.size, first->x_offset, first->y_offset,
                       first->width, first->height, bool(first->has_alpha)};
    }
    TCanvas canvas(features, frame, orientation, maxPixels);
    TBitmap& bitmap = canvas.bitmap;
    const bool alpha = canvas.alpha;
    const int bytes = canvas.bytes;
    const bool covered = canvas.covered;
    const int32_t height = bitmap.height();
    const WEBP_CSP_MODE mode = alpha ? MODE_BGRA : MODE_BGR;
    if (orientation == 1 && covered) {
        // Upright and whole: straight into the bitmap's rows.
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config))
            NotValid();
        config.output.colorspace = mode;
        config.output.is_external_memory = 1;
        uchar* rows = alpha ? bitmap.fileRow(0) : bitmap.image().bits();
        const int64_t stride = alpha ? bitmap.fileStride() : bitmap.image().bytesPerLine();
        config.output.u.RGBA.rgba = rows;
        config.output.u.RGBA.stride = int(stride);
        config.output.u.RGBA.size = size_t(stride) * size_t(height);
        const VP8StatusCode status = WebPDecode(frame.data, frame.size, &config);
        WebPFreeDecBuffer(&config.output);
        if (status != VP8_STATUS_OK)
            Failed(status);
    } else {
        TPlacer placer(bitmap, alpha, bytes, features.width, features.height, frame, orientation);
        DecodeInSteps(frame, mode, bytes, placer);
    }
    if (alpha)
        bitmap.decodeFileRows(0, height);
    return std::move(canvas.bitmap);
}

} // namespace

TBitmap ReadWebp(QIODevice& device, int64_t maxPixels)
{
    const QByteArray head = device.peek(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP")
        NotValid();
    if (device.isSequential()) {
        // A pipe is read once, into memory, and then as a file would be.
        QByteArray whole = device.readAll();
        QBuffer buffer(&whole);
        buffer.open(QIODevice::ReadOnly);
        const TChunks chunks = ScanChunks(buffer, 0);
        if (std::optional<TBitmap> lossless = ReadLossless(buffer, 0, chunks, maxPixels))
            return std::move(*lossless);
        return ReadWhole(whole, chunks.orientation, maxPixels);
    }
    const int64_t start = device.pos();
    const TChunks chunks = ScanChunks(device, start);
    if (std::optional<TBitmap> lossless = ReadLossless(device, start, chunks, maxPixels))
        return std::move(*lossless);
    // Lossy pictures: libwebp wants the file whole.
    if (!device.seek(start))
        NotValid();
    return ReadWhole(device.readAll(), chunks.orientation, maxPixels);
}
