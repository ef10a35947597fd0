// A small drawing context for text output: a target pixel buffer, a selected font, the text
// and background colours and the background mode.
#pragma once

#include "platform/FontCache.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <memory>

// A colour as 0x00BBGGRR.
using COLORREF = DWORD;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Background modes.
constexpr int TRANSPARENT = 1; // glyphs only
constexpr int OPAQUE = 2;      // the line's cell is filled with the background colour first

class CDrawContext {
public:
    // The buffer drawn into: rows top down, 16 (5-5-5), 24 or 32 bits per pixel (bytes blue,
    // green, red, then a byte written as 0). Other depths are measured but not drawn into.
    void SetTarget(BYTE* bits, LONG pitch, LONG width, LONG height, int bitsPerPixel);

    // Selects a font and answers the one selected before.
    std::shared_ptr<CFont> SelectFont(std::shared_ptr<CFont> font);
    const std::shared_ptr<CFont>& GetFont() const { return m_font; }
    // Lays the characters out at scale times the advances and cell height of another font (the
    // same face at 1/scale of the size) instead of the selected font's own, so that text drawn
    // large keeps the proportions of the small size. Null: the selected font's own.
    void SetLayoutFont(std::shared_ptr<CFont> font, int scale);
    // Underline and strike-out, drawn as bars under and through the text.
    void SetLineDecoration(bool underline, bool strikeOut) {
        m_underline = underline;
        m_strikeOut = strikeOut;
    }

    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);
    int SetBkMode(int mode);

    // Draws size bytes of Shift-JIS text with the left top of its cell at (x, y), clipped to
    // the target. In a vertical font, two-byte characters are turned a quarter left. false
    // without a font.
    bool TextOut(LONG x, LONG y, const char* text, std::size_t size);
    // The width (sum of the advances) and the cell height of the text; false without a font.
    bool GetTextExtentPoint(const char* text, std::size_t size, SIZE& extent) const;
    // The columns TextOut's glyph images cover, from the pen's start: [left, right). A glyph
    // may reach before its pen position or past its advance. Both 0 when no glyph has an
    // image; false without a font. Without render, glyphs not drawn yet are only measured
    // (for text measured but not drawn in this font).
    bool GetTextInk(const char* text, std::size_t size, long long& left, long long& right,
                    bool render = true) const;

    // CLR_INVALID outside the target.
    COLORREF GetPixel(LONG x, LONG y) const;
    void SetPixel(LONG x, LONG y, COLORREF colour);
    // Fills the part of rect inside the target.
    void FillRect(const RECT& rect, COLORREF colour);

private:
    // coverage 0..255 of colour over the pixel.
    void Plot(LONG x, LONG y, COLORREF colour, int coverage);
    // GetTextInk of glyphs not drawn, with the font's reach from GetInkReach.
    bool GetTextInkByReach(const char* text, std::size_t size, int reachLeft, int reachRight,
                           long long& left, long long& right) const;
    // The room one character takes on the line, and the line's height.
    long long Advance(char32_t code, bool upright) const;
    long long CellHeight() const;

    BYTE* m_bits = nullptr;
    LONG m_pitch = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    int m_bitsPerPixel = 0;
    std::shared_ptr<CFont> m_font;
    std::shared_ptr<CFont> m_layoutFont;
    int m_layoutScale = 1;
    bool m_underline = false;
    bool m_strikeOut = false;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = 0xFFFFFF;
    int m_bkMode = OPAQUE;
};

// Handle form of a drawing context.
using HDC = CDrawContext*;
