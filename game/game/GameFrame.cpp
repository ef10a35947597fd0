#include "game/game/GameFrame.h"

#include "engine/base/AppManager.h"
#include "engine/base/Application.h"
#include "engine/base/File.h"
#include "engine/base/FrameTimer.h"
#include "engine/graphics/PlaneFactory.h"

#include <memory>

namespace ArcBolt::Game {

int CGameFrame::Main() {
    SetMainApp(true);
    if (Tamberlo::IApplication* app = GetApp()) {
        Tamberlo::CFile icon;
        if (icon.ReadWithSearchPath(kIconFile) == 0)
            SetWindowIconBmp(app->GetHWnd(), icon.GetMemory(), icon.GetSize());
    }
    m_screen = Tamberlo::CreateFastDrawForThread();
    m_screen->ChangeDisplay(false, kWidth, kHeight, 32);
    if (Tamberlo::IWindow* window = Tamberlo::CAppManager::GetCurrentWindow())
        window->ShowCursor(false);
    auto timer = std::make_unique<Tamberlo::CFrameTimer>();
    timer->SetFPS(kFramesPerSecond);
    m_input = std::make_unique<CGameKeyMapper>();
    auto* app = dynamic_cast<Tamberlo::CApplication*>(GetApp());
    m_soundEffects.SetSoundFactory(Tamberlo::GetSoundFactoryHolder().Get());
    m_soundEffects.SetSuspended(false);
    while (Pump()) {
        if (!app || app->IsActive()) UpdatePass();
        DrawPass();
        m_soundEffects.OnFrame();
        timer->WaitFrame();
    }
    m_soundEffects.ReleaseAll();
    m_input.reset();
    m_screen.Release();
    return 0;
}

void CGameFrame::DrawPass() {
    Tamberlo::CFastPlane* back = m_screen->GetSecondary();
    back->Clear(nullptr);
    DrawFrame(back);
    m_screen->OnDraw(nullptr, true);
}

void CGameFrame::UpdatePass() {
    m_input->Update();
    if (m_input->GetKeyboard().IsPush(CGameKeyMapper::kScanEscape)) RequestClose();
    if (m_input->GetKeyboard().IsPush(CGameKeyMapper::kScanF4)) ToggleFullScreen();
}

void CGameFrame::ToggleFullScreen() {
    if (m_screen) m_screen->ChangeDisplay(!m_screen->IsFullScreen(), 0, 0, 32);
}

void CGameFrame::RequestClose() {
    if (Tamberlo::IApplication* app = GetApp()) SendMessageA(app->GetHWnd(), WM_CLOSE, 0, 0);
}

} // namespace ArcBolt::Game
