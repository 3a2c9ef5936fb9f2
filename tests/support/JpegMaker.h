/*
 * Compresses a picture to JPEG entirely in memory, with one libjpeg set-up whose settings are
 * varied by the kind asked for. A generator supplies repeatable input, though the encoder takes
 * any picture that converts to RGB888. Each scanline is rewritten as grey, CMYK or RGB samples
 * before libjpeg gets it, and the finished stream is returned as a copy.
 */
#pragma once

// Makes JPEG files for the tests with libjpeg's own encoder: colour and
// greyscale, baseline and progressive, CMYK and YCCK with Adobe's marker.

#include <QByteArray>
#include <QImage>
#include <cstdio>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

enum class JpegKind { Baseline420, Baseline444, Progressive, Restart, Grey, Cmyk, Ycck, Arithmetic, ArithmeticProgressive };

// A picture with gradients, edges and noise, so that every decoder stage
// has something to do; odd sizes exercise partial blocks.
inline QImage TestPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    // The fixed seed gives the same noise on every run, so results for a given size can be
    // compared.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 16) % 40) - 20;
            // The divisor is kept at 1 or more so that a picture one pixel wide doesn't divide by
            // zero.
            const int r = qBound(0, x * 255 / qMax(1, w - 1) + noise, 255);
            const int g = qBound(0, ((x / 7 + y / 5) % 2) * 200 + noise / 2, 255);
            const int b = qBound(0, y * 255 / qMax(1, h - 1) - noise, 255);
            image.setPixel(x, y, qRgb(r, g, b));
        }
    }
    return image;
}

inline QByteArray MakeJpeg(const QImage& picture, JpegKind kind, int quality = 85)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The standard handler ends the process on a fatal error, so no failure comes back to the
    // caller.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // A null buffer makes libjpeg allocate and grow one itself; freeing it is left to this
    // function.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    const bool grey = kind == JpegKind::Grey;
    const bool cmyk = kind == JpegKind::Cmyk || kind == JpegKind::Ycck;
    cinfo.input_components = grey ? 1 : (cmyk ? 4 : 3);
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : (cmyk ? JCS_CMYK : JCS_RGB);
    // Needs in_color_space already set, and overwrites the other parameters, so each kind's
    // changes must follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (kind == JpegKind::Ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (kind == JpegKind::Baseline444)
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    if (kind == JpegKind::Progressive || kind == JpegKind::ArithmeticProgressive)
        jpeg_simple_progression(&cinfo);
    if (kind == JpegKind::Arithmetic || kind == JpegKind::ArithmeticProgressive)
        cinfo.arith_code = TRUE;
    if (kind == JpegKind::Restart)
        cinfo.restart_interval = 3;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(size_t(rgb.width()) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uchar* in = rgb.constScanLine(int(cinfo.next_scanline));
        for (int x = 0; x < rgb.width(); ++x) {
            const uchar r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
            if (grey) {
                // The weights add up to 256, so white stays 255 after the shift.
                row[size_t(x)] = uchar((r * 77 + g * 150 + b * 29) >> 8);
            } else if (cmyk) {
                // Adobe's inverted CMYK: 255 is no ink.
                const uchar k = qMax(r, qMax(g, b));
                row[size_t(4 * x)] = r;
                row[size_t(4 * x + 1)] = g;
                row[size_t(4 * x + 2)] = b;
                // Black ink at half strength: a brightest channel of 55 gives 255 - 200 / 2 = 155.
                row[size_t(4 * x + 3)] = uchar(255 - (255 - k) / 2);
            } else {
                row[size_t(3 * x)] = r;
                row[size_t(3 * x + 1)] = g;
                row[size_t(3 * x + 2)] = b;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Buffer and size are final only after this call.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}
