/*
 * A gauge owns its bar and inner widget, names itself their parent and draws them itself, bar
 * first.
 */
#include "framework/widgets/Gauge.h"

#include "framework/widgets/Graphic.h"

namespace ArcBolt::GUI {

CGauge::CGauge() : m_bar(new CGraphicSize) {
    m_bar->setParent(SelfLink());
}

CGauge::~CGauge() {
    delete m_inner;
    delete m_bar;
}

void CGauge::OnDraw(Brim::Task::CTaskContext& context) {
    m_bar->Run(context);
    if (m_inner) m_inner->Run(context);
}

void CGauge::setInner(Brim::Task::ITaskBase* widget) {
    // Setting the held widget again keeps it rather than deleting it.
    if (widget == m_inner) return;
    delete m_inner;
    m_inner = widget;
    if (m_inner) m_inner->setParent(SelfLink());
}

} // namespace ArcBolt::GUI
