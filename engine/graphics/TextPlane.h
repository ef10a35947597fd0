// A plane whose image is a text: it holds a CGdiText and renders it into its own surface when
// asked, plainly or anti-aliased, and again after a display change.
#pragma once

#include "engine/graphics/FastPlane.h"
#include "engine/graphics/GdiText.h"

namespace Tamberlo {

class CTextPlane : public CFastPlane {
public:
    // Render modes.
    enum : int { RENDER_NONE = 0, RENDER_PLAIN = 1, RENDER_AA2 = 2, RENDER_AA4 = 3 };

    explicit CTextPlane(CFastDraw* owner = nullptr);
    ~CTextPlane() override;

    // The text and its attributes; changing them does not render.
    CGdiText* GetGdiText() { return &m_text; }

    // Each renders the text into the plane, which takes the text's size: the screen's type
    // for the plain mode, its alpha twin for the anti-aliased ones. 0 rendered; 1 the
    // surface could not be made (also for an empty text, and once the process is ending for
    // want of memory: nothing is rendered; the last mode is then kept).
    int UpdateText();
    int UpdateTextAA2();
    int UpdateTextAA4();
    // Renders again in the last mode; 0 without rendering when there was none.
    int OnRestore() override;
    int GetRenderMode() const { return m_mode; }

private:
    int Render(int mode);

    CGdiText m_text;
    LONG m_x = 0;
    LONG m_y = 0;
    BYTE m_vertical = 0;
    int m_mode = RENDER_NONE;
};

} // namespace Tamberlo
