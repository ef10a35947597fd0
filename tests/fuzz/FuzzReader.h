// Reading a fuzzer's input as a stream of values: a value past the end reads as zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/WinTypes.h"

struct FuzzReader {
    const std::uint8_t* data;
    std::size_t size;
    template <class T> T Get() {
        T v{};
        const std::size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
    // A small coordinate most of the time (form below smallBelow), any 32-bit value otherwise.
    LONG Coord(std::uint8_t smallBelow = 200) {
        const std::uint8_t form = Get<std::uint8_t>();
        if (form < smallBelow) return LONG(Get<std::int8_t>());
        return Get<LONG>();
    }
};
