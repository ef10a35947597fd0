/*
 * Draws and measures Shift-JIS text in a pixel buffer the caller owns. Each text call decodes the
 * bytes with DecodeCp932 and turns two-byte characters in a vertical font. It then steps a pen by
 * each glyph's advance, or by Advance when a layout font is set. TextOut gathers the glyphs and
 * the width first, then fills the opaque background, plots each glyph's coverage and draws the
 * decoration bars over the same width. Plot and GetPixel share the pixel layouts of each depth.
 */
#include "platform/DrawContext.h"

#include "platform/Cp932Decoder.h"

#include <algorithm>
#include <climits>
#include <vector>

void CDrawContext::SetTarget(BYTE* bits, LONG pitch, LONG width, LONG height, int bitsPerPixel) {
    m_bits = bits;
    m_pitch = pitch;
    // Without a buffer the size becomes 0, so FillRect clips everything away and GetPixel answers
    // CLR_INVALID.
    m_width = bits ? width : 0;
    m_height = bits ? height : 0;
    m_bitsPerPixel = bitsPerPixel;
}

std::shared_ptr<CFont> CDrawContext::SelectFont(std::shared_ptr<CFont> font) {
    std::swap(font, m_font);
    return font;
}

void CDrawContext::SetLayoutFont(std::shared_ptr<CFont> font, int scale) {
    m_layoutFont = std::move(font);
    // A scale below 1 is raised to 1. Without a layout font the scale is 1, so Advance and
    // CellHeight give the selected font's own values.
    m_layoutScale = m_layoutFont ? std::max(scale, 1) : 1;
}

long long CDrawContext::Advance(char32_t code, bool upright) const {
    CFont& spacing = m_layoutFont ? *m_layoutFont : *m_font;
    // At scale 2 with a layout advance of 7, a character takes 14. The product is formed in 64
    // bits, so a large scale cannot overflow int.
    return m_layoutScale * 1LL * spacing.GetAdvance(code, upright);
}

long long CDrawContext::CellHeight() const {
    return m_layoutScale * 1LL * (m_layoutFont ? *m_layoutFont : *m_font).GetCellHeight();
}

COLORREF CDrawContext::SetTextColor(COLORREF colour) {
    std::swap(colour, m_textColor);
    return colour;
}

COLORREF CDrawContext::SetBkColor(COLORREF colour) {
    std::swap(colour, m_bkColor);
    return colour;
}

int CDrawContext::SetBkMode(int mode) {
    std::swap(mode, m_bkMode);
    return mode;
}

bool CDrawContext::GetTextExtentPoint(const char* text, std::size_t size, SIZE& extent) const {
    extent = {0, 0};
    if (!m_font) return false;
    long long width = 0;
    for (const Cp932Char& c : DecodeCp932(text, size))
        width += Advance(c.code, !(m_font->IsVertical() && c.size == 2));
    // The sum is kept in 64 bits and cut at INT_MAX, so a long text cannot wrap the LONG.
    extent.cx = LONG(std::min<long long>(width, INT_MAX));
    extent.cy = LONG(std::min<long long>(CellHeight(), INT_MAX));
    return true;
}

bool CDrawContext::GetTextInk(const char* text, std::size_t size, long long& left, long long& right,
                              bool render) const {
    left = right = 0;
    if (!m_font) return false;
    int reachLeft = 0, reachRight = 0;
    // The reach-based path is taken only when measuring without render, with a layout font set,
    // and when the font gives a reach; that path treats every glyph as upright.
    if (!render && m_layoutFont && m_font->GetInkReach(reachLeft, reachRight))
        return GetTextInkByReach(text, size, reachLeft, reachRight, left, right);
    long long pen = 0;
    bool any = false;
    for (const Cp932Char& c : DecodeCp932(text, size)) {
        const bool upright = !(m_font->IsVertical() && c.size == 2);
        // With render the full glyph is fetched and its box taken; without it, only the box is
        // asked of the font.
        const GlyphImage box = render ? m_font->GetGlyph(c.code, upright)->Box()
                                      : m_font->GetGlyphBox(c.code, upright);
        if (box.width > 0 && box.height > 0) {
            const long long from = pen + box.left, to = from + box.width;
            // The first glyph with ink sets both edges and later ones only widen them. Glyphs with
            // an empty box still move the pen.
            left = any ? std::min(left, from) : from;
            right = any ? std::max(right, to) : to;
            any = true;
        }
        pen += m_layoutFont ? Advance(c.code, upright) : box.advance;
    }
    return true;
}

bool CDrawContext::GetTextInkByReach(const char* text, std::size_t size, int reachLeft,
                                     int reachRight, long long& left, long long& right) const {
    // Upright glyphs at the layout font's pens. A glyph whose reach from its pen cannot pass
    // the edge already found is not measured: from the start for the left edge, from the end
    // for the right one.
    const std::vector<Cp932Char> chars = DecodeCp932(text, size);
    std::vector<long long> pens(chars.size());
    long long pen = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        pens[i] = pen;
        pen += Advance(chars[i].code, true);
    }
    bool any = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // A glyph is skipped when its furthest reach left of its pen cannot go below the edge
        // found. With left at 10 and reachLeft -2, a pen at 12 or more is skipped.
        if (any && pens[i] + reachLeft >= left) continue;
        const GlyphImage box = m_font->GetGlyphBox(chars[i].code, true);
        if (box.width <= 0 || box.height <= 0) continue;
        const long long from = pens[i] + box.left;
        left = any ? std::min(left, from) : from;
        any = true;
    }
    // No glyph has ink: both edges stay 0 and the right-hand pass is not needed.
    if (!any) return true;
    any = false;
    for (std::size_t i = chars.size(); i-- > 0;) {
        // The same pruning runs from the end: a glyph whose pen plus reachRight cannot pass the
        // right edge found is skipped.
        if (any && pens[i] + reachRight <= right) continue;
        const GlyphImage box = m_font->GetGlyphBox(chars[i].code, true);
        if (box.width <= 0 || box.height <= 0) continue;
        const long long to = pens[i] + box.left + box.width;
        right = any ? std::max(right, to) : to;
        any = true;
    }
    return true;
}

bool CDrawContext::TextOut(LONG x, LONG y, const char* text, std::size_t size) {
    if (!m_font) return false;
    const std::vector<Cp932Char> chars = DecodeCp932(text, size);
    const long long cell = CellHeight();
    long long width = 0;
    std::vector<std::shared_ptr<const GlyphImage>> glyphs;
    std::vector<long long> advances;
    glyphs.reserve(chars.size());
    advances.reserve(chars.size());
    for (const Cp932Char& c : chars) {
        const bool upright = !(m_font->IsVertical() && c.size == 2);
        glyphs.push_back(m_font->GetGlyph(c.code, upright));
        // Each advance is stored so that the drawing loop steps the pen exactly as the width was
        // summed.
        advances.push_back(m_layoutFont ? Advance(c.code, upright) : glyphs.back()->advance);
        width += advances.back();
    }
    // The right end is cut at INT_MAX; the background, underline and strike-out all span from x to
    // it.
    const long long right = std::min<long long>(x + width, INT_MAX);
    if (m_bkMode == OPAQUE)
        FillRect({x, y, LONG(right), LONG(std::min<long long>(y + cell, INT_MAX))}, m_bkColor);
    if (!m_bits) return true;
    long long pen = x;
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        const GlyphImage* glyph = glyphs[k].get();
        // The pen only moves right, so once it reaches the target's right edge the remaining
        // glyphs are not drawn.
        if (pen >= m_width) break;
        for (int j = 0; j < glyph->height; ++j) {
            const long long py = y + 0LL + glyph->top + j;
            if (py < 0 || py >= m_height) continue;
            const unsigned char* row = glyph->coverage.data() + std::size_t(j) * glyph->width;
            // Only the columns inside the target.
            const long long first = pen + glyph->left;
            // The columns are clipped to the target. A glyph 10 wide starting at x = -3, on a
            // target 5 wide, draws columns 3..7 only, at x 0..4.
            const int from = int(std::clamp<long long>(-first, 0, glyph->width));
            const int to = int(std::clamp<long long>(m_width - first, 0, glyph->width));
            for (int i = from; i < to; ++i)
                if (row[i]) Plot(LONG(first + i), LONG(py), m_textColor, row[i]);
        }
        pen += advances[k];
    }
    if (m_underline)
        FillRect({x, LONG(y + m_font->GetUnderlineTop()), LONG(right),
                  LONG(y + m_font->GetUnderlineTop() + m_font->GetUnderlineThickness())},
                 m_textColor);
    if (m_strikeOut)
        FillRect({x, LONG(y + m_font->GetStrikeOutTop()), LONG(right),
                  LONG(y + m_font->GetStrikeOutTop() + m_font->GetStrikeOutThickness())},
                 m_textColor);
    return true;
}

void CDrawContext::FillRect(const RECT& rect, COLORREF colour) {
    // Clipped on all sides, so Plot is only reached inside the target; an empty or reversed rect
    // draws nothing.
    const LONG left = std::max<LONG>(rect.left, 0), top = std::max<LONG>(rect.top, 0);
    const LONG right = std::min(rect.right, m_width), bottom = std::min(rect.bottom, m_height);
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x) Plot(x, y, colour, 255);
}

void CDrawContext::Plot(LONG x, LONG y, COLORREF colour, int coverage) {
    BYTE* row = m_bits + std::ptrdiff_t(y) * m_pitch;
    int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    if (coverage < 255) {
        const COLORREF under = GetPixel(x, y);
        auto mix = [coverage](int top, int bottom) {
            // Blend in 0..255: coverage 128 of a channel at 255 over 0 gives 128.
            return (top * coverage + bottom * (255 - coverage)) / 255;
        };
        r = mix(r, under & 0xFF);
        g = mix(g, (under >> 8) & 0xFF);
        b = mix(b, (under >> 16) & 0xFF);
    }
    switch (m_bitsPerPixel) {
    case 32: {
        BYTE* p = row + std::ptrdiff_t(x) * 4;
        p[0] = BYTE(b);
        p[1] = BYTE(g);
        p[2] = BYTE(r);
        p[3] = 0;
        break;
    }
    case 24: {
        BYTE* p = row + std::ptrdiff_t(x) * 3;
        p[0] = BYTE(b);
        p[1] = BYTE(g);
        p[2] = BYTE(r);
        break;
    }
    case 15:
    case 16: {
        BYTE* p = row + std::ptrdiff_t(x) * 2;
        // Both 15 and 16 bits are stored as 5-5-5. Each channel keeps its top 5 bits, red is
        // highest, and the top bit is 0.
        const WORD w = WORD(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        p[0] = BYTE(w);
        p[1] = BYTE(w >> 8);
        break;
    }
    default:
        break;
    }
}

COLORREF CDrawContext::GetPixel(LONG x, LONG y) const {
    if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
    const BYTE* row = m_bits + std::ptrdiff_t(y) * m_pitch;
    switch (m_bitsPerPixel) {
    case 32:
    case 24: {
        const BYTE* p = row + std::ptrdiff_t(x) * (m_bitsPerPixel / 8);
        // The bytes are blue, green, red in memory, so they are reassembled as 0x00BBGGRR.
        return p[2] | (DWORD(p[1]) << 8) | (DWORD(p[0]) << 16);
    }
    case 15:
    case 16: {
        const BYTE* p = row + std::ptrdiff_t(x) * 2;
        const WORD w = WORD(p[0] | (p[1] << 8));
        // Widens 5 bits to 8 by repeating the top bits: 31 becomes 255 and 16 becomes 132.
        auto widen = [](int v) { return (v << 3) | (v >> 2); };
        return widen((w >> 10) & 31) | (DWORD(widen((w >> 5) & 31)) << 8) |
               (DWORD(widen(w & 31)) << 16);
    }
    default:
        return CLR_INVALID;
    }
}

void CDrawContext::SetPixel(LONG x, LONG y, COLORREF colour) {
    // Plot does no bounds check of its own, so a single pixel is checked here.
    if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    Plot(x, y, colour, 255);
}
