// Quad-mapped blit requests with arbitrary points, clips, end flags, kinds, pixel types and
// rotation set-ups must stay inside both surfaces.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/Exception.h"
#include "engine/blit/morph/MorphInfo.h"
#include "engine/graphics/BlendTable.h"
#include "engine/graphics/SurfaceInfo.h"
#include "tests/fuzz/FuzzReader.h"

using namespace Tamberlo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The blend tables are set up before any request reaches Morph.
    EnsureBlendTables();
    FuzzReader r{data, size};
    // One byte modulo 6 picks one of these kinds, and 255 is among them as a raw value.
    static const int kKinds[] = {BLT_COPY, BLT_COPY_KEY, BLT_ALPHA, BLT_BLEND, BLT_ADD, 255};
    const int kind = kKinds[r.Get<std::uint8_t>() % 6];
    // There are 15 pixel types here, with source sides below 20 and destination sides below 24.
    FuzzSurfaces surfaces(r, 15, 20, 24);
    CSurfaceInfo& src = surfaces.src;
    CSurfaceInfo& dst = surfaces.dst;
    const std::uint8_t flags = r.Get<std::uint8_t>();

    // With 220, most form bytes (220 of 256) give a signed-byte coordinate, and the rest give any
    // 32-bit value.
    RECT clip{r.Coord(220), r.Coord(220), r.Coord(220), r.Coord(220)};
    LONG rate = r.Get<LONG>();
    MorphInfo info;
    POINT corners[4], points[4];
    RECT whole;
    std::vector<POINT> sp, dp;
    // Flag bit 0 takes the rotation set-up path, which fills info itself. Otherwise the input
    // supplies the point lists directly.
    if (flags & 1) {
        // Through the rotation set-up.
        RECT part{r.Coord(220), r.Coord(220), r.Coord(220), r.Coord(220)};
        const LONG x = r.Coord(220), y = r.Coord(220), angle = r.Coord(220), zoom = r.Get<LONG>();
        int got;
        // Bit 1 picks between the two set-ups, bit 2 passes the part rectangle and bit 3 the clip.
        try {
            if (flags & 2) {
                got = CSurfaceInfo::CalcRotateZoomPoints(
                    &info, &src, x, y, angle, zoom, r.Get<std::uint8_t>() % 6,
                    (flags & 4) ? &part : nullptr, (flags & 8) ? &clip : nullptr, &whole, corners,
                    points);
            } else {
                got = CSurfaceInfo::CalcRotateZoomXYPoints(
                    &info, &src, x, y, angle, zoom, r.Get<LONG>(), r.Coord(220), r.Coord(220),
                    (flags & 4) ? &part : nullptr, (flags & 8) ? &clip : nullptr, &whole, corners,
                    points);
            }
        } catch (const DTL::CException&) {
            return 0;
        }
        if (got != 0) return 0;
    } else {
        // Zero to eight point pairs are read. With zero pairs the vectors stay empty, and Morph
        // gets a count of 0.
        const int n = r.Get<std::uint8_t>() % 9;
        for (int i = 0; i < n; ++i) {
            sp.push_back({r.Coord(220), r.Coord(220)});
            dp.push_back({r.Coord(220), r.Coord(220)});
        }
        info.srcPoints = sp.data();
        info.dstPoints = dp.data();
        info.dstClip = (flags & 8) ? &clip : nullptr;
        // Bit 4 sets the exclusive end flag, and only on this path.
        info.exclusiveEnd = (flags & 16) ? 1 : 0;
        info.pointCount = n;
    }
    // Bit 5 passes a null rate instead of the value read from the input.
    dst.Morph(static_cast<EBltKind>(kind), &src, &info, (flags & 32) ? nullptr : &rate);
    return 0;
}
