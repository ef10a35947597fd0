// Numbers of several pages: a number per state (for instance one glyph set per state), held
// in a state switch, and the empty page that draws nothing.
#pragma once

#include "framework/tasks/DrawTask.h"
#include "framework/tasks/DrawTaskNode.h"
#include "framework/widgets/StateSwitch.h"

namespace ArcBolt::GUI {

// The empty page of a state number.
class CNullNumber : public Brim::Movie::CDrawTask {
public:
    virtual int getNumber() const { return 0; }
    virtual void setNumber(int) {}
    virtual bool IsPlusSign() const { return false; }
    virtual void setPlusSign(bool) {}
};

class CStateNumber : public Brim::Movie::CDrawTaskNode {
public:
    // One page: a null number under key -1.
    CStateNumber();
    ~CStateNumber() override;

    // Runs the switch, which runs the page of its own state.
    void Run(Brim::Task::CTaskContext& context) override;
    // The flags reach the switch; the state number's own keep their values.
    void valid(bool flag) override { m_pages.valid(flag); }
    void visible(bool flag) override { m_pages.visible(flag); }

    // Of the page under the state number's own state (0 / false without one).
    virtual int getNumber() const;
    virtual bool IsPlusSign() const;
    // On every page (CNumber or CNullNumber pages).
    virtual void setNumber(int number);
    virtual void setPlusSign(bool flag);

    CStateSwitch& getPages() { return m_pages; }

private:
    CStateSwitch m_pages;
};

} // namespace ArcBolt::GUI
