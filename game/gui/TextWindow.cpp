/*
 * Shows a dialogue box through one owned widget. SetWidget finds the name plate and text children,
 * changeNameAndText switches the speaker page and renders the new text, and setShake starts a
 * jitter that OnMove plays out.
 */
#include "game/gui/TextWindow.h"

#include "framework/widgets/Text.h"

namespace ArcBolt::GUI {

void CTextWindow::SetWidget(Brim::Task::ITaskBase* widget) {
    TakeWidget(widget);
    // Either child may be missing. "TEXT" is kept only when it is a CText, and each setter below
    // does nothing without it.
    m_name = FindChild("NAME");
    m_text = dynamic_cast<CText*>(FindChild("TEXT"));
    if (m_text)
        m_text->getGdiText()->SetLinePitch(24);
}

void CTextWindow::setTextSize(int n) {
    if (m_text)
        m_text->getGdiText()->SetSize(n);
}

void CTextWindow::setTextWeight(int n) {
    if (m_text)
        m_text->getGdiText()->SetWeight(n);
}

void CTextWindow::setTextHeight(int n) {
    if (m_text)
        m_text->getGdiText()->SetLinePitch(n);
}

void CTextWindow::changeNameAndText(int n, const std::string& s) {
    ShowPage(m_name, n);
    if (m_text) {
        m_text->getGdiText()->SetText(s);
        m_text->updateText();
    }
}

void CTextWindow::setShake(int period, int count) {
    m_shakesLeft = count;
    m_shakePeriod = period;
    m_shakePhase = 0;
    m_shakeCounter = 0;
    if (m_text) {
        Brim::Movie::SMotionParam own;
        m_text->getMotionParam(own, false);
        // The text's current position is the rest point that every cycle returns to.
        m_baseX = own.x;
        m_baseY = own.y;
    }
    setState(1);
}

void CTextWindow::OnMove(Brim::Task::CTaskContext&) {
    if (getState() != 1)
        return;
    // Example: period 2 and count 1 move the text on frames 2 and 4, restore it on frame 6 and end
    // the shake. A count of 0 also plays one cycle.
    if (++m_shakeCounter < m_shakePeriod)
        return;
    m_shakeCounter = 0;
    switch (m_shakePhase) {
    case 0:
        if (m_text)
            m_text->setX(m_baseX + 10);
        m_shakePhase = 1;
        break;
    case 1:
        if (m_text) {
            m_text->setX(m_baseX + 5);
            m_text->setY(m_baseY + 8);
        }
        m_shakePhase = 2;
        break;
    default:
        if (m_text) {
            m_text->setX(m_baseX);
            m_text->setY(m_baseY);
        }
        m_shakePhase = 0;
        if (--m_shakesLeft <= 0)
            setState(0);
        break;
    }
}

} // namespace ArcBolt::GUI
