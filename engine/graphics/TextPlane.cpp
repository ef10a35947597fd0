/*
 * Each update sizes this plane's surface to the text, draws the text into a temporary DIB plane in
 * the chosen mode, then copies that image onto the surface; OnRestore repeats the last mode that
 * rendered.
 */
#include "engine/graphics/TextPlane.h"

#include "engine/graphics/DIBTextPlane.h"
#include "platform/MemoryShortage.h"

#include <utility>

namespace Tamberlo {

CTextPlane::CTextPlane(CFastDraw* owner) : CFastPlane(owner) {}

CTextPlane::~CTextPlane() = default;

int CTextPlane::UpdateText() {
    return Render(RENDER_PLAIN);
}

int CTextPlane::UpdateTextAA2() {
    return Render(RENDER_AA2);
}

int CTextPlane::UpdateTextAA4() {
    return Render(RENDER_AA4);
}

int CTextPlane::OnRestore() {
    // m_mode stays RENDER_NONE until a render succeeds, so a plane that has never rendered is left
    // alone.
    return m_mode == RENDER_NONE ? 0 : Render(m_mode);
}

int CTextPlane::Render(int mode) {
    // A game ending for want of memory shows no more texts: their measure and glyphs would only
    // hold its end up.
    if (Platform::IsEndingForShortage()) return 1;
    LONG width = 0, height = 0;
    m_text.GetSize(width, height);
    // Vertical text takes its width and height swapped, so the surface gets the rotated size.
    if (m_vertical) std::swap(width, height);
    // Anti-aliased modes ask for an alpha surface; on failure this returns 1 and m_mode stays as
    // it was.
    if (CreateSurface(width, height, mode != RENDER_PLAIN) != 0) return 1;

    CDIBTextPlane dib;
    dib.GetGdiText()->Copy(m_text);
    // Only plain mode passes this plane's fill colour to the DIB.
    if (mode == RENDER_PLAIN) dib.GetSurfaceInfo()->SetFillColor(GetFillColor());
    dib.SetTextPosition(m_x, m_y);
    dib.SetVertical(m_vertical);
    switch (mode) {
    case RENDER_PLAIN:
        dib.DrawText();
        break;
    case RENDER_AA2:
        dib.DrawTextAA2();
        break;
    default:
        dib.DrawTextAA4();
        break;
    }
    BltInfo info;
    GetSurfaceInfo()->Blt(BLT_COPY, dib.GetSurfaceInfo(), &info, nullptr);
    m_mode = mode;
    return 0;
}

} // namespace Tamberlo
