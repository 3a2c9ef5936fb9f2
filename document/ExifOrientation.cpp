/*
 * Walks the first directory of a TIFF block to its orientation entry, reading numbers in the byte
 * order its first two bytes declare. Offsets count from the TIFF header, so the Exif prefix is
 * dropped first. The readers check no bounds themselves; has() must pass beforehand.
 */
#include "document/ExifOrientation.h"

#include <cstdint>
#include <cstring>

namespace {

struct TReader {
    const uchar* data;
    size_t size;
    bool bigEndian;

    // Subtracting after the first test keeps at + n from wrapping: with size 20, at 18 and n 12,
    // 12 <= 2 is false.
    bool has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    uint16_t u16(size_t at) const
    {
        return bigEndian ? uint16_t(data[at] << 8 | data[at + 1]) : uint16_t(data[at] | data[at + 1] << 8);
    }
    uint32_t u32(size_t at) const
    {
        return bigEndian ? uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3]
                         : uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16
                               | uint32_t(data[at + 3]) << 24;
    }
};

constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t TypeShort = 3;

} // namespace

int ExifOrientation(const uchar* data, size_t size)
{
    if (!data)
        return 1;
    if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
        data += 6;
        size -= 6;
    }
    if (size < 8)
        return 1;
    TReader r{data, size, false};
    if (data[0] == 'I' && data[1] == 'I')
        r.bigEndian = false;
    else if (data[0] == 'M' && data[1] == 'M')
        r.bigEndian = true;
    else
        return 1;
    if (r.u16(2) != 42)
        return 1;
    const size_t ifd = r.u32(4);
    if (!r.has(ifd, 2))
        return 1;
    const size_t entries = r.u16(ifd);
    for (size_t i = 0; i < entries; ++i) {
        // A two-byte count precedes the 12-byte entries: with ifd 8, entry 1 starts at 8 + 2 + 12
        // = 22.
        const size_t entry = ifd + 2 + 12 * i;
        if (!r.has(entry, 12))
            return 1;
        if (r.u16(entry) != OrientationTag)
            continue;
        if (r.u16(entry + 2) != TypeShort || r.u32(entry + 4) < 1)
            return 1;
        const int value = r.u16(entry + 8); // a short lies at the start of the value field
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}
