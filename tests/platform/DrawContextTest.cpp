/*
 * Tests of CDrawContext drawing into a byte buffer the caller owns, read back pixel by pixel with
 * GetPixel. A Target pairs a zeroed buffer with a context aimed at it. Each test selects fonts
 * from the shared CFontCache, sets the background mode and colours, draws, and then checks pixels
 * or measured extents. The layout-font tests pair a large font that draws with a small one whose
 * advances, multiplied by a scale, place each character.
 */
#include "platform/DrawContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Target {
    LONG w, h, pitch;
    int bpp;
    std::vector<BYTE> bytes;
    CDrawContext dc;
    Target(LONG width, LONG height, int bits) : w(width), h(height), bpp(bits) {
        // Rows are padded to a multiple of four bytes, and 15-bit pixels take two bytes: width 5
        // at 24 bits gives 15 + 3 = 18, masked to 16.
        pitch = (w * (bits == 15 ? 16 : bits) / 8 + 3) & ~3;
        bytes.assign(std::size_t(pitch) * h, 0);
        dc.SetTarget(bytes.data(), pitch, w, h, bits);
    }
};

// Every call goes through the one shared cache, so a later Clear affects fonts asked for here too.
std::shared_ptr<CFont> Gothic(int height) {
    FontRequest r;
    r.faceName = "ＭＳ ゴシック";
    r.height = height;
    return CFontCache::GetInstance().CreateFont(r);
}

TEST(DrawContext, PixelsRoundTripInEveryDepth) {
    for (int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        Target t(4, 3, bits);
        t.dc.SetPixel(1, 2, 0x00F80810); // blue F8, green 08, red 10: exact in 5 bits too
        // The mask keeps the top five bits of each channel, the part a 16-bit pixel can store.
        EXPECT_EQ(t.dc.GetPixel(1, 2) & 0xF8F8F8, 0x00F80810u);
        EXPECT_EQ(t.dc.GetPixel(0, 0), 0u);
        // x = 4 is one past the last column of a 4-pixel row, so it reads as outside.
        EXPECT_EQ(t.dc.GetPixel(4, 0), CLR_INVALID);
        EXPECT_EQ(t.dc.GetPixel(-1, 0), CLR_INVALID);
        t.dc.SetPixel(-1, 5, 0xFFFFFF); // outside: ignored
    }
}

TEST(DrawContext, OpaqueModeFillsTheCellAndTransparentModeDoesNot) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
        Target t(64, 32, 32);
        t.dc.SelectFont(Gothic(16));
        t.dc.SetBkMode(mode);
        t.dc.SetBkColor(0x0000FF);
        t.dc.SetTextColor(0xFFFFFF);
        SIZE extent;
        ASSERT_TRUE(t.dc.GetTextExtentPoint(" ", 1, extent));
        ASSERT_TRUE(t.dc.TextOut(3, 4, " ", 1));
        // A space has no ink, so only the opaque background box can colour the middle of the
        // cell's bottom row; the next two checks are one past the cell's right and bottom edges.
        const COLORREF inside = t.dc.GetPixel(3 + extent.cx / 2, 4 + extent.cy - 1);
        EXPECT_EQ(inside, mode == OPAQUE ? 0x0000FFu : 0u);
        EXPECT_EQ(t.dc.GetPixel(3 + extent.cx, 4), 0u);
        EXPECT_EQ(t.dc.GetPixel(3, 4 + extent.cy), 0u);
    }
}

TEST(DrawContext, UnderlineAndStrikeOutSpanTheText) {
    Target t(80, 40, 24);
    auto font = Gothic(20);
    t.dc.SelectFont(font);
    t.dc.SetBkMode(TRANSPARENT);
    t.dc.SetTextColor(0x00FF00);
    t.dc.SetLineDecoration(true, true);
    ASSERT_TRUE(t.dc.TextOut(0, 0, "  ", 2)); // spaces: only the lines are inked
    SIZE extent;
    t.dc.GetTextExtentPoint("  ", 2, extent);
    for (LONG x = 0; x < extent.cx; ++x) {
        // Every column the two spaces span must be inked on both lines, and the column just past
        // the extent must not be.
        EXPECT_EQ(t.dc.GetPixel(x, font->GetUnderlineTop()), 0x00FF00u) << x;
        EXPECT_EQ(t.dc.GetPixel(x, font->GetStrikeOutTop()), 0x00FF00u) << x;
    }
    EXPECT_EQ(t.dc.GetPixel(extent.cx, font->GetUnderlineTop()), 0u);
    EXPECT_LT(font->GetStrikeOutTop(), font->GetUnderlineTop());
}

TEST(DrawContext, TextPartlyOutsideIsClippedAndWithoutAFontNothingIsDrawn) {
    Target t(16, 16, 32);
    // No font is selected yet, so TextOut reports failure.
    EXPECT_FALSE(t.dc.TextOut(0, 0, "A", 1));
    t.dc.SelectFont(Gothic(32));
    t.dc.SetBkMode(OPAQUE);
    t.dc.SetBkColor(0x123456);
    t.dc.SetTextColor(0x123456); // ink or box, the cell is one colour
    // Points partly outside or near the limits of LONG are each still accepted; only (10, 10)
    // reaches the target.
    for (POINT p : {POINT{-20, -20}, POINT{10, 10}, POINT{-2147483600, 0}, POINT{0, 2147483600}})
        EXPECT_TRUE(t.dc.TextOut(p.x, p.y, "\x8A\xBF\x8E\x9A", 4));
    // The 32-pixel cell drawn at (10, 10) covers the bottom-right pixel.
    EXPECT_EQ(t.dc.GetPixel(15, 15), 0x123456u);
}

TEST(DrawContext, SmoothFontsBlendTheirEdgesIntoTheTarget) {
    FontRequest r;
    r.faceName = "ＭＳ 明朝";
    r.height = 24;
    r.antialias = true;
    Target t(40, 30, 32);
    t.dc.SelectFont(CFontCache::GetInstance().CreateFont(r));
    t.dc.SetBkMode(TRANSPARENT);
    t.dc.SetTextColor(0x0000FF); // red on black: partial pixels are darker reds
    ASSERT_TRUE(t.dc.TextOut(0, 0, "\x8A\xBF", 2));
    int partial = 0;
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 40; ++x) {
            const COLORREF c = t.dc.GetPixel(x, y);
            // Only the red channel may be set, whether a pixel is fully inked or blended.
            EXPECT_EQ(c & 0xFFFF00, 0u);
            // A red value strictly between 0 and 0xFF is a blended edge pixel.
            partial += (c & 0xFF) != 0 && (c & 0xFF) != 0xFF;
        }
    EXPECT_GT(partial, 10);
}

} // namespace

TEST(DrawContext, ALayoutFontSpacesLargeTextAsTheSmallTextEnlarged) {
    const char text[] = "1Aa1"; // each character drawn alone where the line puts it
    int differing = 0;          // sizes where the large font's own spacing is not the enlarged one
    for (int height : {12, 13, 15, 24})
        for (int scale : {2, 4}) {
            SCOPED_TRACE(testing::Message() << height << " x" << scale);
            auto small = Gothic(height);
            auto large = Gothic(height * scale);
            CDrawContext measure;
            measure.SelectFont(small);
            SIZE one;
            ASSERT_TRUE(measure.GetTextExtentPoint(text, 4, one));

            // Copying line also copies its context, which still points at line's bytes, so the
            // next line aims the copy at its own buffer.
            Target line(scale * one.cx + 64, scale * one.cy, 32), apart = line;
            apart.dc.SetTarget(apart.bytes.data(), apart.pitch, apart.w, apart.h, 32);
            for (Target* t : {&line, &apart}) {
                t->dc.SelectFont(large);
                t->dc.SetLayoutFont(small, scale);
                t->dc.SetBkMode(TRANSPARENT);
                t->dc.SetTextColor(0xFFFFFF);
            }
            SIZE extent;
            ASSERT_TRUE(line.dc.GetTextExtentPoint(text, 4, extent));
            EXPECT_EQ(extent.cx, scale * one.cx);
            EXPECT_EQ(extent.cy, scale * one.cy);
            ASSERT_TRUE(line.dc.TextOut(0, 0, text, 4));
            LONG pen = 0;
            // Each character is drawn alone at the pen, which moves by the small font's advance
            // times the scale; equal buffers show the whole line places its glyphs the same way.
            for (int i = 0; i < 4; ++i) {
                ASSERT_TRUE(apart.dc.TextOut(pen, 0, text + i, 1));
                SIZE advance;
                measure.GetTextExtentPoint(text + i, 1, advance);
                pen += scale * advance.cx;
            }
            EXPECT_EQ(line.bytes, apart.bytes);

            // Without the layout font the large font's own advances count again.
            line.dc.SetLayoutFont(nullptr, scale);
            line.dc.GetTextExtentPoint(text, 4, extent);
            CDrawContext own;
            own.SelectFont(large);
            SIZE expected;
            own.GetTextExtentPoint(text, 4, expected);
            EXPECT_EQ(extent.cx, expected.cx);
            differing += expected.cx != scale * one.cx;
        }
    // At least one size must space differently from the enlarged small font, or the layout font
    // would change nothing here.
    EXPECT_GT(differing, 0);
}

// Glyphs only measured (at a size a text is not drawn in) give the ink the drawn ones give:
// lines that start or end with blanks, hooks and narrow marks.
TEST(DrawContext, InkOfGlyphsOnlyMeasuredIsTheInkOfTheDrawnOnes) {
    const std::vector<std::string> lines = {"jfW", "「漢字」の行、ｆ！", " j ",  "W",
                                            "  ",  "fjfjfjfjWWWW…",      "/\\_", "ﾃｷｽﾄ"};
    auto make = [](const char* face, int height) {
        FontRequest r;
        r.faceName = face;
        r.height = height;
        r.antialias = true;
        return CFontCache::GetInstance().CreateFont(r);
    };
    for (const char* face : {"ＭＳ ゴシック", "ＭＳ Ｐ明朝", "Arial"})
        for (int factor : {2, 4})
            for (int height : {9, 24, 40})
                for (const std::string& line : lines) {
                    SCOPED_TRACE(testing::Message()
                                 << face << " " << factor << " " << height << " " << line);
                    long long inkLeft[2], inkRight[2];
                    for (bool render : {false, true}) {
                        // Fresh fonts: nothing rendered before the measure.
                        CFontCache::GetInstance().Clear();
                        CDrawContext dc;
                        dc.SelectFont(make(face, height * factor));
                        dc.SetLayoutFont(make(face, height), factor);
                        // The bool render indexes the two results: false measures only, true
                        // draws.
                        ASSERT_TRUE(dc.GetTextInk(line.data(), line.size(), inkLeft[render],
                                                  inkRight[render], render));
                    }
                    EXPECT_EQ(inkLeft[0], inkLeft[1]);
                    EXPECT_EQ(inkRight[0], inkRight[1]);
                }
}
