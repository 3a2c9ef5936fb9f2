// The lossless WebP decoder against libwebp's own, on pictures libwebp's
// encoder makes with every transform and code it has, and on streams
// damaged a bit or a byte at a time: where libwebp decodes a stream, ours
// gives the same pixels; where it refuses one, ours does too.

#include "document/Bitmap.h"
#include "document/WebpFile.h"
#include "document/WebpLossless.h"
#include "document/ZavikError.h"

#include <QBuffer>
#include <QTest>
#include <cstring>
#include <optional>
#include <vector>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include "support/TiffWebpMaker.h"

namespace {

struct TPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

uint32_t Noise(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

enum class TKind { Photo, Translucent, Palette, Repeats };

// A picture of the kind that makes the encoder choose each transform:
// smooth colour (predictor, colour transform), varied alpha, few colours
// (colour indexing, packed), and a noisy half repeated far below (distances
// past the decoder's window once it wraps).
TPicture Make(TKind kind, int width, int height, int colours = 0)
{
    TPicture p{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    uint32_t state = uint32_t(width * 7919 + height * 31 + colours);
    std::vector<uint32_t> palette;
    for (int i = 0; i < colours; ++i)
        palette.push_back(0xff000000u | (Noise(state) & 0xffffff));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t& out = p.argb[size_t(y) * size_t(width) + size_t(x)];
            const uint32_t n = Noise(state);
            switch (kind) {
            case TKind::Photo:
                out = 0xff000000u | uint32_t((x * 3 + (n & 7)) & 0xff) << 16 | uint32_t((y * 2 + x) & 0xff) << 8
                    | uint32_t((x ^ y) & 0xff);
                break;
            case TKind::Translucent:
                out = uint32_t((x * 5 + y) & 0xff) << 24 | uint32_t(x & 0xff) << 16 | uint32_t((n >> 3) & 0x3f) << 8
                    | uint32_t(y & 0xff);
                break;
            case TKind::Palette:
                out = palette[size_t((x / 3 + y / 2 + (n % 3 == 0 ? 1 : 0)) % colours)];
                break;
            case TKind::Repeats:
                out = y < height * 3 / 5 ? 0xff000000u | (n & 0xffffff)
                                         : p.argb[size_t(y - height * 3 / 5) * size_t(width) + size_t(x)];
                break;
            }
        }
    return p;
}

// The body of the VP8L chunk libwebp's encoder writes for the picture.
QByteArray Encode(const TPicture& p, int method, float quality)
{
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    config.method = method;
    config.quality = quality;
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = p.width;
    picture.height = p.height;
    WebPPictureAlloc(&picture);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(picture.argb + size_t(y) * size_t(picture.argb_stride), p.argb.data() + size_t(y) * size_t(p.width),
                    size_t(p.width) * 4);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    QByteArray file(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    if (!encoded || file.mid(12, 4) != "VP8L")
        return {};
    uint32_t length;
    std::memcpy(&length, file.constData() + 16, 4);
    return file.mid(20, qsizetype(length));
}

QByteArray Container(const QByteArray& body)
{
    const auto le32 = [](uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(b, 4);
    };
    QByteArray file = "RIFF" + le32(uint32_t(4 + 8 + body.size() + (body.size() & 1))) + "WEBPVP8L"
        + le32(uint32_t(body.size())) + body;
    if (body.size() & 1)
        file.append('\0');
    return file;
}

// libwebp's pixels, or nothing where it refuses the stream.
std::optional<TPicture> Libwebp(const QByteArray& body)
{
    const QByteArray file = Container(body);
    TPicture p;
    uint8_t* bgra = WebPDecodeBGRA(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()),
                                   &p.width, &p.height);
    if (!bgra)
        return std::nullopt;
    p.argb.resize(size_t(p.width) * size_t(p.height));
    std::memcpy(p.argb.data(), bgra, p.argb.size() * 4); // B, G, R, A is 0xAARRGGBB in memory here
    WebPFree(bgra);
    return p;
}

// Ours, fed a few bytes at a time so that every refill is crossed; nothing
// where it refuses the stream with its message. It is given what libwebp is
// given: the file from the chunk's body on, the padding byte included.
std::optional<TPicture> Ours(const QByteArray& chunk, int width, int height)
{
    const QByteArray body = Container(chunk).mid(20);
    TPicture p{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    qsizetype at = 0;
    const TWebpBytes read = [&](uint8_t* into, size_t most) {
        const size_t n = std::min<size_t>({most, size_t(body.size() - at), 1000});
        std::memcpy(into, body.constData() + at, n);
        at += qsizetype(n);
        return n;
    };
    int32_t next = 0;
    const TWebpRow row = [&](int32_t y, const uint32_t* argb) {
        if (y != next++)
            throw std::logic_error("rows out of order");
        std::memcpy(p.argb.data() + size_t(y) * size_t(width), argb, size_t(width) * 4);
    };
    try {
        DecodeLosslessWebp(read, width, height, row);
    } catch (const ZavikError& e) {
        if (e.message() != QLatin1String("WebP image is not valid"))
            throw;
        return std::nullopt;
    }
    if (next != height)
        throw std::logic_error("rows missing");
    return p;
}

} // namespace

class TestWebpLossless : public QObject {
    Q_OBJECT
private slots:
    void sameAsLibwebp_data();
    void sameAsLibwebp();
    void damagedAsLibwebp_data();
    void damagedAsLibwebp();
    void readFromAPipe();
    void animationAsLibwebp();
};

void TestWebpLossless::sameAsLibwebp_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colours");
    struct TRow {
        const char* name;
        TKind kind;
        int width, height, colours;
    };
    const TRow rows[] = {
        {"photo", TKind::Photo, 67, 45, 0},
        {"photo, one pixel", TKind::Photo, 1, 1, 0},
        {"photo, one column", TKind::Photo, 1, 40, 0},
        {"photo, one row", TKind::Photo, 300, 1, 0},
        {"translucent", TKind::Translucent, 53, 38, 0},
        {"two colours", TKind::Palette, 61, 9, 2},
        {"three colours", TKind::Palette, 59, 11, 3},
        {"five colours", TKind::Palette, 33, 17, 5},
        {"sixteen colours", TKind::Palette, 31, 13, 16},
        {"seventeen colours", TKind::Palette, 29, 15, 17},
        {"256 colours", TKind::Palette, 70, 40, 256},
        {"far repeats", TKind::Repeats, 1500, 1000, 0},
    };
    for (const TRow& r : rows)
        QTest::newRow(r.name) << int(r.kind) << r.width << r.height << r.colours;
}

void TestWebpLossless::sameAsLibwebp()
{
    QFETCH(int, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colours);
    const TPicture picture = Make(TKind(kind), width, height, colours);
    // The encoder's methods and qualities choose different transforms,
    // colour caches, code groups per block and back references.
    const int methods[] = {0, 4, 6};
    const float qualities[] = {0, 60, 100};
    for (int method : methods)
        for (float quality : qualities) {
            if (width * height > 100000 && (method != 6 || quality != 100))
                continue; // the far repeats need the widest search
            const QByteArray body = Encode(picture, method, quality);
            QVERIFY(!body.isEmpty());
            const std::optional<TPicture> expected = Libwebp(body);
            QVERIFY(expected);
            QVERIFY2(expected->argb == picture.argb, "libwebp itself is lossless here");
            const std::optional<TPicture> decoded = Ours(body, width, height);
            QVERIFY2(decoded, qPrintable(QStringLiteral("method %1 quality %2").arg(method).arg(quality)));
            QVERIFY2(decoded->argb == expected->argb,
                     qPrintable(QStringLiteral("method %1 quality %2").arg(method).arg(quality)));
        }
}

void TestWebpLossless::damagedAsLibwebp_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("photo") << Encode(Make(TKind::Photo, 23, 17), 6, 100);
    QTest::newRow("translucent") << Encode(Make(TKind::Translucent, 19, 13), 4, 60);
    QTest::newRow("five colours") << Encode(Make(TKind::Palette, 21, 9, 5), 6, 100);
    QTest::newRow("256 colours") << Encode(Make(TKind::Palette, 24, 24, 256), 0, 0);
}

void TestWebpLossless::damagedAsLibwebp()
{
    QFETCH(QByteArray, body);
    QVERIFY(!body.isEmpty());
    const auto agree = [](const QByteArray& damaged, const QString& how) {
        int width = 0;
        int height = 0;
        const QByteArray file = Container(damaged);
        if (!WebPGetInfo(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()), &width, &height))
            return true; // no header to go by; the reader refuses such a file before decoding
        const std::optional<TPicture> expected = Libwebp(damaged);
        const std::optional<TPicture> decoded = Ours(damaged, width, height);
        if (bool(expected) != bool(decoded)) {
            qWarning("%s: libwebp %s, ours %s", qPrintable(how), expected ? "decodes" : "refuses",
                     decoded ? "decodes" : "refuses");
            return false;
        }
        return !expected || expected->argb == decoded->argb;
    };
    // Cut short anywhere.
    for (qsizetype n = 0; n < body.size(); ++n)
        QVERIFY(agree(body.left(n), QStringLiteral("cut to %1 bytes").arg(n)));
    // Every bit flipped, one at a time.
    for (qsizetype bit = 0; bit < body.size() * 8; ++bit) {
        QByteArray damaged = body;
        damaged[bit / 8] = char(damaged[bit / 8] ^ (1 << (bit % 8)));
        QVERIFY(agree(damaged, QStringLiteral("bit %1 flipped").arg(bit)));
    }
}

// A device that can only be read forward, as a pipe.
class TPipe : public QIODevice {
public:
    explicit TPipe(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 most) override
    {
        const qint64 n = std::min<qint64>({most, m_bytes.size() - m_at, 777});
        std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

void TestWebpLossless::readFromAPipe()
{
    const TPicture picture = Make(TKind::Translucent, 45, 31);
    const QByteArray file = Container(Encode(picture, 4, 75));
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    const TBitmap fromFile = ReadWebp(buffer);
    TPipe pipe(file);
    const TBitmap fromPipe = ReadWebp(pipe);
    QCOMPARE(fromPipe.width(), 45);
    QCOMPARE(fromPipe.height(), 31);
    for (int y = 0; y < 31; ++y) {
        for (int x = 0; x < 45; ++x) {
            const QRgb stored = fromFile.format().decodeArgb(fromFile.fileRow(y), x);
            QCOMPARE(stored, QRgb(picture.argb[size_t(y) * 45 + size_t(x)]));
            QCOMPARE(fromPipe.format().decodeArgb(fromPipe.fileRow(y), x), stored);
        }
        QCOMPARE(std::memcmp(fromPipe.image().constScanLine(y), fromFile.image().constScanLine(y), 45 * 3), 0);
    }
}

// libwebp's first frame of an animation on its transparent canvas, as
// 0xAARRGGBB; nothing where its demuxer or decoder refuses the file.
std::optional<TPicture> LibwebpFirstFrame(const QByteArray& file)
{
    const WebPData data{reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())};
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux)
        return std::nullopt;
    std::optional<TPicture> canvas;
    WebPIterator frame;
    if (WebPDemuxGetFrame(demux, 1, &frame)) {
        int width = 0;
        int height = 0;
        uint8_t* bgra = WebPDecodeBGRA(frame.fragment.bytes, frame.fragment.size, &width, &height);
        if (bgra) {
            canvas = TPicture{int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH)),
                              int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT)), {}};
            canvas->argb.assign(size_t(canvas->width) * size_t(canvas->height), 0);
            for (int y = 0; y < height; ++y)
                std::memcpy(canvas->argb.data() + size_t(frame.y_offset + y) * size_t(canvas->width)
                                + size_t(frame.x_offset),
                            bgra + size_t(y) * size_t(width) * 4, size_t(width) * 4);
            WebPFree(bgra);
        }
        WebPDemuxReleaseIterator(&frame);
    }
    WebPDemuxDelete(demux);
    return canvas;
}

// An animation's first frame is decoded from the file as it is read, its
// container judged by libwebp's demuxer from the chunks' headers alone: the
// same frame, and the same refusals, as libwebp reading the file whole.
void TestWebpLossless::animationAsLibwebp()
{
    const TPicture first = Make(TKind::Translucent, 14, 10);
    QImage frame(first.width, first.height, QImage::Format_ARGB32);
    for (int y = 0; y < first.height; ++y)
        std::memcpy(frame.scanLine(y), first.argb.data() + size_t(y) * size_t(first.width), size_t(first.width) * 4);
    const QByteArray animation = MakeWebpAnimation(frame, 30, 22, 6, 4);
    const auto agree = [](const QByteArray& file) {
        const std::optional<TPicture> expected = LibwebpFirstFrame(file);
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        try {
            const TBitmap bitmap = ReadWebp(buffer);
            if (!expected || bitmap.width() != expected->width || bitmap.height() != expected->height)
                return false;
            for (int y = 0; y < bitmap.height(); ++y)
                for (int x = 0; x < bitmap.width(); ++x) {
                    if (bitmap.format().decodeArgb(bitmap.fileRow(y), x)
                        != QRgb(expected->argb[size_t(y) * size_t(expected->width) + size_t(x)]))
                        return false;
                }
            return true;
        } catch (const ZavikError&) {
            return !expected;
        }
    };
    QVERIFY(LibwebpFirstFrame(animation));
    QVERIFY(agree(animation));
    for (qsizetype n = 0; n < animation.size(); ++n)
        QVERIFY2(agree(animation.left(n)), qPrintable(QStringLiteral("cut to %1 bytes").arg(n)));
    // Every bit of the headers up to the first frame's bitstream, flipped.
    const qsizetype headers = animation.indexOf("VP8L") + 8;
    for (qsizetype bit = 0; bit < headers * 8; ++bit) {
        QByteArray damaged = animation;
        damaged[bit / 8] = char(damaged[bit / 8] ^ (1 << (bit % 8)));
        // A canvas made huge would only take time and memory to compare.
        const auto le24 = [&](int at) {
            const auto* b = reinterpret_cast<const uchar*>(damaged.constData() + at);
            return int64_t{b[0]} | int64_t{b[1]} << 8 | int64_t{b[2]} << 16;
        };
        if ((le24(24) + 1) * (le24(27) + 1) > (1 << 16))
            continue;
        QVERIFY2(agree(damaged), qPrintable(QStringLiteral("bit %1 flipped").arg(bit)));
    }
    // Frames within frames, deeper than a stack could follow: the first has no
    // picture, and the file is refused as libwebp refuses it.
    const qsizetype vp8x = animation.indexOf("VP8X");
    const qsizetype anmf = animation.indexOf("ANMF");
    QVERIFY(vp8x == 12 && anmf > vp8x);
    QByteArray nested = animation.left(anmf);
    constexpr int Depth = 2000000;
    const auto le32 = [](uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(b, 4);
    };
    for (int d = 0; d < Depth; ++d)
        nested += "ANMF" + le32(uint32_t(16 + 24 * (Depth - 1 - d))) + QByteArray(16, '\0');
    nested.replace(4, 4, le32(uint32_t(nested.size() - 8)));
    QVERIFY(!LibwebpFirstFrame(nested));
    QVERIFY(agree(nested));
}

QTEST_GUILESS_MAIN(TestWebpLossless)
#include "tst_webp_lossless.moc"
