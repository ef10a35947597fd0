// A number drawn from twelve glyph sprites: digits 0 to 9, the minus sign and the plus sign.
#pragma once

#include "framework/definition/SpriteImage.h"
#include "framework/tasks/DrawTask.h"

#include <array>

namespace ArcBolt::GUI {

class CNumber : public Brim::Movie::CDrawTask {
public:
    static constexpr int kGlyphs = 12;
    static constexpr int kMinusGlyph = 10;
    static constexpr int kPlusGlyph = 11;

    CNumber();
    ~CNumber() override;

    // Draw pass only: OnDraw while visible.
    void Run(Brim::Task::CTaskContext& context) override;
    // The position is the number's bottom-right corner; digits go right to left.
    void OnDraw(Brim::Task::CTaskContext& context) override;
    void getSize(int& width, int& height) override;
    void getDrawSize(int& width, int& height) override { getSize(width, height); }

    virtual int getNumber() const { return m_number; }
    virtual void setNumber(int number) { m_number = number; }
    virtual bool IsPlusSign() const { return m_plusSign; }
    virtual void setPlusSign(bool flag) { m_plusSign = flag; }

    Brim::Movie::CSpriteImage& getGlyph(int index) {
        return m_glyphs.at(static_cast<std::size_t>(index));
    }

private:
    // The glyph indexes drawn right to left (digits, then the sign or -1); answers the count.
    int Glyphs(std::array<int, 12>& out) const;

    int m_number = 0;
    bool m_plusSign = false;
    std::array<Brim::Movie::CSpriteImage, kGlyphs> m_glyphs;
};

} // namespace ArcBolt::GUI
