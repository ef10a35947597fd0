#include "engine/base/ImeSwitch.h"

#include "platform/ThreadId.h"

namespace Tamberlo {

CImeSwitch& CImeSwitch::GetInstance() {
    static CImeSwitch instance;
    return instance;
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
    static CImeTargetWindow instance;
    return instance;
}

HWND CImeTargetWindow::Get() {
    std::lock_guard guard(m_lock);
    return m_windows[GetCurrentThreadId()];
}

void CImeTargetWindow::Set(HWND hwnd) {
    std::lock_guard guard(m_lock);
    m_windows[GetCurrentThreadId()] = hwnd;
}

} // namespace Tamberlo
