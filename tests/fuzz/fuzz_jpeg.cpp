// Fuzz target: the JPEG path on any bytes, as a 24-bit picture and, for
// inputs of odd length, quantised for a palette display; from memory and
// from a file (libjpeg's stdio source), which must agree.
#include "document/JpegFile.h"
#include "document/ZavikError.h"
#include "MemoryFile.h"

#include <cstdlib>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TJpegOptions options;
    // 256 x 256 pixels and 32 MB of coefficients: each run stays quick, and
    // larger claims take the decoder's cap paths.
    options.maxPixels = int64_t{1} << 16;
    options.maxLibraryMemory = 32L * 1024 * 1024;
    options.paletteDisplay = size % 2 == 1;
    TBitmap bitmap;
    QString failure;
    try {
        bitmap = DecodeJpeg(data, size, options);
        if (bitmap.isEmpty())
            std::abort(); // a decoder that succeeds gives a picture
    } catch (const ZavikError& error) {
        failure = error.message();
    }
    // One input in four also goes through a file: decoding twice every time
    // would halve the runs for little more reach.
    if (size % 4 != 0)
        return 0;
    static MemoryFile file;
    const QString name = file.hold(data, size);
    if (name.isEmpty())
        return 0;
    try {
        const TBitmap fromFile = LoadJpegFile(name, options);
        if (!failure.isEmpty() || fromFile.image() != bitmap.image())
            std::abort();
    } catch (const ZavikError& error) {
        if (error.message() != failure)
            std::abort();
    }
    return 0;
}
