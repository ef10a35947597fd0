/*
 * Checks CSurfaceInfo, the description of a pixel buffer by address, pitch, size and surface type,
 * along with the free helpers GetSurfaceBytesPerPixel and GetSurfaceByteSize, the Pixel565 and
 * Pixel555 packers and CSurfaceLockGuard. Most tests lay a description over a byte vector with the
 * Surface helper, so no display is involved. Lock and Unlock keep a locked flag; with a handler
 * set through SetLockCallback, Lock passes the handler's answer back, and only an answer of 0
 * locks. GetPixel leaves the surface unlocked whatever it answers.
 */
#include "engine/graphics/SurfaceInfo.h"

#include <gtest/gtest.h>

#include "engine/base/Exception.h"

#include <vector>

using namespace Tamberlo;

namespace {

// A surface over a byte buffer of its own.
struct Surface {
    std::vector<BYTE> bytes;
    CSurfaceInfo info;
    Surface(LONG w, LONG h, ESurfaceType type) {
        const int bpp = GetSurfaceBytesPerPixel(type);
        // A type of 0 bytes per pixel still gets one byte per pixel, so the buffer is not empty;
        // the pitch given to Set stays w * bpp, which is 0 for such a type.
        bytes.assign(size_t(w) * h * (bpp ? bpp : 1), 0);
        info.Set(bytes.data(), w * bpp, SIZE{w, h}, type);
    }
};

// A handler that counts its calls and answers Lock with `answer`, so a test can make it refuse and
// see that answer come back.
class CountingLock : public ISurfaceLock {
public:
    int answer = 0;
    int locks = 0;
    int unlocks = 0;
    int Lock() override {
        ++locks;
        return answer;
    }
    int Unlock() override {
        ++unlocks;
        return 0;
    }
};

} // namespace

TEST(SurfaceInfo, NewDescriptionIsNotValid) {
    CSurfaceInfo info;
    EXPECT_FALSE(info.IsValid());
    EXPECT_EQ(info.GetPixels(), nullptr);
    EXPECT_EQ(info.GetSurfaceType(), SURFACE_ERROR);
    EXPECT_EQ(info.GetColorKey(), 0u);
    EXPECT_EQ(info.GetFillColor(), 0u);
    EXPECT_EQ(info.Lock(), -1);
    EXPECT_EQ(info.Unlock(), -1);
    // No access is no error: 0, and the colour stays as it was.
    DWORD c = 0x12345678;
    EXPECT_EQ(info.GetPixel(0, 0, c), 0);
    EXPECT_EQ(c, 0x12345678u);
}

TEST(SurfaceInfo, DoubleLockAndUnlockThrow) {
    Surface s(2, 2, SURFACE_RGB565);
    EXPECT_EQ(s.info.Lock(), 0);
    EXPECT_TRUE(s.info.IsLocked());
    // A second Lock throws instead of nesting, and the surface stays locked after the throw.
    try {
        s.info.Lock();
        ADD_FAILURE() << "no exception";
    } catch (const DTL::CRuntimeException& e) {
        EXPECT_EQ(e.GetMessage(), "２重Lock(CSurfaceInfo::Lock)");
    }
    EXPECT_TRUE(s.info.IsLocked());
    EXPECT_EQ(s.info.Unlock(), 0);
    EXPECT_FALSE(s.info.IsLocked());
    try {
        s.info.Unlock();
        ADD_FAILURE() << "no exception";
    } catch (const DTL::CRuntimeException& e) {
        EXPECT_EQ(e.GetMessage(), "２重UnlockCSurfaceInfo::Unlock");
    }
    EXPECT_FALSE(s.info.IsLocked());
}

TEST(SurfaceInfo, RefusingHandlerNeverLocks) {
    Surface s(2, 2, SURFACE_RGB565);
    s.info.SetLockCallback(SurfaceLockPtr(new CRefusingSurfaceLock));
    // The refusal is answered on every call and never counts as a lock.
    EXPECT_EQ(s.info.Lock(), 1);
    EXPECT_EQ(s.info.Lock(), 1);
    EXPECT_FALSE(s.info.IsLocked());
}

TEST(SurfaceInfo, HandlerAnswerIsPassedBack) {
    Surface s(2, 2, SURFACE_RGB565);
    auto* lock = new CountingLock;
    lock->answer = 7;
    s.info.SetLockCallback(SurfaceLockPtr(lock));
    // A non-zero answer is returned as it is and leaves the surface unlocked.
    EXPECT_EQ(s.info.Lock(), 7);
    EXPECT_FALSE(s.info.IsLocked());
    lock->answer = 0;
    EXPECT_EQ(s.info.Lock(), 0);
    EXPECT_EQ(s.info.Unlock(), 0);
    // Unlock reached the handler only for the one Lock it accepted.
    EXPECT_EQ(lock->locks, 2);
    EXPECT_EQ(lock->unlocks, 1);
    EXPECT_EQ(s.info.GetLockCallback().GetPointer(), lock);
}

TEST(SurfaceInfo, SetRefusesBadSizes) {
    BYTE buf[16];
    // Each side may be 0 to 16384; a negative side, or one past 16384, makes Set answer 1 and
    // leaves the description invalid.
    struct Case {
        LONG w, h;
        int result;
    } cases[] = {{-1, 4, 1},    {4, -1, 1}, {16385, 1, 1}, {1, 16385, 1},
                 {16384, 1, 0}, {0, 0, 0},  {0, 5, 0},     {2, 2, 0}};
    for (const Case& c : cases) {
        CSurfaceInfo info;
        EXPECT_EQ(info.Set(buf, 8, SIZE{c.w, c.h}, SURFACE_XRGB8888), c.result)
            << c.w << "x" << c.h;
        EXPECT_EQ(info.IsValid(), c.result == 0);
    }
    // The largest allowed surface at 4 bytes a pixel, 16384 x 16384, gives 1,073,741,824 bytes.
    EXPECT_EQ(GetSurfaceByteSize(16384, 16384, SURFACE_ARGB8888), 16384LL * 16384 * 4);
    // A side out of range or a type with no pixel size gives -1; a side of 0 gives 0 bytes.
    EXPECT_EQ(GetSurfaceByteSize(16385, 1, SURFACE_ARGB8888), -1);
    EXPECT_EQ(GetSurfaceByteSize(-3, 1, SURFACE_RGB565), -1);
    EXPECT_EQ(GetSurfaceByteSize(3, 3, SURFACE_UNKNOWN), -1);
    EXPECT_EQ(GetSurfaceByteSize(3, 0, SURFACE_RGB888), 0);
}

TEST(SurfaceInfo, SetKeepsKeyFillAndHandler) {
    Surface s(2, 2, SURFACE_RGB565);
    auto* lock = new CountingLock;
    s.info.SetLockCallback(SurfaceLockPtr(lock));
    s.info.SetColorKey(0x123456);
    s.info.SetFillColor(0x80FFFFFF);
    BYTE other[64];
    // Set replaces the buffer, pitch, size and type but not the key, the fill colour or the
    // handler; the pitch of 12 is wider than 3 RGB888 pixels (9 bytes), and the bytes per pixel
    // come from the type.
    s.info.Set(other, 12, SIZE{3, 4}, SURFACE_RGB888);
    EXPECT_EQ(s.info.GetColorKey(), 0x123456u);
    EXPECT_EQ(s.info.GetFillColor(), 0x80FFFFFFu);
    EXPECT_EQ(s.info.GetLockCallback().GetPointer(), lock);
    EXPECT_EQ(s.info.GetWidth(), 3);
    EXPECT_EQ(s.info.GetPitch(), 12);
    EXPECT_EQ(s.info.GetBytesPerPixel(), 3);
}

TEST(SurfaceInfo, BytesPerPixel) {
    // Indexed by the raw type number; types outside 0 to 13 answer 0, as do the types without a
    // pixel size.
    const int expected[14] = {0, 0, 1, 2, 2, 3, 3, 4, 4, 0, 4, 4, 4, 4};
    for (int t = 0; t < 14; ++t) EXPECT_EQ(GetSurfaceBytesPerPixel(t), expected[t]) << t;
    EXPECT_EQ(GetSurfaceBytesPerPixel(14), 0);
    EXPECT_EQ(GetSurfaceBytesPerPixel(-1), 0);
}

// Colours come back as 0xAARRGGBB, each channel shifted up with its low bits zero; RGB565 0x3456,
// stored low byte first, has red 6, green 34 and blue 22, which give 0x30, 0x88 and 0xB0.
TEST(SurfaceInfo, GetPixelByType) {
    struct Case {
        ESurfaceType type;
        std::vector<BYTE> bytes;
        DWORD colour;
    } cases[] = {
        {SURFACE_RGB565, {0xFF, 0xFF}, 0x00F8FCF8},
        {SURFACE_RGB565, {0x56, 0x34}, 0x003088B0}, // 0x3456
        {SURFACE_RGB555, {0xFF, 0x7F}, 0x00F8F8F8},
        {SURFACE_RGB555, {0xFF, 0xFF}, 0x00F8F8F8}, // bit 15 is no colour
        {SURFACE_RGB888, {0x11, 0x22, 0x33}, 0x00332211},
        {SURFACE_BGR888, {0x11, 0x22, 0x33}, 0x00112233},
        {SURFACE_XRGB8888, {0x11, 0x22, 0x33, 0x44}, 0x00332211},
        {SURFACE_XBGR8888, {0x11, 0x22, 0x33, 0x44}, 0x00112233},
        {SURFACE_RGB565A4, {0x00, 0x00, 15, 0x99}, 0xF0000000},
        {SURFACE_RGB565A4, {0xFF, 0xFF, 0x1F, 0x99}, 0xF0F8FCF8},
        {SURFACE_RGB555A4, {0xFF, 0x7F, 8, 0x00}, 0x80F8F8F8},
        {SURFACE_ARGB8888, {0x11, 0x22, 0x33, 0x44}, 0x44332211},
        {SURFACE_ABGR8888, {0x11, 0x22, 0x33, 0x44}, 0x44112233},
        {SURFACE_PAL8, {0x42}, 0},
    };
    for (Case& c : cases) {
        CSurfaceInfo info;
        // In the A4 types the third byte's low 4 bits are the alpha, shifted up by 4 (15 gives
        // 0xF0, 8 gives 0x80), and the fourth byte is not read; PAL8 answers 0 with a colour of 0.
        info.Set(c.bytes.data(), LONG(c.bytes.size()), SIZE{1, 1}, c.type);
        DWORD colour = 0xDEADBEEF;
        EXPECT_EQ(info.GetPixel(0, 0, colour), 0) << c.type;
        EXPECT_EQ(colour, c.colour) << c.type;
        EXPECT_FALSE(info.IsLocked());
    }
}

TEST(SurfaceInfo, GetPixelAddressesRowsByPitch) {
    // 2 x 2 XRGB8888 with 4 padding bytes per row.
    BYTE buf[24] = {};
    // Pixel (1, 1) sits at 1 * 12 + 1 * 4 = 16: the pitch, not the width, steps from row to row.
    buf[12 + 4] = 0x01;
    buf[12 + 5] = 0x02;
    buf[12 + 6] = 0x03;
    CSurfaceInfo info;
    info.Set(buf, 12, SIZE{2, 2}, SURFACE_XRGB8888);
    DWORD c = 0;
    EXPECT_EQ(info.GetPixel(1, 1, c), 0);
    EXPECT_EQ(c, 0x00030201u);
}

TEST(SurfaceInfo, GetPixelFailures) {
    Surface s(4, 3, SURFACE_RGB565);
    DWORD c = 0xDEADBEEF;
    // A point outside 0 <= x < 4, 0 <= y < 3 answers -1 without writing the colour.
    for (POINT p : {POINT{4, 0}, POINT{0, 3}, POINT{-1, 0}, POINT{0, -1}}) {
        EXPECT_EQ(s.info.GetPixel(p.x, p.y, c), -1);
        EXPECT_FALSE(s.info.IsLocked());
    }
    EXPECT_EQ(c, 0xDEADBEEFu);

    for (ESurfaceType t : {SURFACE_ERROR, SURFACE_UNKNOWN, ESurfaceType(9)}) {
        BYTE b[4] = {};
        CSurfaceInfo info;
        info.Set(b, 4, SIZE{1, 1}, t);
        EXPECT_EQ(info.GetPixel(0, 0, c), -2);
        EXPECT_FALSE(info.IsLocked());
    }

    // A refused lock reads nothing and answers 0; the colour stays as it was.
    s.info.SetLockCallback(SurfaceLockPtr(new CRefusingSurfaceLock));
    c = 0xDEADBEEF;
    EXPECT_EQ(s.info.GetPixel(0, 0, c), 0);
    EXPECT_EQ(c, 0xDEADBEEFu);
    EXPECT_FALSE(s.info.IsLocked());
}

// A black pixel and a refused lock both answer 0; the read flag tells them apart.
TEST(SurfaceInfo, GetPixelTellsABlackPixelFromNothingRead) {
    Surface black(2, 2, SURFACE_XRGB8888);
    DWORD c = 0xDEADBEEF;
    bool read = false;
    // The four-argument GetPixel sets `read` only when a colour was taken from the pixels.
    EXPECT_EQ(black.info.GetPixel(1, 1, c, read), 0);
    EXPECT_TRUE(read);
    EXPECT_EQ(c, 0u);

    Surface refused(2, 2, SURFACE_XRGB8888);
    refused.info.SetLockCallback(SurfaceLockPtr(new CRefusingSurfaceLock));
    c = 0xDEADBEEF;
    read = true;
    EXPECT_EQ(refused.info.GetPixel(1, 1, c, read), 0);
    EXPECT_FALSE(read);
    EXPECT_EQ(c, 0xDEADBEEFu);

    read = true;
    EXPECT_EQ(black.info.GetPixel(2, 0, c, read), -1);
    EXPECT_FALSE(read);
    BYTE b[4] = {};
    CSurfaceInfo unknown;
    unknown.Set(b, 4, SIZE{1, 1}, SURFACE_UNKNOWN);
    read = true;
    EXPECT_EQ(unknown.GetPixel(0, 0, c, read), -2);
    EXPECT_FALSE(read);
}

// ClipRect writes the clipped rectangle into its first argument and returns it, and a null
// rectangle stands for the whole surface. Each edge only moves inward: left and top are raised to
// 0, right and bottom are lowered to the size, so a rectangle wholly outside comes back with right
// below left or bottom below top.
TEST(SurfaceInfo, ClipRect) {
    Surface s(8, 8, SURFACE_RGB565);
    struct Case {
        bool null;
        RECT in;
        RECT out;
    } cases[] = {
        {true, {}, {0, 0, 8, 8}},
        {false, {-5, -5, 10, 10}, {0, 0, 8, 8}},
        {false, {20, 0, 30, 4}, {20, 0, 8, 4}},
        {false, {2, 3, 5, 6}, {2, 3, 5, 6}},
        {false, {-9, -9, -2, -2}, {0, 0, -2, -2}},
    };
    for (const Case& c : cases) {
        // Filled with 99 so that any field the call leaves unwritten shows up.
        RECT out{99, 99, 99, 99};
        EXPECT_EQ(s.info.ClipRect(&out, c.null ? nullptr : &c.in), &out);
        EXPECT_EQ(out.left, c.out.left);
        EXPECT_EQ(out.top, c.out.top);
        EXPECT_EQ(out.right, c.out.right);
        EXPECT_EQ(out.bottom, c.out.bottom);
    }
}

// The packers keep the top bits: 0x12, 0x34, 0x56 give 565 (2 << 11) | (13 << 5) | 10 = 0x11AA and
// 555 (2 << 10) | (6 << 5) | 10 = 0x08CA.
TEST(SurfaceInfo, Packers) {
    struct Case {
        BYTE r, g, b;
        WORD p565, p555;
    } cases[] = {
        {255, 255, 255, 0xFFFF, 0x7FFF},
        {0x12, 0x34, 0x56, 0x11AA, 0x08CA},
        {0, 0, 0, 0, 0},
        {0xFF, 0x00, 0xFF, 0xF81F, 0x7C1F},
    };
    for (const Case& c : cases) {
        Pixel565 p;
        p.SetRGB(c.r, c.g, c.b);
        EXPECT_EQ(p.pixel, c.p565);
        Pixel555 q;
        q.SetRGB(c.r, c.g, c.b);
        EXPECT_EQ(q.pixel, c.p555);
    }
}

TEST(SurfaceInfo, LockGuardUnlocks) {
    Surface s(1, 1, SURFACE_RGB565);
    {
        ASSERT_EQ(s.info.Lock(), 0);
        // The guard is handed a surface that is already locked, and unlocks it when it leaves
        // scope.
        CSurfaceLockGuard guard(&s.info);
    }
    EXPECT_FALSE(s.info.IsLocked());
}
