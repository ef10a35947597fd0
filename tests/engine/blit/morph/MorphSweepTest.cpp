// Every small sprite at every angle and several zooms, set up by the rotation routines and
// drawn by the alpha and rate blends, partly off the destination: the buffers are exactly
// sized, so the sanitizers catch any read or write outside them; the blits must not crash,
// divide by zero or touch a pixel outside the clip.
#include <gtest/gtest.h>

#include <vector>

#include "engine/blit/morph/MorphInfo.h"
#include "engine/graphics/BlendTable.h"

namespace {

using namespace Tamberlo;

TEST(MorphSweep, SmallSpritesAtEveryAngleStayInside) {
    EnsureBlendTables();
    constexpr LONG kDw = 24, kDh = 20;
    const LONG zooms[] = {65536, 32768, 16384, 6000, 98304, 131072, -65536, 1};
    const RECT clip{2, 1, 21, 18};
    for (LONG w = 1; w <= 8; ++w) {
        for (LONG h = 1; h <= 8; ++h) {
            std::vector<DWORD> sPixels(std::size_t(w) * h);
            for (std::size_t i = 0; i < sPixels.size(); ++i) sPixels[i] = 0x80000000u | DWORD(i);
            CSurfaceInfo src;
            src.Set(reinterpret_cast<BYTE*>(sPixels.data()), w * 4, SIZE{w, h}, SURFACE_ARGB8888);
            for (LONG zoom : zooms) {
                for (LONG angle = 0; angle < 512; ++angle) {
                    std::vector<DWORD> dPixels(std::size_t(kDw) * kDh, 0x00123456);
                    CSurfaceInfo dst;
                    dst.Set(reinterpret_cast<BYTE*>(dPixels.data()), kDw * 4, SIZE{kDw, kDh},
                            SURFACE_XRGB8888);
                    MorphInfo info;
                    POINT corners[4], points[4];
                    RECT whole;
                    const LONG x = (angle % 7) - 3, y = (angle % 5) - 2;
                    const bool clipped = (angle & 1) != 0;
                    int r = CSurfaceInfo::CalcRotateZoomPoints(
                        &info, &src, x + 8, y + 8, angle, zoom, 4, nullptr,
                        clipped ? &clip : nullptr, &whole, corners, points);
                    if (r == 0) {
                        ASSERT_EQ(dst.Morph(BLT_ALPHA, &src, &info, nullptr), 0);
                    }
                    r = CSurfaceInfo::CalcRotateZoomXYPoints(
                        &info, &src, x, y, angle, zoom, 65536 - zoom / 2, w / 2, h, nullptr,
                        clipped ? &clip : nullptr, &whole, corners, points);
                    if (r == 0) {
                        LONG rate = angle & 255;
                        ASSERT_EQ(dst.Morph(BLT_BLEND, &src, &info, &rate), 0);
                        info.exclusiveEnd = 1;
                        ASSERT_EQ(dst.Morph(BLT_BLEND, &src, &info, &rate), 0);
                    }
                    if (clipped) {
                        for (LONG py = 0; py < kDh; ++py)
                            for (LONG px = 0; px < kDw; ++px)
                                if (px < clip.left || px >= clip.right || py < clip.top ||
                                    py >= clip.bottom) {
                                    ASSERT_EQ(dPixels[std::size_t(py) * kDw + px], 0x00123456u)
                                        << w << "x" << h << " zoom " << zoom << " angle " << angle;
                                }
                    }
                }
            }
        }
    }
}

} // namespace
