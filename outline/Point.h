#pragma once

#include <cstdint>

// A point in the toolkit's sense: two signed 32-bit integers.
struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};
