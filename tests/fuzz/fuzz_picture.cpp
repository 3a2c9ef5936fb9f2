// Fuzz target: the pictures beyond BMP and JPEG as the program takes them.
// The EXIF parsers on the raw bytes; then the bytes as the kind their start
// says (PNG, GIF, TIFF, WebP, or a JPEG with its orientation), or, when
// they start as none, as the kind their first byte picks, which must refuse
// them; and every picture that reads is written as PNG and read back, which
// must give the same pixels and keep its transparency.
#include "document/ExifOrientation.h"
#include "document/JpegFile.h"
#include "document/PictureFile.h"
#include "document/PngFile.h"
#include "document/ZavikError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

TPictureKind KindOf(const uint8_t* data, size_t size)
{
    const auto starts = [&](const char* magic, size_t n) { return size >= n && std::memcmp(data, magic, n) == 0; };
    if (starts("\x89PNG", 4))
        return TPictureKind::Png;
    if (starts("GIF8", 4))
        return TPictureKind::Gif;
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
        return TPictureKind::Tiff;
    if (starts("RIFF", 4))
        return TPictureKind::Webp;
    if (starts("\xFF\xD8", 2))
        return TPictureKind::Jpeg;
    return TPictureKind::Unknown;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    // Qt's complaints about each damaged input would be most of the time
    // of a run, written to the terminal.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int orientation = ExifOrientation(data, size);
    if (orientation < 1 || orientation > 8)
        std::abort();
    // 64 x 64 pixels: each run, a PNG round trip included, stays quick;
    // larger claims take the caps.
    constexpr int64_t Cap = int64_t{1} << 12;
    TPictureKind kind = KindOf(data, size);
    const bool pretending = kind == TPictureKind::Unknown;
    if (pretending) {
        const TPictureKind kinds[] = {TPictureKind::Png, TPictureKind::Gif, TPictureKind::Tiff, TPictureKind::Webp};
        kind = kinds[size > 0 ? data[0] % 4 : 0];
    }
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    TBitmap bitmap;
    try {
        if (kind == TPictureKind::Jpeg) {
            TJpegOptions options;
            options.maxPixels = Cap;
            options.maxLibraryMemory = 32L * 1024 * 1024;
            bitmap = DecodeJpeg(data, size, options);
        } else {
            bitmap = ReadPicture(input, kind, Cap);
        }
    } catch (const ZavikError&) {
        return 0;
    }
    // Bytes that start as no kind are never taken for one.
    if (pretending || bitmap.isEmpty())
        std::abort();
    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    WritePng(bitmap, output);
    output.close();
    output.open(QIODevice::ReadOnly);
    const TBitmap back = ReadPng(output, Cap);
    if (back.image() != bitmap.image() || back.format().alphaMask != bitmap.format().alphaMask)
        std::abort();
    return 0;
}
