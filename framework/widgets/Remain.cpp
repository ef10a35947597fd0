/*
 * Builds a counter from three owned parts, each linked to the counter as its parent: a two-page
 * current number, a maximum number and a slash. OnDraw runs the slash first and the current number
 * last, so the current number is drawn over the others; the destructor deletes all three.
 */
#include "framework/widgets/Remain.h"

#include "framework/widgets/Graphic.h"
#include "framework/widgets/Number.h"
#include "framework/widgets/StateNumber.h"

namespace ArcBolt::GUI {

CRemain::CRemain() : m_current(new CStateNumber), m_max(new CNumber), m_slash(new CGraphic) {
    m_current->getPages().addPage(new CNumber, 0);
    m_current->getPages().addPage(new CNumber, 1);
    m_current->setParent(SelfLink());
    m_max->setParent(SelfLink());
    m_slash->setParent(SelfLink());
}

CRemain::~CRemain() {
    delete m_slash;
    delete m_max;
    delete m_current;
}

void CRemain::OnDraw(Brim::Task::CTaskContext& context) {
    m_slash->Run(context);
    m_max->Run(context);
    m_current->Run(context);
}

} // namespace ArcBolt::GUI
