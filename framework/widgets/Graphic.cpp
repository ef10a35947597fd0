/*
 * Draws a sprite into the context's draw target in several ways. CGraphic draws at its global
 * position alone, and CGraphicSize stretches by the global scales. The rotating classes use morph
 * points from the surface library, and CGraphicAffine carries the corners through every parent
 * level's own values. Each draw type draws nothing unless both planes have a valid surface.
 * DrawSpriteImage is the shared straight blit, and CreateGraphic picks the class for a draw type.
 */
#include "framework/widgets/Graphic.h"

#include "engine/base/SinTable.h"
#include "engine/blit/morph/MorphInfo.h"
#include "framework/movie/FixedPoint.h"
#include "framework/tasks/TaskContext.h"

#include <algorithm>

namespace ArcBolt::GUI {

using Brim::Movie::Narrow;
using Brim::Movie::RoundShift16_64;
using Brim::Movie::RoundShift8_64;
using Brim::Movie::SMotionParam;
using Tamberlo::CSurfaceInfo;
using Tamberlo::IPlane;

namespace {

CSurfaceInfo* SurfaceOf(IPlane* plane) {
    if (!plane) return nullptr;
    CSurfaceInfo* info = plane->GetSurfaceInfo();
    // A plane without surface info, or with an invalid one, counts as having no surface.
    return info && info->IsValid() ? info : nullptr;
}

bool HasAlpha(Tamberlo::ESurfaceType type) {
    // Source types from SURFACE_RGB565A4 to SURFACE_ABGR8888 inclusive take the alpha and blend
    // blits; all other types take the key variants.
    return type >= Tamberlo::SURFACE_RGB565A4 && type <= Tamberlo::SURFACE_ABGR8888;
}

std::int32_t ClampAlpha(std::int64_t alpha) {
    // Values outside 0..255 are pinned, e.g. 300 becomes 255 and -4 becomes 0.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(alpha, 0, 255));
}

// h(a × b) in 64 bits.
std::int32_t ScaleOf(std::int64_t a, std::int64_t b) {
    return Narrow(RoundShift8_64(a * b));
}

} // namespace

int DrawSpriteImage(IPlane* src, IPlane* dst, int x, int y, int alpha, const RECT* srcRect,
                    const SIZE* dstSize) {
    CSurfaceInfo* source = SurfaceOf(src);
    // Answers 1 when either plane has no valid surface; otherwise it answers whatever Blt answers.
    if (!source || !SurfaceOf(dst)) return 1;
    const POINT pos{x, y};
    Tamberlo::BltInfo info;
    info.dstPos = &pos;
    info.dstSize = dstSize;
    info.srcRect = srcRect;
    const bool alphaSource = HasAlpha(source->GetSurfaceType());
    const std::int32_t a = ClampAlpha(alpha);
    // A fully opaque draw needs no rate. Any lower alpha blends with the clamped value as the
    // rate, so alpha 0 still goes through the blend blit.
    if (a == 255) {
        return dst->Blt(alphaSource ? Tamberlo::BLT_ALPHA : Tamberlo::BLT_COPY_KEY, source, &info,
                        nullptr);
    }
    Tamberlo::BltParam rate = a;
    return dst->Blt(alphaSource ? Tamberlo::BLT_BLEND : Tamberlo::BLT_BLEND_KEY, source, &info,
                    &rate);
}

CGraphic::CGraphic() = default;

CGraphic::~CGraphic() = default;

void CGraphic::Run(Brim::Task::CTaskContext& context) {
    // Replaces the pass dispatch: the update pass does nothing, whatever the valid flag says.
    if (!context.passFlag && IsVisible()) OnDraw(context);
}

IPlane* CGraphic::Target(Brim::Task::CTaskContext& context) {
    // Null when the context has no draw target holder or the holder is empty; DrawSpriteImage then
    // draws nothing.
    if (!context.drawTarget || context.drawTarget->IsNull()) return nullptr;
    return context.drawTarget->Get();
}

SMotionParam CGraphic::Global() {
    SMotionParam p;
    // The own values composed with each parent's through getMotionParam.
    getMotionParam(p, true);
    return p;
}

void CGraphic::OnDraw(Brim::Task::CTaskContext& context) {
    const SMotionParam p = Global();
    const RECT rect = m_sprite.GetRect();
    // The sprite's offset point lands on the global position; scale and angle are not applied
    // here. The offsets are taken away in 64 bits before narrowing.
    DrawSpriteImage(m_sprite.GetPlane().IsNull() ? nullptr : m_sprite.GetPlane().Get(),
                    Target(context), Narrow(static_cast<std::int64_t>(p.x) - m_sprite.GetOffsetX()),
                    Narrow(static_cast<std::int64_t>(p.y) - m_sprite.GetOffsetY()), p.alpha, &rect,
                    nullptr);
}

void CGraphic::getSize(int& width, int& height) {
    const RECT& r = m_sprite.GetRect();
    // The size of the unscaled source rectangle.
    width = r.right - r.left;
    height = r.bottom - r.top;
}

void CGraphicSize::getDrawSize(int& width, int& height) {
    const SMotionParam p = Global();
    const RECT& r = m_sprite.GetRect();
    // Example: a rectangle 40 pixels wide at scaleX 384 is drawn 40 × 384 / 256 = 60 wide.
    width = ScaleOf(static_cast<std::int64_t>(r.right) - r.left, p.scaleX);
    height = ScaleOf(static_cast<std::int64_t>(r.bottom) - r.top, p.scaleY);
}

void CGraphicSize::OnDraw(Brim::Task::CTaskContext& context) {
    const SMotionParam p = Global();
    const RECT rect = m_sprite.GetRect();
    SIZE size{};
    getDrawSize(size.cx, size.cy);
    // The offset is scaled too, so a 10-pixel offset at scale 512 moves the sprite 20 pixels back
    // from its position.
    const int x = Narrow(p.x - static_cast<std::int64_t>(ScaleOf(m_sprite.GetOffsetX(), p.scaleX)));
    const int y = Narrow(p.y - static_cast<std::int64_t>(ScaleOf(m_sprite.GetOffsetY(), p.scaleY)));
    DrawSpriteImage(m_sprite.GetPlane().IsNull() ? nullptr : m_sprite.GetPlane().Get(),
                    Target(context), x, y, p.alpha, &rect, &size);
}

void CGraphicRotate::OnDraw(Brim::Task::CTaskContext& context) {
    IPlane* dst = Target(context);
    CSurfaceInfo* source =
        SurfaceOf(m_sprite.GetPlane().IsNull() ? nullptr : m_sprite.GetPlane().Get());
    CSurfaceInfo* dest = SurfaceOf(dst);
    // Nothing is drawn without both surfaces, and this draw type does not apply alpha.
    if (!source || !dest) return;
    const SMotionParam p = Global();
    const RECT rect = m_sprite.GetRect();
    const int x = Narrow(p.x - static_cast<std::int64_t>(ScaleOf(m_sprite.GetOffsetX(), p.scaleX)));
    const int y = Narrow(p.y - static_cast<std::int64_t>(ScaleOf(m_sprite.GetOffsetY(), p.scaleX)));
    Tamberlo::MorphInfo info;
    RECT buffer{};
    POINT srcPoints[4];
    POINT dstPoints[4];
    // The scale goes from 8 fraction bits to 16, so 256 becomes 65536; a nonzero answer from the
    // point calculation draws nothing.
    if (CSurfaceInfo::CalcRotateZoomPoints(&info, source, x, y, p.angle,
                                           Narrow(static_cast<std::int64_t>(p.scaleX) * 256), 4,
                                           &rect, nullptr, &buffer, srcPoints, dstPoints) != 0)
        return;
    dst->Morph(Tamberlo::BLT_ALPHA, source, &info, nullptr);
}

void CGraphicRotateXY::DrawTurned(Brim::Task::CTaskContext& context, bool withRate) {
    IPlane* dst = Target(context);
    CSurfaceInfo* source =
        SurfaceOf(m_sprite.GetPlane().IsNull() ? nullptr : m_sprite.GetPlane().Get());
    CSurfaceInfo* dest = SurfaceOf(dst);
    if (!source || !dest) return;
    const SMotionParam p = Global();
    const RECT rect = m_sprite.GetRect();
    const int ox = m_sprite.GetOffsetX();
    const int oy = m_sprite.GetOffsetY();
    const int x = Narrow(p.x - static_cast<std::int64_t>(ScaleOf(ox, p.scaleX)));
    const int y = Narrow(p.y - static_cast<std::int64_t>(ScaleOf(oy, p.scaleY)));
    Tamberlo::MorphInfo info;
    RECT buffer{};
    POINT srcPoints[4];
    POINT dstPoints[4];
    // Unlike CGraphicRotate, both scales and the offset point itself go to the point calculation.
    if (CSurfaceInfo::CalcRotateZoomXYPoints(
            &info, source, x, y, p.angle, Narrow(static_cast<std::int64_t>(p.scaleX) * 256),
            Narrow(static_cast<std::int64_t>(p.scaleY) * 256), ox, oy, &rect, nullptr, &buffer,
            srcPoints, dstPoints) != 0)
        return;
    // CGraphicMorph asks for the rate and blends with the clamped global alpha; CGraphicRotateXY
    // draws at full alpha, whatever its alpha value.
    if (withRate) {
        Tamberlo::BltParam rate = ClampAlpha(p.alpha);
        dst->Morph(Tamberlo::BLT_BLEND, source, &info, &rate);
    } else {
        dst->Morph(Tamberlo::BLT_ALPHA, source, &info, nullptr);
    }
}

void CGraphicRotateXY::OnDraw(Brim::Task::CTaskContext& context) {
    DrawTurned(context, false);
}

void CGraphicMorph::OnDraw(Brim::Task::CTaskContext& context) {
    DrawTurned(context, true);
}

void CGraphicAffine::OnDraw(Brim::Task::CTaskContext& context) {
    IPlane* dst = Target(context);
    CSurfaceInfo* source =
        SurfaceOf(m_sprite.GetPlane().IsNull() ? nullptr : m_sprite.GetPlane().Get());
    if (!source || !SurfaceOf(dst)) return;
    const RECT r = m_sprite.GetRect();
    const int ox = m_sprite.GetOffsetX();
    const int oy = m_sprite.GetOffsetY();
    // Inclusive corners, matched by exclusiveEnd 0 below.
    POINT srcPoints[4] = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    // The corners measured from the sprite's own top-left, less the offset point, as every
    // other draw type places the sprite.
    std::int64_t px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        px[i] = static_cast<std::int64_t>(srcPoints[i].x) - r.left - ox;
        py[i] = static_cast<std::int64_t>(srcPoints[i].y) - r.top - oy;
    }
    std::int64_t a = 255;
    Brim::Task::ITaskBase* level = this;
    // Walks from this graphic up its parent links and applies each level's own values in turn:
    // scale (truncated toward zero), then rotation, then translation, while multiplying the
    // alphas. Example: own alpha 128 under a parent of 128 gives 255 × 128 / 255 = 128, then 128 ×
    // 128 / 255 = 64.
    while (level) {
        SMotionParam q;
        level->getMotionParam(q, false);
        a = a * q.alpha / 255;
        const std::int64_t c = Tamberlo::CSinTable::Cos(q.angle & 511);
        // The cosine a quarter turn back (128 of 512 steps), which is the sine of the angle.
        const std::int64_t s = Tamberlo::CSinTable::Cos((q.angle - 128) & 511);
        for (int i = 0; i < 4; ++i) {
            const std::int64_t x1 = px[i] * q.scaleX / 256;
            const std::int64_t y1 = py[i] * q.scaleY / 256;
            px[i] = RoundShift16_64(x1 * c - y1 * s) + q.x;
            py[i] = RoundShift16_64(x1 * s + y1 * c) + q.y;
        }
        const auto& parent = level->getParent();
        level = parent.IsNull() ? nullptr : parent.Get();
    }
    POINT dstPoints[4];
    for (int i = 0; i < 4; ++i) dstPoints[i] = POINT{Narrow(px[i]), Narrow(py[i])};
    Tamberlo::MorphInfo info;
    info.srcPoints = srcPoints;
    info.dstPoints = dstPoints;
    info.dstClip = nullptr;
    info.exclusiveEnd = 0;
    info.pointCount = 4;
    const std::int32_t alpha = ClampAlpha(a);
    // Opaque draws use the plain alpha morph; a lower alpha blends, with the alpha as the rate.
    if (alpha == 255) {
        dst->Morph(Tamberlo::BLT_ALPHA, source, &info, nullptr);
    } else {
        Tamberlo::BltParam rate = alpha;
        dst->Morph(Tamberlo::BLT_BLEND, source, &info, &rate);
    }
}

CGraphic* CreateGraphic(int drawType) {
    // kDrawRotate2 and kDrawRotate3 share one class; any other draw type gets the plain CGraphic.
    switch (drawType) {
    case kDrawSize:
        return new CGraphicSize;
    case kDrawRotate:
        return new CGraphicRotate;
    case kDrawRotate2:
    case kDrawRotate3:
        return new CGraphicRotateXY;
    case kDrawMorph:
        return new CGraphicMorph;
    case kDrawAffine:
        return new CGraphicAffine;
    default:
        return new CGraphic;
    }
}

} // namespace ArcBolt::GUI
