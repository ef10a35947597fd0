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
    m_backPicture.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    auto* app = dynamic_cast<Tamberlo::CApplication*>(GetApp());
    while (Pump()) {
        if (!app || app->IsActive()) UpdatePass();
        DrawPass();
        timer->WaitFrame();
    }
    m_input.reset();
    m_backPicture.clear();
    return 0;
}

void CGameFrame::DrawPass() {
    if (Tamberlo::IApplication* app = GetApp())
        PresentPicture(app->GetHWnd(), m_backPicture.data(), kWidth, kHeight, kWidth * 4);
}

void CGameFrame::UpdatePass() {
    m_input->Update();
    if (m_input->GetKeyboard().IsPush(CGameKeyMapper::kScanEscape)) RequestClose();
}

void CGameFrame::RequestClose() {
    if (Tamberlo::IApplication* app = GetApp()) SendMessageA(app->GetHWnd(), WM_CLOSE, 0, 0);
}

} // namespace ArcBolt::Game
