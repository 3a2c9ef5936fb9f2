// Fuzz target: the lossless WebP decoder against libwebp's. The input is a
// VP8L bitstream; wherever libwebp decodes it, ours must give the same
// pixels, and wherever it refuses it, ours must refuse it too.
#include "document/WebpLossless.h"
#include "document/ZavikError.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <webp/decode.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto le32 = [](uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(b, 4);
    };
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray file = "RIFF" + le32(uint32_t(12 + size + (size & 1))) + "WEBPVP8L" + le32(uint32_t(size)) + body;
    if (size & 1)
        file.append('\0');
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.constData());
    int width = 0;
    int height = 0;
    // Big pictures would only make the runs slow.
    if (!WebPGetInfo(bytes, size_t(file.size()), &width, &height) || int64_t{width} * height > (1 << 20))
        return 0;
    std::vector<uint32_t> ours(size_t(width) * size_t(height));
    size_t at = 20;
    const TWebpBytes read = [&](uint8_t* into, size_t most) {
        const size_t n = std::min(most, size_t(file.size()) - at);
        std::memcpy(into, bytes + at, n);
        at += n;
        return n;
    };
    const TWebpRow row = [&](int32_t y, const uint32_t* argb) {
        std::memcpy(ours.data() + size_t(y) * size_t(width), argb, size_t(width) * 4);
    };
    bool decoded = true;
    try {
        DecodeLosslessWebp(read, width, height, row);
    } catch (const ZavikError&) {
        decoded = false;
    }
    int w = 0;
    int h = 0;
    uint8_t* theirs = WebPDecodeBGRA(bytes, size_t(file.size()), &w, &h);
    if (decoded != (theirs != nullptr))
        std::abort();
    if (theirs && std::memcmp(theirs, ours.data(), ours.size() * 4) != 0)
        std::abort();
    WebPFree(theirs);
    return 0;
}
