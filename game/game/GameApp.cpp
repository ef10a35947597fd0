#include "game/game/GameApp.h"

#include "engine/base/AppManager.h"
#include "game/game/GameFrame.h"
#include "platform/MessageBox.h"

#include <new>

namespace ArcBolt::Game {

void CGameApp::Run() {
    // The routine ends every shortage of its own; one here came before it could start, with
    // no save data read yet.
    try {
        CGameFrame frame;
        frame.Start();
    } catch (const std::bad_alloc&) {
        CGameFrame::SayOutOfMemoryOnce();
    }
}

int CGameApp::OnSetWindowSettings(Tamberlo::CWindowSettings& settings) {
    settings.caption = kGameTitle;
    settings.className = kWindowClassName;
    settings.width = CGameFrame::kWidth;
    settings.height = CGameFrame::kHeight;
    settings.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    return 0;
}

int CGameApp::OnQueryClose() {
    if (Tamberlo::IWindow* window = Tamberlo::CAppManager::GetCurrentWindow())
        window->ShowCursor(true);
    if (MessageBoxA(GetHWnd(), kQuitQuestion, kGameTitle, MB_OKCANCEL) == IDOK) CloseConfirmed();
    if (Tamberlo::IWindow* window = Tamberlo::CAppManager::GetCurrentWindow())
        window->ShowCursor(false);
    return 1;
}

} // namespace ArcBolt::Game
