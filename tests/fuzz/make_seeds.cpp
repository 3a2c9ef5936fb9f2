// Writes the seed corpus: every BMP header form, depth and compression;
// baseline, progressive, greyscale, restart and CMYK JPEGs; and PNG in every
// colour type (its image data over several chunks too), GIF, TIFF, WebP (a lossless animation too) and JPEGs with an
// EXIF orientation.
#include "../support/BmpBuilder.h"
#include "../support/JpegMaker.h"
#include "../support/PictureMaker.h"
#include "../support/TiffWebpMaker.h"

#include <QGuiApplication>

#include <QDir>
#include <QFile>

// Replaces a file of the same name. The folder must exist first, as QFile creates none.
static void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// The PNG with its image data over `parts` IDAT chunks and an empty one
// after them: the chunks after the last row are read and checked too.
static QByteArray SplitImageData(const QByteArray& png, int parts)
{
    const auto be32 = [&](qsizetype at) {
        return uint32_t(uchar(png[at])) << 24 | uint32_t(uchar(png[at + 1])) << 16 | uint32_t(uchar(png[at + 2])) << 8
            | uint32_t(uchar(png[at + 3]));
    };
    QByteArray data, out = png.left(8);
    const auto chunk = [&](const QByteArray& type, const QByteArray& bytes) {
        PutBE32(out, uint32_t(bytes.size()));
        out += type + bytes;
        const QByteArray typed = type + bytes;
        PutBE32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
    };
    for (qsizetype at = 8; at + 12 <= png.size(); at += 12 + be32(at)) {
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "IDAT") {
            data += png.mid(at + 8, be32(at));
            continue;
        }
        if (type == "IEND") {
            const qsizetype step = (data.size() + parts - 1) / parts;
            for (qsizetype from = 0; from < data.size(); from += step)
                chunk("IDAT", data.mid(from, step));
            chunk("IDAT", QByteArray());
        }
        out += png.mid(at, 12 + be32(at));
    }
    return out;
}

// The pictures of the third folder, small so that every run is quick.
static void WritePictures(const QString& folder)
{
    QDir().mkpath(folder);
    QImage faded(19, 11, QImage::Format_ARGB32);
    for (int y = 0; y < faded.height(); ++y)
        for (int x = 0; x < faded.width(); ++x)
            faded.setPixel(x, y, qRgba(x * 13, y * 23, (x ^ y) * 9, std::max(0, 255 - x * 14)));
    const QImage opaque = faded.convertToFormat(QImage::Format_RGB32);
    QImage indexed(13, 7, QImage::Format_Indexed8);
    indexed.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 0, 0), qRgba(0, 90, 200, 128), qRgb(1, 2, 3)});
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            indexed.setPixel(x, y, uint((x + y) % 4));
    const auto file = [&](const char* name, const QByteArray& bytes) { Write(folder + u'/' + QLatin1String(name), bytes); };
    file("rgb.png", MakePng(opaque, PngKind::Rgb));
    file("rgba.png", MakePng(faded, PngKind::Rgba));
    file("palette.png", MakePng(indexed, PngKind::PaletteWithAlpha));
    file("grey.png", MakePng(opaque, PngKind::Grey));
    file("deep.png", MakePng(opaque, PngKind::Rgb16));
    file("adam7.png", MakePng(opaque, PngKind::Interlaced));
    file("idats.png", SplitImageData(MakePng(opaque, PngKind::Rgb), 3));
    file("transparent.gif", MakeGif(indexed, 1));
    file("lzw.tif", WriteWithQt(opaque, "tiff", -1, 1));
    file("alpha.tif", WriteWithQt(faded, "tiff", -1, 1));
    file("deflate.tif", MakeDeflateTiff(opaque));
    file("lossless.webp", WriteWithQt(faded, "webp", 100));
    file("lossy.webp", WriteWithQt(opaque, "webp", 70));
    file("animation.webp", MakeWebpAnimation(faded, 25, 15, 2, 4));
    const QByteArray jpeg = MakeJpeg(TestPicture(17, 9), JpegKind::Baseline420);
    for (int o = 2; o <= 8; ++o)
        file(QStringLiteral("exif-%1.jpg").arg(o).toLatin1().constData(), WithExifOrientation(jpeg, o, o % 2 == 1));
    file("exif-block", ExifBlock(6, true));
}

// Takes the BMP folder, the JPEG folder and, if wanted, a third for the other pictures; another
// number of arguments returns 2.
int main(int argc, char** argv)
{
    if (argc == 4) {
        // Qt's writers for TIFF and WebP are plugins: they want an application.
        QGuiApplication application(argc, argv);
        // This must happen inside the block, since the application is destroyed at its end; the
        // seeds below are made without one.
        WritePictures(QString::fromLocal8Bit(argv[3]));
    }
    if (argc != 3 && argc != 4)
        return 2;
    const QString bmp = QString::fromLocal8Bit(argv[1]);
    const QString jpeg = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(bmp);
    QDir().mkpath(jpeg);
    const QList<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(200, 30, 40), qRgb(20, 180, 60),
                                 qRgb(1, 2, 3), qRgb(90, 90, 200)};
    // Counts the files written. It also shifts the pixel pattern and sets the row order, so adding
    // or removing a form or depth changes the seeds after it.
    int n = 0;
    for (uint32_t header : {12u, 16u, 40u, 52u, 56u, 108u, 124u}) {
        for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
            // The 12-byte OS/2 header knows only 1, 4, 8 and 24 bits a pixel, which leaves 4 files
            // for it and 6 for each other header, 40 in all.
            if (header == 12 && (bits == 16 || bits == 32))
                continue;
            BmpFields s;
            s.headerSize = header;
            s.width = 5;
            // A negative height stores the top row first. Each header past the first starts at an
            // even n, so its 4, 16 and 32 bit files are top-down.
            s.height = (n % 2) ? -3 : 3;
            // This header's height is an unsigned field, with no way to say top-down.
            if (header == 12)
                s.height = 3;
            s.bitCount = bits;
            if (bits <= 8) {
                s.palette = palette.mid(0, bits == 1 ? 2 : 6);
                s.colorsUsed = header == 12 ? 0 : uint32_t(s.palette.size());
            }
            if (bits == 16 && header >= 40 && n % 3 == 0) {
                s.compression = 3;
                s.masks = {0xF800, 0x07E0, 0x001F, 0};
            }
            QByteArray pixels;
            // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32
            // * 4 gives 16 bytes for 15 of data.
            const int stride = (5 * bits + 31) / 32 * 4;
            for (int i = 0; i < stride * 3; ++i) {
                // At 4 bits each half is reduced on its own: with n = 5 and i = 1 the byte is 0x2A
                // and becomes 0x24. One-bit indices need no such step, as both entries exist.
                int byte = (i * 37 + n) & 0xFF;
                // Every index names an entry of the palette: a reader refuses one that does not.
                if (bits == 8)
                    byte %= int(s.palette.size());
                else if (bits == 4)
                    byte = (byte >> 4) % 6 << 4 | (byte & 0xF) % 6;
                pixels.append(char(byte));
            }
            s.pixels = pixels;
            Write(QStringLiteral("%1/form-%2-%3.bmp").arg(bmp).arg(header).arg(bits), BuildBmp(s));
            ++n;
        }
    }
    BmpFields rle8;
    rle8.width = 6;
    rle8.height = 4;
    rle8.bitCount = 8;
    rle8.compression = 1;
    rle8.palette = palette + QList<QRgb>{qRgb(250, 200, 0), qRgb(0, 200, 250)};
    rle8.colorsUsed = 8;
    rle8.pixels = QByteArray::fromHex("03020003050607000000010400020201020300000001");
    Write(bmp + QStringLiteral("/rle8.bmp"), BuildBmp(rle8));
    // A copy, so it stays 6 x 4 when rle8 is turned top-down further on.
    BmpFields rle4 = rle8;
    rle4.bitCount = 4;
    rle4.compression = 2;
    rle4.palette = rle8.palette + rle8.palette; // sixteen: its runs name entries up to 12
    rle4.colorsUsed = 16;
    rle4.pixels = QByteArray::fromHex("051200000003ABC002010001");
    Write(bmp + QStringLiteral("/rle4.bmp"), BuildBmp(rle4));
    // Runs, an absolute run of odd length (padded to a word), a delta, an
    // end of line and the end of the bitmap.
    rle4.pixels = QByteArray::fromHex("04340005123450000201030100000201000001");
    Write(bmp + QStringLiteral("/rle4-delta.bmp"), BuildBmp(rle4));
    rle8.height = -4; // top-down, which run-length files may not be: refused
    Write(bmp + QStringLiteral("/rle8-top-down.bmp"), BuildBmp(rle8));
    // Bitfields with odd masks: uneven widths, a channel split in two.
    for (uint16_t bits : {16, 32}) {
        BmpFields odd;
        odd.width = 3;
        odd.height = 2;
        odd.bitCount = bits;
        odd.compression = 3;
        // At 16 bits the channels are 4, 4 and 8 bits wide. At 32 bits the first takes bits 12 to
        // 15 and 24 to 27, the second has 8 bits and the third 6.
        odd.masks = bits == 16 ? QList<uint32_t>{0x000F, 0x00F0, 0xFF00, 0} : QList<uint32_t>{0x0F00F000, 0x00FF, 0x3F0000, 0};
        const int stride = (3 * bits + 31) / 32 * 4;
        odd.pixels = QByteArray(stride * 2, '\x5a');
        Write(QStringLiteral("%1/bitfields-odd-%2.bmp").arg(bmp).arg(bits), BuildBmp(odd));
    }
    BmpFields alpha;
    alpha.bitCount = 32;
    alpha.compression = 6;
    alpha.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    alpha.width = 2;
    alpha.height = 2;
    // Two pixels of four bytes need no row padding. Every channel is 0x40, so alpha is about a
    // quarter, neither transparent nor opaque.
    alpha.pixels = QByteArray(16, '\x40');
    Write(bmp + QStringLiteral("/alphabitfields.bmp"), BuildBmp(alpha));

    const QImage picture = TestPicture(40, 24);
    const std::pair<const char*, JpegKind> kinds[] = {
        {"baseline420", JpegKind::Baseline420}, {"baseline444", JpegKind::Baseline444},
        {"progressive", JpegKind::Progressive}, {"restart", JpegKind::Restart},
        {"grey", JpegKind::Grey},               {"cmyk", JpegKind::Cmyk},
        {"ycck", JpegKind::Ycck},
    };
    for (const auto& [name, kind] : kinds)
        Write(QStringLiteral("%1/%2.jpg").arg(jpeg, QLatin1String(name)), MakeJpeg(picture, kind, 50));
    // 17 x 9 is one pixel more than whole 8 x 8 blocks in both directions, so the last blocks are
    // only partly picture.
    QByteArray greyProgressive = MakeJpeg(TestPicture(17, 9), JpegKind::Grey, 30);
    Write(jpeg + QStringLiteral("/grey-small.jpg"), greyProgressive);
    // Arithmetic coding, which libjpeg-turbo decodes.
    Write(jpeg + QStringLiteral("/arithmetic.jpg"), MakeJpeg(TestPicture(24, 16), JpegKind::Arithmetic, 50));
    Write(jpeg + QStringLiteral("/arithmetic-progressive.jpg"),
          MakeJpeg(TestPicture(24, 16), JpegKind::ArithmeticProgressive, 50));
    return 0;
}
