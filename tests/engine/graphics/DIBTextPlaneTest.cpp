/*
 * Tests CDIBTextPlane, which renders the text of its CGdiText into a 32-bit plane. DrawText draws
 * it plainly into XRGB8888, while DrawTextAA2 and DrawTextAA4 draw it smoothed into ARGB8888 with
 * alpha. The static helpers Downsample, CompositeShadow and TurnClockwise are checked against
 * worked numbers first. The renders are then checked for failure on empty text, image size,
 * vertical output, restored attributes, shadows, and ink that must not be cut at the image edge.
 * RenderText, DrawOne, InkedEnd and InkProfile render one text without a shadow and measure where
 * its ink lies along the text.
 */
#include "engine/graphics/DIBTextPlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace Tamberlo;

namespace {

// Reads or writes one pixel as a 32-bit word. These tests use both helpers only on 32-bit planes.
DWORD Pixel(CSurfaceInfo* info, LONG x, LONG y) {
    return PixelDetail::Load32(info->GetPixelAddress(x, y));
}

void Put(CSurfaceInfo* info, LONG x, LONG y, DWORD v) {
    PixelDetail::Store32(info->GetPixelAddress(x, y), v);
}

TEST(DIBTextPlane, DownsampleAveragesTheLowBytesOfEachBlock) {
    struct Case {
        const char* name;
        int factor;
        int white; // how many samples of the block, in row order, are white
        DWORD alpha;
    };
    const Case cases[] = {
        {"2x2 two of four", 2, 2, 127}, {"2x2 all", 2, 4, 255}, {"2x2 none", 2, 0, 0},
        {"4x4 all", 4, 16, 255},        {"4x4 one", 4, 1, 15},  {"4x4 eight", 4, 8, 127},
        {"2x2 one", 2, 1, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBPlane big, small;
        ASSERT_EQ(big.CreateSurface(2 * c.factor, c.factor, 32, true), 0);
        ASSERT_EQ(small.CreateSurface(2, 1, 32, true), 0);
        // First block: the white samples; second block: blue bytes 0x40 with other channels
        // set, which must be ignored.
        for (int i = 0; i < c.factor * c.factor; ++i) {
            // A block size f gives a 2f x f source. The first f x f block holds the white samples
            // and the second the 0x40 samples.
            Put(big.GetSurfaceInfo(), i % c.factor, i / c.factor, i < c.white ? 0xFFFFFF : 0);
            Put(big.GetSurfaceInfo(), c.factor + i % c.factor, i / c.factor, 0xFFFF0040);
        }
        CDIBTextPlane::Downsample(*big.GetSurfaceInfo(), *small.GetSurfaceInfo(), c.factor, 2, 1,
                                  0x00123456);
        // Output alpha is the mean of the block's low (blue) bytes, rounded down, and the colour
        // is the one passed in. Two white of four gives 2*255/4 = 127, one of sixteen gives 255/16
        // = 15, and eight of sixteen gives 127.
        EXPECT_EQ(Pixel(small.GetSurfaceInfo(), 0, 0), (c.alpha << 24) | 0x123456);
        // The second block averages to 0x40; its 0xFF red, green and alpha bytes play no part.
        EXPECT_EQ(Pixel(small.GetSurfaceInfo(), 1, 0), 0x40123456u);
    }
}

TEST(DIBTextPlane, DownsampleLeavesPixelsOutsideTheRegion) {
    CDIBPlane big, small;
    ASSERT_EQ(big.CreateSurface(4, 4, 32, true), 0);
    ASSERT_EQ(small.CreateSurface(3, 3, 32, true), 0);
    small.GetSurfaceInfo()->SetFillColor(0x01020304);
    small.Clear();
    // Factor 2 over a region 1 wide and 2 high, from a source that was never written. Those pixels
    // take alpha 0 and colour 0xFF, while column 1 and row 2 keep the fill colour.
    CDIBTextPlane::Downsample(*big.GetSurfaceInfo(), *small.GetSurfaceInfo(), 2, 1, 2, 0xFF);
    EXPECT_EQ(Pixel(small.GetSurfaceInfo(), 0, 1), 0x000000FFu);
    EXPECT_EQ(Pixel(small.GetSurfaceInfo(), 1, 0), 0x01020304u);
    EXPECT_EQ(Pixel(small.GetSurfaceInfo(), 0, 2), 0x01020304u);
}

TEST(DIBTextPlane, ShadowCompositeFormula) {
    struct Case {
        DWORD text, shadow, expected;
    };
    // s is the shadow alpha scaled by the share the text leaves uncovered, and A is text alpha
    // plus s. Each channel is the alpha-weighted mean of text and shadow. When both alphas are
    // zero the pixel comes out all zero.
    const Case cases[] = {
        {0x00FFFFFF, 0x80102030, 0x80102030}, // no text: the shadow as it is
        {0xFFABCDEF, 0xFF102030, 0xFFABCDEF}, // opaque text stays
        {0x40FFFFFF, 0x00102030, 0x40FFFFFF}, // no shadow: unchanged
        {0x00000000, 0x00000000, 0x00000000},
        // s = 200 * 155 / 255 = 121, A = 221; red (255*100 + 0*121)/221 = 115,
        // green (0*100 + 255*121)/221 = 139, blue (100*100 + 50*121)/221 = 72
        {0x64FF0064, 0xC800FF32, 0xDD738B48},
    };
    for (const Case& c : cases) {
        CDIBPlane text, shadow;
        ASSERT_EQ(text.CreateSurface(2, 2, 32, true), 0);
        ASSERT_EQ(shadow.CreateSurface(1, 2, 32, true), 0);
        Put(text.GetSurfaceInfo(), 0, 1, c.text);
        Put(text.GetSurfaceInfo(), 1, 1, c.text); // outside the shadow image
        Put(shadow.GetSurfaceInfo(), 0, 1, c.shadow);
        CDIBTextPlane::CompositeShadow(*text.GetSurfaceInfo(), *shadow.GetSurfaceInfo(), 2, 2);
        EXPECT_EQ(Pixel(text.GetSurfaceInfo(), 0, 1), c.expected) << std::hex << c.text;
        EXPECT_EQ(Pixel(text.GetSurfaceInfo(), 1, 1), c.text);
    }
}

TEST(DIBTextPlane, TurnClockwiseMovesRowsToColumnsFromTheRight) {
    CDIBPlane upright, turned;
    ASSERT_EQ(upright.CreateSurface(3, 2, 32), 0);
    ASSERT_EQ(turned.CreateSurface(2, 3, 32), 0);
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 3; ++x) Put(upright.GetSurfaceInfo(), x, y, DWORD(10 * y + x));
    // A pixel at (x, y) of the 3x2 source lands at (1 - y, x) of the 2x3 target. Each source pixel
    // holds 10*y + x, so its value shows where it came from.
    CDIBTextPlane::TurnClockwise(*upright.GetSurfaceInfo(), *turned.GetSurfaceInfo(), 3, 2);
    // The top row becomes the right column, read downwards.
    for (LONG x = 0; x < 3; ++x) {
        EXPECT_EQ(Pixel(turned.GetSurfaceInfo(), 1, x), DWORD(x));
        EXPECT_EQ(Pixel(turned.GetSurfaceInfo(), 0, x), DWORD(10 + x));
    }
}

using Render = std::function<int(CDIBTextPlane&)>;
// Plain output is opaque XRGB8888 and counts as inked where its colour bits are non-zero. The two
// smoothed modes write ARGB8888 and count as inked where alpha is non-zero; the alpha field picks
// which mask the checks use.
const struct {
    const char* name;
    Render render;
    bool alpha;
} kModes[] = {
    {"plain", [](CDIBTextPlane& p) { return p.DrawText(); }, false},
    {"2x2", [](CDIBTextPlane& p) { return p.DrawTextAA2(); }, true},
    {"4x4", [](CDIBTextPlane& p) { return p.DrawTextAA4(); }, true},
};

TEST(DIBTextPlane, EveryRenderOfAnEmptyTextFails) {
    for (const auto& mode : kModes)
        for (BYTE vertical : {0, 1}) {
            CDIBTextPlane plane;
            plane.SetVertical(vertical);
            // With no text set, every render in both directions fails with 1 and leaves no valid
            // surface.
            EXPECT_EQ(mode.render(plane), 1) << mode.name;
            EXPECT_FALSE(plane.GetSurfaceInfo()->IsValid());
        }
}

TEST(DIBTextPlane, RendersTakeTheMeasuredSizeExchangedWhenVertical) {
    for (const auto& mode : kModes)
        for (BYTE vertical : {0, 1})
            for (COLORREF shadow : {COLORREF(0x808080), kNoColor}) {
                SCOPED_TRACE(testing::Message() << mode.name << " vertical " << int(vertical)
                                                << " shadow " << std::hex << shadow);
                CDIBTextPlane plane;
                CGdiText* text = plane.GetGdiText();
                text->SetText("\x82\xA9\x82\xC8\x8A\xBF\x8E\x9A\n\x83\x4A\x83\x69"); // two lines
                text->SetSize(20);
                text->SetShadowColor(shadow);
                LONG w, h;
                text->SetVertical(vertical);
                // The size is measured with the text's own vertical flag set. The flag is then
                // cleared so that only the plane's flag asks for vertical output, and a vertical
                // image must take the measured width and height exchanged.
                ASSERT_EQ(text->GetSize(w, h), 0);
                text->SetVertical(0);
                plane.SetVertical(vertical);
                ASSERT_EQ(mode.render(plane), 0);
                CSurfaceInfo* info = plane.GetSurfaceInfo();
                EXPECT_EQ(info->GetWidth(), vertical ? h : w);
                EXPECT_EQ(info->GetHeight(), vertical ? w : h);
                EXPECT_EQ(info->GetSurfaceType(), mode.alpha ? SURFACE_ARGB8888 : SURFACE_XRGB8888);
                // The render leaves the text's vertical flag at 0.
                EXPECT_EQ(text->GetVertical(), 0);
                // Something was inked.
                int inked = 0;
                for (LONG y = 0; y < info->GetHeight(); ++y)
                    for (LONG x = 0; x < info->GetWidth(); ++x)
                        inked += (Pixel(info, x, y) & (mode.alpha ? 0xFF000000 : 0xFFFFFF)) != 0;
                // More than 20 pixels must be inked, counted by alpha for the smooth modes and by
                // colour for plain.
                EXPECT_GT(inked, 20);
            }
}

TEST(DIBTextPlane, RendersRestoreEveryAttribute) {
    for (const auto& mode : kModes)
        for (BYTE vertical : {0, 1}) {
            CDIBTextPlane plane;
            CGdiText* text = plane.GetGdiText();
            text->SetText("Ab\x8A\xBF");
            text->SetSize(18);
            text->SetLinePitch(25);
            text->SetColor(0x112233);
            text->SetShadowColor(0x445566);
            text->SetQuality(1);
            text->SetShadowOffset(3, 1);
            plane.SetVertical(vertical);
            // After each render, every attribute set above reads back unchanged.
            ASSERT_EQ(mode.render(plane), 0) << mode.name;
            EXPECT_EQ(text->GetFontSize(), 18);
            EXPECT_EQ(text->GetLinePitch(), 25);
            EXPECT_EQ(text->GetColor(), 0x112233u);
            EXPECT_EQ(text->GetShadowColor(), 0x445566u);
            // A quality set as 1 reads back as DRAFT_QUALITY, which is 1 in GDI.
            EXPECT_EQ(text->GetQuality(), DRAFT_QUALITY);
            EXPECT_EQ(text->GetShadowOffsetX(), 3);
            EXPECT_EQ(text->GetShadowOffsetY(), 1);
            EXPECT_EQ(text->GetVertical(), 0);
        }
}

TEST(DIBTextPlane, SmoothTextWithoutShadowHasTheTextColourEverywhere) {
    for (const auto& mode : kModes) {
        // The plain render has no alpha, so only the two smooth modes are checked.
        if (!mode.alpha) continue;
        CDIBTextPlane plane;
        CGdiText* text = plane.GetGdiText();
        text->SetText("\x8A\xBF\x8E\x9A");
        text->SetSize(24);
        text->SetShadowColor(kNoColor);
        text->SetColor(0x3366CC); // 0x00BBGGRR
        ASSERT_EQ(mode.render(plane), 0);
        CSurfaceInfo* info = plane.GetSurfaceInfo();
        int partial = 0, none = 0;
        for (LONG y = 0; y < info->GetHeight(); ++y)
            for (LONG x = 0; x < info->GetWidth(); ++x) {
                const DWORD p = Pixel(info, x, y);
                // Every pixel carries the text colour, fully transparent ones included. COLORREF
                // 0x3366CC is red 0xCC, green 0x66 and blue 0x33, which the pixel stores as
                // 0xCC6633.
                EXPECT_EQ(p & 0xFFFFFF, 0xCC6633u);
                const DWORD a = p >> 24;
                partial += a != 0 && a != 255;
                none += a == 0;
            }
        EXPECT_GT(partial, 0) << mode.name; // smoothed edges
        EXPECT_GT(none, 0) << mode.name;
    }
}

TEST(DIBTextPlane, DefaultShadowWidensTheImageAndLeavesOpaqueTextAlone) {
    CDIBTextPlane withShadow, without;
    for (CDIBTextPlane* p : {&withShadow, &without}) {
        p->GetGdiText()->SetText("\x81\xA1"); // a filled square
        p->GetGdiText()->SetSize(32);
        p->GetGdiText()->SetColor(0x0000FF);
    }
    without.GetGdiText()->SetShadowColor(kNoColor);
    // withShadow keeps the default shadow colour; without turns the shadow off with kNoColor.
    ASSERT_EQ(withShadow.DrawTextAA4(), 0);
    ASSERT_EQ(without.DrawTextAA4(), 0);
    CSurfaceInfo* a = withShadow.GetSurfaceInfo();
    CSurfaceInfo* b = without.GetSurfaceInfo();
    // The default shadow makes the image 2 pixels wider and 2 higher.
    EXPECT_EQ(a->GetWidth(), b->GetWidth() + 2);
    EXPECT_EQ(a->GetHeight(), b->GetHeight() + 2);
    int opaque = 0, shadowOnly = 0;
    for (LONG y = 0; y < b->GetHeight(); ++y)
        for (LONG x = 0; x < b->GetWidth(); ++x) {
            const DWORD t = Pixel(b, x, y);
            const DWORD s = Pixel(a, x, y);
            if (t >> 24 == 255) {
                ++opaque;
                // Where the text is opaque, the shadow does not show through and the pixel is
                // identical.
                EXPECT_EQ(s, t);
            }
            if (t >> 24 == 0 && s >> 24 != 0) {
                ++shadowOnly;
                // Where only the shadow is inked, its colour is 0x808080.
                EXPECT_EQ(s & 0xFFFFFF, 0x808080u);
            }
        }
    EXPECT_GT(opaque, 0);
    EXPECT_GT(shadowOnly, 0);
    // The shadow is cut at the text's region: the two extra columns stay cleared.
    for (LONG y = 0; y < a->GetHeight(); ++y) EXPECT_EQ(Pixel(a, a->GetWidth() - 1, y), 0u);
}

TEST(DIBTextPlane, PlainShadowFallsWhollyInsideTheImageInBothDirections) {
    // A filled square and a rule across the whole cell, with a red shadow: every text
    // pixel's shadow pixel lies inside the picture and is text or shadow, turned or not.
    for (BYTE vertical : {0, 1})
        for (POINT offset : {POINT{2, 2}, POINT{4, 1}, POINT{1, 3}}) {
            SCOPED_TRACE(testing::Message() << int(vertical) << " " << offset.x << "," << offset.y);
            CDIBTextPlane plane;
            CGdiText* text = plane.GetGdiText();
            text->SetText("\x81\xA1\x84\x9F");
            text->SetSize(24);
            text->SetColor(0xFFFFFF);
            text->SetShadowColor(0x0000FF);
            text->SetShadowOffset(offset.x, offset.y);
            plane.SetVertical(vertical);
            // Only the plain render is used here. White 0xFFFFFF is text, and pixel 0xFF0000, from
            // COLORREF 0x0000FF, is the red shadow.
            ASSERT_EQ(plane.DrawText(), 0);
            CSurfaceInfo* info = plane.GetSurfaceInfo();
            int white = 0, bad = 0;
            for (LONG y = 0; y < info->GetHeight(); ++y)
                for (LONG x = 0; x < info->GetWidth(); ++x) {
                    if ((Pixel(info, x, y) & 0xFFFFFF) != 0xFFFFFF) continue;
                    ++white;
                    // The shadow of a white pixel sits at the offset in image coordinates, in both
                    // directions. Landing outside the image, or on a pixel that is neither white
                    // nor red, counts as bad.
                    const LONG sx = x + offset.x, sy = y + offset.y;
                    if (sx >= info->GetWidth() || sy >= info->GetHeight()) {
                        ++bad;
                        continue;
                    }
                    const DWORD s = Pixel(info, sx, sy) & 0xFFFFFF;
                    bad += s != 0xFFFFFF && s != 0xFF0000;
                }
            EXPECT_GT(white, 100);
            EXPECT_EQ(bad, 0);
        }
}

} // namespace

namespace {

// One past the last inked column (rows for vertical text, which runs downwards); 0 when
// nothing is inked.
LONG InkedEnd(CSurfaceInfo* info, bool alpha, bool vertical) {
    LONG end = 0;
    for (LONG y = 0; y < info->GetHeight(); ++y)
        for (LONG x = 0; x < info->GetWidth(); ++x)
            if (Pixel(info, x, y) & (alpha ? 0xFF000000 : 0xFFFFFF))
                end = std::max(end, (vertical ? y : x) + 1);
    return end;
}

struct Drawn {
    LONG box; // the image's length along the text
    LONG end; // InkedEnd
};

// Sets the plane up for the text without a shadow and renders it in the mode: its answer.
int RenderText(CDIBTextPlane& plane, int face, LONG size, const std::string& text, BYTE vertical,
               int mode) {
    CGdiText* t = plane.GetGdiText();
    t->SetFace(face);
    t->SetSize(size);
    t->SetText(text);
    t->SetShadowColor(kNoColor);
    plane.SetVertical(vertical);
    return kModes[mode].render(plane);
}

Drawn DrawOne(int face, LONG size, const char* text, BYTE vertical, int mode) {
    CDIBTextPlane plane;
    // A failed render counts as a test failure, but the measures are still taken from whatever
    // surface is left.
    EXPECT_EQ(RenderText(plane, face, size, text, vertical, mode), 0);
    CSurfaceInfo* info = plane.GetSurfaceInfo();
    return {vertical ? info->GetHeight() : info->GetWidth(),
            InkedEnd(info, kModes[mode].alpha, vertical != 0)};
}

} // namespace

TEST(DIBTextPlane, SmoothTextEndsWhereThePlainTextEndsAndIsNotCut) {
    const int faces[] = {FONT_GOTHIC, FONT_P_GOTHIC, FONT_MINCHO, FONT_P_MINCHO};
    const LONG sizes[] = {12, 16, 20, 24, 28, 32, 36, 40};
    const char* const texts[] = {
        "10.  59:59.99  2024/12/31",
        "Quick brown fox, jumping Wolves 0123456789",
        "ひらがなとカタカナのテスト、漢字も一緒。",
        "Score 12345 点　ランキング1位",
        "ABCDEFGHIJ 0123456789 WMW",
        "fff jjj ygq",
    };
    for (BYTE vertical : {0, 1})
        for (int face : faces)
            for (LONG size : sizes)
                for (std::size_t i = 0; i < std::size(texts); ++i) {
                    const char* text = texts[i];
                    SCOPED_TRACE(testing::Message() << "vertical " << int(vertical) << " face "
                                                    << face << " size " << size << " text " << i);
                    // The plain render sets the reference image length and ink end that the smooth
                    // modes are compared with.
                    const Drawn plain = DrawOne(face, size, text, vertical, 0);
                    ASSERT_GT(plain.end, 0);
                    // The same text with room after it: what a cut would have hidden shows.
                    const std::string roomy = std::string(text) + "    ";
                    for (int mode : {1, 2}) {
                        SCOPED_TRACE(kModes[mode].name);
                        const Drawn smooth = DrawOne(face, size, text, vertical, mode);
                        // Smoothing must not change the image length, and its ink end may differ
                        // from the plain one by at most one pixel.
                        EXPECT_EQ(smooth.box, plain.box);
                        EXPECT_LE(std::abs(smooth.end - plain.end), 1)
                            << smooth.end << " against " << plain.end;
                        const Drawn wide = DrawOne(face, size, roomy.c_str(), vertical, mode);
                        EXPECT_GT(wide.box, smooth.box);
                        // Trailing spaces lengthen the image. If the shorter image had cut ink at
                        // its end, the padded one would ink further, so equal ends show nothing
                        // was cut.
                        EXPECT_EQ(wide.end, smooth.end) << "cut at " << smooth.box;
                    }
                }
}

namespace {

// The inked pixels of each column (row for vertical text) from the first inked one to the
// last: the text's ink, wherever the render placed it.
std::vector<int> InkProfile(int face, LONG size, const std::string& text, BYTE vertical, int mode) {
    CDIBTextPlane plane;
    if (RenderText(plane, face, size, text, vertical, mode) != 0) return {};
    CSurfaceInfo* info = plane.GetSurfaceInfo();
    const LONG along = vertical ? info->GetHeight() : info->GetWidth();
    // The profile is sized by the image length along the text; max keeps the size from going
    // negative.
    std::vector<int> profile(std::size_t(std::max<LONG>(along, 0)), 0);
    for (LONG y = 0; y < info->GetHeight(); ++y)
        for (LONG x = 0; x < info->GetWidth(); ++x)
            if (Pixel(info, x, y) & (kModes[mode].alpha ? 0xFF000000 : 0xFFFFFF))
                ++profile[std::size_t(vertical ? y : x)];
    const auto first = std::find_if(profile.begin(), profile.end(), [](int n) { return n; });
    const auto last = std::find_if(profile.rbegin(), profile.rend(), [](int n) { return n; });
    // Nothing inked gives an empty profile, as does a failed render.
    if (first == profile.end()) return {};
    // last.base() points one past the last non-zero entry, so {0, 2, 0, 5, 0} gives {2, 0, 5}.
    return std::vector<int>(first, last.base());
}

} // namespace

// Glyphs that reach before their pen position (a leading "j") or past their advance (a final
// "W", "9" or "q") keep every inked column: the render shows what the same text padded with
// spaces on both sides shows.
TEST(DIBTextPlane, RendersKeepTheInkThatOverhangsTheAdvances) {
    const int faces[] = {FONT_GOTHIC, FONT_P_GOTHIC, FONT_MINCHO, FONT_P_MINCHO};
    const LONG sizes[] = {13, 24, 27, 33, 48};
    const char* const texts[] = {"ABCDEFGHIJ 0123456789 WMW", "fff jjj ygq", "jAf", "Wj"};
    for (int face : faces)
        for (LONG size : sizes)
            for (const char* text : texts)
                for (int mode : {0, 1, 2})
                    for (BYTE vertical : {0, 1}) {
                        // Vertical text is checked with FONT_P_MINCHO only.
                        if (vertical && face != FONT_P_MINCHO) continue;
                        SCOPED_TRACE(testing::Message()
                                     << "face " << face << " size " << size << " \"" << text
                                     << "\" " << kModes[mode].name << " vertical "
                                     << int(vertical));
                        const std::vector<int> ink = InkProfile(face, size, text, vertical, mode);
                        ASSERT_FALSE(ink.empty());
                        const std::string padded = std::string("  ") + text + "  ";
                        // Two spaces on each side give overhanging ink room to land. The trimmed
                        // profiles must match, so the unpadded render kept every column a glyph
                        // inked.
                        EXPECT_EQ(ink, InkProfile(face, size, padded, vertical, mode));
                    }
}
