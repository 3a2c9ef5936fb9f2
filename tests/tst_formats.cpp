// The pictures beyond BMP and JPEG: PNG in every colour type, GIF, TIFF and
// WebP read pixel for pixel as an independent decoding gives them (shown
// over white where transparent), JPEG, TIFF and WebP turned upright by their
// EXIF orientation, bad files refused with their kind's message and nothing
// changed, and PNG saved and read back. TIFF in every layout the reader
// takes apart, a GIF's first frame on its screen, a WebP animation's on its
// canvas; indices beyond the palette refused; transparency kept exactly
// through every conversion; a PNG's data after its last row never inflated,
// its damaged chunks refused.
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
#include "support/TiffWebpMaker.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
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
    void noPictureIsSaidToBeNone_data();
    void noPictureIsSaidToBeNone();
    void pngSavedAndReadBack();
    void tiffLayouts_data();
    void tiffLayouts();
    void gifFirstFrameOnItsScreen_data();
    void gifFirstFrameOnItsScreen();
    void webpTurnedAndAnimated_data();
    void webpTurnedAndAnimated();
    void indicesBeyondThePaletteAreRefused_data();
    void indicesBeyondThePaletteAreRefused();
    void transparencyKeptThroughEveryConversion();
    void pngIsNotInflatedPastItsLastRow();
    void pngDamagedChunks_data();
    void pngDamagedChunks();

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

// What is no picture by its name or at all: the window's message (the open
// command's own for a file of an unknown extension, or that it is no picture)
// and the tools' English. %1 is the test's folder.
void TestFormats::noPictureIsSaidToBeNone_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("lookedUp"); // a name the program found itself
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("english");
    const QString byName = QStringLiteral("%1 is not a picture: its name does not end in .bmp, .jpg, .jpeg, .jpe, .png, .gif, "
                                          ".tif, .tiff or .webp");
    QTest::newRow("a folder") << "%1/map" << false << "%1/map is geen afbeelding: het is een map"
                              << "%1/map is not a picture: it is a folder";
    QTest::newRow("a device") << "/dev/zero" << false << "/dev/zero is geen afbeelding: het is geen gewoon bestand"
                              << "/dev/zero is not a picture: it is not a regular file";
    QTest::newRow("a text file, no extension") << "%1/passwd" << false << "Unknown picture file extension (.)"
                                               << byName.arg(QStringLiteral("%1/passwd"));
    QTest::newRow("a text file, its extension") << "%1/punten.txt" << false << "Unknown picture file extension (.txt)"
                                                << byName.arg(QStringLiteral("%1/punten.txt"));
    QTest::newRow("a text file a work names") << "%1/passwd" << true
                                              << "%1/passwd is geen afbeelding: de naam eindigt niet op .bmp, .jpg, .jpeg, "
                                                 ".jpe, .png, .gif, .tif, .tiff of .webp"
                                              << byName.arg(QStringLiteral("%1/passwd"));
    QTest::newRow("not there, no extension") << "%1/weg" << false << "Unknown picture file extension (.)"
                                             << byName.arg(QStringLiteral("%1/weg"));
}

void TestFormats::noPictureIsSaidToBeNone()
{
    QFETCH(QString, path);
    QFETCH(bool, lookedUp);
    QFETCH(QString, message);
    QFETCH(QString, english);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("map")));
    file(QStringLiteral("passwd"), "root:x:0:0:root:/root:/bin/bash\n");
    file(QStringLiteral("punten.txt"), "10,20\n");
    const QString name = path.arg(dir.path());
    try {
        LoadPictureFile(name, lookedUp ? TUnknownName::NoPicture : TUnknownName::Extension);
        QFAIL("read as a picture");
    } catch (const ZavikError& e) {
        QCOMPARE(e.message(), message.arg(dir.path()));
        QCOMPARE(e.english(), english.arg(dir.path()));
    }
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

namespace {

// The ARGB colours a bitmap keeps for a save: its kept rows decoded, not
// shown over white.
QImage Kept(const TBitmap& bitmap)
{
    QImage kept(bitmap.width(), bitmap.height(), QImage::Format_ARGB32);
    QByteArray scratch;
    for (int y = 0; y < bitmap.height(); ++y) {
        const uchar* row = bitmap.rowForFile(y, scratch);
        for (int x = 0; x < bitmap.width(); ++x)
            kept.setPixel(x, y, bitmap.hasFileRows() ? bitmap.format().decodeArgb(row, x)
                                                     : qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
    return kept;
}

// The tolerance that says: premultiplied in the file, exact over white.
constexpr int Premultiplied = -1;

// The largest difference of a channel, alpha included.
int LargestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
                largest = std::max(largest, std::abs(d));
        }
    return largest;
}

// A picture as an EXIF orientation shows what is stored so.
QImage Upright(const QImage& stored, int orientation)
{
    QImage image = stored;
    if (orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7)
        image = image.mirrored(orientation != 4, orientation == 4);
    const int quarterTurns[9] = {0, 0, 0, 2, 0, 3, 1, 1, 3};
    return image.transformed(QTransform().rotate(90 * quarterTurns[orientation]));
}

// Two greys a pixel can take: black and white in a pattern.
QImage BlackAndWhite()
{
    QImage image(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x * x + y) % 3 == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

// Greys of `bits` bits: what the file can hold of the source's red.
QImage Greys(const QImage& source, int bits)
{
    const int maximum = (1 << bits) - 1;
    QImage image(source.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = source.pixel(x, y);
            const int g = qRed(c) * maximum / 255 * 255 / maximum;
            image.setPixel(x, y, qRgba(g, g, g, qAlpha(c)));
        }
    return image;
}

QImage Opaque(const QImage& picture)
{
    return picture.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

void TestFormats::tiffLayouts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected"); // upright, ARGB as a save keeps it
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<int>("tolerance"); // 0: exact, kept rows and shown pixels alike; else the mean
    QTest::addColumn<bool>("qtAgrees");  // Qt's reader shows the same pixels
    const QImage opaque = Opaque(Source(false));
    const QImage faded = Source(true);
    const auto row = [&](const char* name, const QImage& stored, TiffSpec spec, const QImage& expected, int bits,
                         int tolerance = 0, bool qtAgrees = true) {
        QTest::newRow(name) << MakeTiff(stored, spec) << Upright(expected, spec.orientation) << bits << tolerance
                            << qtAgrees;
    };
    row("RGB in strips of three rows", opaque, TiffSpec{}, opaque, 24);
    row("RGB in tiles of 16 x 16, the last ones cut", opaque, TiffSpec{.tiled = true}, opaque, 24);
    row("RGB, each sample its own plane", opaque, TiffSpec{.separate = true}, opaque, 24);
    row("RGBA, alpha not premultiplied", faded, TiffSpec{.alpha = true}, faded, 32);
    row("RGBA, planes in tiles", faded, TiffSpec{.alpha = true, .tiled = true, .separate = true}, faded, 32);
    row("RGBA, 16 bits a sample", faded, TiffSpec{.bits = 16, .alpha = true}, faded, 32);
    // Premultiplied colours cannot say more than they hold: near the source.
    row("RGBA, alpha premultiplied", faded, TiffSpec{.alpha = true, .associated = true}, faded, 32, Premultiplied);
    row("grey", opaque, TiffSpec{.photometric = PHOTOMETRIC_MINISBLACK}, Greys(opaque, 8), 24);
    row("grey, white is zero", opaque, TiffSpec{.photometric = PHOTOMETRIC_MINISWHITE}, Greys(opaque, 8), 24);
    // Qt's reader drops the alpha of grey and alpha.
    row("grey and alpha", faded, TiffSpec{.photometric = PHOTOMETRIC_MINISBLACK, .alpha = true}, Greys(faded, 8), 32,
        0, false);
    row("four-bit greys", opaque, TiffSpec{.photometric = PHOTOMETRIC_MINISBLACK, .bits = 4}, Greys(opaque, 4), 8);
    row("one bit, white is zero", BlackAndWhite(), TiffSpec{.photometric = PHOTOMETRIC_MINISWHITE, .bits = 1},
        BlackAndWhite(), 8);
    QImage sixteen = Palette();
    sixteen.setColorTable([&] {
        QList<QRgb> opaqueTable;
        for (const QRgb c : Palette().colorTable())
            opaqueTable << (c | 0xFF000000);
        return opaqueTable;
    }());
    row("palette of four bits", sixteen, TiffSpec{.photometric = PHOTOMETRIC_PALETTE, .bits = 4},
        Opaque(sixteen.convertToFormat(QImage::Format_ARGB32)), 8);
    row("palette of eight bits, tiled", sixteen, TiffSpec{.photometric = PHOTOMETRIC_PALETTE, .tiled = true},
        Opaque(sixteen.convertToFormat(QImage::Format_ARGB32)), 8);
    // Stored turned, in strips, tiles and palette rows alike.
    row("RGB stored a quarter turn back (6)", opaque, TiffSpec{.orientation = 6}, opaque, 24);
    row("RGBA in tiles stored upside down (3)", faded, TiffSpec{.alpha = true, .tiled = true, .orientation = 3},
        faded, 32);
    row("palette stored turned and mirrored (5)", sixteen,
        TiffSpec{.photometric = PHOTOMETRIC_PALETTE, .orientation = 5},
        Opaque(sixteen.convertToFormat(QImage::Format_ARGB32)), 8);
    // What the library converts: YCbCr in JPEG, lossy.
    row("YCbCr in JPEG", opaque,
        TiffSpec{.photometric = PHOTOMETRIC_YCBCR, .compression = COMPRESSION_JPEG}, opaque, 24, 6);
}

void TestFormats::tiffLayouts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    QFETCH(int, bitsPerPixel);
    QFETCH(int, tolerance);
    QFETCH(bool, qtAgrees);
    QVERIFY(!bytes.isEmpty());
    const TBitmap bitmap = LoadPictureFile(file(QStringLiteral("vorm.tif"), bytes));
    QCOMPARE(int(bitmap.format().bitsPerPixel), bitsPerPixel);
    QCOMPARE(bitmap.width(), expected.width());
    QCOMPARE(bitmap.height(), expected.height());
    const QImage shown = Shown(bitmap).convertToFormat(QImage::Format_ARGB32);
    if (tolerance == 0) {
        QCOMPARE(LargestDifference(Kept(bitmap), expected), 0);
        QCOMPARE(DifferentPixels(Shown(bitmap), OverWhite(expected)), 0);
    } else if (tolerance == Premultiplied) {
        // Over white the premultiplied colours are exact to a rounding.
        QVERIFY(LargestDifference(shown, OverWhite(expected).convertToFormat(QImage::Format_ARGB32)) <= 1);
    } else {
        QVERIFY(MeanDifference(shown, OverWhite(expected)) <= tolerance);
    }
    // Beside another decoder's reading of the same bytes (Qt's, through
    // libtiff's RGBA interface, turned as the file says).
    QImageReader reader(file(QStringLiteral("vorm.tif"), bytes));
    reader.setAutoTransform(true);
    const QImage qt = reader.read();
    QVERIFY(!qt.isNull());
    if (qtAgrees)
        QCOMPARE(LargestDifference(shown, OverWhite(qt).convertToFormat(QImage::Format_ARGB32)), 0);
}

void TestFormats::gifFirstFrameOnItsScreen_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected"); // ARGB
    QImage frame(5, 3, QImage::Format_Indexed8);
    frame.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(200, 200, 200)});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            frame.setPixel(x, y, uint((x + y) % 3));
    const auto expectedOn = [&](QSize screen, QPoint at, QRgb outside, int transparent) {
        QImage image(screen, QImage::Format_ARGB32);
        image.fill(outside);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (QRect(QPoint(0, 0), screen).contains(at + QPoint(x, y))) {
                    const int i = frame.pixelIndex(x, y);
                    const QRgb c = frame.color(i);
                    image.setPixel(at + QPoint(x, y), i == transparent ? (c & 0x00FFFFFF) : c);
                }
        return image;
    };
    GifFrame f;
    f.indexed = frame;
    f.tableEntries = 4;
    QTest::newRow("the frame is the screen") << MakeGifFrame(f) << expectedOn(QSize(5, 3), {}, 0, -1);
    f.screen = QSize(9, 7);
    f.at = QPoint(2, 3);
    f.background = 3;
    QTest::newRow("on a larger screen: its background around it")
        << MakeGifFrame(f) << expectedOn(f.screen, f.at, qRgb(200, 200, 200), -1);
    f.transparent = 1;
    QTest::newRow("with a transparent colour: transparent around it")
        << MakeGifFrame(f) << expectedOn(f.screen, f.at, 0x0000FF00, 1);
    GifFrame local = f;
    local.transparent = -1;
    local.local = true;
    QTest::newRow("its own table, no screen table: black around it")
        << MakeGifFrame(local) << expectedOn(f.screen, f.at, qRgb(0, 0, 0), -1);
    GifFrame beyond = f;
    beyond.transparent = -1;
    beyond.screen = QSize(4, 2);
    beyond.at = QPoint(1, 1);
    QTest::newRow("reaching beyond the screen: cut at its edges")
        << MakeGifFrame(beyond) << expectedOn(beyond.screen, beyond.at, qRgb(200, 200, 200), -1);
    QImage tall(3, 11, QImage::Format_Indexed8);
    tall.setColorTable(frame.colorTable());
    for (int y = 0; y < tall.height(); ++y)
        for (int x = 0; x < tall.width(); ++x)
            tall.setPixel(x, y, uint((y * 3 + x) % 4));
    GifFrame interlaced;
    interlaced.indexed = tall;
    interlaced.tableEntries = 4;
    interlaced.interlaced = true;
    QTest::newRow("interlaced rows in their places")
        << MakeGifFrame(interlaced) << tall.convertToFormat(QImage::Format_ARGB32);
}

void TestFormats::gifFirstFrameOnItsScreen()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    const TBitmap bitmap = LoadPictureFile(file(QStringLiteral("scherm.gif"), bytes));
    QCOMPARE(int(bitmap.format().bitsPerPixel), 8);
    QCOMPARE(LargestDifference(Kept(bitmap), expected), 0);
    QCOMPARE(DifferentPixels(Shown(bitmap), OverWhite(expected)), 0);
    // As another decoder shows it.
    QCOMPARE(DifferentPixels(Shown(bitmap), OverWhite(QImage::fromData(bytes))), 0);
}

void TestFormats::webpTurnedAndAnimated_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected"); // ARGB, shown over white
    QTest::addColumn<int>("bitsPerPixel");
    // A WebP whose EXIF chunk says how it is stored turned.
    const auto withOrientation = [](const QByteArray& plain, QSize stored, bool alpha, int orientation) {
        const QByteArray exif = ExifBlock(orientation, false);
        QByteArray body("WEBP");
        body += "VP8X";
        PutLE32(body, 10);
        body.append(char(0x08 | (alpha ? 0x10 : 0))); // EXIF present, alpha
        body.append(QByteArray(3, '\0'));
        for (const int v : {stored.width() - 1, stored.height() - 1}) {
            body.append(char(v & 0xFF));
            body.append(char((v >> 8) & 0xFF));
            body.append(char((v >> 16) & 0xFF));
        }
        QByteArray chunks = plain.mid(12);
        // A lossy picture with alpha comes as VP8X, ALPH, VP8: its own VP8X goes.
        if (chunks.startsWith("VP8X"))
            chunks = chunks.mid(8 + 10);
        body += chunks;
        body += "EXIF";
        PutLE32(body, uint32_t(exif.size()));
        body += exif;
        if (exif.size() % 2)
            body.append('\0');
        QByteArray file("RIFF");
        PutLE32(file, uint32_t(body.size()));
        return file + body;
    };
    // Taller than a few stretches of the file: rows placed as they come.
    QImage photo(90, 200, QImage::Format_ARGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgba((x * 3) & 0xFF, (y * 5) & 0xFF, (x * y) & 0xFF, 255 - (x + y) % 200));
    const QImage opaquePhoto = Opaque(photo);
    for (const int orientation : {2, 3, 6, 8}) {
        const QByteArray lossy = WriteWithQt(opaquePhoto, "webp", 80);
        QTest::addRow("lossy, orientation %d", orientation)
            << withOrientation(lossy, photo.size(), false, orientation)
            << Upright(QImage::fromData(lossy).convertToFormat(QImage::Format_ARGB32), orientation) << 24;
    }
    const QByteArray lossyAlpha = WriteWithQt(photo, "webp", 80);
    QTest::newRow("lossy with alpha, orientation 6")
        << withOrientation(lossyAlpha, photo.size(), true, 6)
        << Upright(QImage::fromData(lossyAlpha).convertToFormat(QImage::Format_ARGB32), 6) << 32;
    QTest::newRow("lossless with alpha, orientation 7")
        << withOrientation(WriteWithQt(photo, "webp", 100), photo.size(), true, 7) << Upright(photo, 7) << 32;
    // An animation: its first frame where it lies, transparent around it.
    const QImage frame = Source(false).copy(0, 0, 30, 20);
    QImage canvas(40, 26, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter(&canvas).drawImage(QPoint(6, 4), frame);
    QTest::newRow("an animation's first frame on its canvas")
        << MakeWebpAnimation(frame, 40, 26, 6, 4) << canvas << 32;
}

void TestFormats::webpTurnedAndAnimated()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    QFETCH(int, bitsPerPixel);
    const TBitmap bitmap = LoadPictureFile(file(QStringLiteral("beeld.webp"), bytes));
    QCOMPARE(int(bitmap.format().bitsPerPixel), bitsPerPixel);
    QCOMPARE(bitmap.width(), expected.width());
    QCOMPARE(bitmap.height(), expected.height());
    QCOMPARE(DifferentPixels(Shown(bitmap), OverWhite(expected)), 0);
    if (bitsPerPixel == 32)
        QCOMPARE(LargestDifference(Kept(bitmap), expected), 0);
}

void TestFormats::indicesBeyondThePaletteAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Four colours, and one pixel that names entry 200.
    QImage indexed(8, 4, QImage::Format_Indexed8);
    QList<QRgb> table(256, qRgb(9, 9, 9));
    table[0] = qRgb(255, 0, 0);
    table[1] = qRgb(0, 255, 0);
    indexed.setColorTable(table);
    indexed.fill(1);
    indexed.setPixel(5, 2, 200);
    indexed.setColorCount(4);
    QCOMPARE(indexed.pixelIndex(5, 2), 200);
    QTest::newRow("PNG") << "vier.png" << MakePng(indexed, PngKind::PaletteWithAlpha) << "PNG image is not valid";
    GifFrame gif;
    gif.indexed = indexed;
    gif.tableEntries = 4;
    QTest::newRow("GIF") << "vier.gif" << MakeGifFrame(gif) << "GIF image is not valid";
    GifFrame gifLocal = gif;
    gifLocal.local = true;
    QTest::newRow("GIF, the frame's own table") << "vier-eigen.gif" << MakeGifFrame(gifLocal)
                                                << "GIF image is not valid";
}

// No reader may guess the colour of an index its palette does not have; a
// picture holding one, saved, is one other programs refuse.
void TestFormats::indicesBeyondThePaletteAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QCOMPARE(ErrorOf([&] { LoadPictureFile(file(name, bytes)); }), message);
}

// A transparent palette entry, and alpha that is not premultiplied, come out
// of every save exactly as they went in (colour and alpha alike).
void TestFormats::transparencyKeptThroughEveryConversion()
{
    const QImage palette = Palette();
    const auto readBack = [&](const TBitmap& bitmap, const QString& name) {
        const QString path = dir.filePath(name);
        SavePictureFile(bitmap, path);
        return QImage(path).convertToFormat(QImage::Format_ARGB32); // Qt's own reading of what we wrote
    };
    const QImage paletteArgb = palette.convertToFormat(QImage::Format_ARGB32);
    const TBitmap fromPng = LoadPictureFile(file(QStringLiteral("palet.png"), MakePng(palette, PngKind::PaletteWithAlpha)));
    for (const char* name : {"palet-uit-png.bmp", "palet-uit-png.png"})
        QCOMPARE(LargestDifference(readBack(fromPng, QString::fromLatin1(name)), paletteArgb), 0);
    QImage gifExpected = palette;
    QList<QRgb> gifTable = palette.colorTable();
    for (QRgb& c : gifTable)
        c |= 0xFF000000; // a GIF has one transparent colour, the rest opaque
    gifTable[3] &= 0x00FFFFFF;
    gifExpected.setColorTable(gifTable);
    const TBitmap fromGif = LoadPictureFile(file(QStringLiteral("palet.gif"), MakeGif(palette, 3)));
    for (const char* name : {"palet-uit-gif.bmp", "palet-uit-gif.png"})
        QCOMPARE(LargestDifference(readBack(fromGif, QString::fromLatin1(name)),
                                   gifExpected.convertToFormat(QImage::Format_ARGB32)),
                 0);
    // A nearly transparent pixel keeps its colour: 207, 213, 81 at alpha 1.
    QImage faint = Source(true);
    faint.setPixel(4, 5, qRgba(207, 213, 81, 1));
    const TBitmap fromTiff = LoadPictureFile(file(QStringLiteral("zwak.tif"), MakeTiff(faint, TiffSpec{.alpha = true})));
    QCOMPARE(Kept(fromTiff).pixel(4, 5), qRgba(207, 213, 81, 1));
    for (const char* name : {"zwak.bmp", "zwak.png"})
        QCOMPARE(LargestDifference(readBack(fromTiff, QString::fromLatin1(name)), faint), 0);
}

namespace {

// A device that says how far into the file the reader went.
class TFarthestRead : public QBuffer {
public:
    using QBuffer::QBuffer;
    qint64 farthest = 0;

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 n = QBuffer::readData(data, size);
        farthest = std::max(farthest, pos() + std::max<qint64>(n, 0));
        return n;
    }
};

} // namespace

// Compressed data that goes on after the last row (a few hundred kilobytes
// that inflate to gigabytes, in a hostile file) is never inflated: the rows
// are all the picture is. It is read to the end, to check its chunk's CRC
// (what that costs beside inflating it, bench_picture measures).
void TestFormats::pngIsNotInflatedPastItsLastRow()
{
    const QImage picture = Source(false);
    for (const bool interlaced : {false, true}) {
        // The rows' data, then 64 MB of surplus zeros, in one zlib stream.
        QByteArray raw;
        for (int y = 0; y < picture.height(); ++y) {
            raw.append('\0'); // filter: none
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb c = picture.pixel(x, y);
                raw.append(char(qRed(c)));
                raw.append(char(qGreen(c)));
                raw.append(char(qBlue(c)));
            }
        }
        const QByteArray plain = MakePng(picture, interlaced ? PngKind::Interlaced : PngKind::Rgb);
        if (interlaced) {
            // Adam7's passes, in the order the format stores them.
            raw.clear();
            const int starts[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
            const int steps[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
            for (int pass = 0; pass < 7; ++pass)
                for (int y = starts[pass][1]; y < picture.height(); y += steps[pass][1]) {
                    if (starts[pass][0] >= picture.width())
                        continue;
                    raw.append('\0');
                    for (int x = starts[pass][0]; x < picture.width(); x += steps[pass][0]) {
                        const QRgb c = picture.pixel(x, y);
                        raw.append(char(qRed(c)));
                        raw.append(char(qGreen(c)));
                        raw.append(char(qBlue(c)));
                    }
                }
        }
        QByteArray surplus = raw + QByteArray(64 << 20, '\0');
        uLongf packedSize = compressBound(uLong(surplus.size()));
        QByteArray packed(qsizetype(packedSize), '\0');
        QCOMPARE(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                          reinterpret_cast<const Bytef*>(surplus.constData()), uLong(surplus.size())),
                 Z_OK);
        packed.truncate(qsizetype(packedSize));
        // The file: the plain one's signature and header, one IDAT, IEND.
        QByteArray png = plain.left(8 + 25);
        const auto chunk = [&](const char* type, const QByteArray& data) {
            PutBE32(png, uint32_t(data.size()));
            const QByteArray typed = QByteArray(type) + data;
            png += typed;
            PutBE32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
        };
        chunk("IDAT", packed);
        chunk("IEND", QByteArray());
        TFarthestRead device(&png);
        device.open(QIODevice::ReadOnly);
        const TBitmap bitmap = ReadPng(device);
        QCOMPARE(DifferentPixels(Shown(bitmap), Opaque(picture)), 0);
        // The image data read to its end, the CRC included; IEND's CRC,
        // beyond it, is not.
        QVERIFY2(device.farthest >= png.size() - 12 && device.farthest < png.size(),
                 qPrintable(QStringLiteral("read %1 of %2 bytes").arg(device.farthest).arg(png.size())));
    }
}

namespace {

// A PNG put together chunk by chunk, each CRC right unless it is to be wrong.
struct TPngChunk {
    QByteArray type, data;
    bool wrongCrc = false;
};

QByteArray Assembled(const QList<TPngChunk>& chunks)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (const TPngChunk& c : chunks) {
        PutBE32(png, uint32_t(c.data.size()));
        const QByteArray typed = c.type + c.data;
        png += typed;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()));
        PutBE32(png, uint32_t(c.wrongCrc ? crc ^ 1 : crc));
    }
    return png;
}

QByteArray Header(int width, int height, int depth, int colourType)
{
    QByteArray h;
    PutBE32(h, uint32_t(width));
    PutBE32(h, uint32_t(height));
    h += char(depth);
    h += char(colourType);
    h += QByteArray(3, '\0'); // deflate, filter 0, not interlaced
    return h;
}

// The picture's rows, RGB with no filter, in one zlib stream: the stream
// split over `parts` IDAT chunks.
QList<TPngChunk> PngChunks(const QImage& picture, int parts)
{
    QByteArray raw;
    for (int y = 0; y < picture.height(); ++y) {
        raw += '\0';
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            raw += char(qRed(c));
            raw += char(qGreen(c));
            raw += char(qBlue(c));
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray stream(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    stream.truncate(qsizetype(size));
    QList<TPngChunk> chunks{{"IHDR", Header(picture.width(), picture.height(), 8, 2)}};
    const qsizetype step = (stream.size() + parts - 1) / parts;
    for (qsizetype at = 0; at < stream.size(); at += step)
        chunks.append(TPngChunk{"IDAT", stream.mid(at, step)});
    chunks.append(TPngChunk{"IEND", {}});
    return chunks;
}

} // namespace

// Damaged files as a careless transfer or a hostile hand makes them: every
// chunk up to the end of the image data is checked as libpng checks it (a
// damaged critical chunk refused, a damaged ancillary one passed over),
// those after the rows too; nothing after the image data is read.
void TestFormats::pngDamagedChunks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    const QImage picture = Source(false);
    const QList<TPngChunk> one = PngChunks(picture, 1), five = PngChunks(picture, 5);
    QCOMPARE(five.size(), 7);
    const auto with = [](QList<TPngChunk> chunks, qsizetype at, const TPngChunk& added) {
        chunks.insert(at, added);
        return Assembled(chunks);
    };
    const auto wrong = [](QList<TPngChunk> chunks, qsizetype at) {
        chunks[at].wrongCrc = true;
        return Assembled(chunks);
    };
    const auto header = [&](int depth, int colourType) {
        QList<TPngChunk> chunks = one;
        chunks[0].data = Header(picture.width(), picture.height(), depth, colourType);
        return Assembled(chunks);
    };
    const QByteArray sound = Assembled(one);
    QTest::newRow("sound") << sound << true;
    QTest::newRow("sound, over five IDATs") << Assembled(five) << true;
    QTest::newRow("IDAT's CRC wrong") << wrong(one, 1) << false;
    QTest::newRow("the last of five IDATs' CRC wrong") << wrong(five, 5) << false;
    QTest::newRow("the first of five IDATs' CRC wrong") << wrong(five, 1) << false;
    QTest::newRow("an empty IDAT after the rows, its CRC wrong") << with(one, 2, {"IDAT", {}, true}) << false;
    QTest::newRow("surplus data after the rows") << with(one, 2, {"IDAT", QByteArray(4000, 'x')}) << true;
    QTest::newRow("surplus data after the rows, its CRC wrong") << with(one, 2, {"IDAT", QByteArray(4000, 'x'), true})
                                                                << false;
    QByteArray tooLong = Assembled(one.mid(0, 2));
    PutBE32(tooLong, 0x80000000u);
    QTest::newRow("an IDAT after the rows longer than the format allows") << tooLong + "IDAT" << false;
    QTest::newRow("cut in the IDAT's CRC") << sound.left(sound.size() - 12 - 2) << false;
    QTest::newRow("ends with the image data, no IEND") << sound.left(sound.size() - 12) << true;
    QTest::newRow("IEND's CRC wrong, beyond the image data") << wrong(one, 2) << true;
    QTest::newRow("an ancillary chunk's CRC wrong") << with(one, 1, {"tEXt", "Title\0kapot", true}) << true;
    QTest::newRow("IHDR's CRC wrong") << wrong(one, 0) << false;
    QTest::newRow("no IDAT") << Assembled({one[0], one[2]}) << false;
    QByteArray signature = sound;
    signature[0] = char(0x09);
    QTest::newRow("signature's high bit lost") << signature << false;
    QTest::newRow("signature's CR LF turned to LF") << QByteArray(sound).remove(4, 1) << false;
    QTest::newRow("signature's LF turned to CR LF") << QByteArray(sound).insert(6, '\r') << false;
    QTest::newRow("colour type 1") << header(8, 1) << false;
    QTest::newRow("colour type 9") << header(8, 9) << false;
    QTest::newRow("bit depth 0") << header(0, 2) << false;
    QTest::newRow("bit depth 3") << header(3, 2) << false;
    QTest::newRow("bit depth 99") << header(99, 2) << false;
}

void TestFormats::pngDamagedChunks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    if (!opens) {
        QCOMPARE(ErrorOf([&] { ReadPng(device); }), QStringLiteral("PNG image is not valid"));
        return;
    }
    TBitmap bitmap;
    QCOMPARE(ErrorOf([&] { bitmap = ReadPng(device); }), QStringLiteral("(no error)"));
    QCOMPARE(DifferentPixels(Shown(bitmap), Opaque(Source(false))), 0);
}

QTEST_MAIN(TestFormats)
#include "tst_formats.moc"
