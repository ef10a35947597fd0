// The rotation and zoom set-up: corner tables, refusals, the centre kinds and the record it
// leaves behind.
#include <gtest/gtest.h>

#include <vector>

#include "MorphTestCanvas.h"
#include "engine/base/Exception.h"
#include "engine/blit/morph/MorphInfo.h"

namespace {

using namespace Tamberlo;

// Pairs a zeroed w x h XRGB8888 buffer with a surface record over it. The pixel vector is filled
// in by the initializer list before the body runs, so Set receives storage that already exists and
// is exactly sized.
struct Surface {
    std::vector<DWORD> pixels;
    CSurfaceInfo info;
    Surface(LONG w, LONG h) : pixels(std::size_t(w) * h) {
        info.Set(reinterpret_cast<BYTE*>(pixels.data()), w * 4, SIZE{w, h}, SURFACE_XRGB8888);
    }
};

// Copies the first four entries of a corner array into pairs so that EXPECT_EQ can compare a whole
// table at once and print it on failure. p must hold at least four points.
std::vector<std::pair<LONG, LONG>> Points(const POINT* p) {
    std::vector<std::pair<LONG, LONG>> v;
    for (int i = 0; i < 4; ++i) v.emplace_back(p[i].x, p[i].y);
    return v;
}
using PV = std::vector<std::pair<LONG, LONG>>;

// Zoom is 16.16 fixed point, so 65536 is 1.0. The angle cases show 512 steps to a full turn: 640
// and -384 give the same corners as 128, a quarter turn. With centre 0, the source's top-left
// corner lands on (x, y). The destination corners reach x + w and y + h rather than w - 1, so an
// unturned 32x16 source spans (100,50) to (132,66).
TEST(RotateZoom, CornerTables) {
    Surface s32(32, 16), s33(33, 17);
    struct Case {
        const char* name;
        Surface* source;
        LONG x, y, angle, zoom, centre;
        PV dst;
    };
    // "products beyond 32 bits" uses zoom 2048.0 on a 32-wide source, which gives 65536 pixels.
    // The fixed-point product 32 * 2048 * 65536 does not fit 32 bits, so the corner must still
    // come out as 65536. A negative zoom mirrors the rectangle to the left of and above (x, y).
    const Case cases[] = {
        {"angle 0", &s32, 100, 50, 0, 65536, 0, {{100, 50}, {132, 50}, {132, 66}, {100, 66}}},
        {"angle 128", &s32, 100, 50, 128, 65536, 0, {{100, 50}, {100, 82}, {84, 82}, {84, 50}}},
        {"angle 640", &s32, 100, 50, 640, 65536, 0, {{100, 50}, {100, 82}, {84, 82}, {84, 50}}},
        {"angle -384", &s32, 100, 50, -384, 65536, 0, {{100, 50}, {100, 82}, {84, 82}, {84, 50}}},
        {"angle 64", &s32, 0, 0, 64, 65536, 0, {{0, 0}, {23, 23}, {11, 34}, {-11, 11}}},
        {"middle, angle 256", &s33, 0, 0, 256, 65536, 4, {{32, 16}, {-1, 16}, {-1, -1}, {32, -1}}},
        {"top-right, angle 256",
         &s32,
         0,
         0,
         256,
         65536,
         1,
         {{64, 0}, {32, 0}, {32, -16}, {64, -16}}},
        {"bottom-left, angle 256",
         &s32,
         0,
         0,
         256,
         65536,
         2,
         {{0, 32}, {-32, 32}, {-32, 16}, {0, 16}}},
        {"bottom-right, angle 256",
         &s32,
         0,
         0,
         256,
         65536,
         3,
         {{64, 32}, {32, 32}, {32, 16}, {64, 16}}},
        {"half zoom", &s32, 10, 10, 0, 32768, 0, {{10, 10}, {26, 10}, {26, 18}, {10, 18}}},
        {"products beyond 32 bits",
         &s32,
         0,
         0,
         128,
         2048 * 65536,
         0,
         {{0, 0}, {0, 65536}, {-32768, 65536}, {-32768, 0}}},
        {"mirrored", &s32, 10, 10, 0, -65536, 0, {{10, 10}, {-22, 10}, {-22, -6}, {10, -6}}},
    };
    for (const Case& c : cases) {
        MorphInfo info;
        RECT buffer{};
        POINT src[4], dst[4];
        // With no source rectangle, buffer receives the whole source bounds (0, 0, w, h). The two
        // corner arrays are filled in and also linked into info.
        ASSERT_EQ(CSurfaceInfo::CalcRotateZoomPoints(&info, &c.source->info, c.x, c.y, c.angle,
                                                     c.zoom, c.centre, nullptr, nullptr, &buffer,
                                                     src, dst),
                  0)
            << c.name;
        EXPECT_EQ(Points(dst), c.dst) << c.name;
        const LONG w = c.source->info.GetWidth(), h = c.source->info.GetHeight();
        // Source corners are inclusive pixel positions (last column w - 1, last row h - 1), while
        // the destination corners above are one pixel further out.
        EXPECT_EQ(Points(src), (PV{{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}})) << c.name;
        EXPECT_TRUE(buffer.left == 0 && buffer.top == 0 && buffer.right == w && buffer.bottom == h);
        // The record holds pointers into the caller's arrays, so src and dst must outlive any
        // Morph call that uses info.
        EXPECT_EQ(info.srcPoints, src);
        EXPECT_EQ(info.dstPoints, dst);
    }
}

// The free-centre form takes the pivot as an offset from the unrotated top-left (x, y).
TEST(RotateZoom, FreeCentre) {
    Surface s(32, 16);
    MorphInfo info;
    RECT buffer;
    POINT src[4], dst[4];
    // At a half turn, pivot (16,8) from (100,50) sits at (116,58). The top-left corner is
    // reflected through it to (132,66), and the rectangle swaps end for end.
    ASSERT_EQ(CSurfaceInfo::CalcRotateZoomXYPoints(&info, &s.info, 100, 50, 256, 65536, 65536, 16,
                                                   8, nullptr, nullptr, &buffer, src, dst),
              0);
    EXPECT_EQ(Points(dst), (PV{{132, 66}, {100, 66}, {100, 50}, {132, 50}}));
    // Separate zooms, centre scaled by them.
    ASSERT_EQ(CSurfaceInfo::CalcRotateZoomXYPoints(&info, &s.info, 0, 0, 0, 131072, 32768, 16, 8,
                                                   nullptr, nullptr, &buffer, src, dst),
              0);
    EXPECT_EQ(Points(dst), (PV{{0, 0}, {64, 0}, {64, 8}, {0, 8}}));
}

// Earlier values in exclusiveEnd and pointCount must not survive the set-up: it writes 0 and 4
// whatever was there.
TEST(RotateZoom, SourceRectAndRecordFields) {
    Surface s(64, 64);
    MorphInfo info;
    info.exclusiveEnd = 1;
    info.pointCount = 9;
    const RECT part{10, 20, 42, 36};
    const RECT clip{1, 2, 3, 4};
    RECT buffer{7, 7, 7, 7};
    POINT src[4], dst[4];
    ASSERT_EQ(CSurfaceInfo::CalcRotateZoomPoints(&info, &s.info, 0, 0, 0, 65536, 0, &part, &clip,
                                                 &buffer, src, dst),
              0);
    // Part {10,20,42,36} is half-open, so its inclusive source corners end at 41 and 35.
    EXPECT_EQ(Points(src), (PV{{10, 20}, {41, 20}, {41, 35}, {10, 35}}));
    EXPECT_EQ(buffer.left, 7); // untouched when a rectangle is given
    EXPECT_EQ(info.exclusiveEnd, 0);
    EXPECT_EQ(info.pointCount, 4);
    EXPECT_EQ(info.dstClip, &clip);
    ASSERT_EQ(CSurfaceInfo::CalcRotateZoomPoints(&info, &s.info, 0, 0, 0, 65536, 0, &part, nullptr,
                                                 &buffer, src, dst),
              0);
    // The clip pointer is rewritten on every call, so passing no clip clears the one stored by the
    // previous call.
    EXPECT_EQ(info.dstClip, nullptr);
}

// Buffer may be null here because a source rectangle is given. Rectangle {20,-5,50,40} is cut to
// {20,0,32,16}: 12 columns and 16 rows, so the destination quad is 12 by 16 from the origin.
TEST(RotateZoom, SourceRectIsCutToTheSource) {
    Surface s(32, 16);
    MorphInfo info;
    POINT src[4], dst[4];
    const RECT beyond{20, -5, 50, 40};
    ASSERT_EQ(CSurfaceInfo::CalcRotateZoomPoints(&info, &s.info, 0, 0, 0, 65536, 0, &beyond,
                                                 nullptr, nullptr, src, dst),
              0);
    EXPECT_EQ(Points(src), (PV{{20, 0}, {31, 0}, {31, 15}, {20, 15}}));
    EXPECT_EQ(Points(dst), (PV{{0, 0}, {12, 0}, {12, 16}, {0, 16}}));
    const RECT outside{40, 0, 60, 16};
    // A rectangle lying wholly outside the source leaves nothing after the cut and is refused with
    // -1.
    EXPECT_EQ(CSurfaceInfo::CalcRotateZoomPoints(&info, &s.info, 0, 0, 0, 65536, 0, &outside,
                                                 nullptr, nullptr, src, dst),
              -1);
}

// Each refusal returns -1 rather than throwing. Only a centre kind outside 0..4, given a usable
// zoom, raises an exception.
TEST(RotateZoom, RefusalsAndTheBadCentre) {
    Surface s(32, 16), thin(1, 16);
    MorphInfo info;
    RECT buffer{};
    POINT src[4] = {}, dst[4] = {};
    // Every call shares info, buffer and the corner arrays, so a later check can see what an
    // earlier refused call left behind.
    auto calc = [&](Surface* source, LONG zoom, LONG centre) {
        return CSurfaceInfo::CalcRotateZoomPoints(&info, source ? &source->info : nullptr, 5, 5, 0,
                                                  zoom, centre, nullptr, nullptr, &buffer, src,
                                                  dst);
    };
    EXPECT_EQ(calc(nullptr, 65536, 0), -1);
    EXPECT_EQ(calc(&s, 0, 0), -1);
    EXPECT_TRUE(buffer.right == 32 && buffer.bottom == 16); // written before the zoom check
    // On the 1-wide source, zoom 0.5 scales the width to 0, and that is refused just as a zero
    // zoom is.
    EXPECT_EQ(calc(&thin, 32768, 0), -1);                   // W = 0
    EXPECT_EQ(calc(&thin, -1, 0), 0);                       // W = -1, accepted
    EXPECT_EQ(calc(&s, 0, 5), -1);                          // zero zoom first, no throw
    // Centres 5, -1 and 1000 each throw a CRuntimeException carrying the fixed message below.
    for (LONG centre : {5, -1, 1000}) {
        try {
            calc(&s, 65536, centre);
            ADD_FAILURE() << "no exception for centre " << centre;
        } catch (const DTL::CRuntimeException& e) {
            EXPECT_EQ(e.GetMessage(), "回転中心の指定が範囲外");
        }
    }
    // The same throw can also be caught as DTL::CException.
    EXPECT_THROW(calc(&s, 65536, 5), DTL::CException);
    // For the two-zoom form, a zero y zoom and a zero x zoom are each refused on their own.
    EXPECT_EQ(CSurfaceInfo::CalcRotateZoomXYPoints(&info, &s.info, 0, 0, 0, 65536, 0, 0, 0, nullptr,
                                                   nullptr, &buffer, src, dst),
              -1);
    EXPECT_EQ(CSurfaceInfo::CalcRotateZoomXYPoints(&info, &s.info, 0, 0, 0, 0, 65536, 0, 0, nullptr,
                                                   nullptr, &buffer, src, dst),
              -1);
    // A null record is refused as well.
    EXPECT_EQ(CSurfaceInfo::CalcRotateZoomPoints(nullptr, &s.info, 0, 0, 0, 65536, 0, nullptr,
                                                 nullptr, &buffer, src, dst),
              -1);
}

// The set-up corners run to x + w and y + h, and the copy draws end points inclusively
// (exclusiveEnd stays false). The unturned 32x16 quad therefore fills 33 columns by 17 rows,
// 100..132 by 50..66.
TEST(RotateZoom, UnturnedQuadCoversOneMoreColumnAndRow) {
    using namespace MorphTest;
    Surface s(32, 16);
    MorphInfo info;
    POINT src[4], dst[4];
    ASSERT_EQ(CSurfaceInfo::CalcRotateZoomPoints(&info, &s.info, 100, 50, 0, 65536, 0, nullptr,
                                                 nullptr, nullptr, src, dst),
              0);
    Quad q;
    q.src.assign(src, src + 4);
    q.dst.assign(dst, dst + 4);
    const Result r = Draw(q, 32, 16, 160, 80);
    EXPECT_EQ(r.Count(), 33 * 17);
    for (int y = 50; y <= 66; ++y)
        for (int x = 100; x <= 132; ++x) ASSERT_NE(r.At(x, y), kEmpty) << x << "," << y;
}

} // namespace
