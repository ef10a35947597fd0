/*
 * Drives an HP gauge widget. SetWidget finds the bar and records its right edge, and each update
 * scales the bar by the share of HP left. On the left gauge, the bar is moved so its right edge
 * stays put.
 */
#include "game/gui/HpGage.h"

#include "game/game/GameActor.h"

namespace ArcBolt::GUI {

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
    // Full HP gives a scale of 256; for example, HP 100 with damage 25 gives a ratio of 0.75 and a
    // scale of 192.
    m_bar->setScaleX(static_cast<int>(r * 256));
    if (m_side == 0) {
        int width = 0, height = 0;
        m_bar->getSize(width, height);
        m_bar->setX(m_barEdge - static_cast<int>(width * r));
    }
}

void CHpGage::SetWidget(Brim::Task::ITaskBase* widget, int side) {
    m_side = static_cast<unsigned char>(side);
    TakeWidget(widget);
    m_bar = FindChild("HP_A");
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
    ShowPage(FindChild("HP_NAME"), n);
}

} // namespace ArcBolt::GUI
