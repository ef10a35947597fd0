// A Shift-JIS text with everything needed to draw it: face, height, weight, styles, line
// pitch, text, shadow and background colours, shadow offset and vertical writing.
#pragma once

#include "platform/DrawContext.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>

namespace Tamberlo {

// Face indices of CGdiText::SetFace (the interface files' GOTHIC, P_GOTHIC, MINCHO, P_MINCHO).
enum FONT_FACE : int {
    FONT_GOTHIC = 0,
    FONT_P_GOTHIC = 1,
    FONT_MINCHO = 2,
    FONT_P_MINCHO = 3,
};

// Output qualities as stored.
constexpr int DEFAULT_QUALITY = 0;
constexpr int DRAFT_QUALITY = 1;
constexpr int PROOF_QUALITY = 2;
constexpr int NONANTIALIASED_QUALITY = 3;
constexpr int ANTIALIASED_QUALITY = 4;

// Colours are 0x00BBGGRR; -1 (0xFFFFFFFF) means none.
constexpr COLORREF kNoColor = 0xFFFFFFFF;

class CGdiText {
public:
    CGdiText();
    virtual ~CGdiText();
    CGdiText(const CGdiText&) = default;
    CGdiText& operator=(const CGdiText&) = default;

    void SetText(const char* text);
    void SetText(const std::string& text) { m_text = text; }
    // Sets the font height and the line pitch.
    void SetSize(LONG height);
    void SetLinePitch(LONG pitch) { m_linePitch = pitch; }
    void SetColor(COLORREF colour) { m_color = colour; }
    void SetShadowColor(COLORREF colour) { m_shadowColor = colour; }
    void SetBackColor(COLORREF colour) { m_backColor = colour; }
    void SetWeight(LONG weight) { m_weight = weight; }
    void SetItalic(BYTE on) { m_italic = on; }
    void SetUnderline(BYTE on) { m_underline = on; }
    void SetStrikeOut(BYTE on) { m_strikeOut = on; }
    void SetShadowOffset(LONG x, LONG y) {
        m_shadowOffsetX = x;
        m_shadowOffsetY = y;
    }
    void SetVertical(BYTE on) { m_vertical = on; }
    // 0 default, 1 draft, 2 proof, 3 anti-aliased (stored 4), 4 not anti-aliased (stored 3);
    // any other index changes nothing.
    void SetQuality(int index);
    // A face of the FONT_FACE table; any other index gives an empty face name.
    void SetFace(int index);
    // Sets a face name as it stands (Shift-JIS).
    void SetFaceName(const std::string& name) { m_faceName = name; }
    void Copy(const CGdiText& other);

    const std::string& GetText() const { return m_text; }
    int GetQuality() const { return m_quality; }
    COLORREF GetColor() const { return m_color; }
    COLORREF GetShadowColor() const { return m_shadowColor; }
    COLORREF GetBackColor() const { return m_backColor; }
    LONG GetFontSize() const { return m_fontHeight; }
    LONG GetLinePitch() const { return m_linePitch; }
    LONG GetWeight() const { return m_weight; }
    BYTE GetItalic() const { return m_italic; }
    BYTE GetUnderline() const { return m_underline; }
    BYTE GetStrikeOut() const { return m_strikeOut; }
    BYTE GetVertical() const { return m_vertical; }
    LONG GetShadowOffsetX() const { return m_shadowOffsetX; }
    LONG GetShadowOffsetY() const { return m_shadowOffsetY; }
    // The face name, with a leading '@' in vertical writing.
    std::string GetFaceName() const;

    // Draws the text line by line, the first line's cell at (x, y); nothing when this
    // object's text is empty. Lines of any length are drawn whole.
    void DrawLines(HDC dc, LONG x, LONG y, const std::string& text) const;
    // Draws the shadow and then the text at (x, y). With a layout scale above 1 the font
    // height is that many times a smaller one, and the characters stand where the smaller
    // text's would, that many times as far: the smaller text enlarged, as text drawn large to
    // be smoothed down needs. GetSize measures the same way.
    void OnDraw(HDC dc, LONG x, LONG y, int layoutScale = 1) const;
    // 0 measured; 1 when the text is empty or no font can be made (both sizes then 0). The
    // width is the widest line's advances, or its glyphs' ink where that reaches further, plus
    // GetLeftOverhang; measured at layout scale 1 it holds the smoothed renders' ink too (their
    // large glyphs brought back to this size).
    int GetSize(LONG& width, LONG& height, int layoutScale = 1) const;
    // The columns of ink before the lines' start that GetSize counts in the width (a hook that
    // reaches left of its pen position): renders draw the text that far right of its position.
    LONG GetLeftOverhang() const;

private:
    // The font of the current attributes, at 1/divisor of the font height; null when none can
    // be made.
    std::shared_ptr<CFont> CreateFont(int divisor = 1) const;
    // The ink of the lines, in this text's pixels, as drawn at a layout scale: the columns
    // before the start (0 or more) and the furthest right edge. At scale 1 also the renders
    // at two and four times the size, brought back (rounded outwards).
    void MeasureInk(int layoutScale, long long& before, long long& right) const;

    std::string m_text;
    int m_quality = PROOF_QUALITY;
    COLORREF m_color = 0xFFFFFF;
    COLORREF m_shadowColor = 0x808080;
    COLORREF m_backColor = kNoColor;
    LONG m_fontHeight = 16;
    std::string m_faceName;
    LONG m_linePitch = 20;
    LONG m_weight = 300;
    BYTE m_italic = 0;
    BYTE m_underline = 0;
    BYTE m_strikeOut = 0;
    BYTE m_vertical = 0;
    LONG m_shadowOffsetX = 2;
    LONG m_shadowOffsetY = 2;
};

} // namespace Tamberlo
