/*
 * Draws text rendered into an owned text plane at the motion position, moved left by a side shift
 * so that the position marks the text's left edge, centre or right edge. Each update call renders
 * the plane and then calls Rendered, which works out the shift again from the measured width. The
 * sized form also stores the measured size, and when it draws, it scales both the drawn size and
 * the shift by the motion scales.
 */
#include "framework/widgets/Text.h"

#include "framework/movie/FixedPoint.h"
#include "framework/tasks/TaskContext.h"
#include "framework/widgets/Graphic.h"

namespace ArcBolt::GUI {

using Brim::Movie::Narrow;
using Brim::Movie::RoundShift8_64;

namespace {

// Null when the context has no draw target or its target holds nothing.
Tamberlo::IPlane* TargetOf(Brim::Task::CTaskContext& context) {
    return context.drawTarget && !context.drawTarget->IsNull() ? context.drawTarget->Get()
                                                               : nullptr;
}

} // namespace

CText::CText() : m_plane(new Tamberlo::CTextPlane(nullptr)) {
    Tamberlo::CGdiText* text = getGdiText();
    text->SetShadowOffset(0, 0);
    // Shadow offset 0 and this shadow colour are set before the first render, so the defaults
    // apply to every later update.
    text->SetShadowColor(static_cast<COLORREF>(-1));
    setFontKind(2);
    text->SetSize(14);
    text->SetColor(0xFFFFFF);
}

CText::~CText() = default;

void CText::Run(Brim::Task::CTaskContext& context) {
    if (!context.passFlag && IsVisible()) OnDraw(context);
}

void CText::OnDraw(Brim::Task::CTaskContext& context) {
    Brim::Movie::SMotionParam p;
    getMotionParam(p, true);
    // X is widened to 64 bits before the shift is taken off, then narrowed back to int.
    DrawSpriteImage(m_plane.Get(), TargetOf(context),
                    Narrow(static_cast<std::int64_t>(p.x) - m_sideShift), p.y, p.alpha, nullptr,
                    nullptr);
}

void CText::getTextSize(int& width, int& height) {
    LONG w = 0, h = 0;
    getGdiText()->GetSize(w, h);
    width = w;
    height = h;
}

void CText::Rendered() {
    LONG w = 0, h = 0;
    getGdiText()->GetSize(w, h);
    // For a text 101 wide, centre shifts by 50 (integer halving), right shifts by 101 and left by
    // 0.
    m_sideShift = m_side == kTextCentre ? w / 2 : m_side == kTextRight ? w : 0;
}

void CText::updateText() {
    m_plane->UpdateText();
    Rendered();
}

void CText::updateTextAA2() {
    m_plane->UpdateTextAA2();
    Rendered();
}

void CText::updateTextAA4() {
    m_plane->UpdateTextAA4();
    Rendered();
}

void CText::setFontKind(int kind) {
    getGdiText()->SetFace(kind);
    getGdiText()->SetWeight(kind == 2 || kind == 3 ? 700 : 300);
}

void CTextSize::Rendered() {
    CText::Rendered();
    LONG w = 0, h = 0;
    getGdiText()->GetSize(w, h);
    m_measuredWidth = w;
    m_measuredHeight = h;
}

void CTextSize::getTextSize(int& width, int& height) {
    width = m_measuredWidth;
    height = m_measuredHeight;
}

void CTextSize::OnDraw(Brim::Task::CTaskContext& context) {
    Brim::Movie::SMotionParam p;
    getMotionParam(p, true);
    // The size times the scale is shifted down 8 bits with rounding: a width of 80 at scaleX 384
    // gives 30720, then 120.
    const SIZE size{Narrow(RoundShift8_64(static_cast<std::int64_t>(m_measuredWidth) * p.scaleX)),
                    Narrow(RoundShift8_64(static_cast<std::int64_t>(m_measuredHeight) * p.scaleY))};
    // The side shift is scaled by the same X scale, so centred or right-aligned text keeps its
    // anchor as it stretches.
    const std::int64_t shift = RoundShift8_64(static_cast<std::int64_t>(p.scaleX) * m_sideShift);
    DrawSpriteImage(m_plane.Get(), TargetOf(context), Narrow(p.x - shift), p.y, p.alpha, nullptr,
                    &size);
}

} // namespace ArcBolt::GUI
