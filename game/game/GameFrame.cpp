#include "game/game/GameFrame.h"

#include "engine/base/AppManager.h"
#include "engine/base/Application.h"
#include "engine/base/File.h"
#include "engine/base/FrameTimer.h"
#include "engine/graphics/PlaneFactory.h"
#include "framework/fade/ScreenFade.h"
#include "framework/scenes/SceneManager.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/SceneFactory.h"

#include <memory>

namespace ArcBolt::Game {

using Tamberlo::DTL::CRefPtr;

CGameFrame::CGameFrame() = default;
CGameFrame::~CGameFrame() = default;

CRefPtr<Brim::Task::CSceneFactory> CGameFrame::CreateSceneFactory() {
    return CRefPtr<Brim::Task::CSceneFactory>(new CSceneFactory);
}

void CGameFrame::CreateTaskObjects() {
    m_backPlane = CRefPtr<Tamberlo::IPlane>(m_screen->GetSecondary(), false);
    m_backPlane->SetFillColor(0);
    m_context = std::make_unique<Brim::Task::CTaskContext>();
    m_context->gameFrame = CRefPtr<CGameFrame>(this, false);
    m_context->drawTarget = &m_backPlane;
    m_fade = std::make_unique<Brim::Movie::CScreenFade>();
    m_sceneManager = std::make_unique<Brim::Task::CSceneManager>(CreateSceneFactory());
    m_sceneManager->JumpScene(Brim::Task::SCENE_ID_LOGO);
}

void CGameFrame::DestroyTaskObjects() {
    m_fade.reset();
    m_sceneManager.reset();
    m_context.reset();
    m_backPlane.Release();
}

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
    CreateTaskObjects();
    auto* app = dynamic_cast<Tamberlo::CApplication*>(GetApp());
    m_soundEffects.SetSoundFactory(Tamberlo::GetSoundFactoryHolder().Get());
    m_soundEffects.SetSuspended(false);
    while (Pump()) {
        if (!app || app->IsActive()) UpdatePass();
        DrawPass();
        m_soundEffects.OnFrame();
        timer->WaitFrame();
    }
    DestroyTaskObjects();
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
    m_context->passFlag = true;
    m_sceneManager->Run(*m_context);
    m_fade->Run(*m_context);
}

void CGameFrame::DrawFrame(Tamberlo::CFastPlane*) {
    m_context->passFlag = false;
    m_sceneManager->Run(*m_context);
    m_fade->Run(*m_context);
}

void CGameFrame::ToggleFullScreen() {
    if (m_screen) m_screen->ChangeDisplay(!m_screen->IsFullScreen(), 0, 0, 32);
}

void CGameFrame::RequestClose() {
    if (Tamberlo::IApplication* app = GetApp()) SendMessageA(app->GetHWnd(), WM_CLOSE, 0, 0);
}

} // namespace ArcBolt::Game
