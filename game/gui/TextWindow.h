// The dialogue window: a speaker's name plate "NAME" (one page per speaker) and a text "TEXT"
// that can shake. State 0 at rest, 1 while shaking.
#pragma once

#include "game/gui/WidgetTask.h"

#include <string>

namespace ArcBolt::GUI {

class CText;

class CTextWindow : public CWidgetTask {
public:
    CTextWindow() = default;
    // The shake.
    void OnMove(Brim::Task::CTaskContext& context) override;

    // Takes the widget (deleting the one before), finds "NAME" and "TEXT", line pitch 24.
    void SetWidget(Brim::Task::ITaskBase* widget);

    // Font height and line pitch both become n.
    void setTextSize(int n);
    void setTextWeight(int n);
    // The line pitch alone.
    void setTextHeight(int n);
    // The name plate shows page n, the text becomes s and is rendered anew.
    void changeNameAndText(int n, const std::string& s);
    // period frames per phase (at least 1); count cycles (at least 1).
    void setShake(int period, int count);
    bool IsShake() const { return getState() == 1; }

    Brim::Task::ITaskBase* GetName() const { return m_name; }
    CText* GetText() const { return m_text; }

private:
    Brim::Task::ITaskBase* m_name = nullptr;
    CText* m_text = nullptr;
    int m_shakePhase = 0;
    int m_shakePeriod = 1;
    int m_shakeCounter = 0;
    int m_shakesLeft = 0;
    int m_baseX = 0;
    int m_baseY = 0;
};

} // namespace ArcBolt::GUI
