// The input method switch (off in full screen) and the per-thread window it applies to.
#pragma once

#include "engine/base/ThreadLocal.h"
#include "platform/Window.h"

namespace Tamberlo {

class CImeSwitch {
public:
    enum EState { STATE_NONE = 0, STATE_ENABLED = 1, STATE_DISABLED = 2 };

    static CImeSwitch& GetInstance();

    virtual void Enable();
    virtual void Disable();
    virtual ~CImeSwitch() = default;

    EState GetState() const { return m_state; }

private:
    EState m_state = STATE_NONE;
};

// One window handle per thread; a thread that never set one gets null.
class CImeTargetWindow {
public:
    static CImeTargetWindow& GetInstance();

    virtual HWND Get();
    virtual void Set(HWND hwnd);
    virtual ~CImeTargetWindow() = default;

private:
    CThreadLocal m_windows;
};

} // namespace Tamberlo
