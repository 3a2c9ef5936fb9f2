// BMP files: every header form, depth and compression read; written back in
// the bitmap's own format; every failure with its message.
#include "document/BmpFile.h"
#include "document/ZavikError.h"
#include "support/ErrorOf.h"
#include "support/BmpBuilder.h"
#include "support/DiskLimit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int W = 4;
constexpr int H = 3;

QRgb Colour24(int x, int y)
{
    return qRgb(10 + 60 * x, 20 + 100 * y, 200 - 50 * x);
}

const QList<QRgb> Palette16 = {qRgb(0, 0, 0),      qRgb(255, 255, 255), qRgb(200, 30, 40), qRgb(20, 180, 60),
                               qRgb(1, 2, 3),      qRgb(90, 90, 200),   qRgb(250, 250, 0), qRgb(0, 128, 128),
                               qRgb(128, 0, 128),  qRgb(33, 66, 99),    qRgb(7, 77, 177),  qRgb(240, 120, 60),
                               qRgb(10, 250, 130), qRgb(60, 60, 60),    qRgb(160, 0, 0),   qRgb(0, 0, 160)};

int Index(int x, int y, int n)
{
    return (x + 2 * y) % n;
}

QList<QRgb> Expected(const std::function<QRgb(int, int)>& colour, int w = W, int h = H)
{
    QList<QRgb> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.append(colour(x, y));
    return out;
}

QList<QByteArray> Rows24()
{
    QList<QByteArray> rows;
    for (int y = 0; y < H; ++y) {
        QByteArray row;
        for (int x = 0; x < W; ++x) {
            const QRgb c = Colour24(x, y);
            row.append(char(qBlue(c)));
            row.append(char(qGreen(c)));
            row.append(char(qRed(c)));
        }
        rows.append(row);
    }
    return rows;
}

// Rows of palette indices packed at 1, 4 or 8 bits per pixel.
QList<QByteArray> IndexRows(int bits, int n)
{
    QList<QByteArray> rows;
    for (int y = 0; y < H; ++y) {
        QByteArray row((W * bits + 7) / 8, '\0');
        for (int x = 0; x < W; ++x) {
            const int i = Index(x, y, n);
            const int bit = x * bits;
            row[bit / 8] = char(row[bit / 8] | (i << (8 - bits - bit % 8)));
        }
        rows.append(row);
    }
    return rows;
}

QList<QByteArray> WordRows(int bytes, const std::function<uint32_t(int, int)>& word)
{
    QList<QByteArray> rows;
    for (int y = 0; y < H; ++y) {
        QByteArray row;
        for (int x = 0; x < W; ++x) {
            const uint32_t v = word(x, y);
            for (int b = 0; b < bytes; ++b)
                row.append(char((v >> (8 * b)) & 0xFF));
        }
        rows.append(row);
    }
    return rows;
}

TBitmap Read(const QByteArray& bytes, int64_t maxPixels = MaxBitmapPixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadBmp(buffer, maxPixels);
}

QByteArray Write(const TBitmap& bitmap)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteBmp(bitmap, buffer);
    return buffer.data();
}

QList<QRgb> Pixels(const TBitmap& b)
{
    QList<QRgb> out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            out.append(b.image().pixel(x, y));
    return out;
}

// Takes at most `limit` bytes, then refuses: a disk that fills up.
class LimitedDevice : public QIODevice {
public:
    explicit LimitedDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 n) override
    {
        if (written + n > m_limit)
            return -1;
        written += n;
        return n;
    }

private:
    qint64 m_limit;
};

} // namespace

class TestBmp : public QObject {
    Q_OBJECT
private slots:
    void readsEveryForm_data();
    void readsEveryForm();
    void roundTripKeepsTheFile_data();
    void roundTripKeepsTheFile();
    void runLengthFiles();
    void truncatedPixelsReadBlack();
    void pixelOffsetIsHonoured();
    void failures_data();
    void failures();
    void hugeHeaderIsRefusedBeforeAllocating();
    void paintedPixelsAreEncodedInTheFormat();
    void blankBitmap();
    void writeFailures();
    void failedSaveKeepsTheOldFile();
};

void TestBmp::readsEveryForm_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("paletteSize");
    QTest::addColumn<bool>("core");
    QTest::addColumn<QList<QRgb>>("pixels");

    const auto paletted = [](int n) { return [n](int x, int y) { return Palette16[Index(x, y, n)]; }; };
    const QList<QRgb> p2 = Palette16.mid(0, 2), p5 = Palette16.mid(0, 5), p7 = Palette16.mid(0, 7);

    BmpFields s;
    s.pixels = Rows(Rows24());
    QTest::newRow("info 24 bottom-up") << BuildBmp(s) << 24 << 0 << false << Expected(Colour24);
    s.height = -H;
    s.pixels = Rows(Rows24(), false);
    QTest::newRow("info 24 top-down") << BuildBmp(s) << 24 << 0 << false << Expected(Colour24);

    for (uint32_t size : {52u, 56u, 108u, 124u}) {
        BmpFields v;
        v.headerSize = size;
        v.pixels = Rows(Rows24());
        QTest::addRow("header %u, 24 bits", size) << BuildBmp(v) << 24 << 0 << false << Expected(Colour24);
    }
    BmpFields os2;
    os2.headerSize = 16; // the short OS/2 2.x form: only size, width, height, planes, depth
    os2.pixels = Rows(Rows24());
    QTest::newRow("16-byte header") << BuildBmp(os2) << 24 << 0 << false << Expected(Colour24);

    BmpFields c24;
    c24.headerSize = 12;
    c24.pixels = Rows(Rows24());
    QTest::newRow("core 24") << BuildBmp(c24) << 24 << 0 << true << Expected(Colour24);

    for (auto [bits, palette] : {std::pair{1, p2}, std::pair{4, p5}, std::pair{8, p7}}) {
        BmpFields core;
        core.headerSize = 12;
        core.bitCount = uint16_t(bits);
        core.palette = palette;
        core.pixels = Rows(IndexRows(bits, int(palette.size())));
        QTest::addRow("core %d, palette from the gap", bits)
            << BuildBmp(core) << bits << int(palette.size()) << true << Expected(paletted(int(palette.size())));
        BmpFields info;
        info.bitCount = uint16_t(bits);
        info.palette = palette;
        info.colorsUsed = uint32_t(palette.size());
        info.pixels = Rows(IndexRows(bits, int(palette.size())));
        QTest::addRow("info %d", bits) << BuildBmp(info) << bits << int(palette.size()) << false
                                       << Expected(paletted(int(palette.size())));
    }
    BmpFields full;
    full.bitCount = 4;
    full.palette = Palette16;
    full.colorsUsed = 0; // 0: the whole 16
    full.pixels = Rows(IndexRows(4, 16));
    QTest::newRow("info 4, count 0 means all") << BuildBmp(full) << 4 << 16 << false << Expected(paletted(16));

    // 16 bits: channel values 0, 31, 16, 1 of 5 bits read as 0, 255, 132, 8.
    const int five[4] = {0, 31, 16, 1};
    const int fiveTo8[4] = {0, 255, 132, 8};
    BmpFields w555;
    w555.bitCount = 16;
    w555.pixels = Rows(WordRows(2, [&](int x, int y) {
        return uint32_t(five[x] << 10 | five[(x + y) % 4] << 5 | five[3 - x]);
    }));
    QTest::newRow("16 bits, 5-5-5 without masks")
        << BuildBmp(w555) << 16 << 0 << false
        << Expected([&](int x, int y) { return qRgb(fiveTo8[x], fiveTo8[(x + y) % 4], fiveTo8[3 - x]); });
    // 5-6-5 through masks after a 40-byte header; green 6 bits: 63, 32 read 255, 130.
    const int six[4] = {0, 63, 32, 1};
    const int sixTo8[4] = {0, 255, 130, 4};
    BmpFields w565;
    w565.bitCount = 16;
    w565.compression = 3;
    w565.masks = {0xF800, 0x07E0, 0x001F};
    w565.pixels = Rows(WordRows(2, [&](int x, int y) {
        return uint32_t(five[x] << 11 | six[(x + y) % 4] << 5 | five[3 - x]);
    }));
    QTest::newRow("16 bits, 5-6-5 bitfields")
        << BuildBmp(w565) << 16 << 0 << false
        << Expected([&](int x, int y) { return qRgb(fiveTo8[x], sixTo8[(x + y) % 4], fiveTo8[3 - x]); });
    BmpFields v4;
    v4.headerSize = 108;
    v4.bitCount = 16;
    v4.compression = 3;
    v4.masks = {0xF800, 0x07E0, 0x001F, 0};
    v4.pixels = w565.pixels;
    QTest::newRow("16 bits, masks inside a v4 header")
        << BuildBmp(v4) << 16 << 0 << false
        << Expected([&](int x, int y) { return qRgb(fiveTo8[x], sixTo8[(x + y) % 4], fiveTo8[3 - x]); });

    BmpFields x32;
    x32.bitCount = 32;
    x32.pixels = Rows(WordRows(4, [](int x, int y) {
        const QRgb c = Colour24(x, y);
        return uint32_t(0xAB000000u | uint32_t(qRed(c)) << 16 | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)));
    }));
    QTest::newRow("32 bits, BI_RGB") << BuildBmp(x32) << 32 << 0 << false << Expected(Colour24);
    BmpFields odd32;
    odd32.bitCount = 32;
    odd32.compression = 3;
    odd32.masks = {0x000000FF, 0xFF000000, 0x00FF0000}; // red low, green high, blue third
    odd32.pixels = Rows(WordRows(4, [](int x, int y) {
        const QRgb c = Colour24(x, y);
        return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 24 | uint32_t(qBlue(c)) << 16;
    }));
    QTest::newRow("32 bits, unusual masks") << BuildBmp(odd32) << 32 << 0 << false << Expected(Colour24);
}

void TestBmp::readsEveryForm()
{
    QFETCH(QByteArray, file);
    QFETCH(int, bits);
    QFETCH(int, paletteSize);
    QFETCH(bool, core);
    QFETCH(QList<QRgb>, pixels);
    const TBitmap bitmap = Read(file);
    QCOMPARE(bitmap.width(), W);
    QCOMPARE(bitmap.height(), H);
    QCOMPARE(int(bitmap.format().bitsPerPixel), bits);
    QCOMPARE(int(bitmap.format().palette.size()), paletteSize);
    QCOMPARE(bitmap.format().headerForm == TBmpHeaderForm::Core, core);
    QCOMPARE(Pixels(bitmap), pixels);

    // Saved unchanged, it reads back the same in every respect.
    const TBitmap again = Read(Write(bitmap));
    QCOMPARE(Pixels(again), pixels);
    QCOMPARE(int(again.format().bitsPerPixel), bits);
    QCOMPARE(again.format().palette, bitmap.format().palette);
    QCOMPARE(again.format().headerForm, bitmap.format().headerForm);
    QCOMPARE(again.format().redMask, bitmap.format().redMask);
    QCOMPARE(again.format().greenMask, bitmap.format().greenMask);
    QCOMPARE(again.format().blueMask, bitmap.format().blueMask);
}

// Files written as the writer writes them come back byte for byte, the
// bits that decode to nothing (the fourth byte of a 32-bit pixel, bits
// outside the masks) and duplicate palette entries included.
void TestBmp::roundTripKeepsTheFile_data()
{
    QTest::addColumn<QByteArray>("file");
    BmpFields s;
    s.pixels = Rows(Rows24());
    QTest::newRow("24 bits") << BuildBmp(s);
    BmpFields core8;
    core8.headerSize = 12;
    core8.bitCount = 8;
    core8.palette = Palette16.mid(0, 7);
    core8.pixels = Rows(IndexRows(8, 7));
    QTest::newRow("core 8 bits") << BuildBmp(core8);
    BmpFields dup;
    dup.bitCount = 4;
    dup.palette = {qRgb(9, 9, 9), qRgb(9, 9, 9), qRgb(9, 9, 9), qRgb(1, 1, 1), qRgb(9, 9, 9)};
    dup.colorsUsed = 5;
    dup.pixels = Rows(IndexRows(4, 5));
    QTest::newRow("duplicate palette entries") << BuildBmp(dup);
    BmpFields one;
    one.bitCount = 1;
    one.palette = Palette16.mid(0, 2);
    one.colorsUsed = 2;
    one.pixels = Rows(IndexRows(1, 2));
    QTest::newRow("1 bit") << BuildBmp(one);
    BmpFields x32;
    x32.bitCount = 32;
    x32.pixels = Rows(WordRows(4, [](int x, int y) { return uint32_t(0x5A000000u * (x + 1) ^ (y * 0x010203u)); }));
    QTest::newRow("32 bits with alpha bytes") << BuildBmp(x32);
    BmpFields w16;
    w16.bitCount = 16;
    w16.compression = 3;
    w16.masks = {0x0F00, 0x00F0, 0x000F}; // 4-4-4: the top four bits carry nothing
    w16.pixels = Rows(WordRows(2, [](int x, int y) { return uint32_t(0xA000 | (x * 0x357 + y * 0x1A1)); }));
    QTest::newRow("16 bits, 4-4-4 with spare bits") << BuildBmp(w16);
    // Every header form with an alpha mask keeps its form, all four masks
    // and, for v4 and v5, the colour space, end points, gamma and intent.
    const QByteArray colourSpace = [] {
        QByteArray t;
        Put32(t, 0x57696E20); // 'Win '
        for (int i = 0; i < 9; ++i)
            Put32(t, uint32_t(0x10000 * (i + 1) + i)); // end points
        for (const uint32_t gamma : {0x23000u, 0x24000u, 0x25000u})
            Put32(t, gamma);
        return t;
    }();
    const auto alpha = [&](uint32_t headerSize, uint32_t compression, QByteArray tail) {
        BmpFields a;
        a.headerSize = headerSize;
        a.bitCount = 32;
        a.compression = compression;
        a.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        a.tail = std::move(tail);
        a.pixels = Rows(WordRows(4, [](int x, int y) { return uint32_t((x * 60 + y * 7) << 24 | 0x102030 * (x + y)); }));
        return BuildBmp(a);
    };
    QByteArray intent = colourSpace;
    Put32(intent, 4); // LCS_GM_IMAGES
    Put32(intent, 0);
    Put32(intent, 0);
    Put32(intent, 0);
    QTest::newRow("alpha, 40 bytes and four masks") << alpha(40, 6, {});
    QTest::newRow("alpha, v3 (56 bytes)") << alpha(56, 3, {});
    QTest::newRow("alpha, v4 (108 bytes)") << alpha(108, 3, colourSpace);
    QTest::newRow("alpha, v5 (124 bytes)") << alpha(124, 3, intent);
    // The writer gathers output in 1 MiB blocks: a file over several blocks,
    // and rows each longer than a block, must come out in order and whole.
    const auto large = [](int32_t width, int32_t height) {
        BmpFields big;
        big.width = width;
        big.height = height;
        const int stride = (width * 3 + 3) & ~3;
        big.pixels.fill('\0', qsizetype(stride) * height); // row padding stays zero
        for (int32_t y = 0; y < height; ++y)
            for (qsizetype i = 0; i < qsizetype(width) * 3; ++i)
                big.pixels[qsizetype(y) * stride + i] = char((i * 7 + i / 4099 + y) & 0xFF);
        return BuildBmp(big);
    };
    QTest::newRow("several write blocks") << large(701, 1003);
    QTest::newRow("rows longer than a block") << large(370001, 3);
}

void TestBmp::roundTripKeepsTheFile()
{
    QFETCH(QByteArray, file);
    QCOMPARE(Write(Read(file)), file);
}

void TestBmp::runLengthFiles()
{
    // An 8-bit run-length picture, 6 x 4, bottom-up: a run, an odd absolute
    // run (padded), end of line, a delta, end of bitmap.
    BmpFields rle8;
    rle8.width = 6;
    rle8.height = 4;
    rle8.bitCount = 8;
    rle8.compression = 1;
    rle8.palette = Palette16.mid(0, 8);
    rle8.colorsUsed = 8;
    rle8.pixels = QByteArray::fromHex("0302"         // bottom row: three of index 2
                                      "0003050607"   // absolute 5, 6, 7
                                      "00"           // pad to a word
                                      "0000"         // end of line
                                      "0104"         // one of index 4
                                      "00020201"     // delta: right 2, up 1
                                      "0203"         // two of index 3 at x = 3, row 2
                                      "0001");       // end of bitmap; row 3 never written
    const TBitmap b8 = Read(BuildBmp(rle8));
    QCOMPARE(int(b8.format().bitsPerPixel), 24); // run-length files become 24-bit
    QVERIFY(b8.format().palette.isEmpty());
    const QRgb k = qRgb(0, 0, 0);
    const QList<QRgb> expected8 = {
        k, k, k, k, k, k,                                                 // top row: untouched
        k, k, k, Palette16[3], Palette16[3], k,                           // row 2 from the bottom
        Palette16[4], k, k, k, k, k,                                      // row 1
        Palette16[2], Palette16[2], Palette16[2], Palette16[5], Palette16[6], Palette16[7], // bottom
    };
    QCOMPARE(Pixels(b8), expected8);

    // The 4-bit form: runs alternate two indices, absolute runs are nibbles.
    BmpFields rle4;
    rle4.width = 5;
    rle4.height = 2;
    rle4.bitCount = 4;
    rle4.compression = 2;
    rle4.palette = Palette16;
    rle4.pixels = QByteArray::fromHex("0512"         // 1 2 1 2 1
                                      "0000"
                                      "0003ABC0"     // absolute A B C, padded to a word
                                      "0201"         // run of two: 0 1
                                      "0001");
    const TBitmap b4 = Read(BuildBmp(rle4));
    const QList<QRgb> expected4 = {Palette16[10], Palette16[11], Palette16[12], Palette16[0], Palette16[1],
                                   Palette16[1],  Palette16[2],  Palette16[1],  Palette16[2], Palette16[1]};
    QCOMPARE(Pixels(b4), expected4);

    // Data that stops in the middle leaves the rest black, without error.
    BmpFields cut = rle8;
    cut.pixels = QByteArray::fromHex("0302" "0003");
    const TBitmap b = Read(BuildBmp(cut));
    QCOMPARE(b.image().pixel(0, 3), Palette16[2]);
    QCOMPARE(b.image().pixel(3, 3), k);
}

void TestBmp::truncatedPixelsReadBlack()
{
    BmpFields s;
    s.pixels = Rows(Rows24());
    QByteArray file = BuildBmp(s);
    file.chop(16 + 5); // the top row gone, and part of the middle one
    const TBitmap b = Read(file);
    for (int x = 0; x < W; ++x)
        QCOMPARE(b.image().pixel(x, 0), qRgb(0, 0, 0));
    QCOMPARE(b.image().pixel(0, 1), Colour24(0, 1));
    QCOMPARE(b.image().pixel(3, 1), qRgb(0, 0, 0));
    QCOMPARE(b.image().pixel(3, 2), Colour24(3, 2));

    BmpFields p;
    p.bitCount = 8;
    p.palette = Palette16.mid(0, 7);
    p.colorsUsed = 7;
    p.pixels = Rows(IndexRows(8, 7));
    QByteArray paletted = BuildBmp(p);
    paletted.chop(4);
    const TBitmap b8 = Read(paletted);
    QCOMPARE(b8.image().pixel(2, 0), qRgb(0, 0, 0));
    QCOMPARE(b8.image().pixel(2, 2), Palette16[Index(2, 2, 7)]);

    // A palette without black: the missing part shows black, part of a row
    // included, and is saved as the entry nearest to black.
    BmpFields q;
    q.bitCount = 4;
    q.palette = {qRgb(255, 255, 255), qRgb(200, 30, 40), qRgb(0, 0, 90)};
    q.colorsUsed = 3;
    q.pixels = Rows({QByteArray("\x01\x10", 2), QByteArray("\x01\x10", 2), QByteArray("\x01\x10", 2)});
    QByteArray cutMiddle = BuildBmp(q);
    cutMiddle.chop(4 + 3); // the top row, and the second half of the middle row
    const TBitmap b4 = Read(cutMiddle);
    QCOMPARE(b4.image().pixel(1, 1), q.palette[1]);
    QCOMPARE(b4.image().pixel(2, 1), qRgb(0, 0, 0));
    QCOMPARE(b4.image().pixel(0, 0), qRgb(0, 0, 0));
    const TBitmap saved = Read(Write(b4));
    QCOMPARE(saved.image().pixel(2, 1), qRgb(0, 0, 90));

    // A file is read many rows per system call: the same result from disk.
    QTemporaryDir dir;
    for (const QByteArray& bytes : {file, paletted, cutMiddle}) {
        const QString path = dir.filePath(QStringLiteral("cut.bmp"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        const TBitmap fromDisk = ReadBmpFile(path);
        QCOMPARE(Pixels(fromDisk), Pixels(Read(bytes)));
        QCOMPARE(Write(fromDisk), Write(Read(bytes)));
    }
    QCOMPARE(saved.image().pixel(3, 0), qRgb(0, 0, 90));
    QCOMPARE(saved.image().pixel(3, 2), q.palette[0]);
}

void TestBmp::pixelOffsetIsHonoured()
{
    BmpFields s;
    s.bitCount = 8;
    s.palette = Palette16.mid(0, 7);
    s.colorsUsed = 7;
    s.gap = QByteArray(37, '\x55');
    s.pixels = Rows(IndexRows(8, 7));
    QCOMPARE(Pixels(Read(BuildBmp(s))), Expected([](int x, int y) { return Palette16[Index(x, y, 7)]; }));

    // An offset that points into the headers is no offset: the pixels follow the palette.
    BmpFields zero = s;
    zero.gap.clear();
    zero.pixelOffset = 0;
    QCOMPARE(Pixels(Read(BuildBmp(zero))), Expected([](int x, int y) { return Palette16[Index(x, y, 7)]; }));

    // The core form takes its palette count from the gap before the pixels.
    BmpFields core;
    core.headerSize = 12;
    core.bitCount = 8;
    core.palette = Palette16.mid(0, 7);
    core.pixels = Rows(IndexRows(8, 7));
    QCOMPARE(Read(BuildBmp(core)).format().palette.size(), 7);
}

void TestBmp::failures_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    BmpFields good;
    good.pixels = Rows(Rows24());
    const QByteArray file = BuildBmp(good);
    const QString notValid = QStringLiteral("Bitmap image is not valid");
    const QString readError = QStringLiteral("Stream read error");

    QTest::newRow("0 bytes") << QByteArray() << notValid;
    QTest::newRow("a text file") << QByteArray("hello, this is no picture\n") << notValid;
    QTest::newRow("one byte") << QByteArray("B") << notValid;
    QTest::newRow("ends inside the file header") << file.left(9) << readError;
    QTest::newRow("ends inside the info header") << file.left(30) << readError;
    BmpFields pal;
    pal.bitCount = 8;
    pal.palette = Palette16.mid(0, 7);
    pal.colorsUsed = 7;
    pal.pixels = Rows(IndexRows(8, 7));
    QTest::newRow("ends inside the palette") << BuildBmp(pal).left(14 + 40 + 10) << readError;
    BmpFields masks;
    masks.bitCount = 16;
    masks.compression = 3;
    masks.masks = {0xF800, 0x07E0, 0x001F};
    QTest::newRow("ends inside the masks") << BuildBmp(masks).left(14 + 40 + 6) << readError;

    const auto with = [&](auto change) {
        BmpFields s = good;
        change(s);
        return BuildBmp(s);
    };
    QTest::newRow("3 bits per pixel") << with([](BmpFields& s) { s.bitCount = 3; }) << notValid;
    QTest::newRow("width 0") << with([](BmpFields& s) { s.width = 0; }) << notValid;
    QTest::newRow("negative width") << with([](BmpFields& s) { s.width = -4; }) << notValid;
    QTest::newRow("height 0") << with([](BmpFields& s) { s.height = 0; }) << notValid;
    QTest::newRow("embedded JPEG") << with([](BmpFields& s) { s.compression = 4; }) << notValid;
    QTest::newRow("RLE8 at 4 bits") << with([](BmpFields& s) { s.compression = 1; s.bitCount = 4; }) << notValid;
    QTest::newRow("bitfields at 24 bits") << with([](BmpFields& s) { s.compression = 3; }) << notValid;
    QTest::newRow("header size 8") << with([](BmpFields& s) { s.headerSize = 8; }) << notValid;
    QTest::newRow("core at 16 bits") << with([](BmpFields& s) { s.headerSize = 12; s.bitCount = 16; }) << notValid;

    // An index beyond the palette: no colour is known for it, and the file
    // written back would be one other programs refuse.
    for (const int bits : {4, 8}) {
        BmpFields beyond;
        beyond.bitCount = uint16_t(bits);
        beyond.palette = Palette16.mid(0, 3);
        beyond.colorsUsed = 3;
        beyond.pixels = Rows(IndexRows(bits, 7)); // indices up to 6 against three entries
        QTest::addRow("%d bits, indices beyond the palette", bits) << BuildBmp(beyond) << notValid;
    }
    BmpFields rle;
    rle.width = 4;
    rle.height = 1;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.palette = Palette16.mid(0, 3);
    rle.colorsUsed = 3;
    rle.pixels = QByteArray::fromHex("0301" "0103" "0001"); // the fourth pixel is index 3
    QTest::newRow("RLE8, an index beyond the palette") << BuildBmp(rle) << notValid;
}

void TestBmp::failures()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QCOMPARE(ErrorOf([&] { Read(file); }), message);
}

void TestBmp::hugeHeaderIsRefusedBeforeAllocating()
{
    // 3,000,000 x 2,000,000 pixels claimed by a file of 24 KB.
    BmpFields s;
    s.width = 3000000;
    s.height = 2000000;
    s.pixels = QByteArray(24 * 1024, '\x7F');
    QCOMPARE(ErrorOf([&] { Read(BuildBmp(s)); }), QStringLiteral("Out of memory"));
    // The largest 32-bit sizes: no stride or size arithmetic may overflow.
    s.width = INT32_MAX;
    s.height = INT32_MIN + 1;
    s.bitCount = 32;
    QCOMPARE(ErrorOf([&] { Read(BuildBmp(s)); }), QStringLiteral("Out of memory"));
    // Just within a stated cap it reads.
    BmpFields small;
    small.pixels = Rows(Rows24());
    QCOMPARE(Read(BuildBmp(small), W * H).width(), W);
    QCOMPARE(ErrorOf([&] { Read(BuildBmp(small), W * H - 1); }), QStringLiteral("Out of memory"));
    QCOMPARE(ErrorOf([] { ReadBmpFile(QStringLiteral("/nonexistent/x.bmp")); }),
             QStringLiteral("Cannot open file /nonexistent/x.bmp"));
}

void TestBmp::paintedPixelsAreEncodedInTheFormat()
{
    // A palette of two reds: an untouched pixel keeps its index, a painted
    // one takes the nearest entry.
    BmpFields s;
    s.bitCount = 8;
    s.palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255)};
    s.colorsUsed = 4;
    s.pixels = Rows({QByteArray("\x02\x02\x02\x02", 4), QByteArray("\x02\x02\x02\x02", 4),
                     QByteArray("\x02\x02\x02\x02", 4)});
    TBitmap bitmap = Read(BuildBmp(s));
    {
        QPainter painter(&bitmap.image());
        painter.setPen(QColor(10, 10, 240));
        painter.drawPoint(1, 0);
    }
    const TBitmap saved = Read(Write(bitmap));
    QCOMPARE(saved.image().pixel(1, 0), qRgb(0, 0, 255));
    const QByteArray bytes = Write(bitmap);
    const int pixelStart = 14 + 40 + 16;
    QCOMPARE(int(bytes[pixelStart + 2 * 4 + 1]), 3); // top row is last in the file
    QCOMPARE(int(bytes[pixelStart]), 2);             // untouched: still index 2, not 1

    // 16 bits: a painted colour is reduced to the masks.
    BmpFields w;
    w.bitCount = 16;
    w.pixels = Rows(WordRows(2, [](int, int) { return 0u; }));
    TBitmap words = Read(BuildBmp(w));
    {
        QPainter painter(&words.image());
        painter.setPen(QColor(255, 132, 8));
        painter.drawPoint(0, 2);
    }
    const QByteArray out = Write(words);
    const uint16_t word = uint16_t(uchar(out[54]) | uchar(out[55]) << 8);
    QCOMPARE(word, uint16_t(31 << 10 | 16 << 5 | 1));

    // 32 bits with an alpha mask in a v5 header: a painted pixel is opaque,
    // an untouched one keeps its own alpha.
    BmpFields a;
    a.headerSize = 124;
    a.bitCount = 32;
    a.compression = 3;
    a.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    a.pixels = Rows(WordRows(4, [](int, int) { return 0x40102030u; }));
    TBitmap translucent = Read(BuildBmp(a));
    {
        QPainter painter(&translucent.image());
        painter.setPen(QColor(255, 0, 0));
        painter.drawPoint(0, 2); // the bottom row: first in the file
    }
    const QByteArray alphaOut = Write(translucent);
    const int pixels = 14 + 124;
    QCOMPARE(alphaOut.mid(pixels, 8), QByteArray("\x00\x00\xFF\xFF\x30\x20\x10\x40", 8));

    // An embedded profile is not kept: the copy says sRGB and points at none.
    QByteArray embedded;
    Put32(embedded, 0x4D424544); // 'MBED'
    embedded += QByteArray(48, '\x01');
    Put32(embedded, 4);
    Put32(embedded, 900); // profile offset
    Put32(embedded, 64);  // profile size
    Put32(embedded, 0);
    a.tail = embedded;
    const QByteArray profiled = Write(Read(BuildBmp(a)));
    QCOMPARE(profiled.mid(14 + 56, 4), QByteArray("BGRs"));
    QCOMPARE(profiled.mid(14 + 108, 4), QByteArray("\x04\0\0\0", 4)); // the intent stays
    QCOMPARE(profiled.mid(14 + 112, 8), QByteArray(8, '\0'));
}

void TestBmp::blankBitmap()
{
    const TBitmap blank = TBitmap::Blank(300, 150);
    QCOMPARE(blank.width(), 300);
    QCOMPARE(blank.height(), 150);
    QCOMPARE(int(blank.format().bitsPerPixel), 24);
    QCOMPARE(blank.image().pixel(299, 149), qRgb(255, 255, 255));
    const QByteArray file = Write(blank);
    QCOMPARE(file.size(), 14 + 40 + 900 * 150);
    QCOMPARE(file.left(2), QByteArray("BM"));
    QCOMPARE(int(uchar(file[28])), 24);
    // The 16 pen colours show exactly on a blank bitmap.
    TBitmap painted = TBitmap::Blank(16, 1);
    const QList<QRgb> pens = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                              0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    {
        QPainter painter(&painted.image());
        for (int i = 0; i < 16; ++i) {
            painter.setPen(QColor::fromRgb(pens[i]));
            painter.drawPoint(i, 0);
        }
    }
    for (int i = 0; i < 16; ++i)
        QCOMPARE(painted.image().pixel(i, 0) & 0xFFFFFF, pens[i]);
    QVERIFY(Write(TBitmap()).isEmpty());
}

void TestBmp::writeFailures()
{
    LimitedDevice device(100);
    QCOMPARE(ErrorOf([&] { WriteBmp(TBitmap::Blank(50, 50), device); }), QStringLiteral("Stream write error"));
    QCOMPARE(ErrorOf([] { SaveBmpFile(TBitmap::Blank(20, 20), QStringLiteral("/nonexistent/dir/x.bmp")); }),
             QStringLiteral("Cannot create file /nonexistent/dir/x.bmp"));
}

void TestBmp::failedSaveKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    SaveBmpFile(TBitmap::Blank(20, 20), path);
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();

    // The disk "fills up" after 4 KB: the save fails part-way.
    const QString message = ErrorOf([&] {
        DiskFillsAt full(4096);
        SaveBmpFile(TBitmap::Blank(400, 400), path);
    });

    QCOMPARE(message, QStringLiteral("Stream write error"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("picture.bmp")});
}

QTEST_APPLESS_MAIN(TestBmp)
#include "tst_bmp.moc"
