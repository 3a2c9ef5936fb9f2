#pragma once

// TIFF and WebP files for the tests, made by the libraries' own writers
// (libtiff, libwebp's encoder and muxer), never by the program's code: the
// layouts a TIFF reader must take apart (strips and tiles, planes, palettes,
// few greys, alpha premultiplied or not, 16 bits, YCbCr in JPEG, stored
// turned) and WebP animations whose first frame lies on a larger canvas.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <tiffio.h>
#include <vector>
#include <webp/encode.h>
#include <webp/mux.h>

struct TiffSpec {
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t bits = 8;
    bool alpha = false;
    bool associated = false; // alpha premultiplied into the colours
    bool tiled = false;
    bool separate = false; // one plane per sample
    uint16_t compression = COMPRESSION_LZW;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint32_t rowsPerStrip = 3;
};

// The picture as stored: ARGB32 (not premultiplied) for RGB and grey, an
// Indexed8 picture for a palette; grey kinds take each pixel's red.
inline QByteArray MakeTiff(const QImage& stored, const TiffSpec& spec)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("t.tif")));
    TIFF* tiff = TIFFOpen(path.constData(), "w");
    const int w = stored.width();
    const int h = stored.height();
    const bool palette = spec.photometric == PHOTOMETRIC_PALETTE;
    const bool grey = spec.photometric == PHOTOMETRIC_MINISBLACK || spec.photometric == PHOTOMETRIC_MINISWHITE;
    const int colours = palette || grey ? 1 : 3;
    const int samples = colours + (spec.alpha ? 1 : 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, spec.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, spec.compression);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, spec.orientation);
    if (spec.compression == COMPRESSION_JPEG) {
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
        if (spec.photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (spec.alpha) {
        const uint16_t extra = spec.associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    std::vector<uint16_t> map[3];
    if (palette) {
        const int entries = 1 << spec.bits;
        for (auto& m : map)
            m.assign(size_t(entries), 0);
        for (int i = 0; i < entries && i < stored.colorCount(); ++i) {
            const QRgb c = stored.color(i);
            map[0][size_t(i)] = uint16_t(qRed(c) * 257);
            map[1][size_t(i)] = uint16_t(qGreen(c) * 257);
            map[2][size_t(i)] = uint16_t(qBlue(c) * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    if (spec.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(16));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(16));
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, spec.compression == COMPRESSION_JPEG ? uint32_t(16) : spec.rowsPerStrip);
    }
    // Sample k of pixel (x, y), in the file's terms.
    const auto sample = [&](int x, int y, int k) -> uint32_t {
        if (palette)
            return uint32_t(stored.pixelIndex(x, y));
        const QRgb c = stored.pixel(x, y);
        const int a = qAlpha(c);
        const int channels[4] = {grey ? qRed(c) : qRed(c), qGreen(c), qBlue(c), a};
        const int channel = k == colours ? 3 : k;
        uint32_t v = uint32_t(channels[channel]);
        const uint32_t maximum = (1u << spec.bits) - 1;
        if (spec.bits == 16)
            v = v * 257;
        else if (spec.bits < 8)
            v = v * maximum / 255;
        if (channel < 3 && spec.associated)
            v = (v * uint32_t(a) + 127) / 255;
        if (channel < 3 && spec.photometric == PHOTOMETRIC_MINISWHITE)
            v = maximum - v;
        return v;
    };
    // Packs samples [k0, k1) of pixels [x0, x1) of row y, MSB first.
    const auto pack = [&](int y, int x0, int x1, int k0, int k1, std::vector<uint8_t>& out) {
        out.clear();
        uint32_t bits = 0;
        int count = 0;
        for (int x = x0; x < x1; ++x)
            for (int k = k0; k < k1; ++k) {
                const uint32_t v = x < w && y < h ? sample(x, y, k) : 0;
                if (spec.bits == 16) {
                    const uint16_t word = uint16_t(v);
                    out.push_back(uint8_t(word & 0xFF)); // the machine's order: libtiff writes it so
                    out.push_back(uint8_t(word >> 8));
                    continue;
                }
                bits = bits << spec.bits | v;
                count += spec.bits;
                while (count >= 8) {
                    out.push_back(uint8_t(bits >> (count - 8)));
                    count -= 8;
                }
            }
        if (count > 0)
            out.push_back(uint8_t(bits << (8 - count)));
    };
    std::vector<uint8_t> row;
    const int planes = spec.separate ? samples : 1;
    if (spec.tiled) {
        for (int k = 0; k < planes; ++k)
            for (int ty = 0; ty < h; ty += 16)
                for (int tx = 0; tx < w; tx += 16) {
                    std::vector<uint8_t> tile;
                    for (int r = 0; r < 16; ++r) {
                        pack(ty + r, tx, tx + 16, spec.separate ? k : 0, spec.separate ? k + 1 : samples, row);
                        tile.insert(tile.end(), row.begin(), row.end());
                    }
                    TIFFWriteTile(tiff, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(k));
                }
    } else {
        for (int k = 0; k < planes; ++k)
            for (int y = 0; y < h; ++y) {
                pack(y, 0, w, spec.separate ? k : 0, spec.separate ? k + 1 : samples, row);
                TIFFWriteScanline(tiff, row.data(), uint32_t(y), uint16_t(k));
            }
    }
    TIFFClose(tiff);
    QFile file(QFile::decodeName(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A lossless WebP animation on a canvas of canvasWidth x canvasHeight whose
// first frame is `frame` at (x, y) (even numbers, as the format wants), and
// a second frame that must not show.
inline QByteArray MakeWebpAnimation(const QImage& frame, int canvasWidth, int canvasHeight, int x, int y)
{
    const auto encode = [](const QImage& picture) {
        const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
        uint8_t* out = nullptr;
        const size_t size = WebPEncodeLosslessRGBA(rgba.constBits(), rgba.width(), rgba.height(),
                                                   int(rgba.bytesPerLine()), &out);
        QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
        WebPFree(out);
        return bytes;
    };
    WebPMux* mux = WebPMuxNew();
    QImage second(frame.size(), QImage::Format_ARGB32);
    second.fill(qRgb(1, 2, 3));
    const QByteArray firstBytes = encode(frame);
    const QByteArray secondBytes = encode(second);
    WebPMuxFrameInfo info{};
    info.id = WEBP_CHUNK_ANMF;
    info.duration = 100;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_NO_BLEND;
    info.bitstream = WebPData{reinterpret_cast<const uint8_t*>(firstBytes.constData()), size_t(firstBytes.size())};
    info.x_offset = x;
    info.y_offset = y;
    WebPMuxPushFrame(mux, &info, 1);
    info.bitstream = WebPData{reinterpret_cast<const uint8_t*>(secondBytes.constData()), size_t(secondBytes.size())};
    info.x_offset = 0;
    info.y_offset = 0;
    WebPMuxPushFrame(mux, &info, 1);
    WebPMuxAnimParams params{0xFFFFFFFF, 0};
    WebPMuxSetAnimationParams(mux, &params);
    WebPMuxSetCanvasSize(mux, canvasWidth, canvasHeight);
    WebPData assembled{};
    WebPMuxAssemble(mux, &assembled);
    QByteArray bytes(reinterpret_cast<const char*>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return bytes;
}
