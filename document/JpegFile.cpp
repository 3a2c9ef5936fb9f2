#include "document/JpegFile.h"

#include "document/ExifOrientation.h"
#include "document/ZavikError.h"

#include <QFile>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <sys/stat.h>
#include <functional>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

struct ScanLimit {
    jpeg_progress_mgr pub;
    int maxScans;
};

// The library's default error exit ends the process; ours returns to the
// protected call instead.
extern "C" void ErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (corrupt data the library can read past) are not shown.
extern "C" void OutputMessage(j_common_ptr) {}

extern "C" void CheckScanCount(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* limit = reinterpret_cast<ScanLimit*>(cinfo->progress);
    if (d->input_scan_number > limit->maxScans) {
        // A flood of scans is reported as a bad progression, the closest of
        // the library's own messages.
        cinfo->err->msg_code = JERR_BAD_PROGRESSION;
        cinfo->err->error_exit(cinfo);
    }
}

// Runs library calls so that an error exit lands here. The callers' lambdas
// make no object with a destructor, so the jump skips nothing that needs
// undoing; everything owned lives in DecodeJpeg's own frame.
template <class F>
bool Protected(ErrorManager& err, F&& calls)
{
    if (setjmp(err.jump))
        return false;
    calls();
    return true;
}

// Puts the bands of a turned picture in place on a second thread while the
// next band decodes: the turn costs about a third of decoding a photo, and
// a machine with a core to spare hides it. One band at a time; where no
// thread can be started the band is put in place here.
class TBandTurner {
public:
    TBandTurner() = default;
    TBandTurner(const TBandTurner&) = delete;
    TBandTurner& operator=(const TBandTurner&) = delete;
    ~TBandTurner() { wait(); }

    template <class F>
    void start(const F& place)
    {
        wait();
        try {
            m_thread = std::thread(place);
        } catch (const std::system_error&) {
            place();
        }
    }
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

[[noreturn]] void Fail(const ErrorManager& err)
{
    const QString message = QStringLiteral("JPEG error #%1").arg(err.pub.msg_code);
    // The window reports the library's number, as it reports every failure
    // of it; a script is told that memory ran out.
    if (err.pub.msg_code == JERR_OUT_OF_MEMORY)
        throw ZavikError(message, QStringLiteral("Out of memory"), TErrorKind::OutOfMemory);
    throw ZavikError(message);
}

// Adobe writes CMYK inverted: 255 means no ink. The product of a channel and
// K, scaled back to 0..255 and rounded, is the colour as djpeg shows it.
inline uchar FromInverted(unsigned channel, unsigned k)
{
    return uchar((channel * k * 2 + 255) / 510);
}

class Decompressor {
public:
    Decompressor() { m_info.err = nullptr; }
    ~Decompressor()
    {
        if (m_created)
            jpeg_destroy_decompress(&m_info);
    }
    jpeg_decompress_struct m_info{};
    bool m_created = false;
};

// Ties the library's error exits to `err`, then makes the decompressor.
void Create(Decompressor& d, ErrorManager& err)
{
    d.m_info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = OutputMessage;
    if (!Protected(err, [&] { jpeg_create_decompress(&d.m_info); }))
        Fail(err);
    d.m_created = true;
}


// Decodes from whatever source setSource gives the library.
template <class SetSource>
TBitmap Decode(SetSource&& setSource, const TJpegOptions& options)
{
    Decompressor d;
    jpeg_decompress_struct& cinfo = d.m_info;
    ErrorManager err{};
    ScanLimit limit{};
    limit.pub.progress_monitor = CheckScanCount;
    limit.maxScans = options.maxScans;
    Create(d, err);
    cinfo.progress = &limit.pub;
    cinfo.mem->max_memory_to_use = options.maxLibraryMemory;

    if (!Protected(err, [&] {
            setSource(&cinfo);
            // The EXIF block, for the way the camera was held.
            jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
            jpeg_read_header(&cinfo, TRUE);
        }))
        Fail(err);
    int orientation = 1;
    for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker && options.upright; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
            orientation = ExifOrientation(marker->data, marker->data_length);
            break;
        }
    }

    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool quantise = grey || (options.paletteDisplay && !cmyk);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(options.scaleDenominator);
    if (quantise) {
        cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 236;
        cinfo.dither_mode = JDITHER_FS;
        cinfo.two_pass_quantize = TRUE;
    } else {
        cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    }
    if (!Protected(err, [&] { jpeg_calc_output_dimensions(&cinfo); }))
        Fail(err);

    TPixelFormat format;
    format.bitsPerPixel = quantise ? 8 : 24;
    const int32_t storedWidth = int32_t(qMin<JDIMENSION>(cinfo.output_width, INT32_MAX));
    const int32_t storedHeight = int32_t(qMin<JDIMENSION>(cinfo.output_height, INT32_MAX));
    // A picture stored turned is turned as it comes: its rows go through a
    // band of a few rows into their upright places, so neither a second
    // picture nor a second pass is needed.
    const bool turned = orientation >= 5;
    TBitmap bitmap = TBitmap::Allocate(turned ? storedHeight : storedWidth, turned ? storedWidth : storedHeight,
                                       format, options.maxPixels);
    std::vector<uchar> cmykRow(cmyk ? size_t(cinfo.output_width) * 4 : 0);
    QImage& image = bitmap.image();
    const int bytes = quantise ? 1 : 3;
    uchar* const target = quantise ? bitmap.fileRow(0) : image.bits();
    const int64_t targetStride = quantise ? bitmap.fileStride() : int64_t{image.bytesPerLine()};
    // Row addresses are taken here, outside the protected calls: the
    // bitmap's own rows when upright, else the band's.
    // A band of up to 512 rows (16 MiB at most): the longer the stretch each
    // upright row gets at once, the fewer far-apart places are written.
    const int Band = int(std::clamp<int64_t>((int64_t{16} << 20) / (int64_t{storedWidth} * bytes), 16, 512));
    // Two bands, so that one is put in place while the next decodes.
    const bool upright = orientation == 1;
    std::vector<uchar> band(upright ? 0 : 2 * size_t(Band) * size_t(storedWidth) * size_t(bytes));
    std::vector<JSAMPROW> rows(upright ? size_t(storedHeight) : 2 * size_t(Band));
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = upright ? target + int64_t(r) * targetStride : band.data() + r * size_t(storedWidth) * size_t(bytes);
    JSAMPROW cmykRows[1] = {cmykRow.data()};
    const JDIMENSION width = cinfo.output_width;
    int half = 0; // the band being decoded into
    TBandTurner turner; // last, so that it has finished before the bands go

    if (!Protected(err, [&] {
            jpeg_start_decompress(&cinfo);
            while (cinfo.output_scanline < cinfo.output_height) {
                const JDIMENSION y = cinfo.output_scanline;
                // Where these rows go: on in the bitmap, or into the band,
                // which is filled whole before it is put in place.
                JSAMPROW* into = upright ? &rows[y] : rows.data() + half * Band;
                const JDIMENSION room = upright ? cinfo.output_height - y
                                                : qMin<JDIMENSION>(Band, cinfo.output_height - y);
                JDIMENSION got = 0;
                while (got < room) {
                    JDIMENSION now = 0;
                    if (cmyk) {
                        if (jpeg_read_scanlines(&cinfo, cmykRows, 1) == 1) {
                            now = 1;
                            const uchar* in = cmykRows[0];
                            uchar* out = into[got];
                            for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
                                out[0] = FromInverted(in[2], in[3]);
                                out[1] = FromInverted(in[1], in[3]);
                                out[2] = FromInverted(in[0], in[3]);
                            }
                        }
                    } else {
                        now = jpeg_read_scanlines(&cinfo, into + got, room - got);
                    }
                    if (now == 0)
                        break;
                    got += now;
                }
                if (got == 0)
                    break;
                if (!upright) {
                    turner.start([=] {
                        PlaceOrientedRows(target, targetStride, into, int32_t(y), int32_t(got), storedWidth,
                                          storedHeight, bytes, orientation);
                    });
                    half ^= 1;
                }
            }
        })) {
        turner.wait();
        Fail(err);
    }
    turner.wait();

    if (quantise) {
        QList<QRgb> palette;
        palette.reserve(cinfo.actual_number_of_colors);
        for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
            if (cinfo.out_color_components == 1) {
                const int v = cinfo.colormap[0][i];
                palette.append(qRgb(v, v, v));
            } else {
                palette.append(qRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i]));
            }
        }
        bitmap.setPalette(std::move(palette));
        bitmap.decodeFileRows(0, bitmap.height());
    }

    if (!Protected(err, [&] { jpeg_finish_decompress(&cinfo); }))
        Fail(err);
    // Upright, so that what is shown, its size and every coordinate are the
    // picture as the user sees it.
    return bitmap;
}

class OpenFile {
public:
    explicit OpenFile(const TFilePath& fileName) : m_file(std::fopen(fileName.native.constData(), "rb"))
    {
        // A folder opens for reading, but is no file to read.
        struct stat s {};
        if (m_file && ::fstat(::fileno(m_file), &s) == 0 && S_ISDIR(s.st_mode)) {
            std::fclose(m_file);
            m_file = nullptr;
        }
    }
    ~OpenFile()
    {
        if (m_file)
            std::fclose(m_file);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    FILE* get() const { return m_file; }

private:
    FILE* m_file;
};

} // namespace

TBitmap DecodeJpeg(const uchar* data, size_t size, const TJpegOptions& options)
{
    return Decode([&](j_decompress_ptr cinfo) { jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size)); },
                  options);
}

TBitmap LoadJpegFile(const TFilePath& fileName, const TJpegOptions& options)
{
    // The file is streamed through the library rather than read whole first:
    // the memory a photo costs is its bitmap and little more.
    const OpenFile file(fileName);
    if (!file.get())
        throw ZavikError(QStringLiteral("Cannot open file %1").arg(fileName.shown));
    return Decode([&](j_decompress_ptr cinfo) { jpeg_stdio_src(cinfo, file.get()); }, options);
}

namespace {

TJpegFileInfo Inspect(const std::function<void(j_decompress_ptr)>& source)
{
    Decompressor d;
    jpeg_decompress_struct& cinfo = d.m_info;
    ErrorManager err{};
    Create(d, err);
    if (!Protected(err, [&] {
            source(&cinfo);
            jpeg_read_header(&cinfo, TRUE);
        }))
        Fail(err);
    TJpegFileInfo info;
    info.width = int(cinfo.image_width);
    info.height = int(cinfo.image_height);
    info.progressive = cinfo.progressive_mode;
    info.arithmetic = cinfo.arith_code;
    info.components = cinfo.num_components;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: info.colourSpace = QStringLiteral("greyscale"); break;
    case JCS_YCbCr: info.colourSpace = QStringLiteral("YCbCr"); break;
    case JCS_RGB: info.colourSpace = QStringLiteral("RGB"); break;
    case JCS_CMYK: info.colourSpace = QStringLiteral("CMYK"); break;
    case JCS_YCCK: info.colourSpace = QStringLiteral("YCCK"); break;
    default: info.colourSpace = QStringLiteral("unknown"); break;
    }
    for (int i = 0; i < cinfo.num_components; ++i)
        info.sampling.append(QSize(cinfo.comp_info[i].h_samp_factor, cinfo.comp_info[i].v_samp_factor));
    return info;
}

} // namespace

TJpegFileInfo InspectJpegFile(const TFilePath& fileName)
{
    const OpenFile file(fileName);
    if (!file.get())
        throw ZavikError(QStringLiteral("Cannot open file %1").arg(fileName.shown));
    return Inspect([&](j_decompress_ptr cinfo) { jpeg_stdio_src(cinfo, file.get()); });
}

TJpegFileInfo InspectJpeg(const uchar* data, size_t size)
{
    return Inspect([&](j_decompress_ptr cinfo) { jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size)); });
}
