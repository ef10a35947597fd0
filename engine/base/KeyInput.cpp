/*
 * Sets up DirectInput and reads the keyboard through it. CDirectInput tries the object system
 * first and falls back to loading the library. It then initialises the interface at 0x0500 or
 * 0x0300 and records in a status how far it got. CKeyInput starts from that status: it creates and
 * configures a keyboard device and hooks the application window. On each Update it acquires the
 * device and reads 256 scan-code bytes into the current buffer.
 */
#include "engine/base/KeyInput.h"

#include "engine/base/AppManager.h"
#include "engine/base/AppStartup.h"
#include "engine/base/ComThreadInit.h"
#include "engine/base/DebugLog.h"

#include <cstring>

namespace Tamberlo {
namespace {

// The module instance of the current startup object, or null when there is none.
void* Instance() {
    CAppStartup* startup = CAppStartup::GetCurrent();
    return startup ? startup->GetInstance() : nullptr;
}

// The library's entry: makes a DirectInput interface for (instance, version).
using DirectInputCreateProc = HRESULT (*)(void* instance, DWORD version, IDirectInputA** out,
                                          void* outer);

} // namespace

CDirectInput::CDirectInput() {
    if (CComThreadInit::Init() == 0) {
        m_comUsed = true;
        m_com = Platform::CreateDirectInput();
        // Releasing here pairs with the successful Init and clears m_comUsed, so the destructor
        // does not release a second time.
        if (!m_com) {
            CComThreadInit::Release();
            m_comUsed = false;
        }
    }
    if (m_com) {
        m_input = m_com.get();
    } else {
        // From the program's own folder only, as every plug-in.
        m_library = LoadLibraryA(Platform::ResolvePlugInPath("dinput.dll"));
        if (!m_library) {
            CDebugLog::Print("CDirectInput::CDirectInputでLoadLibraryに失敗");
            m_status = STATUS_NO_LIBRARY;
            return;
        }
        auto create = reinterpret_cast<DirectInputCreateProc>(
            GetProcAddress(m_library, "DirectInputCreateA"));
        if (!create) {
            CDebugLog::Print("CDirectInput::CDirectInputでGetProcに失敗");
            m_status = STATUS_NO_LIBRARY;
            return;
        }
        IDirectInputA* created = nullptr;
        // The library entry is asked for version 0x0300; Initialize below then tries 0x0500 on the
        // same interface.
        if (create(Instance(), 0x0300, &created, nullptr) != DI_OK || !created) {
            CDebugLog::Print("CDirectInput::CDirectInputでDirectInputCreateに失敗");
            m_status = STATUS_NO_LIBRARY;
            return;
        }
        m_fromLibrary.reset(created);
        m_input = created;
        m_status = STATUS_READY_DLL_3;
    }
    if (!m_input) {
        CDebugLog::Print("CDirectInput::CDirectInputでDirectInputInterfaceが得られない");
        m_status = STATUS_NO_INTERFACE;
        return;
    }
    if (m_input->Initialize(Instance(), 0x0500) == DI_OK) {
        m_status = STATUS_READY;
    } else if (m_input->Initialize(Instance(), 0x0300) == DI_OK) {
        if (m_status == STATUS_READY) m_status = STATUS_READY_COM_3;
    } else {
        CDebugLog::Print("CDirectInput::CKeyInputでDirectInputの初期化に失敗");
        m_status = STATUS_INIT_FAILED;
    }
}

CDirectInput::~CDirectInput() {
    // The library's interface is released before FreeLibrary unloads the code it runs in. The
    // object-system interface is released before the thread's COM use is.
    m_input = nullptr;
    m_fromLibrary.reset();
    if (m_library) FreeLibrary(m_library);
    m_com.reset();
    if (m_comUsed) CComThreadInit::Release();
}

// m_directInput is declared before m_status, so it is constructed first and its status is ready to
// copy.
CKeyInput::CKeyInput(bool background) : m_status(m_directInput.GetStatus()) {
    if (m_status >= CDirectInput::STATUS_NO_LIBRARY) return;
    IDirectInputA* input = m_directInput.GetInterface();
    if (input->CreateKeyboardDevice(&m_device) != DI_OK || !m_device) {
        m_device.reset();
        CDebugLog::Print("CKeyInput::CKeyInputでDirectInputの初期化CreateDeviceに失敗");
        m_status = STATUS_CREATE_DEVICE_FAILED;
        return;
    }
    if (m_device->SetDataFormatKeyboard() != DI_OK) {
        CDebugLog::Print("CKeyInput::CKeyInputでDirectInputの初期化SetDataFormatに失敗");
        m_status = STATUS_DATA_FORMAT_FAILED;
        return;
    }
    DWORD level = DISCL_NONEXCLUSIVE | (background ? DISCL_BACKGROUND : DISCL_FOREGROUND);
    if (m_device->SetCooperativeLevel(CAppManager::GetCurrentHWnd(), level) != DI_OK) {
        CDebugLog::Print("CKeyInput::CKeyInputでDirectInputの初期化SetCooperativeLevelに失敗");
        m_status = STATUS_COOPERATIVE_LEVEL_FAILED;
        return;
    }
    m_acquired = false;
    // Only this path ends with the status at 0..2, which is the range the destructor tests before
    // unhooking.
    CAppManager::Hook(&m_hook);
}

CKeyInput::~CKeyInput() {
    if (m_status <= CDirectInput::STATUS_READY_DLL_3) CAppManager::Unhook(&m_hook);
    if (m_device) {
        if (m_acquired) m_device->Unacquire();
        m_device.reset();
    }
}

int CKeyInput::Update() {
    if (m_status >= CDirectInput::STATUS_NO_LIBRARY) return 1;
    SwitchBuffer();
    BYTE* state = Current();
    // Acquiring is retried on every Update until it succeeds; until then all keys read as
    // released.
    if (!m_acquired) {
        if (m_device->Acquire() != DI_OK) {
            std::memset(state, 0, kKeyCount);
            return 1;
        }
        m_acquired = true;
    }
    HRESULT r = m_device->GetDeviceState(kKeyCount, state);
    // A lost input is reacquired once and the read repeated. If reacquiring fails, -1 is returned
    // and the next Update tries to acquire again.
    if (r == DIERR_INPUTLOST) {
        if (m_device->Acquire() != DI_OK) {
            m_acquired = false;
            std::memset(state, 0, kKeyCount);
            return -1;
        }
        r = m_device->GetDeviceState(kKeyCount, state);
    }
    if (r == DI_OK) return 0;
    std::memset(state, 0, kKeyCount);
    m_acquired = false;
    return 1;
}

// DirectInput marks a pressed key with the top bit, so this replaces the base class's nonzero
// test.
bool CKeyInput::IsPress(int key) {
    return Down(Current(), key);
}
bool CKeyInput::IsPush(int key) {
    return Down(Current(), key) && !Down(Previous(), key);
}
bool CKeyInput::IsPull(int key) {
    return !Down(Current(), key) && Down(Previous(), key);
}

} // namespace Tamberlo
