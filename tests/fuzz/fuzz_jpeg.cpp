// Fuzz target: the JPEG path on any bytes, as a 24-bit picture and, for
// inputs of odd length, quantised for a palette display.
#include "document/JpegFile.h"
#include "document/ZavikError.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TJpegOptions options;
    // 256 x 256 pixels and 32 MB of coefficients: each run stays quick, and
    // larger claims take the decoder's cap paths.
    options.maxPixels = int64_t{1} << 16;
    options.maxLibraryMemory = 32L * 1024 * 1024;
    options.paletteDisplay = size % 2 == 1;
    try {
        const TBitmap bitmap = DecodeJpeg(data, size, options);
        if (bitmap.isEmpty())
            return 1;
    } catch (const ZavikError&) {
    }
    return 0;
}
