// JPEG through libjpeg: pixels equal to djpeg's with the same settings,
// quantisation for greyscale and palette displays, Adobe CMYK, and the
// guards against bombs and lies in headers.
#include "document/DisplayInfo.h"
#include "document/JpegFile.h"
#include "document/PictureFile.h"
#include "document/ZavikError.h"
#include "support/ErrorOf.h"
#include "support/ImageCompare.h"
#include "support/JpegMaker.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <jerror.h>
}

namespace {

// The bytes go from memory straight to DecodeJpeg, so neither a file name nor the display has a
// say here. Failures leave as exceptions, which the tests turn into text with ErrorOf.
TBitmap Decode(const QByteArray& jpeg, TJpegOptions options = {})
{
    return DecodeJpeg(reinterpret_cast<const uchar*>(jpeg.constData()), size_t(jpeg.size()), options);
}

// Reads a binary PGM or PPM as djpeg writes it.
QImage ReadPnm(const QByteArray& data)
{
    QList<QByteArray> fields;
    qsizetype i = 0;
    // The header is four fields parted by white space: for a 67 by 45 colour picture "P6", "67",
    // "45" and "255". After the fourth, i stands on the white space that ends it.
    while (fields.size() < 4 && i < data.size()) {
        while (i < data.size() && QChar(data[i]).isSpace())
            ++i;
        qsizetype start = i;
        while (i < data.size() && !QChar(data[i]).isSpace())
            ++i;
        fields.append(data.mid(start, i - start));
    }
    ++i; // the single whitespace before the samples
    const bool colour = fields[0] == "P6";
    const int w = fields[1].toInt(), h = fields[2].toInt();
    QImage image(w, h, QImage::Format_RGB32);
    // Samples are taken as one byte each and rows as unpadded, so one pointer runs through the
    // whole picture. A grey sample fills all three channels, which lets one comparison serve both
    // kinds.
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + i);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += colour ? 3 : 1)
            image.setPixel(x, y, colour ? qRgb(p[0], p[1], p[2]) : qRgb(p[0], p[0], p[0]));
    return image;
}

QImage Djpeg(const QByteArray& jpeg, const QStringList& arguments)
{
    // The folder lives until this function returns, so the input is still there while djpeg runs.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.jpg"));
    QFile file(in);
    file.open(QIODevice::WriteOnly);
    file.write(jpeg);
    // Closing flushes the buffered bytes; otherwise djpeg could read a file that is still
    // incomplete.
    file.close();
    QProcess djpeg;
    djpeg.start(QStringLiteral(DJPEG_EXECUTABLE), QStringList(arguments) << in);
    // A program that doesn't start, runs for over a minute or exits with an error gives a null
    // image, so a caller must check for null before it compares.
    if (!djpeg.waitForFinished(60000) || djpeg.exitCode() != 0)
        return QImage();
    return ReadPnm(djpeg.readAllStandardOutput());
}

} // namespace

// Qt Test runs initTestCase first and then the slots in order of declaration. A slot whose name
// ends in _data fills the table for its namesake, which then runs once for each row.
class TestJpeg : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void equalsDjpeg_data();
    void equalsDjpeg();
    void paletteDisplayQuantisesColour();
    void errorsCarryTheLibraryNumber();
    void truncatedFileStillDecodes();
    void scanBombIsStopped();
    void libraryMemoryIsCapped();
    void headerClaimingTooManyPixels();
    void extensionRules_data();
    void extensionRules();
    void pictureExtension_data();
    void pictureExtension();
};

void TestJpeg::initTestCase()
{
    // A failure here makes Qt Test skip the other tests, so a missing reference program shows up
    // as one clear message.
    QVERIFY2(QFile::exists(QStringLiteral(DJPEG_EXECUTABLE)), "djpeg (libjpeg-turbo-progs) is needed");
}

void TestJpeg::equalsDjpeg_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QStringList>("arguments");
    // Both sides must use the same inverse DCT, since libjpeg's methods round differently and the
    // comparison allows no deviation.
    const QStringList plain{"-dct", "int"};
    const QStringList quantised{"-dct", "int", "-colors", "236", "-dither", "fs"};
    QTest::newRow("baseline 4:2:0") << int(JpegKind::Baseline420) << 24 << plain;
    QTest::newRow("baseline 4:4:4") << int(JpegKind::Baseline444) << 24 << plain;
    QTest::newRow("progressive") << int(JpegKind::Progressive) << 24 << plain;
    QTest::newRow("restart markers") << int(JpegKind::Restart) << 24 << plain;
    // Greyscale is the one row that expects 8 bits without asking for a palette display, so its
    // reference has to be quantised to 236 colours with the same dithering.
    QTest::newRow("greyscale, quantised") << int(JpegKind::Grey) << 8 << quantised;
    QTest::newRow("Adobe CMYK") << int(JpegKind::Cmyk) << 24 << plain;
    QTest::newRow("Adobe YCCK") << int(JpegKind::Ycck) << 24 << plain;
}

void TestJpeg::equalsDjpeg()
{
    QFETCH(int, kind);
    QFETCH(int, bits);
    QFETCH(QStringList, arguments);
    // With 4:2:0 sampling a coded unit is 16 x 16 pixels. 67 x 45 leaves 3 columns and 13 rows in
    // partial units, 16 x 16 fills exactly one, and 1 x 3 is smaller than a single 8 x 8 block.
    for (QSize size : {QSize(67, 45), QSize(16, 16), QSize(1, 3)}) {
        const QByteArray jpeg = MakeJpeg(TestPicture(size.width(), size.height()), JpegKind(kind));
        const QImage reference = Djpeg(jpeg, arguments);
        QVERIFY(!reference.isNull());
        const TBitmap bitmap = Decode(jpeg);
        QCOMPARE(int(bitmap.format().bitsPerPixel), bits);
        if (bits == 8)
            QVERIFY(bitmap.format().palette.size() <= 236);
        QCOMPARE(DifferentPixels(bitmap.image(), reference), 0);
    }
}

void TestJpeg::paletteDisplayQuantisesColour()
{
    const QByteArray jpeg = MakeJpeg(TestPicture(80, 60), JpegKind::Baseline420);
    TJpegOptions options;
    // The same kind of JPEG gives 24 bits in equalsDjpeg, so this option alone brings the depth
    // down to 8.
    options.paletteDisplay = true;
    const TBitmap bitmap = Decode(jpeg, options);
    QCOMPARE(int(bitmap.format().bitsPerPixel), 8);
    QVERIFY(bitmap.format().palette.size() <= 236);
    QCOMPARE(DifferentPixels(bitmap.image(), Djpeg(jpeg, {"-dct", "int", "-colors", "236", "-dither", "fs"})), 0);

    // The same decision through the display, as opening a file makes it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foto.jpg"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(jpeg);
    file.close();
    // The override is shared by the whole program and outlives this call. Both answers are forced
    // in turn on the same file, and nullopt at the end hands the decision back to the real
    // display.
    SetDisplayShowsPaletteOverride(true);
    QCOMPARE(int(LoadJpegAsBitmap(path).format().bitsPerPixel), 8);
    SetDisplayShowsPaletteOverride(false);
    QCOMPARE(int(LoadJpegAsBitmap(path).format().bitsPerPixel), 24);
    SetDisplayShowsPaletteOverride(std::nullopt);
}

void TestJpeg::errorsCarryTheLibraryNumber()
{
    // The text doesn't begin with a JPEG start marker. The expected number comes from the
    // library's own header, so it follows the libjpeg that the test is built with.
    QCOMPARE(ErrorOf([] { Decode(QByteArray("this is no JPEG at all")); }),
             QStringLiteral("JPEG error #%1").arg(int(JERR_NO_SOI)));
    QCOMPARE(ErrorOf([] { Decode(QByteArray()); }), QStringLiteral("JPEG error #%1").arg(int(JERR_INPUT_EMPTY)));
    // A file that can't be opened never reaches the library, so its message carries the path and
    // no number.
    QCOMPARE(ErrorOf([] { LoadJpegFile(QStringLiteral("/nonexistent/foto.jpg")); }),
             QStringLiteral("Cannot open file /nonexistent/foto.jpg"));
}

void TestJpeg::truncatedFileStillDecodes()
{
    // The library reads past missing data with a warning, as it would for
    // any damaged photo; the picture opens with what is there.
    QByteArray jpeg = MakeJpeg(TestPicture(64, 64), JpegKind::Baseline420);
    // The size stands in the header at the front, so the result keeps its full 64 x 64 although
    // the back half of the bytes is gone.
    jpeg.chop(jpeg.size() / 2);
    const TBitmap bitmap = Decode(jpeg);
    QCOMPARE(bitmap.width(), 64);
    QCOMPARE(bitmap.height(), 64);
}

void TestJpeg::scanBombIsStopped()
{
    // A progressive file whose first scan is repeated hundreds of times: the
    // library only warns about each repeat, so without a limit every scan
    // would be decoded in full.
    const QByteArray jpeg = MakeJpeg(TestPicture(32, 32), JpegKind::Progressive);
    const qsizetype firstScan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    // The search starts past the two marker bytes, or it would stop at once on the first scan's
    // own marker. Within coded data an FF byte is followed by 00 or a restart marker, so the pairs
    // looked for can't turn up there.
    qsizetype secondScan = firstScan + 2;
    // The next marker that starts a table or scan ends the first scan's data.
    while (secondScan + 1 < jpeg.size()
           && !(uchar(jpeg[secondScan]) == 0xFF && (uchar(jpeg[secondScan + 1]) == 0xDA
                                                    || uchar(jpeg[secondScan + 1]) == 0xC4)))
        ++secondScan;
    const QByteArray scan = jpeg.mid(firstScan, secondScan - firstScan);
    // This part already holds the first scan, so with the 600 copies it occurs 601 times before
    // the rest of the file follows.
    QByteArray bomb = jpeg.left(secondScan);
    for (int i = 0; i < 600; ++i)
        bomb += scan;
    bomb += jpeg.mid(secondScan);
    QCOMPARE(ErrorOf([&] { Decode(bomb); }), QStringLiteral("JPEG error #%1").arg(int(JERR_BAD_PROGRESSION)));
    TJpegOptions generous;
    // A limit above the number of scans lets the very same bytes through, which shows that the
    // count was refused and not the data.
    generous.maxScans = 1000;
    QCOMPARE(Decode(bomb, generous).width(), 32);
}

void TestJpeg::libraryMemoryIsCapped()
{
    // A progressive picture needs its coefficients held in memory across scans. At two bytes each,
    // brightness alone takes 512 x 512 x 2 = 524,288 bytes, eight times the 64 KB allowed below.
    const QByteArray jpeg = MakeJpeg(TestPicture(512, 512), JpegKind::Progressive);
    TJpegOptions tight;
    tight.maxLibraryMemory = 64 * 1024;
    QVERIFY(ErrorOf([&] { Decode(jpeg, tight); }).startsWith(QStringLiteral("JPEG error #")));
    QCOMPARE(Decode(jpeg).width(), 512);
}

void TestJpeg::headerClaimingTooManyPixels()
{
    QByteArray jpeg = MakeJpeg(TestPicture(16, 16), JpegKind::Baseline420);
    // Patch the frame header to claim 65000 x 65000.
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    QVERIFY(sof > 0);
    // After the two marker bytes come two of length and one of precision, so height is at offsets
    // 5 and 6 and width at 7 and 8, high byte first: 0xFDE8 = 253 x 256 + 232 = 65000.
    jpeg[sof + 5] = char(0xFD);
    jpeg[sof + 6] = char(0xE8);
    jpeg[sof + 7] = char(0xFD);
    jpeg[sof + 8] = char(0xE8);
    // 65000 is still within the largest side libjpeg accepts, so the refusal carries no library
    // number. At 24 bits the picture would take about 12.7 thousand million bytes.
    QCOMPARE(ErrorOf([&] { Decode(jpeg); }), QStringLiteral("Out of memory"));
}

void TestJpeg::extensionRules_data()
{
    // An empty message means that the file must open. The message repeats the extension in the
    // case it was typed, and a name without one shows as a lone dot.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("foto.jpg") << "foto.jpg" << "";
    QTest::newRow("Foto.Jpg") << "Foto.Jpg" << "";
    QTest::newRow("FOTO.JPG") << "FOTO.JPG" << "";
    QTest::newRow("foto.jpeg") << "foto.jpeg" << "";
    QTest::newRow("no extension") << "foto" << "Unknown picture file extension (.)";
    QTest::newRow("text") << "punten.txt" << "Unknown picture file extension (.txt)";
    QTest::newRow("icon") << "logo.ico" << "Cannot edit a .ico picture: open a BMP, JPEG, PNG, GIF, TIFF or WebP file";
    QTest::newRow("metafile") << "plan.WMF" << "Cannot edit a .WMF picture: open a BMP, JPEG, PNG, GIF, TIFF or WebP file";
    // The extension chooses the reader, not the content: a sound JPEG under this name goes to the
    // bitmap reader and is refused there.
    QTest::newRow("JPEG called bmp") << "foto.bmp" << "Bitmap image is not valid";
}

void TestJpeg::extensionRules()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The same JPEG is written under each name, so the name alone makes the rows differ.
    file.write(MakeJpeg(TestPicture(20, 10), JpegKind::Baseline420));
    file.close();
    if (message.isEmpty()) {
        const TBitmap bitmap = LoadPictureFile(path);
        QCOMPARE(bitmap.width(), 20);
        QCOMPARE(int(bitmap.format().bitsPerPixel), 24);
    } else {
        QCOMPARE(ErrorOf([&] { LoadPictureFile(path); }), message);
    }
}

void TestJpeg::pictureExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    // The extension runs from the last dot, dot and case included, unless a slash, backslash or
    // colon comes after that dot. A trailing dot gives "." and so differs from no extension at
    // all.
    QTest::newRow("plain") << "/home/a/foto.JPG" << ".JPG";
    QTest::newRow("dotted folder, no extension") << "/home/a.b/foto" << "";
    QTest::newRow("backslash after the dot") << "C:\\a.b\\foto" << "";
    QTest::newRow("colon after the dot") << "a.b:foto" << "";
    QTest::newRow("two dots") << "foto.tar.bmp" << ".bmp";
    QTest::newRow("trailing dot") << "foto." << ".";
}

void TestJpeg::pictureExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(PictureExtension(name), extension);
}

QTEST_GUILESS_MAIN(TestJpeg)
#include "tst_jpeg.moc"
