/*
 * Keeps the input-method state and the window it applies to; each is reached through
 * CSingleton::Ensure. Enable and Disable act only when the state changes. They then pass it to
 * EnableTextInput for the calling thread's target window, when that thread has set one.
 */
#include "engine/base/ImeSwitch.h"

#include "engine/base/Singleton.h"

namespace Tamberlo {

CImeSwitch& CImeSwitch::GetInstance() {
    return *CSingleton<CImeSwitch>::Ensure();
}

void CImeSwitch::Enable() {
    if (m_state == STATE_ENABLED) return;
    m_state = STATE_ENABLED;
    if (HWND target = CImeTargetWindow::GetInstance().Get()) EnableTextInput(target, true);
}

void CImeSwitch::Disable() {
    if (m_state == STATE_DISABLED) return;
    m_state = STATE_DISABLED;
    if (HWND target = CImeTargetWindow::GetInstance().Get()) EnableTextInput(target, false);
}

CImeTargetWindow& CImeTargetWindow::GetInstance() {
    return *CSingleton<CImeTargetWindow>::Ensure();
}

HWND CImeTargetWindow::Get() {
    return reinterpret_cast<HWND>(*m_windows.Get());
}

void CImeTargetWindow::Set(HWND hwnd) {
    m_windows.SetPtr(hwnd);
}

} // namespace Tamberlo
