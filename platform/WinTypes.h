// Plain records and integer names shared across the engine.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = int;

// Rectangles are half-open: right and bottom are exclusive; empty when left >= right or
// top >= bottom.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

inline bool IsRectEmpty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
