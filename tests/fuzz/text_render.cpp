// Arbitrary bytes as a text and its attributes, measured and rendered in every mode.
#include "engine/graphics/DIBTextPlane.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    using namespace Tamberlo;
    const int height = int(int8_t(data[0])) % 40; // -39..39, 0 the default
    const uint8_t flags = data[1];
    const int mode = data[2] % 3;
    const int face = data[3] % 6;
    std::string text(reinterpret_cast<const char*>(data + 4), std::min<size_t>(size - 4, 200));
    text = text.c_str(); // SetText takes a zero-terminated text

    CDIBTextPlane plane;
    CGdiText* t = plane.GetGdiText();
    t->SetText(text);
    t->SetSize(height);
    t->SetFace(face);
    t->SetItalic(flags & 1);
    t->SetUnderline(flags & 2);
    t->SetStrikeOut(flags & 4);
    t->SetWeight(flags & 8 ? 700 : 400);
    if (flags & 16) t->SetShadowColor(kNoColor);
    if (flags & 32) t->SetBackColor(0x204060);
    const LONG ox = (flags >> 6) & 1 ? -3 : 2, oy = 2;
    t->SetShadowOffset(ox, oy);
    plane.SetVertical((flags >> 7) & 1);

    const bool vertical = (flags >> 7) & 1;
    LONG w = 0, h = 0;
    t->SetVertical(vertical); // measured with the vertical face, as the render does
    const int measured = t->GetSize(w, h);
    t->SetVertical(0);
    if ((measured == 0) != !text.empty()) std::abort();
    const int result = mode == 0   ? plane.DrawText()
                       : mode == 1 ? plane.DrawTextAA2()
                                   : plane.DrawTextAA4();
    if (text.empty() && result != 1) std::abort();
    if (result == 0) {
        LONG pw = 0, ph = 0;
        plane.GetSize(pw, ph);
        // Plain vertical text with a shadow makes room for it on the turned picture's right.
        const LONG turn = vertical && mode == 0 && !(flags & 16) ? ox - oy : 0;
        if (pw != (vertical ? h + turn : w) || ph != (vertical ? w - turn : h)) std::abort();
    }
    return 0;
}
