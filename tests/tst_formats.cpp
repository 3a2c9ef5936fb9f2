// The pictures beyond BMP and JPEG: PNG in every colour type, GIF, TIFF and
// WebP read pixel for pixel as an independent decoding gives them (shown
// over white where transparent), JPEG, TIFF and WebP turned upright by their
// EXIF orientation, bad files refused with their kind's message and nothing
// changed, and PNG saved and read back.
#include "document/BmpFile.h"
#include "document/ExifOrientation.h"
#include "document/ImageDocument.h"
#include "document/PictureFile.h"
#include "document/PngFile.h"
#include "support/BmpBuilder.h"
#include "support/ErrorOf.h"
#include "support/ImageCompare.h"
#include "support/JpegMaker.h"
#include "support/PictureMaker.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A picture with a colour in every pixel; `alpha` makes it fade out to the
// right, fully transparent at the last columns.
QImage Source(bool alpha)
{
    QImage image(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 11, (x ^ y) * 5, alpha ? std::max(0, 255 - x * 8) : 255));
    return image;
}

// What a picture looks like over white, opaque: the program's view of it.
QImage OverWhite(const QImage& picture)
{
    QImage shown(picture.size(), QImage::Format_RGB32);
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = argb.pixel(x, y);
            const int a = qAlpha(c);
            const auto over = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
            shown.setPixel(x, y, qRgb(over(qRed(c)), over(qGreen(c)), over(qBlue(c))));
        }
    return shown;
}

// An Indexed8 picture of six colours, one fully and one half transparent.
QImage Palette()
{
    QImage image(29, 17, QImage::Format_Indexed8);
    image.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 128, 0, 255), qRgba(0, 0, 255, 255),
                         qRgba(10, 20, 30, 0), qRgba(200, 100, 0, 128), qRgba(255, 255, 0, 255)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint((x / 3 + y) % 6));
    return image;
}

QImage Shown(const TBitmap& bitmap)
{
    return bitmap.image().convertToFormat(QImage::Format_RGB32);
}

// The mean difference of a channel, for lossy pictures.
double MeanDifference(const QImage& a, const QImage& b)
{
    int64_t total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return double(total) / (3.0 * a.width() * a.height());
}

} // namespace

class TestFormats : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void readsEveryKind_data();
    void readsEveryKind();
    void jpegTurnedUpright_data();
    void jpegTurnedUpright();
    void tiffAndWebpTurnedUpright();
    void damagedExifIsIgnored();
    void badFilesChangeNothing_data();
    void badFilesChangeNothing();
    void pngSavedAndReadBack();

private:
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

// Each file against what it shows: lossless kinds exactly as the source over
// white, and as Qt's own decoding of the same bytes; lossy WebP near it.
void TestFormats::readsEveryKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<int>("tolerance");
    const QImage opaque = Source(false);
    const QImage faded = Source(true);
    const QImage palette = Palette();
    QImage grey(opaque.size(), QImage::Format_RGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(opaque.pixel(x, y));
            grey.setPixel(x, y, qRgb(g, g, g));
        }
    QTest::newRow("PNG, RGB") << "rgb.png" << MakePng(opaque, PngKind::Rgb) << opaque << 24 << 0;
    QTest::newRow("PNG, RGBA") << "rgba.PNG" << MakePng(faded, PngKind::Rgba) << OverWhite(faded) << 32 << 0;
    QTest::newRow("PNG, palette with transparency")
        << "palet.png" << MakePng(palette, PngKind::PaletteWithAlpha)
        << OverWhite(palette) << 8 << 0;
    QTest::newRow("PNG, grey") << "grijs.png" << MakePng(opaque, PngKind::Grey) << grey << 24 << 0;
    QTest::newRow("PNG, 16 bits a channel") << "diep.png" << MakePng(opaque, PngKind::Rgb16) << opaque << 24 << 0;
    QTest::newRow("PNG, interlaced") << "adam7.png" << MakePng(opaque, PngKind::Interlaced) << opaque << 24 << 0;
    QTest::newRow("GIF, transparent colour") << "plaatje.gif" << MakeGif(palette, 3) << [&] {
        QImage flat = palette;
        QList<QRgb> table = flat.colorTable();
        for (QRgb& c : table)
            c = qRgb(qRed(c), qGreen(c), qBlue(c)); // GIF knows only the one transparent colour
        table[3] = qRgba(0, 0, 0, 0);
        flat.setColorTable(table);
        return OverWhite(flat);
    }() << 8 << 0;
    QTest::newRow("TIFF, LZW") << "lzw.tif" << WriteWithQt(opaque.convertToFormat(QImage::Format_RGB32), "tiff", -1, 1)
                               << opaque << 24 << 0;
    QTest::newRow("TIFF with alpha") << "alfa.tif" << WriteWithQt(faded, "tiff", -1, 1) << OverWhite(faded) << 32 << 0;
    QTest::newRow("TIFF, deflate") << "deflate.TIFF" << MakeDeflateTiff(opaque) << opaque << 24 << 0;
    QTest::newRow("TIFF, 16 bits a channel")
        << "diep.tiff" << WriteWithQt(opaque.convertToFormat(QImage::Format_RGBX64), "tiff") << opaque << 24 << 0;
    QTest::newRow("WebP, lossless") << "zonder.webp" << WriteWithQt(faded, "webp", 100) << OverWhite(faded) << 32 << 0;
    QTest::newRow("WebP, lossy") << "met.webp" << WriteWithQt(opaque, "webp", 90) << opaque << 24 << 16;
}

void TestFormats::readsEveryKind()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    QFETCH(int, bitsPerPixel);
    QFETCH(int, tolerance);
    QVERIFY(!bytes.isEmpty());
    const TBitmap bitmap = LoadPictureFile(file(name, bytes));
    QCOMPARE(int(bitmap.format().bitsPerPixel), bitsPerPixel);
    const QImage shown = Shown(bitmap);
    if (tolerance == 0) {
        QCOMPARE(DifferentPixels(shown, expected.convertToFormat(QImage::Format_RGB32)), 0);
        // The same as Qt's own decoding of those bytes, over white.
        QCOMPARE(DifferentPixels(shown, OverWhite(QImage::fromData(bytes))), 0);
    } else {
        // Lossy: exactly what the decoder gives, and near the source on the
        // whole (the mean of a channel's difference).
        QCOMPARE(DifferentPixels(shown, QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32)), 0);
        QVERIFY(MeanDifference(shown, expected) <= tolerance);
    }
    // What is transparent is kept, for a save.
    if (bitsPerPixel == 32)
        QCOMPARE(bitmap.format().alphaMask, 0xFF000000u);
    if (bitsPerPixel == 8)
        QVERIFY(std::any_of(bitmap.format().palette.begin(), bitmap.format().palette.end(),
                            [](QRgb c) { return qAlpha(c) < 255; }));
}

// Each orientation, as the camera wrote it in either byte order, gives the
// picture a viewer shows: the upright decoding turned by Qt's own transform.
void TestFormats::jpegTurnedUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QSize>("size");
    for (int o = 1; o <= 8; ++o)
        QTest::addRow("%d", o) << o << (o % 2 == 0) << false << QSize(41, 27);
    QTest::newRow("6, greyscale with its palette") << 6 << false << true << QSize(41, 27);
    // Taller than two of the bands a turned picture is decoded in, the
    // last one short: each band put in place while the next decodes.
    QTest::newRow("6, three bands") << 6 << false << false << QSize(9, 1100);
    QTest::newRow("7, three bands") << 7 << true << false << QSize(9, 1100);
}

void TestFormats::jpegTurnedUpright()
{
    QFETCH(int, orientation);
    QFETCH(bool, bigEndian);
    QFETCH(bool, grey);
    QFETCH(QSize, size);
    const QByteArray jpeg = MakeJpeg(TestPicture(size.width(), size.height()), grey ? JpegKind::Grey : JpegKind::Baseline444);
    const TBitmap stored = LoadPictureFile(file(QStringLiteral("recht.jpg"), jpeg));
    const TBitmap turned = LoadPictureFile(file(QStringLiteral("gedraaid.jpeg"), WithExifOrientation(jpeg, orientation, bigEndian)));
    QTransform t;
    const bool mirrored = orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
    QImage expected = Shown(stored);
    if (mirrored)
        expected = expected.mirrored(orientation != 4, orientation == 4);
    const int quarterTurns[9] = {0, 0, 0, 2, 0, 3, 1, 1, 3};
    expected = expected.transformed(t.rotate(90 * quarterTurns[orientation]));
    QCOMPARE(DifferentPixels(Shown(turned), expected), 0);
    QCOMPARE(turned.width(), orientation >= 5 ? size.height() : size.width());
    if (grey) {
        // The kept rows turned with the pixels: a save writes the same.
        QCOMPARE(int(turned.format().bitsPerPixel), 8);
        const QString saved = dir.filePath(QStringLiteral("grijs.bmp"));
        SaveBmpFile(turned, saved);
        QCOMPARE(DifferentPixels(Shown(ReadBmpFile(saved)), Shown(turned)), 0);
    }
}

void TestFormats::tiffAndWebpTurnedUpright()
{
    const QImage upright = Source(false);
    // A TIFF whose rows are stored a quarter turn back, and which says so.
    QByteArray tiff;
    {
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        writer.write(upright.transformed(QTransform().rotate(-90)));
    }
    const TBitmap fromTiff = LoadPictureFile(file(QStringLiteral("gedraaid.tif"), tiff));
    QCOMPARE(DifferentPixels(Shown(fromTiff), upright), 0);
    // A WebP whose EXIF chunk says 6 (a quarter turn to the right): the
    // stored picture is the upright one turned back.
    const QImage stored = upright.transformed(QTransform().rotate(-90));
    const QByteArray plain = WriteWithQt(stored, "webp", 100);
    const QByteArray exif = ExifBlock(6, false);
    QByteArray extended("RIFF");
    QByteArray body("WEBP");
    body += "VP8X";
    PutLE32(body, 10);
    body.append(char(0x08)); // EXIF present
    body.append(QByteArray(3, '\0'));
    for (const int v : {stored.width() - 1, stored.height() - 1}) {
        body.append(char(v & 0xFF));
        body.append(char((v >> 8) & 0xFF));
        body.append(char((v >> 16) & 0xFF));
    }
    body += plain.mid(12); // the VP8L chunk
    body += "EXIF";
    PutLE32(body, uint32_t(exif.size()));
    body += exif;
    if (exif.size() % 2)
        body.append('\0');
    PutLE32(extended, uint32_t(body.size()));
    extended += body;
    const TBitmap fromWebp = LoadPictureFile(file(QStringLiteral("gedraaid.webp"), extended));
    QCOMPARE(DifferentPixels(Shown(fromWebp), upright), 0);
}

// A damaged EXIF block never stops a picture: it opens as stored.
void TestFormats::damagedExifIsIgnored()
{
    const QByteArray good = ExifBlock(6, false);
    const QList<QByteArray> damaged{
        QByteArray(),
        good.left(7),                                  // cut in the header
        good.left(20),                                 // cut in the directory
        QByteArray("XX*\0", 4) + good.mid(4),          // no byte order
        good.left(4) + QByteArray("\xFF\xFF\0\0", 4) + good.mid(8), // directory beyond the end
        ExifBlock(9, false),                           // no orientation 9
        ExifBlock(0, true),
    };
    for (const QByteArray& block : damaged)
        QCOMPARE(ExifOrientation(reinterpret_cast<const uchar*>(block.constData()), size_t(block.size())), 1);
    QCOMPARE(ExifOrientation(reinterpret_cast<const uchar*>(good.constData()), size_t(good.size())), 6);
    const QByteArray jpeg = MakeJpeg(TestPicture(20, 10), JpegKind::Baseline420);
    QByteArray broken = WithExifOrientation(jpeg, 6);
    broken[12 + 4] = char(0x7F); // the directory's offset far beyond the segment
    QCOMPARE(LoadPictureFile(file(QStringLiteral("kapot.jpg"), broken)).width(), 20);
}

void TestFormats::badFilesChangeNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray png = MakePng(Source(false), PngKind::Rgb);
    const QByteArray gif = MakeGif(Palette(), 0);
    QTest::newRow("PNG cut short") << "kort.png" << png.left(png.size() / 2) << "PNG image is not valid";
    QTest::newRow("PNG with a damaged header") << "kapot.png" << png.left(12) + "XXXX" + png.mid(16)
                                               << "PNG image is not valid";
    QTest::newRow("a GIF named .png") << "vermomd.png" << gif << "PNG image is not valid";
    QTest::newRow("a PNG named .gif") << "vermomd.gif" << png << "GIF image is not valid";
    QTest::newRow("GIF cut short") << "kort.gif" << gif.left(800) << "GIF image is not valid";
    QTest::newRow("a BMP named .tif") << "vermomd.tif" << BuildBmp(BmpFields{}) << "TIFF image is not valid";
    QTest::newRow("TIFF with no directory") << "leeg.tiff" << QByteArray("II*\0\xFF\xFF\0\0", 8)
                                            << "TIFF image is not valid";
    QTest::newRow("WebP cut short") << "kort.webp" << WriteWithQt(Source(false), "webp", 100).left(30)
                                    << "WebP image is not valid";
    // A header that claims more than the program takes: refused before
    // anything of that size is made.
    QByteArray huge = png;
    huge[16] = char(0x00);
    huge[17] = char(0x01);
    huge[18] = char(0x86);
    huge[19] = char(0xA0); // width 100,000
    huge[20] = char(0x00);
    huge[21] = char(0x01);
    huge[22] = char(0x86);
    huge[23] = char(0xA0); // height 100,000
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.constData() + 12), 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    QTest::newRow("PNG of 100,000 x 100,000") << "groot.png" << huge << "Out of memory";
    // A GIF whose frame is small but whose screen, which the frame is drawn
    // on, is 65,535 x 65,535.
    QByteArray screen = gif;
    screen[6] = screen[7] = screen[8] = screen[9] = char(0xFF);
    QTest::newRow("GIF on a screen of 65,535 x 65,535") << "scherm.gif" << screen << "Out of memory";
}

void TestFormats::badFilesChangeNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TImageDocument document;
    const QString good = file(QStringLiteral("goed.png"), MakePng(Source(false), PngKind::Rgb));
    document.open(good);
    const QImage before = document.picture().image().copy();
    QCOMPARE(ErrorOf([&] { document.open(file(name, bytes)); }), message);
    QCOMPARE(document.picture().image(), before);
    QCOMPARE(document.fileName(), good);
}

void TestFormats::pngSavedAndReadBack()
{
    // 24-bit, through a name in capitals: PNG bytes, the same pixels.
    const TBitmap rgb = LoadPictureFile(file(QStringLiteral("rgb.png"), MakePng(Source(false), PngKind::Rgb)));
    const QString rgbCopy = dir.filePath(QStringLiteral("kopie.PNG"));
    SavePictureFile(rgb, rgbCopy);
    QFile written(rgbCopy);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8));
    QCOMPARE(DifferentPixels(Shown(LoadPictureFile(rgbCopy)), Source(false)), 0);

    // Transparency kept through a save; a painted pixel is opaque.
    TBitmap faded = LoadPictureFile(file(QStringLiteral("rgba.png"), MakePng(Source(true), PngKind::Rgba)));
    const uchar red[3] = {0, 0, 255};
    std::memcpy(faded.image().scanLine(2) + 36 * 3, red, 3); // where the picture is fully transparent
    const QString fadedCopy = dir.filePath(QStringLiteral("kopie-alfa.png"));
    SavePictureFile(faded, fadedCopy);
    const QImage back = QImage(fadedCopy).convertToFormat(QImage::Format_ARGB32);
    QImage expected = Source(true);
    expected.setPixel(36, 2, qRgba(255, 0, 0, 255));
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            if (qAlpha(expected.pixel(x, y)) > 0)
                QCOMPARE(back.pixel(x, y), expected.pixel(x, y));
            else
                QCOMPARE(qAlpha(back.pixel(x, y)), 0);

    // A palette BMP becomes a palette PNG with the same indices.
    BmpFields fields;
    fields.bitCount = 8;
    fields.palette = {qRgb(1, 2, 3), qRgb(1, 2, 3), qRgb(200, 0, 0)};
    fields.colorsUsed = 3;
    fields.pixels = Rows({QByteArray("\x01\x00\x02\x01", 4), QByteArray("\x00\x01\x02\x00", 4),
                        QByteArray("\x02\x02\x01\x00", 4)});
    const QString bmp = file(QStringLiteral("palet.bmp"), BuildBmp(fields));
    const QString pngCopy = dir.filePath(QStringLiteral("palet.png"));
    SavePictureFile(LoadPictureFile(bmp), pngCopy);
    const QImage indexed(pngCopy);
    QCOMPARE(indexed.format(), QImage::Format_Indexed8);
    QCOMPARE(indexed.pixelIndex(0, 0), 1); // the duplicate entry, not its twin
    QCOMPARE(indexed.pixelIndex(1, 0), 0);
    QCOMPARE(indexed.pixelIndex(2, 2), 1);

    // Any other name is BMP, as before.
    const QString asBmp = dir.filePath(QStringLiteral("kopie.bmp"));
    SavePictureFile(rgb, asBmp);
    QFile bmpFile(asBmp);
    QVERIFY(bmpFile.open(QIODevice::ReadOnly));
    QCOMPARE(bmpFile.read(2), QByteArray("BM"));
}

QTEST_MAIN(TestFormats)
#include "tst_formats.moc"
