// Sprite display objects: one sprite drawn at the object's global position, plainly or in
// one of the draw types (stretched, turned, quad-mapped through every ancestor).
#pragma once

#include "framework/definition/SpriteImage.h"
#include "framework/tasks/DrawTask.h"

namespace ArcBolt::GUI {

// Draw types of graphic symbols.
enum EDrawType {
    kDrawNormal = 0,
    kDrawSize = 1,
    kDrawRotate = 2,
    kDrawRotate2 = 3,
    kDrawRotate3 = 4,
    kDrawMorph = 5,
    kDrawAffine = 6,
};

// Blits src (srcRect of it, or the whole plane) onto dst with its top-left at (x, y), at
// dstSize or 1:1. Alpha is clamped to 0..255; 255 draws opaque (blend by the source's alpha
// for sources with alpha, a colour-keyed copy otherwise), lower values blend with alpha as
// the rate. Nothing is drawn without planes or surfaces.
int DrawSpriteImage(Tamberlo::IPlane* src, Tamberlo::IPlane* dst, int x, int y, int alpha,
                    const RECT* srcRect, const SIZE* dstSize);

// The plain sprite: drawn 1:1 with its offset point at the position; scale and angle are
// not applied.
class CGraphic : public Brim::Movie::CDrawTask {
public:
    CGraphic();
    explicit CGraphic(const Brim::Movie::CSpriteImage& sprite) : m_sprite(sprite) {}
    ~CGraphic() override;

    // Draw pass only: OnDraw while visible.
    void Run(Brim::Task::CTaskContext& context) override;
    void OnDraw(Brim::Task::CTaskContext& context) override;
    void getSize(int& width, int& height) override;
    void getDrawSize(int& width, int& height) override { getSize(width, height); }

    Brim::Movie::CSpriteImage& getSprite() { return m_sprite; }
    void setSprite(const Brim::Movie::CSpriteImage& sprite) { m_sprite = sprite; }

protected:
    // The context's draw target, or null.
    static Tamberlo::IPlane* Target(Brim::Task::CTaskContext& context);
    // The global draw values.
    Brim::Movie::SMotionParam Global();

    Brim::Movie::CSpriteImage m_sprite;
};

// Stretched by the scales about the offset point; the angle is not applied.
class CGraphicSize : public CGraphic {
public:
    using CGraphic::CGraphic;
    void OnDraw(Brim::Task::CTaskContext& context) override;
    void getDrawSize(int& width, int& height) override;
};

// Turned about its middle, zoomed by scaleX on both axes; opaque whatever the alpha.
class CGraphicRotate : public CGraphic {
public:
    using CGraphic::CGraphic;
    void OnDraw(Brim::Task::CTaskContext& context) override;
};

// Turned about its offset point, zoomed per axis; opaque whatever the alpha.
class CGraphicRotateXY : public CGraphic {
public:
    using CGraphic::CGraphic;
    void OnDraw(Brim::Task::CTaskContext& context) override;

protected:
    // Turns, zooms and quad-blits with the kind and rate.
    void DrawTurned(Brim::Task::CTaskContext& context, bool withRate);
};

// As CGraphicRotateXY, blended with the alpha as rate.
class CGraphicMorph : public CGraphicRotateXY {
public:
    using CGraphicRotateXY::CGraphicRotateXY;
    void OnDraw(Brim::Task::CTaskContext& context) override;
};

// The corners are carried through the own transform of the object and of every ancestor:
// scaled, turned, then moved by the level's own position.
class CGraphicAffine : public CGraphic {
public:
    using CGraphic::CGraphic;
    void OnDraw(Brim::Task::CTaskContext& context) override;
};

// The class of a draw type (CGraphic for values outside 1 .. 6).
CGraphic* CreateGraphic(int drawType);

} // namespace ArcBolt::GUI
