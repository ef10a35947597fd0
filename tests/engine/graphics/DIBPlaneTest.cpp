/*
 * Exercises CDIBPlane, a bitmap with a device context and a CSurfaceInfo description of its
 * pixels. The tests cover creating it at each depth, refusing bad sizes, clearing with the fill
 * colour, copying a rectangle out of another DC, and saving and loading a bitmap file. Calls
 * answer 0 on success and a nonzero code on failure. A failed create leaves the plane with no
 * pixels, no DC and an invalid description.
 */
#include "engine/graphics/DIBPlane.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

using namespace Tamberlo;

namespace {

TEST(DIBPlane, DepthsGiveTheirPixelTypesAndPaddedRows) {
    const struct {
        int bits;
        bool alpha;
        ESurfaceType type;
        LONG pitch; // for a width of 5
    } cases[] = {
        {8, false, SURFACE_UNKNOWN, 8},    {15, false, SURFACE_RGB555, 12},
        {16, false, SURFACE_RGB555, 12},   {24, false, SURFACE_RGB888, 16},
        {32, false, SURFACE_XRGB8888, 20}, {32, true, SURFACE_ARGB8888, 20},
        {16, true, SURFACE_ARGB8888, 20},
    };
    // Rows are padded to a multiple of four bytes. At width 5, 16 bits gives 10 bytes padded to
    // 12, and 24 bits gives 15 padded to 16. Asking for alpha gives ARGB8888 at 32 bits even when
    // 16 were requested, and 8 bits has no known pixel type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        CDIBPlane dib;
        ASSERT_EQ(dib.CreateSurface(5, 3, c.bits, c.alpha), 0);
        CSurfaceInfo* info = dib.GetSurfaceInfo();
        EXPECT_TRUE(info->IsValid());
        EXPECT_EQ(info->GetSurfaceType(), c.type);
        EXPECT_EQ(info->GetPitch(), c.pitch);
        EXPECT_EQ(info->GetPixels(), dib.GetBits());
        EXPECT_NE(dib.GetDC(), nullptr);
        EXPECT_NE(dib.GetBitmap(), nullptr);
        LONG w = 0, h = 0;
        EXPECT_EQ(dib.GetSize(w, h), 0);
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
    }
}

TEST(DIBPlane, BadSizesAndDepthsLeaveThePlaneEmpty) {
    const struct {
        LONG w, h;
        int bits;
    } cases[] = {{0, 4, 32}, {4, 0, 32}, {-1, 4, 32}, {4, 4, 12}, {16385, 1, 32}, {4, -5, 32}};
    for (const auto& c : cases) {
        CDIBPlane dib;
        // Each case starts from a valid 4x4 plane, so a refusal must also drop the surface already
        // there. Refused are zero or negative sizes, a depth of 12 and a width of 16385.
        ASSERT_EQ(dib.CreateSurface(4, 4, 32), 0);
        EXPECT_EQ(dib.CreateSurface(c.w, c.h, c.bits), 1) << c.w << " " << c.h << " " << c.bits;
        EXPECT_FALSE(dib.GetSurfaceInfo()->IsValid());
        EXPECT_EQ(dib.GetBits(), nullptr);
        EXPECT_EQ(dib.GetDC(), nullptr);
        LONG w = 9, h = 9;
        EXPECT_EQ(dib.GetSize(w, h), 1);
        // A failed GetSize leaves its outputs untouched.
        EXPECT_EQ(w, 9);
    }
}

TEST(DIBPlane, ClearFillsWithTheFillColour) {
    CDIBPlane dib;
    ASSERT_EQ(dib.CreateSurface(4, 2, 32, true), 0);
    dib.GetSurfaceInfo()->SetFillColor(0x80102030);
    RECT part = {1, 0, 3, 1};
    // The rectangle covers columns 1 and 2 of row 0. Column 0 keeps the zero that a new plane
    // starts with.
    EXPECT_EQ(dib.Clear(&part), 0);
    DWORD c = 0;
    dib.GetSurfaceInfo()->GetPixel(1, 0, c);
    EXPECT_EQ(c, 0x80102030u);
    dib.GetSurfaceInfo()->GetPixel(0, 0, c);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(dib.Clear(), 0);
    dib.GetSurfaceInfo()->GetPixel(3, 1, c);
    EXPECT_EQ(c, 0x80102030u);
    dib.Release();
    // Clearing a released plane fails with 1.
    EXPECT_EQ(dib.Clear(), 1);
}

TEST(DIBPlane, CopyFromDCTakesTheRectangle) {
    CDIBPlane source;
    ASSERT_EQ(source.CreateSurface(6, 5, 24), 0);
    for (LONG y = 0; y < 5; ++y)
        for (LONG x = 0; x < 6; ++x) source.GetDC()->SetPixel(x, y, COLORREF(x * 16 + y * 4096));
    CDIBPlane copy;
    RECT rect = {2, 1, 5, 4};
    // The 24-bit DC is copied into a new 32-bit plane the size of the rectangle, with the
    // rectangle's top-left as its origin.
    ASSERT_EQ(copy.CopyFromDC(source.GetDC(), &rect, 32), 0);
    LONG w, h;
    copy.GetSize(w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 3; ++x)
            EXPECT_EQ(copy.GetDC()->GetPixel(x, y), COLORREF((x + 2) * 16 + (y + 1) * 4096));
    // Three copies are refused: one with no rectangle, one with a zero-width rectangle, and one
    // whose width (right minus left) does not fit in a LONG.
    EXPECT_EQ(copy.CopyFromDC(source.GetDC(), nullptr, 32), 1);
    RECT empty = {3, 3, 3, 4};
    EXPECT_EQ(copy.CopyFromDC(source.GetDC(), &empty, 32), 1);
    RECT huge = {-2147483647, 0, 2147483647, 1};
    EXPECT_EQ(copy.CopyFromDC(source.GetDC(), &huge, 32), 1);
}

TEST(DIBPlane, SavedBitmapLoadsBackAndOtherFilesAreRefused) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    CDIBPlane source;
    ASSERT_EQ(source.CreateSurface(5, 3, 32), 0);
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 5; ++x)
            source.GetDC()->SetPixel(x, y, COLORREF(0x102030 * (x + 1) + y));
    const std::string bmp = dir.Path("dib.bmp");
    ASSERT_EQ(source.SaveBitmap(bmp), 0);

    for (int bits : {24, 32}) {
        CDIBPlane loaded;
        // The saved 32-bit picture loads back with the same colours onto both 24-bit and 32-bit
        // planes.
        ASSERT_EQ(loaded.Load(bmp, bits), 0) << bits;
        LONG w = 0, h = 0;
        loaded.GetSize(w, h);
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        for (LONG y = 0; y < 3; ++y)
            for (LONG x = 0; x < 5; ++x)
                EXPECT_EQ(loaded.GetDC()->GetPixel(x, y), source.GetDC()->GetPixel(x, y));
    }
    const std::string text = dir.Path("note.txt");
    std::ofstream(text) << "not a picture";
    CDIBPlane plane;
    // A file that is not a picture, and a missing file, both answer 1.
    EXPECT_EQ(plane.Load(text, 24), 1);
    EXPECT_EQ(plane.Load(dir.Path("missing.bmp"), 24), 1);
    EXPECT_EQ(plane.Load(bmp, 8), 4); // no image draws onto an 8-bit plane
}

} // namespace
