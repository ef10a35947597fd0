// The bodies that draw 1:1 rows through the row kernels, compared as whole buffers with the
// per-pixel reference: rows of 1 to 33 pixels at every destination and source alignment,
// every rate.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/blit/RowLoop.h"
#include "engine/blit/blend/WeightedOpOf.h"
#include "engine/graphics/BlendTable.h"
#include "engine/graphics/Blt.h"
#include "support/BlitReference.h"
#include "support/PixelReference.h"

using namespace Tamberlo;
namespace Ref = BlitReference;

namespace {

using RowLoopDetail::RowSpan;

// Whole rows go through the kernels for the hot pairs only, never past a key test.
static_assert(RowSpan<AlphaOpOf<SURFACE_ARGB8888, SURFACE_XRGB8888>::type>);
static_assert(!RowSpan<AlphaOpOf<SURFACE_ARGB8888, SURFACE_ARGB8888>::type>);
static_assert(RowSpan<BlendOpOf<SURFACE_XRGB8888, SURFACE_XRGB8888>::type>);
static_assert(RowSpan<BlendOpOf<SURFACE_ARGB8888, SURFACE_XRGB8888>::type>);
static_assert(!RowSpan<BlendOpOf<SURFACE_XBGR8888, SURFACE_XBGR8888>::type>);
static_assert(
    !RowSpan<KeyedOp<SURFACE_XRGB8888, BlendOpOf<SURFACE_XRGB8888, SURFACE_XRGB8888>::type>>);
static_assert(
    !RowSpan<KeyedOp<SURFACE_ARGB8888, BlendOpOf<SURFACE_ARGB8888, SURFACE_XRGB8888>::type>>);

struct Case {
    EBltKind kind;
    ESurfaceType src, dst;
};

const Case kCases[] = {
    {BLT_COPY, SURFACE_XRGB8888, SURFACE_XRGB8888},
    {BLT_COPY, SURFACE_ARGB8888, SURFACE_XRGB8888},
    {BLT_COPY, SURFACE_ABGR8888, SURFACE_XBGR8888},
    {BLT_COPY, SURFACE_XRGB8888, SURFACE_ARGB8888},
    {BLT_COPY, SURFACE_XBGR8888, SURFACE_ABGR8888},
    {BLT_COPY_KEY, SURFACE_XRGB8888, SURFACE_XRGB8888},
    {BLT_COPY_KEY, SURFACE_XBGR8888, SURFACE_XBGR8888},
    {BLT_COPY_KEY, SURFACE_ARGB8888, SURFACE_ARGB8888},
    {BLT_COPY_KEY, SURFACE_ABGR8888, SURFACE_ABGR8888},
    {BLT_COPY_KEY, SURFACE_ARGB8888, SURFACE_XRGB8888},
    {BLT_COPY_KEY, SURFACE_ABGR8888, SURFACE_XBGR8888},
    {BLT_COPY_KEY, SURFACE_XRGB8888, SURFACE_ARGB8888},
    {BLT_COPY_KEY, SURFACE_XBGR8888, SURFACE_ABGR8888},
    {BLT_ALPHA, SURFACE_ARGB8888, SURFACE_XRGB8888},
    {BLT_BLEND, SURFACE_XRGB8888, SURFACE_XRGB8888},
    {BLT_BLEND, SURFACE_ARGB8888, SURFACE_XRGB8888},
};

constexpr int kSrcW = 45, kDstW = 47, kH = 3;

Ref::Surface MakeSurface(int w, int type, std::mt19937& rng) {
    Ref::Surface s;
    s.width = w;
    s.height = kH;
    s.type = type;
    s.pitch = w * 4 + 3; // rows start at every byte alignment
    s.bytes.resize(std::size_t(s.pitch) * kH);
    for (auto& b : s.bytes) b = std::uint8_t(rng());
    return s;
}

// Random source with keys, alpha 0 and 255, and pixels whose colour the destination already
// shows at the same place.
void Season(Ref::Surface& src, Ref::Surface& dst, std::uint32_t packedKey, int dx, int sx,
            std::mt19937& rng) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < src.width; ++x) {
            std::uint8_t* p = src.Pixel(x, y);
            switch (rng() % 8) {
            case 0:
                for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(packedKey >> (8 * i));
                break;
            case 1:
                p[3] = 0;
                break;
            case 2:
                p[3] = 255;
                break;
            case 3: {
                const int tx = x - sx + dx;
                if (tx >= 0 && tx < dst.width)
                    for (int i = 0; i < 3; ++i) p[i] = dst.Pixel(tx, y)[i];
                break;
            }
            default:
                break;
            }
        }
}

void Model(const Case& c, int rate, std::uint32_t packedKey, const std::uint8_t* s,
           std::uint8_t* d) {
    switch (c.kind) {
    case BLT_COPY:
        Ref::CopyPixel(c.src, s, c.dst, d);
        break;
    case BLT_COPY_KEY:
        if (!Ref::IsKey(c.src, s, packedKey)) Ref::CopyPixel(c.src, s, c.dst, d);
        break;
    case BLT_ALPHA:
        PixelRef::Alpha(c.src, s, c.dst, d);
        break;
    default:
        PixelRef::Blend(c.src, s, c.dst, d, rate);
        break;
    }
}

// One blit of a row span of width w from source column sx to destination column dx.
void RunSpan(const Case& c, int rate, int w, int sx, int dx, std::mt19937& rng) {
    Ref::Surface src = MakeSurface(kSrcW, c.src, rng);
    Ref::Surface dst = MakeSurface(kDstW, c.dst, rng);
    const std::uint32_t key = std::uint32_t(rng()) & 0x00FFFFFF;
    const std::uint32_t packed = Ref::PackKey(key, c.src, c.dst);
    Season(src, dst, packed, dx, sx, rng);

    const RECT srcRect{sx, 0, sx + w, kH};
    const POINT pos{dx, 0};
    Ref::Request req;
    req.srcRect = &srcRect;
    req.dstPos = &pos;
    Ref::Surface want = dst;
    Ref::Blit(src, want, req,
              [&](const std::uint8_t* s, std::uint8_t* d) { Model(c, rate, packed, s, d); });

    CSurfaceInfo si, di;
    ASSERT_EQ(0, si.Set(src.bytes.data(), src.pitch, SIZE{src.width, kH}, c.src));
    ASSERT_EQ(0, di.Set(dst.bytes.data(), dst.pitch, SIZE{dst.width, kH}, c.dst));
    si.SetColorKey(key);
    BltInfo info{&pos, nullptr, &srcRect, nullptr, 0};
    BltParam param = rate;
    ASSERT_EQ(0, di.Blt(c.kind, &si, &info, &param));
    ASSERT_EQ(want.bytes, dst.bytes)
        << "kind " << c.kind << " " << c.src << "->" << c.dst << " rate " << rate << " width " << w
        << " at " << sx << "/" << dx;
}

class AcceleratedBlt : public ::testing::Test {
protected:
    void SetUp() override { InitBlendTables(); }
};

} // namespace

TEST_F(AcceleratedBlt, EveryWidthAndAlignmentMatchesTheReference) {
    std::mt19937 rng(21);
    for (const Case& c : kCases)
        for (int w = 1; w <= 33; ++w)
            for (int dx = 0; dx < 8; ++dx) {
                const int sx = (dx * 3 + w) % 8;
                const int rate = int(rng() % 256);
                RunSpan(c, rate, w, sx, dx, rng);
                if (HasFatalFailure()) return;
            }
}

TEST_F(AcceleratedBlt, EveryRateMatchesTheReference) {
    std::mt19937 rng(22);
    for (const Case& c : kCases) {
        if (c.kind != BLT_BLEND) continue;
        for (int rate = 0; rate < 256; ++rate) {
            const int w = 1 + rate % 33;
            RunSpan(c, rate, w, rate % 8, (rate / 8) % 8, rng);
            if (HasFatalFailure()) return;
        }
    }
}

// Stretched rows of the same bodies sample their source columns through a table and gather
// them in chunks: rows wider than a chunk, rows repeated from one source row, and shrunk rows.
TEST_F(AcceleratedBlt, StretchedRowsMatchTheReference) {
    std::mt19937 rng(23);
    struct Stretch {
        int sw, sh, dw, dh, dx, dy;
    };
    const Stretch stretches[] = {
        {300, 3, 600, 7, 0, 0},   // chunks of 256, 256 and 88; rows repeated
        {301, 4, 599, 9, -5, -1}, // clipped on the left and top
        {700, 6, 257, 3, 3, 0},   // shrunk, one pixel over a chunk
        {9, 2, 31, 5, 1, 1},      // short rows
        {700, 3, 1500, 5, -3, 0}, // wider than the column table: a second chunk per row
        {2100, 2, 1030, 3, 0, 0}, // shrunk onto a row six pixels over the column table
        {16, 16, 32, 32, 0, 0},   // small rectangles gathered whole: doubled,
        {15, 9, 30, 18, -1, -3},  // doubled from the second pixel of a pair,
        {32, 32, 16, 16, 0, 0},   // halved,
        {34, 6, 17, 3, 2, 1},     // halved, an odd count,
        {9, 5, 5, 3, 0, 0},       // halved from an odd width: no rule
        {24, 12, 37, 20, -2, 0},  // sampled without a rule
    };
    for (const Case& c : kCases)
        for (const Stretch& st : stretches) {
            Ref::Surface src = MakeSurface(st.sw, c.src, rng);
            src.height = st.sh;
            src.bytes.resize(std::size_t(src.pitch) * st.sh);
            for (auto& b : src.bytes) b = std::uint8_t(rng());
            Ref::Surface dst = MakeSurface(st.dw + 8, c.dst, rng);
            dst.height = st.dh + 2;
            dst.bytes.resize(std::size_t(dst.pitch) * dst.height);
            for (auto& b : dst.bytes) b = std::uint8_t(rng());
            const std::uint32_t key = std::uint32_t(rng()) & 0x00FFFFFF;
            const std::uint32_t packed = Ref::PackKey(key, c.src, c.dst);
            for (int y = 0; y < src.height; ++y)
                for (int x = 0; x < src.width; ++x)
                    if (rng() % 4 == 0)
                        for (int i = 0; i < 4; ++i)
                            src.Pixel(x, y)[i] = std::uint8_t(packed >> (8 * i));
            const int rate = int(rng() % 256);
            const POINT pos{st.dx, st.dy};
            const SIZE size{st.dw, st.dh};
            Ref::Request req;
            req.dstPos = &pos;
            req.dstSize = &size;
            Ref::Surface want = dst;
            Ref::Blit(src, want, req, [&](const std::uint8_t* s, std::uint8_t* d) {
                Model(c, rate, packed, s, d);
            });
            CSurfaceInfo si, di;
            ASSERT_EQ(0, si.Set(src.bytes.data(), src.pitch, SIZE{src.width, src.height}, c.src));
            ASSERT_EQ(0, di.Set(dst.bytes.data(), dst.pitch, SIZE{dst.width, dst.height}, c.dst));
            si.SetColorKey(key);
            BltInfo info{&pos, &size, nullptr, nullptr, 0};
            BltParam param = rate;
            ASSERT_EQ(0, di.Blt(c.kind, &si, &info, &param));
            ASSERT_EQ(want.bytes, dst.bytes)
                << "kind " << c.kind << " " << c.src << "->" << c.dst << " " << st.sw << "x"
                << st.sh << " to " << st.dw << "x" << st.dh;
        }
}
