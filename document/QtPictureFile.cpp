#include "document/QtPictureFile.h"

#include "document/ExifOrientation.h"
#include "document/ZavikError.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <limits>

QString NotValidMessage(TPictureKind kind)
{
    switch (kind) {
    case TPictureKind::Png: return QStringLiteral("PNG image is not valid");
    case TPictureKind::Gif: return QStringLiteral("GIF image is not valid");
    case TPictureKind::Tiff: return QStringLiteral("TIFF image is not valid");
    case TPictureKind::Webp: return QStringLiteral("WebP image is not valid");
    case TPictureKind::Jpeg: return QStringLiteral("JPEG image is not valid");
    default: return QStringLiteral("Bitmap image is not valid");
    }
}

namespace {

bool StartsAsItsKind(const QByteArray& head, TPictureKind kind)
{
    switch (kind) {
    case TPictureKind::Gif: return head.startsWith("GIF87a") || head.startsWith("GIF89a");
    case TPictureKind::Tiff:
        return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))
            || head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
    case TPictureKind::Webp: return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
    default: return false;
    }
}

const char* QtFormatOf(TPictureKind kind)
{
    switch (kind) {
    case TPictureKind::Gif: return "gif";
    case TPictureKind::Tiff: return "tiff";
    default: return "webp";
    }
}

// The picture with a palette of its own colours, in the order they first
// appear, when it has no more than 256; else the picture as it is.
QImage ExactPalette(const QImage& picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QImage indexed(argb.size(), QImage::Format_Indexed8);
    QHash<QRgb, int> index;
    QList<QRgb> table;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            // Every fully transparent pixel is one colour, whatever it hides.
            const QRgb c = qAlpha(in[x]) == 0 ? 0u : in[x];
            auto found = index.constFind(c);
            if (found == index.constEnd()) {
                if (table.size() == 256)
                    return picture;
                found = index.insert(c, int(table.size()));
                table.append(c);
            }
            out[x] = uchar(*found);
        }
    }
    indexed.setColorTable(table);
    return indexed;
}

} // namespace

TBitmap BitmapFromImage(const QImage& source, int64_t maxPixels)
{
    const int32_t width = source.width();
    const int32_t height = source.height();
    if (source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono
        || source.format() == QImage::Format_MonoLSB) {
        const QImage indexed = source.convertToFormat(QImage::Format_Indexed8);
        TPixelFormat format;
        format.bitsPerPixel = 8;
        format.palette = indexed.colorTable();
        format.overWhite = true;
        TBitmap bitmap = TBitmap::Allocate(width, height, std::move(format), maxPixels);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(bitmap.fileRow(y), indexed.constScanLine(y), size_t(width));
        bitmap.decodeFileRows(0, height);
        return bitmap;
    }
    if (source.hasAlphaChannel()) {
        // Not premultiplied: B, G, R, A in memory, as the kept rows hold them.
        const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
        TBitmap bitmap = TBitmap::Allocate(width, height, TPixelFormat::Bgra32OverWhite(), maxPixels);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(bitmap.fileRow(y), argb.constScanLine(y), size_t(width) * 4);
        bitmap.decodeFileRows(0, height);
        return bitmap;
    }
    const QImage bgr = source.convertToFormat(QImage::Format_BGR888);
    TBitmap bitmap = TBitmap::Allocate(width, height, TPixelFormat::Rgb24(), maxPixels);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(bitmap.image().scanLine(y), bgr.constScanLine(y), size_t(width) * 3);
    return bitmap;
}

TBitmap ReadQtPicture(QIODevice& device, TPictureKind kind, int64_t maxPixels)
{
    const QByteArray head = device.peek(16);
    if (!StartsAsItsKind(head, kind))
        throw ZavikError(NotValidMessage(kind));
    // A WebP keeps its orientation in an EXIF chunk Qt's reader leaves
    // alone: the file is read whole (it is compressed) and looked at first.
    QByteArray whole;
    QBuffer buffer;
    QIODevice* input = &device;
    int orientation = 1;
    if (kind == TPictureKind::Webp) {
        whole = device.readAll();
        orientation = WebpExifOrientation(reinterpret_cast<const uchar*>(whole.constData()), size_t(whole.size()));
        buffer.setBuffer(&whole);
        buffer.open(QIODevice::ReadOnly);
        input = &buffer;
    }
    QImageReader reader(input, QtFormatOf(kind));
    reader.setAutoTransform(kind == TPictureKind::Tiff);
    const QSize size = reader.size();
    if (!size.isValid())
        throw ZavikError(NotValidMessage(kind));
    TBitmap::CheckSize(size.width(), size.height(), maxPixels);
    // Qt's reader reports a GIF's first frame, but makes an image of the
    // logical screen it is drawn on: a few bytes could ask for gigabytes.
    if (kind == TPictureKind::Gif && head.size() >= 10) {
        const auto le16 = [&](int at) { return int(uchar(head[at])) | int(uchar(head[at + 1])) << 8; };
        TBitmap::CheckSize(std::max(size.width(), le16(6)), std::max(size.height(), le16(8)), maxPixels);
    }
    // Our own cap is checked, and Qt's is set from it: its default would
    // refuse a big photo with a message that says nothing of size, and no
    // limit at all would let a file whose header says one thing make an
    // image of another. Sixteen bytes a pixel is Qt's widest format.
    reader.setAllocationLimit(int(std::min<int64_t>((maxPixels * 16 >> 20) + 1, std::numeric_limits<int>::max())));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw ZavikError(NotValidMessage(kind));
    // A GIF frame has at most 256 colours: kept as a palette of exactly
    // those (Qt's reader hands them over as true colour).
    if (kind == TPictureKind::Gif && image.format() != QImage::Format_Indexed8)
        image = ExactPalette(image);
    return TBitmap::Oriented(BitmapFromImage(image, maxPixels), orientation);
}

TBitmap ReadQtPictureFile(const TFilePath& fileName, TPictureKind kind, int64_t maxPixels)
{
    QFile file;
    OpenToRead(file, fileName);
    return ReadQtPicture(file, kind, maxPixels);
}
