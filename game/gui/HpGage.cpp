#include "game/gui/HpGage.h"

#include "game/game/GameActor.h"
#include "game/gui/WidgetChild.h"

namespace ArcBolt::GUI {

CHpGage::~CHpGage() { delete m_widget; }

void CHpGage::Run(Brim::Task::CTaskContext& context) {
    ITaskBase::Run(context);
    if (m_widget)
        m_widget->Run(context);
}

double CHpGage::Ratio(int hp, int damage) {
    if (hp <= 0)
        return 0.0;
    const double r = (static_cast<double>(hp) - damage) / hp;
    return r < 0.0 ? 0.0 : (r > 1.0 ? 1.0 : r);
}

void CHpGage::OnMove(Brim::Task::CTaskContext&) {
    if (!m_actor || !m_bar)
        return;
    const double r = Ratio(m_actor->getHP(), m_actor->getDamage());
    m_bar->setScaleX(static_cast<int>(r * 256));
    if (m_side == 0) {
        int width = 0, height = 0;
        m_bar->getSize(width, height);
        m_bar->setX(m_barEdge - static_cast<int>(width * r));
    }
}

void CHpGage::valid(bool flag) {
    ITaskBase::valid(flag);
    if (m_widget)
        m_widget->valid(flag);
}

void CHpGage::visible(bool flag) {
    ITaskBase::visible(flag);
    if (m_widget)
        m_widget->visible(flag);
}

void CHpGage::SetWidget(Brim::Task::ITaskBase* widget, int side) {
    m_side = static_cast<unsigned char>(side);
    if (widget != m_widget)
        delete m_widget;
    m_widget = widget;
    m_bar = FindWidgetChild(widget, "HP_A");
    m_barEdge = 0;
    if (m_bar) {
        Brim::Movie::SMotionParam own;
        m_bar->getMotionParam(own, false);
        int width = 0, height = 0;
        m_bar->getSize(width, height);
        m_barEdge = own.x + width;
    }
}

void CHpGage::SetName(int n) {
    if (m_side != 1)
        return;
    if (auto* plate = FindWidgetChild(m_widget, "HP_NAME"))
        plate->setState(n);
}

} // namespace ArcBolt::GUI
