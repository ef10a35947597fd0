// Blit requests with arbitrary positions, sizes, rectangles, base points, kinds and pixel
// types must stay inside both surfaces.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/graphics/Blt.h"
#include "engine/graphics/SurfaceInfo.h"
#include "tests/fuzz/FuzzReader.h"

using namespace Tamberlo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzReader r{data, size};
    // The first input byte picks one of 20 request kinds, read before the surfaces so that the
    // remaining bytes size and fill them.
    const int kind = r.Get<std::uint8_t>() % 20;
    // Both surfaces take one of 14 pixel types, with every side from 0 to 23, so empty and
    // one-pixel surfaces come up often.
    FuzzSurfaces surfaces(r, 14, 24, 24);
    CSurfaceInfo& src = surfaces.src;
    CSurfaceInfo& dst = surfaces.dst;
    const std::uint8_t flags = r.Get<std::uint8_t>();

    POINT pos{r.Coord(), r.Coord()};
    SIZE dsize{r.Coord(), r.Coord()};
    RECT srcRect{r.Coord(), r.Coord(), r.Coord(), r.Coord()};
    RECT clip{r.Coord(), r.Coord(), r.Coord(), r.Coord()};
    // Each of the four low flag bits passes or nulls one part of the request. For example, flags 5
    // keeps the position and source rectangle and leaves size and clip null. The last field is a
    // signed byte widened to LONG.
    BltInfo info{(flags & 1) ? &pos : nullptr, (flags & 2) ? &dsize : nullptr,
                 (flags & 4) ? &srcRect : nullptr, (flags & 8) ? &clip : nullptr,
                 LONG(r.Get<std::int8_t>())};
    // Both rate parameters are read raw from the input, and read as zero once it runs out.
    BltParam rates[2] = {r.Get<BltParam>(), r.Get<BltParam>()};
    dst.Blt(static_cast<EBltKind>(kind), &src, &info, rates);
    return 0;
}
