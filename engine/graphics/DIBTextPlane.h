// A DIB plane that renders a CGdiText into its pixels: plainly (XRGB8888) or anti-aliased by
// drawing at two or four times the size and averaging the blocks into the alpha of an
// ARGB8888 image with the shadow composited under it; horizontally or turned for vertical
// writing.
#pragma once

#include "engine/graphics/DIBPlane.h"
#include "engine/graphics/GdiText.h"

namespace Tamberlo {

class CDIBTextPlane : public CDIBPlane {
public:
    CDIBTextPlane();
    ~CDIBTextPlane() override;

    CGdiText* GetGdiText() { return &m_text; }
    // Where the text is drawn inside the image.
    void SetTextPosition(LONG x, LONG y) {
        m_x = x;
        m_y = y;
    }
    void SetVertical(BYTE on) { m_vertical = on; }

    // Each makes the plane's bitmap anew at the text's size (exchanged in vertical writing):
    // 0 rendered; 1 the plane's bitmap could not be made (also for an empty text); 2 a
    // temporary bitmap could not be made. The text's attributes are as before afterwards.
    int DrawText();
    int DrawTextAA2();
    int DrawTextAA4();

    // dst(c, r) = (average of the low bytes of the factor x factor block of src at
    // (factor c, factor r)) << 24 | colour, for r < rows and c < cols. Both 32-bit surfaces.
    static void Downsample(const CSurfaceInfo& src, CSurfaceInfo& dst, int factor, LONG cols,
                           LONG rows, DWORD colour);
    // Puts the ARGB8888 text over the ARGB8888 shadow, into text, for r < rows and c < cols
    // inside the shadow.
    static void CompositeShadow(CSurfaceInfo& text, const CSurfaceInfo& shadow, LONG cols,
                                LONG rows);
    // dst(dst width - 1 - r, c) = src(c, r) for r < rows and c < cols: a quarter turn right
    // of 32-bit pixels.
    static void TurnClockwise(const CSurfaceInfo& src, CSurfaceInfo& dst, LONG cols, LONG rows);

private:
    int RenderPlain(bool vertical);
    int RenderSmooth(int factor, bool vertical);
    // Sets the text's vertical flag for a vertical render and restores it afterwards.
    int Render(int factor);

    CGdiText m_text;
    LONG m_x = 0;
    LONG m_y = 0;
    BYTE m_vertical = 0;
};

} // namespace Tamberlo
