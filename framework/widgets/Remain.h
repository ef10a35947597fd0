// A counter of the form current / maximum: a current number of two pages, a slash and a
// maximum number, placed relative to the counter.
#pragma once

#include "framework/tasks/DrawTaskNode.h"

namespace ArcBolt::GUI {

class CGraphic;
class CNumber;
class CStateNumber;

class CRemain : public Brim::Movie::CDrawTaskNode {
public:
    // Empty parts: the current number with empty number pages under 0 and 1.
    CRemain();
    ~CRemain() override;

    // Slash, then maximum, then the current number over them.
    void OnDraw(Brim::Task::CTaskContext& context) override;

    CStateNumber& getCurrent() { return *m_current; }
    CNumber& getMax() { return *m_max; }
    CGraphic& getSlash() { return *m_slash; }
    int getTurn() const { return m_turn; }
    void setTurn(int turn) { m_turn = turn; }

private:
    CStateNumber* m_current;
    CNumber* m_max;
    CGraphic* m_slash;
    int m_turn = 0;
};

} // namespace ArcBolt::GUI
