/*
 * Draws an int as glyph sprites. Glyphs lists the glyph indexes right to left, OnDraw lays them
 * leftwards from the bottom-right position, and getSize sums the same glyphs. Both read the number
 * through the virtual getters, so overrides change what is drawn and measured.
 */
#include "framework/widgets/Number.h"

#include "framework/tasks/TaskContext.h"
#include "framework/widgets/Graphic.h"

#include <algorithm>
#include <cstdint>

namespace ArcBolt::GUI {

CNumber::CNumber() = default;
CNumber::~CNumber() = default;

void CNumber::Run(Brim::Task::CTaskContext& context) {
    if (!context.passFlag && IsVisible()) OnDraw(context);
}

int CNumber::Glyphs(std::array<int, 12>& out) const {
    // A 64-bit magnitude, so that the most negative number has its digits.
    const std::int64_t value = getNumber();
    // -305 gives {5, 0, 3, 10} with count 4, and zero still yields one digit through the do-while.
    // INT_MIN yields ten digits and a minus, eleven of the twelve slots.
    std::uint64_t n = static_cast<std::uint64_t>(value < 0 ? -value : value);
    int count = 0;
    do {
        out[static_cast<std::size_t>(count++)] = static_cast<int>(n % 10);
        n /= 10;
    } while (n != 0);
    if (value < 0) {
        out[static_cast<std::size_t>(count++)] = kMinusGlyph;
    } else if (IsPlusSign()) {
        out[static_cast<std::size_t>(count++)] = kPlusGlyph;
    }
    return count;
}

void CNumber::OnDraw(Brim::Task::CTaskContext& context) {
    Brim::Movie::SMotionParam p;
    getMotionParam(p, true);
    Tamberlo::IPlane* target =
        context.drawTarget && !context.drawTarget->IsNull() ? context.drawTarget->Get() : nullptr;
    std::array<int, 12> glyphs{};
    const int count = Glyphs(glyphs);
    std::int64_t x = p.x;
    for (int i = 0; i < count; ++i) {
        const int index = glyphs[static_cast<std::size_t>(i)];
        Brim::Movie::CSpriteImage& g = m_glyphs[static_cast<std::size_t>(index)];
        const RECT rect = g.GetRect();
        // x moves left by the glyph's width before drawing, so the glyph's right edge meets the
        // previous x and its bottom sits at p.y; the 64-bit sums are clamped into int.
        x -= static_cast<std::int64_t>(rect.right) - rect.left;
        const std::int64_t y = static_cast<std::int64_t>(p.y) - (rect.bottom - rect.top);
        DrawSpriteImage(g.GetPlane().IsNull() ? nullptr : g.GetPlane().Get(), target,
                        static_cast<int>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)),
                        static_cast<int>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX)),
                        p.alpha, &rect, nullptr);
        // Only digits add their offset after drawing, which shifts the next glyph: with width 8,
        // offset 1 and p.x 100, the first digit is drawn at 92 and the next one ends at 93.
        if (index < 10) x += g.GetOffsetX();
    }
}

void CNumber::getSize(int& width, int& height) {
    std::array<int, 12> glyphs{};
    const int count = Glyphs(glyphs);
    std::int64_t w = 0;
    int h = 0;
    for (int i = 0; i < count; ++i) {
        const int index = glyphs[static_cast<std::size_t>(i)];
        const Brim::Movie::CSpriteImage& g = m_glyphs[static_cast<std::size_t>(index)];
        const RECT& r = g.GetRect();
        // The width follows OnDraw's steps: each glyph's width, less each digit's offset.
        w += r.right - r.left;
        if (index < 10) w -= g.GetOffsetX();
        h = std::max(h, static_cast<int>(r.bottom - r.top));
    }
    width = static_cast<int>(std::clamp<std::int64_t>(w, INT32_MIN, INT32_MAX));
    height = h;
}

} // namespace ArcBolt::GUI
