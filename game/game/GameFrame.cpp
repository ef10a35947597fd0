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
    auto* app = dynamic_cast<Tamberlo::CApplication*>(GetApp());
    while (Pump()) {
        if (!app || app->IsActive()) UpdatePass();
        DrawPass();
        timer->WaitFrame();
    }
    return 0;
}

void CGameFrame::RequestClose() {
    if (Tamberlo::IApplication* app = GetApp()) SendMessageA(app->GetHWnd(), WM_CLOSE, 0, 0);
}

} // namespace ArcBolt::Game
