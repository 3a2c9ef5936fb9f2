// Fuzz target: the BMP reader on any bytes, from memory and from a file,
// which must agree; and the writer on what it read. A picture that reads
// must save and read back with the same pixels and format.
#include "document/BmpFile.h"
#include "document/ZavikError.h"
#include "MemoryFile.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

namespace {
// 128 x 128 pixels: every header form, depth and compression fits, each run
// stays quick, and larger claims take the reader's cap path ("Out of
// memory") rather than the allocator's.
constexpr int64_t MaxPixels = int64_t{1} << 14;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    TBitmap bitmap;
    QString failure;
    try {
        bitmap = ReadBmp(in, MaxPixels);
    } catch (const ZavikError& error) {
        failure = error.message();
    }
    // From a file the rows go straight into the bitmap, by another road: the
    // same picture, or the same message, must come of it.
    static MemoryFile file;
    const QString name = file.hold(data, size);
    if (!name.isEmpty()) {
        try {
            const TBitmap fromFile = ReadBmpFile(name, MaxPixels);
            if (!failure.isEmpty() || fromFile.image() != bitmap.image()
                || fromFile.format().bitsPerPixel != bitmap.format().bitsPerPixel)
                std::abort();
        } catch (const ZavikError& error) {
            if (error.message() != failure)
                std::abort();
        }
    }
    if (!failure.isEmpty())
        return 0;
    const auto write = [](const TBitmap& b) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        WriteBmp(b, out);
        return out.data();
    };
    const QByteArray saved = write(bitmap);
    QBuffer back;
    back.setData(saved);
    back.open(QIODevice::ReadOnly);
    const TBitmap again = ReadBmp(back, MaxPixels);
    // Saving what was read back changes no byte.
    if (write(again) != saved)
        std::abort();
    if (again.format().bitsPerPixel != bitmap.format().bitsPerPixel
        || again.format().palette != bitmap.format().palette
        || again.format().headerForm != bitmap.format().headerForm)
        std::abort();
    // The pixels survive too, except black standing in for missing rows of a
    // palette that has no black: those are saved as the nearest entry.
    const bool blackExpressible = bitmap.format().bitsPerPixel > 8 || bitmap.format().palette.isEmpty()
        || bitmap.format().palette.contains(qRgb(0, 0, 0));
    if (blackExpressible && again.image() != bitmap.image())
        std::abort();
    return 0;
}
