#include "engine/base/Application.h"

#include "engine/base/AppManager.h"
#include "engine/base/AppStartup.h"
#include "engine/base/DebugLog.h"
#include "engine/base/Exception.h"
#include "engine/base/ThreadManager.h"
#include "platform/EndRequest.h"
#include "platform/InstanceChannel.h"
#include "platform/Time.h"

#include <exception>

namespace Tamberlo {

CApplication::CApplication() {
    CAppManager::EnsureInstance();
}

CApplication::~CApplication() {
    StopAndJoin();
}

int CApplication::OnSetWindowSettings(CWindowSettings& settings) {
    settings.caption = "dedaze";
    settings.className = "DORNAPPLICATION";
    settings.width = 640;
    settings.height = 480;
    settings.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    return 0;
}

void CApplication::Run() {
    while (Pump()) {
        CThread* current = CThread::GetCurrent();
        if (current)
            current->InterruptibleWait(20);
        else
            Platform::Sleep(20);
    }
}

void CApplication::ThreadProc() {
    if (int r = OnPreCreate()) {
        m_startStatus.store(r < 0 ? 0 : r);
        return;
    }
    {
        CWindowSettings settings;
        if (OnSetWindowSettings(settings) != 0) {
        } else if (m_window.Create(settings, nullptr) != 0) {
            // The window's own message names the reason; the process ends with a failure.
            CAppStartup::SetExitStatus(1);
        } else if (OnCreate() == 0) {
            CAppManager::Add(static_cast<IApplication*>(this));
            CAppManager::Hook(static_cast<IWindowHook*>(this));
            m_inRun.store(true);
            RunGuarded();
            m_inRun.store(false);
            OnExit();
            PostMessageA(m_window.GetHWnd(), WM_DESTROY, 0, 0);
            Drain();
            CAppManager::Unhook(static_cast<IWindowHook*>(this));
            CAppManager::Del(static_cast<IApplication*>(this));
            if (IsMainApp()) CThreadManager::EnsureInstance()->StopAllAndWait();
            CThread::RequestStop();
        }
    }
    // The system destroys a thread's windows when the thread ends.
    DestroyThreadWindows();
    m_startStatus.store(0);
}

void CApplication::RunGuarded() {
    // Whatever escapes the run, the teardown after it still runs.
    std::string message = "?";
    try {
        Run();
        return;
    } catch (const DTL::CException& e) {
        message = e.GetMessage();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    CDebugLog::Print("CApplication::Runで例外が発生: %s", message.c_str());
    CAppStartup::SetExitStatus(1);
}

void CApplication::Drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool CApplication::Pump() {
    m_timer.Run();
    Drain();
    // An end asked for from outside (a signal, the display's loss) ends the run as a
    // confirmed close does.
    if (const int request = Platform::GetEndRequest(); request != 0 && ShouldContinue()) {
        CAppStartup::SetExitStatus(request > 0 ? 128 + request : 1);
        Close();
    }
    const bool goOn = ShouldContinue();
    // The program's run ends here: a copy started from now on waits for its end instead of
    // asking it to show its window.
    if (!goOn && IsMainApp()) Platform::StopTakingActivation();
    return goOn;
}

void CApplication::Close() {
    CThread::RequestStop();
}

void CApplication::RequestStop() {
    Close();
}

void CApplication::CloseConfirmed() {
    m_closeConfirmed.store(true);
    SendMessageA(GetHWnd(), WM_CLOSE, 0, 0);
}

int CApplication::RunAndWait() {
    m_startStatus.store(-1);
    if (Start() != 0) return 1;
    while (!m_inRun.load() && m_startStatus.load() < 0) Platform::Sleep(100);
    return 0;
}

LRESULT CApplication::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_DESTROY:
        if (IsMainApp()) PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE:
        if ((wParam & 0xFFFF) == WA_INACTIVE)
            m_active.store(false);
        else if (((wParam >> 16) & 0xFFFF) == 0)
            m_active.store(true);
        return 0;
    case WM_CLOSE:
        if (m_closeConfirmed.load() || OnQueryClose() == 0) CThread::RequestStop();
        return 1;
    default:
        return 0;
    }
}

} // namespace Tamberlo
