/*
 * Keeps a text's attributes and turns them into a font, a drawing and measurements on a draw
 * context. CreateFont builds a request from the attributes, asks the shared font cache, and logs
 * the substitute face or the failure on a face's first miss. OnDraw selects the font, and a layout
 * font when scaled. It draws the shadow pass and then the text pass through DrawLines, then
 * restores the previous font. GetSize and GetLeftOverhang rely on MeasureInk. At scale 1 it also
 * measures at two and four times the height, so the size covers the smoothed renders too. Lines
 * are split at '\n' and stacked by the line pitch, not the font height.
 */
#include "engine/graphics/GdiText.h"

#include "engine/base/DebugLog.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Tamberlo {

namespace {

// Indexed by the FONT_FACE values.
const char* const kFaceNames[] = {
    "ＭＳ ゴシック",
    "ＭＳ Ｐゴシック",
    "ＭＳ 明朝",
    "ＭＳ Ｐ明朝",
};

// Calls line(start, length) for every line of text, the last one also when it is empty.
template <class F> void ForEachLine(const std::string& text, F line) {
    std::size_t start = 0;
    for (;;) {
        // For "ab\ncd" the calls are (0, 2, false) and (3, 2, true). A trailing '\n' yields an
        // empty last line.
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            line(start, text.size() - start, true);
            return;
        }
        line(start, end - start, false);
        start = end + 1;
    }
}

} // namespace

CGdiText::CGdiText() {
    // SetSize also sets the pitch to 16, so SetLinePitch must follow it to leave the pitch at 20.
    SetSize(16);
    SetLinePitch(20);
    SetFace(0);
    SetColor(0xFFFFFF);
    SetShadowColor(0x808080);
    SetBackColor(kNoColor);
    SetQuality(2);
    m_vertical = 0;
    SetWeight(300);
    SetItalic(0);
    SetUnderline(0);
    SetStrikeOut(0);
    SetShadowOffset(2, 2);
}

CGdiText::~CGdiText() = default;

void CGdiText::SetText(const char* text) {
    // A null pointer gives an empty text.
    m_text = text ? text : "";
}

void CGdiText::SetSize(LONG height) {
    m_fontHeight = height;
    // Any custom pitch is overwritten, so set it after the size.
    m_linePitch = height;
}

void CGdiText::SetQuality(int index) {
    // Indices 3 and 4 map to the swapped stored values: 3 gives ANTIALIASED_QUALITY (4) and 4
    // gives NONANTIALIASED_QUALITY (3).
    static const int kQuality[] = {DEFAULT_QUALITY, DRAFT_QUALITY, PROOF_QUALITY,
                                   ANTIALIASED_QUALITY, NONANTIALIASED_QUALITY};
    if (index >= 0 && index < 5) m_quality = kQuality[index];
}

void CGdiText::SetFace(int index) {
    const std::string name = index >= 0 && index < 4 ? kFaceNames[index] : "";
    if (name != m_faceName) m_faceName = name;
}

void CGdiText::Copy(const CGdiText& other) {
    // Every attribute is copied, the text included.
    m_text = other.m_text;
    m_quality = other.m_quality;
    m_color = other.m_color;
    m_shadowColor = other.m_shadowColor;
    m_backColor = other.m_backColor;
    m_fontHeight = other.m_fontHeight;
    m_faceName = other.m_faceName;
    m_linePitch = other.m_linePitch;
    m_weight = other.m_weight;
    m_italic = other.m_italic;
    m_underline = other.m_underline;
    m_strikeOut = other.m_strikeOut;
    m_vertical = other.m_vertical;
    m_shadowOffsetX = other.m_shadowOffsetX;
    m_shadowOffsetY = other.m_shadowOffsetY;
}

std::string CGdiText::GetFaceName() const {
    // The '@' is added only once; an empty face becomes "@".
    if (m_vertical && (m_faceName.empty() || m_faceName[0] != '@')) return "@" + m_faceName;
    return m_faceName;
}

std::shared_ptr<CFont> CGdiText::CreateFont(int divisor) const {
    FontRequest request;
    // Integer division with a divisor of at least 1, so a height of 15 at divisor 2 gives 7.
    request.height = m_fontHeight / std::max(divisor, 1);
    request.weight = m_weight;
    request.italic = m_italic != 0;
    request.antialias = m_quality == ANTIALIASED_QUALITY;
    request.faceName = GetFaceName();
    bool firstMiss = false;
    // The face without its '@' is used only in the log messages.
    const char* face = request.faceName.c_str() + (request.faceName.starts_with('@') ? 1 : 0);
    std::shared_ptr<CFont> font = CFontCache::GetInstance().CreateFont(request, &firstMiss);
    // Told once per face: every text drawn asks again.
    if (firstMiss && font)
        CDebugLog::Print("CGdiText::CreateFont フォント「%s」が無いため %s で代用",
                         face, Platform::AsIs(font->GetFamily()).c_str());
    else if (firstMiss)
        CDebugLog::Print("CGdiText::CreateFontに失敗: フォント「%s」も代わりになるフォントも"
                         "見つからないため文字を描けません",
                         face);
    return font;
}

void CGdiText::DrawLines(HDC dc, LONG x, LONG y, const std::string& text) const {
    if (m_text.empty() || !dc) return;
    // Kept in long long so adding the pitch never overflows. Lines whose top falls outside int
    // range are skipped but still move the next line down.
    long long top = y;
    ForEachLine(text, [&](std::size_t start, std::size_t length, bool) {
        if (top >= INT_MIN && top <= INT_MAX)
            dc->TextOut(x, LONG(top), text.data() + start, length);
        top += m_linePitch;
    });
}

void CGdiText::OnDraw(HDC dc, LONG x, LONG y, int layoutScale) const {
    if (m_text.empty() || !dc) return;
    std::shared_ptr<CFont> font = CreateFont();
    if (!font) return;
    // The previous font is saved to be selected again at the end.
    std::shared_ptr<CFont> previous = dc->SelectFont(font);
    if (layoutScale > 1) dc->SetLayoutFont(CreateFont(layoutScale), layoutScale);
    dc->SetLineDecoration(m_underline != 0, m_strikeOut != 0);
    auto setBackground = [&] {
        if (m_backColor == kNoColor) {
            dc->SetBkMode(TRANSPARENT);
        } else {
            dc->SetBkMode(OPAQUE);
            dc->SetBkColor(m_backColor);
        }
    };
    const bool shadow = m_shadowColor != kNoColor;
    // The shadow is drawn first so that the text lands on top of it.
    if (shadow) {
        dc->SetTextColor(m_shadowColor);
        setBackground();
        DrawLines(dc, x + m_shadowOffsetX, y + m_shadowOffsetY, m_text);
    }
    if (m_color != kNoColor) {
        // With a shadow, the shadow pass has already painted the background. The text pass then
        // goes transparent so it does not paint over the shadow.
        if (!shadow)
            setBackground();
        else if (m_backColor != kNoColor)
            dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(m_color);
        DrawLines(dc, x, y, m_text);
    }
    // The layout font is reset and the previous font put back, leaving the context as it was
    // found.
    dc->SetLayoutFont(nullptr, 1);
    dc->SelectFont(previous);
}

void CGdiText::MeasureInk(int layoutScale, long long& before, long long& right) const {
    // Both start at 0, and every update is a max, so neither is ever negative.
    before = right = 0;
    // The text drawn with its own font, laid out at scale times the advances of 1/scale of
    // that height; ink in its own pixels.
    auto ink = [](const CGdiText& text, int scale, long long& left, long long& end, bool render) {
        left = end = 0;
        std::shared_ptr<CFont> font = text.CreateFont();
        if (!font) return;
        CDrawContext dc;
        dc.SelectFont(font);
        if (scale > 1) dc.SetLayoutFont(text.CreateFont(scale), scale);
        ForEachLine(text.m_text, [&](std::size_t start, std::size_t length, bool) {
            long long l, r;
            dc.GetTextInk(text.m_text.data() + start, length, l, r, render);
            // A line with no ink, such as an empty one, does not widen the result.
            if (l == r) return;
            left = std::min(left, l);
            end = std::max(end, r);
        });
    };
    auto take = [&](long long left, long long end, int scale) {
        // Outwards: a partly covered column of the smaller picture is kept.
        before = std::max(before, (-left + scale - 1) / scale);
        right = std::max(right, (end + scale - 1) / scale);
    };
    long long left, end;
    ink(*this, layoutScale, left, end, true);
    take(left, end, 1);
    // Scaled measuring takes only its own scale; the enlarged passes are added at scale 1 only.
    if (layoutScale != 1) return;
    for (int factor : {2, 4}) {
        // As the smoothed renders draw it: anti-aliased, at the factor times the height.
        CGdiText large(*this);
        large.m_quality = ANTIALIASED_QUALITY;
        // Clamped so that a huge height cannot overflow when it is doubled or quadrupled.
        large.m_fontHeight =
            LONG(std::clamp<long long>(factor * 1LL * m_fontHeight, INT_MIN, INT_MAX));
        // Only measured: a plain render never draws these glyphs.
        ink(large, factor, left, end, false);
        take(left, end, factor);
    }
}

LONG CGdiText::GetLeftOverhang() const {
    if (m_text.empty()) return 0;
    long long before, right;
    MeasureInk(1, before, right);
    // Clamped so the result fits a LONG.
    return LONG(std::min<long long>(before, INT_MAX));
}

int CGdiText::GetSize(LONG& width, LONG& height, int layoutScale) const {
    width = height = 0;
    if (m_text.empty()) return 1;
    std::shared_ptr<CFont> font = CreateFont();
    if (!font) return 1;
    CDrawContext dc;
    dc.SelectFont(font);
    if (layoutScale > 1) dc.SetLayoutFont(CreateFont(layoutScale), layoutScale);
    // The ink first: it renders the glyphs, whose advances the extents then take as they are.
    long long before, inkRight;
    MeasureInk(layoutScale, before, inkRight);
    long long maxWidth = 0, total = 0, lastHeight = 0;
    ForEachLine(m_text, [&](std::size_t start, std::size_t length, bool last) {
        SIZE extent;
        dc.GetTextExtentPoint(m_text.data() + start, length, extent);
        long long cx = extent.cx;
        // Italic adds a quarter of the height, for example 4 pixels at height 16.
        if (m_italic) cx += m_fontHeight / 4;
        maxWidth = std::max(maxWidth, cx);
        // Every line but the last adds the pitch, and the last adds its own cell height. Three
        // lines with pitch 20 and cell height 16 give 56.
        if (last)
            lastHeight = extent.cy;
        else
            total += m_linePitch;
    });
    // The width is the wider of the advances and the ink, plus the ink before the start.
    maxWidth = std::max(maxWidth, inkRight) + before;
    long long h = total + lastHeight;
    // The shadow offset is added only when a shadow is drawn; a negative offset shrinks the size.
    if (m_shadowColor != kNoColor) {
        maxWidth += m_shadowOffsetX;
        h += m_shadowOffsetY;
    }
    auto clamp = [](long long v) { return LONG(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    width = clamp(maxWidth);
    height = clamp(h);
    return 0;
}

} // namespace Tamberlo
