/*
 * Draws m_text into the plane's own bitmap. Render chooses between a plain path and an
 * anti-aliased path, and for vertical writing sets the text's vertical flag around the call. The
 * plain path draws straight into an XRGB bitmap. The smooth path draws white text at factor times
 * the size into a large ARGB bitmap and averages each block into alpha with the text colour. It
 * then renders the shadow through a nested CDIBTextPlane and composites it underneath. Vertical
 * renders draw into an upright temporary plane and turn it a quarter clockwise into the plane.
 * CTextRestore puts changed attributes back on every return path.
 */
#include "engine/graphics/DIBTextPlane.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace Tamberlo {

namespace {

// Puts the text's attributes back when a render leaves, however it leaves.
class CTextRestore {
public:
    // Copies the whole text at construction and copies it back in the destructor, so an early
    // return such as "return 2" still restores size, colour and shadow.
    explicit CTextRestore(CGdiText& text) : m_text(text), m_saved(text) {}
    ~CTextRestore() { m_text.Copy(m_saved); }
    CTextRestore(const CTextRestore&) = delete;
    CTextRestore& operator=(const CTextRestore&) = delete;
    const CGdiText& Saved() const { return m_saved; }

private:
    CGdiText& m_text;
    CGdiText m_saved;
};

DWORD LoadPixel(const CSurfaceInfo& s, LONG x, LONG y) {
    return PixelDetail::Load32(s.GetPixelAddress(x, y));
}

void StorePixel(CSurfaceInfo& s, LONG x, LONG y, DWORD v) {
    PixelDetail::Store32(s.GetPixelAddress(x, y), v);
}

} // namespace

CDIBTextPlane::CDIBTextPlane() = default;
CDIBTextPlane::~CDIBTextPlane() = default;

int CDIBTextPlane::DrawText() {
    return Render(1);
}

int CDIBTextPlane::DrawTextAA2() {
    return Render(2);
}

int CDIBTextPlane::DrawTextAA4() {
    return Render(4);
}

int CDIBTextPlane::Render(int factor) {
    // Horizontal renders leave the vertical flag as it is.
    if (!m_vertical) return factor == 1 ? RenderPlain(false) : RenderSmooth(factor, false);
    const BYTE before = m_text.GetVertical();
    m_text.SetVertical(1);
    const int result = factor == 1 ? RenderPlain(true) : RenderSmooth(factor, true);
    m_text.SetVertical(before);
    return result;
}

int CDIBTextPlane::RenderPlain(bool vertical) {
    LONG w, h;
    m_text.GetSize(w, h);
    if (!vertical) {
        if (CreateSurface(w, h, 32, false) != 0) return 1;
        Clear();
        m_text.OnDraw(
            GetDC(),
            LONG(std::clamp<long long>(0LL + m_x + m_text.GetLeftOverhang(), INT_MIN, INT_MAX)),
            m_y);
        return 0;
    }
    // Turned, the shadow must fall (ox, oy) away from the text as it does in horizontal text:
    // the upright picture keeps ox rows above the text and oy columns right of it for it.
    LONG shift = 0;
    // Example: w = 100, h = 20, shadow offset (2, 3) gives w = 101, h = 19 and shift = 2. The
    // plane becomes 19 x 101 and the upright one 101 x 19, with the text drawn 2 rows lower.
    if (w > 0 && h > 0 && m_text.GetShadowColor() != kNoColor) {
        const long long ox = m_text.GetShadowOffsetX(), oy = m_text.GetShadowOffsetY();
        w = LONG(std::clamp<long long>(w - ox + oy, INT_MIN, INT_MAX));
        h = LONG(std::clamp<long long>(h - oy + ox, INT_MIN, INT_MAX));
        shift = LONG(std::max<long long>(0, ox));
    }
    if (CreateSurface(h, w, 32, false) != 0) return 1;
    Clear();
    CTextRestore restore(m_text);
    // The offset is rotated against the coming quarter turn, so (ox, oy) = (2, 3) becomes (3, -2).
    m_text.SetShadowOffset(restore.Saved().GetShadowOffsetY(), -restore.Saved().GetShadowOffsetX());
    CDIBPlane upright;
    if (upright.CreateSurface(w, h, 32, false) != 0) return 2;
    upright.GetSurfaceInfo()->SetFillColor(GetSurfaceInfo()->GetFillColor());
    upright.Clear();
    m_text.OnDraw(
        upright.GetDC(),
        LONG(std::clamp<long long>(0LL + m_x + m_text.GetLeftOverhang(), INT_MIN, INT_MAX)),
        LONG(std::clamp<long long>(0LL + m_y + shift, INT_MIN, INT_MAX)));
    // The upright w x h picture lands in the plane's h x w bitmap.
    TurnClockwise(*upright.GetSurfaceInfo(), *GetSurfaceInfo(), w, h);
    return 0;
}

int CDIBTextPlane::RenderSmooth(int factor, bool vertical) {
    LONG w, h;
    m_text.GetSize(w, h);
    const long long left = m_text.GetLeftOverhang();
    // The sides are exchanged for vertical writing, and alpha makes the plane ARGB8888.
    if (CreateSurface(vertical ? h : w, vertical ? w : h, 32, true) != 0) return 1;
    Clear();
    CSurfaceInfo* own = GetSurfaceInfo();

    CTextRestore restore(m_text);
    const CGdiText& saved = restore.Saved();
    // With the shadow off, the next GetSize measures only the glyphs. White text makes every
    // colour byte carry the coverage that Downsample reads.
    m_text.SetShadowColor(kNoColor);
    // The text's own box, without the shadow's room.
    LONG textW, textH;
    m_text.GetSize(textW, textH);
    m_text.SetColor(0xFFFFFF);
    m_text.SetQuality(4);
    m_text.SetSize(factor * saved.GetFontSize());
    m_text.SetLinePitch(factor * saved.GetLinePitch());

    // Laid out at the factor times the advances of the text's own size, so that the large
    // drawing shrinks back into the box that size measures (which holds its ink).
    const LONG bigW = LONG(std::clamp<long long>(factor * 1LL * textW, 1, INT_MAX));
    const LONG bigH = LONG(std::clamp<long long>(factor * 1LL * textH, 1, INT_MAX));
    CDIBPlane big;
    if (big.CreateSurface(bigW, bigH, 32, true) != 0) return 2;
    big.GetSurfaceInfo()->SetFillColor(own->GetFillColor());
    big.Clear();
    auto scaled = [factor](long long v) {
        return LONG(std::clamp<long long>(factor * v, INT_MIN, INT_MAX));
    };
    // Both coordinates are multiplied by factor and clamped to the int range, matching the
    // enlarged font.
    m_text.OnDraw(big.GetDC(), scaled(0LL + m_x + left), scaled(m_y), factor);

    CSurfaceInfo* target = own;
    CDIBPlane upright;
    if (vertical) {
        // Set before the shadow render below copies m_text, so the shadow falls correctly after
        // the turn.
        m_text.SetShadowOffset(saved.GetShadowOffsetY(), -saved.GetShadowOffsetX());
        if (upright.CreateSurface(w, h, 32, true) != 0) return 2;
        upright.GetSurfaceInfo()->SetFillColor(own->GetFillColor());
        upright.Clear();
        target = upright.GetSurfaceInfo();
    }

    // Example: w = 60, bigW = 100, factor 2 give 50 columns.
    const LONG cols = std::min(w, bigW / factor);
    const LONG rows = std::min(h, bigH / factor);
    const COLORREF colour = saved.GetColor();
    // Swaps the red and blue bytes of the COLORREF: 0x0000FF becomes 0xFF0000.
    const DWORD pixel = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    Downsample(*big.GetSurfaceInfo(), *target, factor, cols, rows, pixel);
    // The original sizes are put back before the shadow plane copies the text. That plane enlarges
    // them again itself.
    m_text.SetSize(saved.GetFontSize());
    m_text.SetLinePitch(saved.GetLinePitch());

    if (saved.GetShadowColor() != kNoColor) {
        // The nested plane has its vertical setting off, so it renders horizontally. It uses the
        // shadow colour and no shadow of its own, and places the text at the shadow offset, which
        // is already rotated for vertical writing.
        CDIBTextPlane shadow;
        CGdiText* text = shadow.GetGdiText();
        text->Copy(m_text);
        text->SetColor(saved.GetShadowColor());
        text->SetShadowColor(kNoColor);
        shadow.SetTextPosition(text->GetShadowOffsetX(), text->GetShadowOffsetY());
        const int result = factor == 2 ? shadow.DrawTextAA2() : shadow.DrawTextAA4();
        // If the shadow render fails, the text is left without a shadow and the answer is still 0.
        if (result == 0) CompositeShadow(*target, *shadow.GetSurfaceInfo(), cols, rows);
    }
    if (vertical) TurnClockwise(*target, *own, cols, rows);
    return 0;
}

void CDIBTextPlane::Downsample(const CSurfaceInfo& src, CSurfaceInfo& dst, int factor, LONG cols,
                               LONG rows, DWORD colour) {
    // The counts are clamped to both surfaces, so the loops stay inside them.
    cols = std::min({cols, dst.GetWidth(), src.GetWidth() / factor});
    rows = std::min({rows, dst.GetHeight(), src.GetHeight() / factor});
    // Example: factor 4 gives 16 samples; eight samples of 255 and eight of 0 sum to 2040, which
    // gives alpha 127.
    const unsigned samples = unsigned(factor * factor);
    std::vector<unsigned> sums(std::size_t(std::max<LONG>(cols, 0)));
    for (LONG r = 0; r < rows; ++r) {
        std::fill(sums.begin(), sums.end(), 0u);
        // Row by row through the block's source rows: the low byte of every sample.
        for (int v = 0; v < factor; ++v) {
            // p advances 4 bytes per sample, so column c's block starts 4 * factor * c bytes into
            // the row.
            const BYTE* p = src.GetRow(factor * r + v);
            for (LONG c = 0; c < cols; ++c)
                for (int u = 0; u < factor; ++u, p += 4) sums[std::size_t(c)] += p[0];
        }
        for (LONG c = 0; c < cols; ++c)
            StorePixel(dst, c, r,
                       (DWORD(sums[std::size_t(c)] / samples) << 24) | (colour & 0xFFFFFF));
    }
}

// A pixel-by-pixel "text over shadow" operation on straight (non-premultiplied) alpha.
void CDIBTextPlane::CompositeShadow(CSurfaceInfo& text, const CSurfaceInfo& shadow, LONG cols,
                                    LONG rows) {
    cols = std::min({cols, text.GetWidth(), shadow.GetWidth()});
    rows = std::min({rows, text.GetHeight(), shadow.GetHeight()});
    for (LONG r = 0; r < rows; ++r)
        for (LONG c = 0; c < cols; ++c) {
            const DWORD t = LoadPixel(text, c, r);
            const DWORD s = LoadPixel(shadow, c, r);
            const DWORD ta = t >> 24, sa = s >> 24;
            // The shadow's share is its alpha scaled by the text's transparency. Example: ta = 128
            // and sa = 255 give under = 127 and a = 255.
            const DWORD under = sa * (255 - ta) / 255;
            const DWORD a = ta + under;
            // Pixels with no shadow showing through (under = 0), such as opaque text or an absent
            // shadow, are left as they are.
            if (a == 0 || under == 0) continue;
            DWORD out = a << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                // Each channel is the alpha-weighted mean of the two, divided by the combined
                // alpha, so the result stays straight.
                const DWORD ch = (((t >> shift) & 0xFF) * ta + ((s >> shift) & 0xFF) * under) / a;
                out |= ch << shift;
            }
            StorePixel(text, c, r, out);
        }
}

void CDIBTextPlane::TurnClockwise(const CSurfaceInfo& src, CSurfaceInfo& dst, LONG cols,
                                  LONG rows) {
    // The width is read before the clamping, because it fixes the destination column of each
    // source row.
    const LONG width = dst.GetWidth();
    cols = std::min({cols, src.GetWidth(), dst.GetHeight()});
    // rows is capped at the destination width, so width - 1 - r never goes below 0. Example: with
    // width 19, source (0, 0) goes to destination (18, 0).
    rows = std::min({rows, src.GetHeight(), width});
    for (LONG r = 0; r < rows; ++r)
        for (LONG c = 0; c < cols; ++c) StorePixel(dst, width - 1 - r, c, LoadPixel(src, c, r));
}

} // namespace Tamberlo
