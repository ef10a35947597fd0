// The keyboard as a key state: DirectInput scan codes, pressed when the top bit is set.
#pragma once

#include "engine/base/InputBase.h"
#include "engine/base/WindowHookList.h"
#include "platform/DirectInput.h"
#include "platform/DynamicLibrary.h"

#include <memory>

namespace Tamberlo {

// Finds and initialises the DirectInput interface: through the object system first, then
// through "dinput.dll" (its stand-in "dinput.so" in the program's folder).
class CDirectInput {
public:
    enum EStatus {
        STATUS_READY = 0,       // version 0x0500
        STATUS_READY_COM_3 = 1, // through the object system at version 0x0300
        STATUS_READY_DLL_3 = 2, // through the library at version 0x0300
        STATUS_NO_LIBRARY = 3,
        STATUS_NO_INTERFACE = 4,
        STATUS_INIT_FAILED = 5,
    };

    CDirectInput();
    ~CDirectInput();
    CDirectInput(const CDirectInput&) = delete;
    CDirectInput& operator=(const CDirectInput&) = delete;

    int GetStatus() const { return m_status; }
    IDirectInputA* GetInterface() const { return m_input; }

private:
    std::unique_ptr<IDirectInputA> m_com;
    bool m_comUsed = false;
    HMODULE m_library = nullptr;
    std::unique_ptr<IDirectInputA> m_fromLibrary;
    IDirectInputA* m_input = nullptr;
    int m_status = STATUS_READY;
};

class CKeyInput : public CInputBase {
public:
    enum EStatus {
        STATUS_CREATE_DEVICE_FAILED = 6,
        STATUS_DATA_FORMAT_FAILED = 7,
        STATUS_COOPERATIVE_LEVEL_FAILED = 8,
    };

    // background: read the keyboard also while another window has the focus.
    explicit CKeyInput(bool background = false);
    ~CKeyInput() override;

    // 0 read, 1 not ready or the read failed, -1 the input was lost and not regained.
    int Update() override;
    bool IsPress(int key) override;
    bool IsPush(int key) override;
    bool IsPull(int key) override;

    int GetStatus() const { return m_status; }
    bool IsAcquired() const { return m_acquired; }

private:
    class CHook : public IWindowHook {
    public:
        LRESULT OnMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    };

    bool Down(const BYTE* states, int key) const { return IsKey(key) && (states[key] & 0x80); }

    CHook m_hook;
    CDirectInput m_directInput;
    std::unique_ptr<IDirectInputDeviceA> m_device;
    int m_status;
    bool m_acquired = false;
};

} // namespace Tamberlo
