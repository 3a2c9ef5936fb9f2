#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// A lossless WebP bitstream (the body of a VP8L chunk) decoded as it is
// read, a row at a time. libwebp holds the whole picture as 32-bit pixels
// and the whole file besides; this keeps only what the format can still
// refer to: a window of the last 2^20 pixels for its back references, a row
// per transform, and the small images the transforms and the prefix codes
// are chosen by.
//
// `read` puts up to `most` bytes into `into` and says how many (0 at the
// end). `row` receives each row of the picture, top first, as 0xAARRGGBB,
// unpremultiplied. The header must say `width` x `height`. Throws
// ZavikError: "WebP image is not valid" for a damaged stream, "Out of
// memory" when memory runs out.
using TWebpBytes = std::function<size_t(uint8_t* into, size_t most)>;
using TWebpRow = std::function<void(int32_t y, const uint32_t* argb)>;
void DecodeLosslessWebp(const TWebpBytes& read, int32_t width, int32_t height, const TWebpRow& row);
