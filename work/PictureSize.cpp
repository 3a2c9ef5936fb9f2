/*
 * Finds a picture's pixel size from its first bytes, so that most files need no decoding.
 * PictureSizeOf reads up to 64 KiB and hands them to PictureSizeFromHeader, which picks a parser
 * by the kind the file name gives. Each parser checks the byte count before it reads a field, and
 * sizes found in a header pass through Checked. An invalid QSize means the header did not tell,
 * and PictureSizeOf then loads the whole picture.
 */
#include "work/PictureSize.h"

#include "document/ExifOrientation.h"
#include "document/FilePath.h"
#include "document/PictureFile.h"

#include <QFile>
#include <cstring>

namespace {

uint32_t Be16(const uchar* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Be32(const uchar* p) { return Be16(p) << 16 | Be16(p + 2); }
uint32_t Le16(const uchar* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Le32(const uchar* p) { return Le16(p + 2) << 16 | Le16(p); }

QSize Checked(int64_t width, int64_t height)
{
    // The cap is 2^28 = 268435456 pixels: 16384 x 16384 just passes, 16385 x 16384 does not.
    if (width <= 0 || height <= 0 || width * height > (int64_t{1} << 28))
        return QSize();
    return QSize(int(width), int(height));
}

// The markers up to the first frame header, as libjpeg reads them: the
// first EXIF block says how the picture is turned.
QSize JpegSize(const uchar* p, size_t n)
{
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return QSize();
    int orientation = 1;
    bool exifSeen = false;
    size_t at = 2;
    while (at + 4 <= n) {
        if (p[at] != 0xFF)
            return QSize();
        const uchar marker = p[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // These markers stand alone: no length follows, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker: with 16, the data is 14 bytes
        // and the next marker lies 18 bytes on.
        const size_t length = Be16(p + at + 2);
        if (length < 2 || at + 2 + length > n)
            return QSize();
        const uchar* data = p + at + 4;
        const size_t size = length - 2;
        if (marker == 0xE1 && !exifSeen && size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
            exifSeen = true;
            orientation = ExifOrientation(data, size);
        }
        // C4, C8 and CC lie in the range of the frame headers but are none, so their bytes must
        // not be taken for a size.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (size < 5)
                return QSize();
            // The first data byte is the sample precision; height comes before width.
            const int64_t height = Be16(data + 1), width = Be16(data + 3);
            // Orientations 5 to 8 include a quarter turn: 4000 x 3000 stored is shown as 3000 x
            // 4000.
            return orientation >= 5 ? Checked(height, width) : Checked(width, height);
        }
        if (marker == 0xD9 || marker == 0xDA)
            return QSize();
        at += 2 + length;
    }
    return QSize();
}

} // namespace

QSize PictureSizeFromHeader(const QByteArray& head, const QString& fileName)
{
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const size_t n = size_t(head.size());
    switch (PictureKindOf(fileName)) {
    case TPictureKind::Jpeg:
        return JpegSize(p, n);
    case TPictureKind::Png:
        if (n >= 24 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0)
            return Checked(Be32(p + 16), Be32(p + 20));
        return QSize();
    case TPictureKind::Bmp:
        if (n >= 26 && p[0] == 'B' && p[1] == 'M') {
            const uint32_t header = Le32(p + 14);
            if (header == 12)
                return Checked(Le16(p + 18), Le16(p + 20));
            if (header >= 40) {
                // A negative height marks rows stored top-down: -600 is a picture 600 high.
                const int64_t height = int32_t(Le32(p + 22));
                return height == INT32_MIN ? QSize() : Checked(int32_t(Le32(p + 18)), height < 0 ? -height : height);
            }
        }
        return QSize();
    case TPictureKind::Gif:
        // The logical screen is the picture; a screen of no size is the
        // frame's, which the reader works out.
        if (n >= 10 && std::memcmp(p, "GIF8", 4) == 0)
            return Checked(Le16(p + 6), Le16(p + 8));
        return QSize();
    default:
        return QSize();
    }
}

QSize PictureSizeOf(const QString& fileName)
{
    QFile file;
    if (TryOpenToRead(file, TFilePath(fileName))) {
        const QSize size = PictureSizeFromHeader(file.read(64 * 1024), fileName);
        if (size.isValid())
            return size;
    }
    const TBitmap bitmap = LoadPictureFile(TFilePath(fileName));
    return QSize(bitmap.width(), bitmap.height());
}
