#pragma once

// Makes pictures of the kinds beyond BMP and JPEG for the tests, by hand or
// through libpng and Qt's writers, never through the program's own code:
// PNG in every colour type, a GIF with a transparent colour, a TIFF with
// deflate strips, and an EXIF block with an orientation.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <png.h>
#include <vector>
#include <zlib.h>

inline void PutLE16(QByteArray& b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

inline void PutLE32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

inline void PutBE16(QByteArray& b, int v)
{
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

inline void PutBE32(QByteArray& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// An EXIF block in TIFF form whose first directory holds the orientation.
inline QByteArray ExifBlock(int orientation, bool bigEndian)
{
    QByteArray b = bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    const auto u16 = [&](int v) { bigEndian ? PutBE16(b, v) : PutLE16(b, v); };
    const auto u32 = [&](uint32_t v) { bigEndian ? PutBE32(b, v) : PutLE32(b, v); };
    u32(8);       // first directory
    u16(2);       // two entries: something else first, then the orientation
    u16(0x010F);  // Make, ASCII
    u16(2);
    u32(4);
    b.append("Zv\0\0", 4);
    u16(0x0112);
    u16(3);       // SHORT
    u32(1);
    u16(orientation);
    u16(0);
    u32(0);       // no next directory
    return b;
}

// The JPEG with an APP1 EXIF segment right after its start marker.
inline QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation, bool bigEndian = false)
{
    const QByteArray payload = QByteArray("Exif\0\0", 6) + ExifBlock(orientation, bigEndian);
    QByteArray segment("\xFF\xE1", 2);
    PutBE16(segment, int(payload.size()) + 2);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

enum class PngKind { Rgb, Rgba, PaletteWithAlpha, Grey, Rgb16, Interlaced };

// Through libpng's writer, from an ARGB32 picture (a palette picture from its
// Indexed8 form).
inline QByteArray MakePng(const QImage& picture, PngKind kind)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep data, size_t n) {
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(n));
        },
        nullptr);
    // The helper writes what it is told, damaged files included.
    png_set_check_for_invalid_index(png, 1);
    png_set_benign_errors(png, 1);
    const int w = picture.width();
    const int h = picture.height();
    const bool palette = kind == PngKind::PaletteWithAlpha;
    const int type = palette ? PNG_COLOR_TYPE_PALETTE
        : kind == PngKind::Rgba ? PNG_COLOR_TYPE_RGBA
        : kind == PngKind::Grey ? PNG_COLOR_TYPE_GRAY
                                : PNG_COLOR_TYPE_RGB;
    const int depth = kind == PngKind::Rgb16 ? 16 : 8;
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, type,
                 kind == PngKind::Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const QImage indexed = !palette ? QImage()
        : picture.format() == QImage::Format_Indexed8 ? picture
                                                      : picture.convertToFormat(QImage::Format_Indexed8);
    std::vector<png_color> entries;
    std::vector<png_byte> alphas;
    if (palette) {
        for (const QRgb c : indexed.colorTable()) {
            entries.push_back(png_color{png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
            alphas.push_back(png_byte(qAlpha(c)));
        }
        png_set_PLTE(png, info, entries.data(), int(entries.size()));
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    png_write_info(png, info);
    const int channels = palette ? 1 : kind == PngKind::Rgba ? 4 : kind == PngKind::Grey ? 1 : 3;
    std::vector<std::vector<png_byte>> rows(size_t(h), std::vector<png_byte>(size_t(w * channels * depth / 8)));
    for (int y = 0; y < h; ++y) {
        png_byte* r = rows[size_t(y)].data();
        for (int x = 0; x < w; ++x) {
            if (palette) {
                *r++ = png_byte(indexed.pixelIndex(x, y));
                continue;
            }
            const QRgb c = picture.pixel(x, y);
            if (kind == PngKind::Grey) {
                *r++ = png_byte(qGray(c));
            } else if (depth == 16) {
                for (const int v : {qRed(c), qGreen(c), qBlue(c)}) {
                    *r++ = png_byte(v);
                    *r++ = png_byte(v ^ 0x5A); // low bytes that must be dropped, not rounded up
                }
            } else {
                *r++ = png_byte(qRed(c));
                *r++ = png_byte(qGreen(c));
                *r++ = png_byte(qBlue(c));
                if (kind == PngKind::Rgba)
                    *r++ = png_byte(qAlpha(c));
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The first frame of a GIF89a and the screen it is drawn on.
struct GifFrame {
    QImage indexed;          // the frame's indices (Indexed8); its colour table is the frame's own
    QSize screen;            // empty: the frame's size
    QPoint at;               // where the frame lies on the screen
    bool local = false;      // the colour table goes with the frame, not the screen
    int tableEntries = 256;  // a power of two, 2 to 256
    int transparent = -1;    // the transparent index, -1 none
    int background = 0;      // the screen's background index
    bool interlaced = false;
};

// Its codes are written as literals (a clear code before the table fills).
inline QByteArray MakeGifFrame(const GifFrame& f)
{
    const QImage& indexed = f.indexed;
    const QSize screen = f.screen.isEmpty() ? indexed.size() : f.screen;
    int tableBits = 1;
    while ((1 << tableBits) < f.tableEntries)
        ++tableBits;
    QByteArray table;
    const QList<QRgb> colours = indexed.colorTable();
    for (int i = 0; i < (1 << tableBits); ++i) {
        const QRgb c = colours.value(i);
        table.append(char(qRed(c)));
        table.append(char(qGreen(c)));
        table.append(char(qBlue(c)));
    }
    QByteArray b("GIF89a");
    PutLE16(b, screen.width());
    PutLE16(b, screen.height());
    b.append(char(f.local ? 0x70 : 0xF0 | (tableBits - 1)));
    b.append(char(f.background));
    b.append('\0');
    if (!f.local)
        b += table;
    if (f.transparent >= 0) {
        b.append("\x21\xF9\x04\x01\0\0", 6); // graphic control: a transparent colour
        b.append(char(f.transparent));
        b.append('\0');
    }
    b.append(',');
    PutLE16(b, f.at.x());
    PutLE16(b, f.at.y());
    PutLE16(b, indexed.width());
    PutLE16(b, indexed.height());
    b.append(char((f.local ? 0x80 | (tableBits - 1) : 0) | (f.interlaced ? 0x40 : 0)));
    if (f.local)
        b += table;
    b.append(char(8)); // minimum code size
    // Nine-bit codes: literals 0-255, clear 256, end 257.
    QByteArray data;
    uint32_t bits = 0;
    int count = 0;
    int emitted = 0;
    const auto code = [&](int c) {
        bits |= uint32_t(c) << count;
        count += 9;
        while (count >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    QList<int> rows;
    if (f.interlaced) {
        for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
            for (int y = start; y < indexed.height(); y += step)
                rows << y;
    } else {
        for (int y = 0; y < indexed.height(); ++y)
            rows << y;
    }
    code(256);
    for (const int y : rows)
        for (int x = 0; x < indexed.width(); ++x) {
            if (emitted == 250) {
                code(256);
                emitted = 0;
            }
            code(indexed.pixelIndex(x, y));
            ++emitted;
        }
    code(257);
    if (count > 0)
        data.append(char(bits & 0xFF));
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        b.append(char(block.size()));
        b += block;
    }
    b.append('\0');
    b.append(';');
    return b;
}

// A GIF89a of an Indexed8 picture with a table of 256 entries and one
// colour transparent.
inline QByteArray MakeGif(const QImage& indexed, int transparentIndex)
{
    GifFrame frame;
    frame.indexed = indexed;
    frame.transparent = transparentIndex;
    return MakeGifFrame(frame);
}

// A baseline RGB TIFF, one strip compressed with deflate.
inline QByteArray MakeDeflateTiff(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray raw;
    for (int y = 0; y < rgb.height(); ++y)
        raw.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    uLongf packedSize = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.constData()),
             uLong(raw.size()));
    packed.truncate(qsizetype(packedSize));
    QByteArray b("II*\0", 4);
    const int entries = 10;
    const uint32_t ifd = 8;
    const uint32_t bitsAt = ifd + 2 + 12 * entries + 4;
    const uint32_t stripAt = bitsAt + 6;
    PutLE32(b, ifd);
    PutLE16(b, entries);
    const auto tag = [&](int id, int type, uint32_t n, uint32_t value) {
        PutLE16(b, id);
        PutLE16(b, type);
        PutLE32(b, n);
        if (type == 3 && n == 1) {
            PutLE16(b, int(value));
            PutLE16(b, 0);
        } else {
            PutLE32(b, value);
        }
    };
    tag(256, 4, 1, uint32_t(rgb.width()));
    tag(257, 4, 1, uint32_t(rgb.height()));
    tag(258, 3, 3, bitsAt);
    tag(259, 3, 1, 8); // deflate
    tag(262, 3, 1, 2); // RGB
    tag(273, 4, 1, stripAt);
    tag(277, 3, 1, 3);
    tag(278, 4, 1, uint32_t(rgb.height()));
    tag(279, 4, 1, uint32_t(packed.size()));
    tag(284, 3, 1, 1);
    PutLE32(b, 0);
    PutLE16(b, 8);
    PutLE16(b, 8);
    PutLE16(b, 8);
    return b + packed;
}

// Through Qt's own writer (TIFF, WebP), with its options.
inline QByteArray WriteWithQt(const QImage& picture, const char* format, int quality = -1, int compression = -1)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    writer.write(picture);
    return out;
}
