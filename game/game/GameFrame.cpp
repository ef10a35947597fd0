#include "game/game/GameFrame.h"

#include "engine/base/AppManager.h"
#include "engine/base/Application.h"
#include "engine/base/FrameTimer.h"

#include <memory>

namespace ArcBolt::Game {

int CGameFrame::Main() {
    SetMainApp(true);
    if (Tamberlo::IWindow* window = Tamberlo::CAppManager::GetCurrentWindow())
        window->ShowCursor(false);
    auto timer = std::make_unique<Tamberlo::CFrameTimer>();
    timer->SetFPS(kFramesPerSecond);
    m_input = std::make_unique<CGameKeyMapper>();
    auto* app = dynamic_cast<Tamberlo::CApplication*>(GetApp());
    while (Pump()) {
        if (!app || app->IsActive()) UpdatePass();
        DrawPass();
        timer->WaitFrame();
    }
    m_input.reset();
    return 0;
}

void CGameFrame::UpdatePass() {
    m_input->Update();
    if (m_input->GetKeyboard().IsPush(CGameKeyMapper::kScanEscape)) RequestClose();
}

void CGameFrame::RequestClose() {
    if (Tamberlo::IApplication* app = GetApp()) SendMessageA(app->GetHWnd(), WM_CLOSE, 0, 0);
}

} // namespace ArcBolt::Game
