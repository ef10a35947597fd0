/*
 * Tests CGdiText, multi-line text with font, colours, shadow, background box and line pitch,
 * measured by GetSize and drawn by OnDraw into a DIB plane's drawing context. Expected widths come
 * from Extent, which builds the same font request the text would make, so the tests check only the
 * margins shadow and italic add and the count of lines. A colour of kNoColor turns off its layer,
 * and font failures are logged once per face.
 */
#include "engine/graphics/GdiText.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/DIBPlane.h"
#include "support/FontConfig.h"
#include "support/LogCapture.h"

using namespace Tamberlo;

namespace {

// The extent of one line in the text's own font, as the drawing context measures it.
SIZE Extent(const CGdiText& text, const std::string& line) {
    // The request is rebuilt from the text's own getters so the measurement uses the same font
    // from the cache.
    FontRequest r;
    r.height = text.GetFontSize();
    r.weight = text.GetWeight();
    r.italic = text.GetItalic() != 0;
    r.faceName = text.GetFaceName();
    CDrawContext dc;
    dc.SelectFont(CFontCache::GetInstance().CreateFont(r));
    SIZE s;
    dc.GetTextExtentPoint(line.data(), line.size(), s);
    return s;
}

// SetSize also sets the line pitch to the new size, 24 here.
TEST(GdiText, DefaultsAreTheConstructorsSetterCalls) {
    CGdiText t;
    EXPECT_EQ(t.GetFontSize(), 16);
    EXPECT_EQ(t.GetLinePitch(), 20);
    EXPECT_EQ(t.GetColor(), 0xFFFFFFu);
    EXPECT_EQ(t.GetShadowColor(), 0x808080u);
    EXPECT_EQ(t.GetBackColor(), kNoColor);
    EXPECT_EQ(t.GetQuality(), PROOF_QUALITY);
    EXPECT_EQ(t.GetWeight(), 300);
    EXPECT_EQ(t.GetShadowOffsetX(), 2);
    EXPECT_EQ(t.GetShadowOffsetY(), 2);
    EXPECT_EQ(t.GetFaceName(), "ＭＳ ゴシック");
    t.SetSize(24);
    EXPECT_EQ(t.GetLinePitch(), 24);
}

// SetQuality takes an index. Indices 0 to 2 are stored as they are, 3 and 4 swap to 4 and 3, and
// any other index, negative or above 4, stores 3.
TEST(GdiText, QualityIndicesMapOntoStoredValues) {
    const struct {
        int index, stored;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 3}, {7, 3}, {-1, 3}};
    CGdiText t;
    for (const auto& c : cases) {
        t.SetQuality(c.index);
        EXPECT_EQ(t.GetQuality(), c.stored) << c.index;
    }
}

// SetFace picks a name by number, and unknown numbers give an empty name. Vertical text gets an
// "@" prefix, even on an empty name, but a name that already starts with "@" is not prefixed
// again.
TEST(GdiText, FaceNamesAndTheVerticalMark) {
    const struct {
        int face;
        bool vertical;
        const char* expected;
    } cases[] = {
        {1, false, "ＭＳ Ｐゴシック"},
        {2, false, "ＭＳ 明朝"},
        {3, true, "@ＭＳ Ｐ明朝"},
        {9, false, ""},
        {9, true, "@"},
        {-1, true, "@"},
    };
    for (const auto& c : cases) {
        CGdiText t;
        t.SetFace(c.face);
        t.SetVertical(c.vertical);
        EXPECT_EQ(t.GetFaceName(), c.expected) << c.face;
    }
    CGdiText marked;
    marked.SetFaceName("@IPAGothic");
    marked.SetVertical(1);
    EXPECT_EQ(marked.GetFaceName(), "@IPAGothic");
}

// Copy takes every attribute. Index 3 reads back stored as 4, and face 3 with vertical set gives
// the "@"-prefixed name.
TEST(GdiText, CopyTakesEveryAttribute) {
    CGdiText a;
    a.SetText("abc");
    a.SetQuality(3);
    a.SetColor(1);
    a.SetShadowColor(2);
    a.SetBackColor(3);
    a.SetSize(30);
    a.SetLinePitch(31);
    a.SetFace(3);
    a.SetWeight(700);
    a.SetItalic(1);
    a.SetUnderline(1);
    a.SetStrikeOut(1);
    a.SetVertical(1);
    a.SetShadowOffset(5, -6);
    CGdiText b;
    b.Copy(a);
    EXPECT_EQ(b.GetText(), "abc");
    EXPECT_EQ(b.GetQuality(), 4);
    EXPECT_EQ(b.GetColor(), 1u);
    EXPECT_EQ(b.GetShadowColor(), 2u);
    EXPECT_EQ(b.GetBackColor(), 3u);
    EXPECT_EQ(b.GetFontSize(), 30);
    EXPECT_EQ(b.GetLinePitch(), 31);
    EXPECT_EQ(b.GetFaceName(), "@ＭＳ Ｐ明朝");
    EXPECT_EQ(b.GetWeight(), 700);
    EXPECT_EQ(b.GetItalic() + b.GetUnderline() + b.GetStrikeOut(), 3);
    EXPECT_EQ(b.GetShadowOffsetX(), 5);
    EXPECT_EQ(b.GetShadowOffsetY(), -6);
}

// Empty text returns 1 and a size of 0 x 0.
TEST(GdiText, EmptyTextMeasuresNothing) {
    CGdiText t;
    LONG w = 7, h = 7;
    EXPECT_EQ(t.GetSize(w, h), 1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// The width is the widest line's extent plus extraWidth, and the height is pitches times the line
// pitch 20 plus the font height plus extraHeight. A shadow of any colour but kNoColor adds 2 to
// both; italic adds 4 at heights 16 and 18 and 5 at 23. For "A\nBC\n" the width is the extent of
// "BC" and the height is 2 x 20 + 16 = 56: the final break counts as a third line.
TEST(GdiText, SizeRules) {
    struct Case {
        const char* name;
        std::string text;
        COLORREF shadow;
        BYTE italic;
        LONG height;
        // expected from the extents of the widest line and the cell height
        LONG extraWidth;
        LONG pitches;
        LONG extraHeight;
        std::string widest;
    };
    const Case cases[] = {
        {"one letter with the default shadow", "A", 0x808080, 0, 16, 2, 0, 2, "A"},
        {"no shadow", "A", kNoColor, 0, 16, 0, 0, 0, "A"},
        {"two lines and a final break", "A\nBC\n", kNoColor, 0, 16, 0, 2, 0, "BC"},
        {"italic at 16", "AB\nA", kNoColor, 1, 16, 4, 1, 0, "AB"},
        {"italic at 18", "AB", kNoColor, 1, 18, 4, 0, 0, "AB"},
        {"italic at 23 with shadow", "AB", 0, 1, 23, 5 + 2, 0, 2, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGdiText t;
        t.SetText(c.text);
        t.SetShadowColor(c.shadow);
        t.SetItalic(c.italic);
        t.SetSize(c.height);
        t.SetLinePitch(20);
        LONG w, h;
        ASSERT_EQ(t.GetSize(w, h), 0);
        const SIZE line = Extent(t, c.widest);
        EXPECT_EQ(w, line.cx + c.extraWidth);
        EXPECT_EQ(h, c.pitches * 20 + c.height + c.extraHeight);
    }
}

// A 300-letter line must be measured and drawn whole. The width equals its full extent and exceeds
// that of its first 255 letters, and the height is 20 + 16 = 36 for two lines.
TEST(GdiText, LinesLongerThan255BytesAreMeasuredWhole) {
    CGdiText t;
    t.SetShadowColor(kNoColor);
    const std::string longLine(300, 'W');
    t.SetText(longLine + "\nA");
    LONG w, h;
    ASSERT_EQ(t.GetSize(w, h), 0);
    EXPECT_EQ(w, Extent(t, longLine).cx);
    EXPECT_GT(w, Extent(t, longLine.substr(0, 255)).cx);
    EXPECT_EQ(h, 20 + 16);

    // Drawn whole too: the last letter's column has ink.
    CDIBPlane dib;
    ASSERT_EQ(dib.CreateSurface(w, h, 32), 0);
    t.OnDraw(dib.GetDC(), 0, 0);
    // White ink, the default text colour with the shadow off, is sought to the right of where the
    // 299th letter ends, within the first line's 16 rows.
    const LONG right = Extent(t, longLine.substr(0, 299)).cx;
    bool inked = false;
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = right; x < w; ++x) inked |= dib.GetDC()->GetPixel(x, y) == 0xFFFFFF;
    EXPECT_TRUE(inked);
}

// The text ends in a lone lead byte, first at its very end and then before a line break. The
// explicit length keeps the bytes exact, and measuring and drawing must not read past them.
TEST(GdiText, ALeadByteAtTheEndIsNotReadPast) {
    CGdiText t;
    t.SetText(std::string("\x82\xA0\x82", 3));
    LONG w, h;
    ASSERT_EQ(t.GetSize(w, h), 0);
    CDIBPlane dib;
    ASSERT_EQ(dib.CreateSurface(w, h, 32), 0);
    t.OnDraw(dib.GetDC(), 0, 0);
    t.SetText(std::string("\x82\n\x82", 3));
    ASSERT_EQ(t.GetSize(w, h), 0);
    t.OnDraw(dib.GetDC(), 0, 0);
}

// With a shadow at offset (3,3), the background box is painted behind the shadow and not behind
// the main text. So (0,0) stays 0 while (3,3) and the last pixel, both inside the shifted box, are
// blue.
TEST(GdiText, ShadowGetsTheBackgroundBoxAndTheTextDoesNot) {
    CGdiText t;
    t.SetText("  "); // spaces: only boxes are painted
    t.SetBackColor(0x0000FF);
    t.SetShadowOffset(3, 3);
    LONG w, h;
    ASSERT_EQ(t.GetSize(w, h), 0);
    CDIBPlane dib;
    ASSERT_EQ(dib.CreateSurface(w, h, 32), 0);
    t.OnDraw(dib.GetDC(), 0, 0);
    HDC dc = dib.GetDC();
    EXPECT_EQ(dc->GetPixel(0, 0), 0u);                // where only the main line's box would be
    EXPECT_EQ(dc->GetPixel(w - 1, h - 1), 0x0000FFu); // the shadow's box
    EXPECT_EQ(dc->GetPixel(3, 3), 0x0000FFu);

    // Without a shadow the main text gets the box.
    t.SetShadowColor(kNoColor);
    // Clear resets the DIB before the redraw.
    dib.Clear();
    t.OnDraw(dib.GetDC(), 0, 0);
    EXPECT_EQ(dc->GetPixel(0, 0), 0x0000FFu);
}

TEST(GdiText, ColoursOfNoneDrawNothing) {
    CGdiText t;
    t.SetText("\x8A\xBF"); // a kanji
    t.SetSize(24);
    LONG w, h;
    ASSERT_EQ(t.GetSize(w, h), 0);
    // Draws the glyph into a fresh 32-bit DIB and counts the pixels of the wanted colour.
    auto count = [&](COLORREF text, COLORREF shadow, COLORREF wanted) {
        t.SetColor(text);
        t.SetShadowColor(shadow);
        CDIBPlane dib;
        dib.CreateSurface(w, h, 32);
        t.OnDraw(dib.GetDC(), 0, 0);
        int n = 0;
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) n += dib.GetDC()->GetPixel(x, y) == wanted;
        return n;
    };
    EXPECT_GT(count(0x00FF00, kNoColor, 0x00FF00), 0);
    EXPECT_GT(count(kNoColor, 0x0000FF, 0x0000FF), 0);
    // With both layers off every pixel stays 0.
    EXPECT_EQ(count(kNoColor, kNoColor, 0), w * h);
    // Both: the text covers part of the shadow.
    EXPECT_GT(count(0x00FF00, 0x0000FF, 0x0000FF), 0);
}

// A face that does not exist still gives text wider than the 2-pixel shadow margin. The failure is
// logged once although the text is measured twice, and the message starts with the class name.
TEST(GdiText, AMissingFaceIsReportedOnceAndStillDrawn) {
    TestSupport::CLogCapture log;
    CGdiText t;
    t.SetFaceName("Absent Face 93");
    t.SetText("A");
    LONG w, h;
    EXPECT_EQ(t.GetSize(w, h), 0);
    EXPECT_GT(w, 2);
    EXPECT_EQ(t.GetSize(w, h), 0);
    const auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Absent Face 93"), std::string::npos);
    EXPECT_EQ(messages[0].rfind("CGdiText::", 0), 0u);
}

// Every text drawn asks for its font: a machine without fonts hears once which face found
// nothing, however often the text is drawn.
TEST(GdiText, NoFontAtAllIsToldOnceWithTheFace) {
    // No fonts at all are configured while this object lives.
    TestSupport::CFontConfigOf none({});
    TestSupport::CLogCapture log;
    CDIBPlane dib;
    ASSERT_EQ(dib.CreateSurface(32, 32, 32), 0);
    CGdiText t;
    t.SetFaceName("Absent Face 94");
    t.SetText("A");
    LONG w, h;
    // Five measurements and five draws must add up to a single message.
    for (int i = 0; i < 5; ++i) {
        t.GetSize(w, h);
        t.OnDraw(dib.GetDC(), 0, 0);
    }
    const auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Absent Face 94"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].rfind("CGdiText::", 0), 0u);
}

} // namespace
