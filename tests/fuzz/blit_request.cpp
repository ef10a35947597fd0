// Blit requests with arbitrary positions, sizes, rectangles, base points, kinds and pixel
// types must stay inside both surfaces.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/graphics/Blt.h"
#include "engine/graphics/SurfaceInfo.h"
#include "tests/fuzz/FuzzReader.h"

using namespace Tamberlo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzReader r{data, size};
    const int kind = r.Get<std::uint8_t>() % 20;
    const auto st = static_cast<ESurfaceType>(r.Get<std::uint8_t>() % 14);
    const auto dt = static_cast<ESurfaceType>(r.Get<std::uint8_t>() % 14);
    const LONG sw = r.Get<std::uint8_t>() % 24, sh = r.Get<std::uint8_t>() % 24;
    const LONG dw = r.Get<std::uint8_t>() % 24, dh = r.Get<std::uint8_t>() % 24;
    const std::uint8_t flags = r.Get<std::uint8_t>();

    // Exactly sized buffers, so that any stray byte is outside its allocation.
    const LONG sPitch = sw * GetSurfaceBytesPerPixel(st);
    const LONG dPitch = dw * GetSurfaceBytesPerPixel(dt);
    std::vector<BYTE> sBytes(std::size_t(sPitch) * sh), dBytes(std::size_t(dPitch) * dh);
    for (auto& b : sBytes) b = r.Get<BYTE>();

    CSurfaceInfo src, dst;
    src.Set(sBytes.empty() ? nullptr : sBytes.data(), sPitch, SIZE{sw, sh}, st);
    dst.Set(dBytes.empty() ? nullptr : dBytes.data(), dPitch, SIZE{dw, dh}, dt);
    src.SetColorKey(r.Get<DWORD>());

    POINT pos{r.Coord(), r.Coord()};
    SIZE dsize{r.Coord(), r.Coord()};
    RECT srcRect{r.Coord(), r.Coord(), r.Coord(), r.Coord()};
    RECT clip{r.Coord(), r.Coord(), r.Coord(), r.Coord()};
    BltInfo info{(flags & 1) ? &pos : nullptr, (flags & 2) ? &dsize : nullptr,
                 (flags & 4) ? &srcRect : nullptr, (flags & 8) ? &clip : nullptr,
                 LONG(r.Get<std::int8_t>())};
    BltParam rates[2] = {r.Get<BltParam>(), r.Get<BltParam>()};
    dst.Blt(static_cast<EBltKind>(kind), &src, &info, rates);
    return 0;
}
