// A text widget: a string rendered into its own text plane, drawn left, centred or right of
// its position. The sized form stretches the text by its scales.
#pragma once

#include "engine/graphics/TextPlane.h"
#include "framework/tasks/DrawTask.h"

namespace ArcBolt::GUI {

enum ETextSide { kTextLeft = 0, kTextCentre = 1, kTextRight = 2 };

class CText : public Brim::Movie::CDrawTask {
public:
    CText();
    ~CText() override;

    // Draw pass only: OnDraw while visible.
    void Run(Brim::Task::CTaskContext& context) override;
    void OnDraw(Brim::Task::CTaskContext& context) override;
    void getSize(int& width, int& height) override { width = height = 0; }
    void getDrawSize(int& width, int& height) override { width = height = 0; }

    // The text's size as measured now.
    virtual void getTextSize(int& width, int& height);
    // Each renders the text (plain, 2 x 2 or 4 x 4 anti-aliased) and works out the side shift.
    virtual void updateText();
    virtual void updateTextAA2();
    virtual void updateTextAA4();

    // Face by kind (0 gothic, 1 proportional gothic, 2 mincho, 3 proportional mincho); the
    // mincho kinds are bold.
    void setFontKind(int kind);
    Tamberlo::CGdiText* getGdiText() { return m_plane->GetGdiText(); }
    Tamberlo::CTextPlane* getTextPlane() { return m_plane.Get(); }
    int getSide() const { return m_side; }
    void setSide(int side) { m_side = side; }
    int getSideShift() const { return m_sideShift; }

protected:
    // After a render: the side shift, then what the form keeps of the size.
    virtual void Rendered();

    Tamberlo::DTL::CRefPtr<Tamberlo::CTextPlane> m_plane;
    int m_side = kTextLeft;
    int m_sideShift = 0;
};

// Drawn at its measured size times its scales.
class CTextSize : public CText {
public:
    void OnDraw(Brim::Task::CTaskContext& context) override;
    void getTextSize(int& width, int& height) override;

protected:
    void Rendered() override;

private:
    int m_measuredWidth = 0;
    int m_measuredHeight = 0;
};

} // namespace ArcBolt::GUI
