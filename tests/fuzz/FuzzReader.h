// Reading a fuzzer's input as a stream of values (a value past the end reads as zero bytes),
// and a source and destination surface made from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/graphics/SurfaceInfo.h"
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

// Two surfaces of types below typeCount and sides below maxSide, in exactly sized buffers (so
// that any stray byte is outside its allocation): the source's bytes and colour key come from
// the input, the destination is zero.
struct FuzzSurfaces {
    std::vector<BYTE> srcBytes, dstBytes;
    Tamberlo::CSurfaceInfo src, dst;

    FuzzSurfaces(FuzzReader& r, int typeCount, LONG maxSrcSide, LONG maxDstSide) {
        using Tamberlo::ESurfaceType;
        const auto st = static_cast<ESurfaceType>(r.Get<std::uint8_t>() % typeCount);
        const auto dt = static_cast<ESurfaceType>(r.Get<std::uint8_t>() % typeCount);
        const LONG sw = r.Get<std::uint8_t>() % maxSrcSide, sh = r.Get<std::uint8_t>() % maxSrcSide;
        const LONG dw = r.Get<std::uint8_t>() % maxDstSide, dh = r.Get<std::uint8_t>() % maxDstSide;
        const LONG sPitch = sw * Tamberlo::GetSurfaceBytesPerPixel(st);
        const LONG dPitch = dw * Tamberlo::GetSurfaceBytesPerPixel(dt);
        srcBytes.resize(std::size_t(sPitch) * sh);
        dstBytes.resize(std::size_t(dPitch) * dh);
        for (auto& b : srcBytes) b = r.Get<BYTE>();
        src.Set(srcBytes.empty() ? nullptr : srcBytes.data(), sPitch, SIZE{sw, sh}, st);
        dst.Set(dstBytes.empty() ? nullptr : dstBytes.data(), dPitch, SIZE{dw, dh}, dt);
        src.SetColorKey(r.Get<DWORD>());
    }
};
