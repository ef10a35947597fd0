/*
 * The constructor and destructor add and remove the routine in the calling thread's manager entry.
 * Start binds m_app before calling Main. Every forwarding call goes through App, which throws
 * while the routine is unbound.
 */
#include "engine/base/AppRoutine.h"

#include "engine/base/AppManager.h"
#include "engine/base/Application.h"
#include "engine/base/Exception.h"
#include "engine/base/Stopwatch.h"

namespace Tamberlo {

CAppRoutine::CAppRoutine() {
    CAppManager::EnsureInstance()->AddRoutine(this);
}

CAppRoutine::~CAppRoutine() {
    CAppManager::EnsureInstance()->DelRoutine(this);
}

IApplication* CAppRoutine::App() {
    if (!m_app) throw DTL::CNullPointerException();
    return m_app;
}

int CAppRoutine::Start() {
    m_app = CAppManager::EnsureInstance()->GetCurrentApp();
    return Main();
}

void CAppRoutine::Wait(DWORD ms) {
    CStopwatch watch;
    if (!Pump()) return;
    // Pumps once before the elapsed time is checked, so Wait(0) still pumps once. Each pause is an
    // interruptible 10 ms wait on the application's thread.
    while (watch.Get() < ms) {
        App()->GetThread()->InterruptibleWait(10);
        if (!Pump()) return;
    }
}

void CAppRoutine::Close() {
    App()->Close();
}
bool CAppRoutine::Pump() {
    return App()->Pump();
}
bool CAppRoutine::IsMainApp() {
    return App()->IsMainApp();
}
void CAppRoutine::SetMainApp(bool mainApp) {
    App()->SetMainApp(mainApp);
}

} // namespace Tamberlo
