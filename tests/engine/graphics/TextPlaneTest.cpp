/*
 * Tests CTextPlane, a plane that renders the text of its CGdiText: the surface type each render
 * mode takes on each display, pixels equal to a CDIBTextPlane render of the same text, empty text,
 * the memory-shortage mark, and rendering again after a display change. SetDisplay forces the
 * display pixel type with Platform::SetFakeDisplayPixelType and switches a CFastDraw screen to a
 * 64 x 48 window of that depth; TearDown sets the type back to 0 after every test. SetSample gives
 * each plane the same text, size and colour, and Pixels copies a surface's rows without their
 * padding so that two surfaces compare byte for byte.
 */
#include "engine/graphics/TextPlane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/DIBTextPlane.h"
#include "engine/graphics/FastDraw.h"
#include "platform/DisplayDevice.h"
#include "platform/FontCache.h"
#include "platform/MemoryShortage.h"

using namespace Tamberlo;

namespace {

// A screen in a windowed mode of the given display type; the real type comes back after.
class TextPlaneTest : public ::testing::Test {
protected:
    void TearDown() override { Platform::SetFakeDisplayPixelType(0); }
    void SetDisplay(CFastDraw& screen, ESurfaceType type) {
        Platform::SetFakeDisplayPixelType(type);
        // The depth is the bytes per pixel times 8: 32 for XRGB8888 and 16 for both RGB565 and
        // RGB555, which the depth alone does not tell apart.
        screen.ChangeDisplay(false, 64, 48, GetSurfaceBytesPerPixel(type) * 8);
        ASSERT_EQ(screen.GetPrimary()->GetSurfaceType(), type);
    }
    static void SetSample(CGdiText* text) {
        text->SetText("\x82\xA9\x82\xC8\x8A\xBF\x8E\x9A"); // kana and kanji
        text->SetSize(20);
        text->SetColor(0x20C0F0);
    }
    static std::vector<BYTE> Pixels(CSurfaceInfo* info) {
        std::vector<BYTE> out;
        // Only width * bytes per pixel of each row is taken, so padding up to the pitch never
        // enters a comparison.
        const int row = info->GetWidth() * info->GetBytesPerPixel();
        for (LONG y = 0; y < info->GetHeight(); ++y)
            out.insert(out.end(), info->GetRow(y), info->GetRow(y) + row);
        return out;
    }
};

// Any mode other than plain and AA2 renders with AA4.
int Update(CTextPlane& plane, int mode) {
    switch (mode) {
    case CTextPlane::RENDER_PLAIN:
        return plane.UpdateText();
    case CTextPlane::RENDER_AA2:
        return plane.UpdateTextAA2();
    default:
        return plane.UpdateTextAA4();
    }
}

TEST_F(TextPlaneTest, RestoreBeforeAnyRenderDoesNothing) {
    CFastDraw screen;
    SetDisplay(screen, SURFACE_XRGB8888);
    CTextPlane plane(&screen);
    SetSample(plane.GetGdiText());
    // With no render yet, a restore has nothing to redo, and the plane has no size.
    EXPECT_EQ(plane.OnRestore(), 0);
    EXPECT_EQ(plane.GetRenderMode(), CTextPlane::RENDER_NONE);
    LONG w, h;
    EXPECT_EQ(plane.GetSize(w, h), 1);
}

TEST_F(TextPlaneTest, PlainModeTakesTheScreenTypeAndSmoothModesItsAlphaTwin) {
    const struct {
        ESurfaceType display, alphaTwin;
    } displays[] = {
        {SURFACE_XRGB8888, SURFACE_ARGB8888},
        {SURFACE_RGB565, SURFACE_RGB565A4},
        {SURFACE_RGB555, SURFACE_RGB555A4},
    };
    for (const auto& d : displays)
        for (int mode :
             {CTextPlane::RENDER_PLAIN, CTextPlane::RENDER_AA2, CTextPlane::RENDER_AA4}) {
            SCOPED_TRACE(testing::Message() << "display " << d.display << " mode " << mode);
            CFastDraw screen;
            SetDisplay(screen, d.display);
            CTextPlane plane(&screen);
            SetSample(plane.GetGdiText());
            // Each mode renders on a fresh screen and plane, so no earlier render's type carries
            // over.
            ASSERT_EQ(Update(plane, mode), 0);
            EXPECT_EQ(plane.GetRenderMode(), mode);
            EXPECT_EQ(plane.GetSurfaceType(),
                      mode == CTextPlane::RENDER_PLAIN ? d.display : d.alphaTwin);
            LONG w, h, tw, th;
            ASSERT_EQ(plane.GetSize(w, h), 0);
            plane.GetGdiText()->GetSize(tw, th);
            // The plane is exactly the size CGdiText measures for the text.
            EXPECT_EQ(w, tw);
            EXPECT_EQ(h, th);
        }
}

TEST_F(TextPlaneTest, TheImageIsTheDibRenderCopied) {
    CFastDraw screen;
    SetDisplay(screen, SURFACE_XRGB8888);
    for (int mode : {CTextPlane::RENDER_PLAIN, CTextPlane::RENDER_AA2, CTextPlane::RENDER_AA4}) {
        CTextPlane plane(&screen);
        SetSample(plane.GetGdiText());
        // Only the plain DIB render below is given the same fill colour; the smooth modes are
        // compared without one.
        plane.SetFillColor(0x00336699);
        ASSERT_EQ(Update(plane, mode), 0);
        CDIBTextPlane dib;
        // Copy gives the DIB plane every setting of the text, so both renders start from the same
        // text.
        dib.GetGdiText()->Copy(*plane.GetGdiText());
        if (mode == CTextPlane::RENDER_PLAIN) {
            dib.GetSurfaceInfo()->SetFillColor(0x00336699);
            ASSERT_EQ(dib.DrawText(), 0);
        } else {
            ASSERT_EQ(mode == CTextPlane::RENDER_AA2 ? dib.DrawTextAA2() : dib.DrawTextAA4(), 0);
        }
        std::vector<BYTE> want = Pixels(dib.GetSurfaceInfo());
        std::vector<BYTE> got = Pixels(plane.GetSurfaceInfo());
        if (mode == CTextPlane::RENDER_PLAIN) // the unused byte is not compared
            for (std::size_t i = 3; i < want.size(); i += 4) want[i] = got[i] = 0;
        EXPECT_EQ(got, want) << mode;
        if (mode == CTextPlane::RENDER_PLAIN) {
            DWORD corner = 0;
            plane.GetSurfaceInfo()->GetPixel(0, 0, corner);
            // A pixel the text does not cover holds the fill colour.
            EXPECT_EQ(corner & 0xFFFFFF, 0x336699u);
        }
    }
}

TEST_F(TextPlaneTest, AnEmptyTextFailsAndKeepsTheLastMode) {
    CFastDraw screen;
    SetDisplay(screen, SURFACE_XRGB8888);
    CTextPlane plane(&screen);
    // A failed render leaves the mode as it was: RENDER_NONE here, and AA4 after the later
    // failure.
    EXPECT_EQ(plane.UpdateTextAA2(), 1);
    EXPECT_EQ(plane.GetRenderMode(), CTextPlane::RENDER_NONE);
    SetSample(plane.GetGdiText());
    ASSERT_EQ(plane.UpdateTextAA4(), 0);
    plane.GetGdiText()->SetText("");
    EXPECT_EQ(plane.UpdateText(), 1);
    EXPECT_EQ(plane.GetRenderMode(), CTextPlane::RENDER_AA4);
}

// Once memory ran out the game is ending: no text is measured or drawn any more, a display
// change included (in a child: the mark stays for the process).
TEST_F(TextPlaneTest, NothingIsRenderedOnceTheProcessEndsForWantOfMemory) {
    // Each failing step leaves with its own code, 2 to 5, so the exit code tells which step
    // failed; only a child that passes every step exits with 0.
    EXPECT_EXIT(
        {
            CFastDraw screen;
            SetDisplay(screen, SURFACE_XRGB8888);
            CTextPlane plane(&screen);
            SetSample(plane.GetGdiText());
            if (plane.UpdateTextAA2() != 0) _exit(2);
            Platform::NoteShortage();
            for (int mode : {CTextPlane::RENDER_PLAIN, CTextPlane::RENDER_AA2,
                             CTextPlane::RENDER_AA4})
                if (Update(plane, mode) != 1) _exit(3);
            if (plane.OnRestore() != 1) _exit(4);
            _exit(plane.GetRenderMode() == CTextPlane::RENDER_AA2 ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(TextPlaneTest, ADisplayChangeRendersTheTextAgainInTheNewType) {
    for (int mode : {CTextPlane::RENDER_PLAIN, CTextPlane::RENDER_AA2, CTextPlane::RENDER_AA4}) {
        SCOPED_TRACE(mode);
        CFastDraw screen;
        SetDisplay(screen, SURFACE_XRGB8888);
        CTextPlane plane(&screen);
        SetSample(plane.GetGdiText());
        ASSERT_EQ(Update(plane, mode), 0);
        // Counted before the change; the render in the new type has to reuse the faces already
        // open.
        const int opens = CFontCache::GetInstance().GetFaceOpenCount();

        SetDisplay(screen, SURFACE_RGB565);
        EXPECT_EQ(CFontCache::GetInstance().GetFaceOpenCount(), opens)
            << "a font file opened again";
        const ESurfaceType expected =
            mode == CTextPlane::RENDER_PLAIN ? SURFACE_RGB565 : SURFACE_RGB565A4;
        // The plain mode follows the new display type, and the smooth modes follow its alpha twin.
        EXPECT_EQ(plane.GetSurfaceType(), expected);
        // The same as a plane rendered in the new type from the start.
        CTextPlane fresh(&screen);
        SetSample(fresh.GetGdiText());
        ASSERT_EQ(Update(fresh, mode), 0);
        EXPECT_EQ(Pixels(plane.GetSurfaceInfo()), Pixels(fresh.GetSurfaceInfo()));
        std::vector<BYTE> bytes = Pixels(plane.GetSurfaceInfo());
        // Not all zero: the two equal images are not both blank.
        EXPECT_NE(std::count(bytes.begin(), bytes.end(), 0), std::ptrdiff_t(bytes.size()));
    }
}

} // namespace
