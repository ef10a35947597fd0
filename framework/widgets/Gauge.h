// A bar drawn stretched by its scales, with an inner widget (a remain counter) over it.
#pragma once

#include "framework/tasks/DrawTaskNode.h"

namespace ArcBolt::GUI {

class CGraphicSize;

class CGauge : public Brim::Movie::CDrawTaskNode {
public:
    CGauge();
    ~CGauge() override;

    // The bar, then the inner widget over it.
    void OnDraw(Brim::Task::CTaskContext& context) override;

    // Takes ownership of the widget (the one held before is deleted) and becomes its parent.
    void setInner(Brim::Task::ITaskBase* widget);
    Brim::Task::ITaskBase* getInner() { return m_inner; }
    CGraphicSize& getBar() { return *m_bar; }
    bool IsLeft() const { return m_left; }
    void setLeft(bool left) { m_left = left; }

private:
    Brim::Task::ITaskBase* m_inner = nullptr;
    CGraphicSize* m_bar;
    bool m_left = true;
};

} // namespace ArcBolt::GUI
