/*
 * Reads a system joystick into key states, and lets CJoystick swap devices at run time.
 * SelectDevice checks the id, derives axis thresholds from the device's range and tests one read.
 * Only after that does Update, called once per frame, turn positions and buttons into the current
 * buffer. CJoystick forwards every query to the device it holds.
 */
#include "engine/base/Joystick.h"

#include "platform/Joystick.h"

#include <cstdint>
#include <cstring>

namespace Tamberlo {

int CJoystickDevice::SelectDevice(int id) {
    m_requestedId = id;
    m_valid = false;
    Platform::IJoystickApi& api = Platform::JoystickApi();
    // m_valid is already false here, so a failed selection leaves Update answering 1.
    if (id < 0 || static_cast<UINT>(id) >= api.GetNumDevs()) return 1;
    m_id = id;
    JOYCAPSA caps{};
    if (api.GetDevCaps(static_cast<UINT>(id), &caps) != JOYERR_NOERROR) return 3;
    // third(a, b) lies a third of the way from b to a, summed in 64 bits so the sum cannot
    // overflow. A 0..65535 axis gives lower 21845 and upper 43690, which leaves the middle third
    // neutral.
    auto third = [](std::uint64_t a, std::uint64_t b) {
        return static_cast<UINT>((a + 2 * b) / 3);
    };
    m_xLower = third(caps.wXmax, caps.wXmin);
    m_xUpper = third(caps.wXmin, caps.wXmax);
    m_yLower = third(caps.wYmax, caps.wYmin);
    m_yUpper = third(caps.wYmin, caps.wYmax);
    JOYINFO info{};
    if (api.GetPos(static_cast<UINT>(id), &info) != JOYERR_NOERROR) return 4;
    m_valid = true;
    ResetKey();
    return 0;
}

int CJoystickDevice::SetButtonCount(int count) {
    m_buttonCount = count;
    ResetKey();
    return 0;
}

int CJoystickDevice::Update() {
    if (!m_valid) return 1;
    // Switching first keeps the last frame as the previous one, so after a failed read the held
    // keys report as pulled.
    SwitchBuffer();
    Platform::IJoystickApi& api = Platform::JoystickApi();
    DWORD x, y, buttons;
    // The basic query reports only four buttons.
    if (m_buttonCount > 4) {
        JOYINFOEX ex{};
        ex.dwSize = sizeof ex;
        ex.dwFlags = JOY_RETURNALL;
        if (api.GetPosEx(static_cast<UINT>(m_id), &ex) != JOYERR_NOERROR) {
            std::memset(Current(), 0, kKeyCount);
            return 2;
        }
        x = ex.dwXpos;
        y = ex.dwYpos;
        buttons = ex.dwButtons;
    } else {
        JOYINFO info{};
        if (api.GetPos(static_cast<UINT>(m_id), &info) != JOYERR_NOERROR) {
            std::memset(Current(), 0, kKeyCount);
            return 2;
        }
        x = info.wXpos;
        y = info.wYpos;
        buttons = info.wButtons;
    }
    x &= 0xFFFF;
    y &= 0xFFFF;
    BYTE* state = Current();
    std::memset(state, 0, kKeyCount);
    state[0] = y < m_yLower;
    state[1] = y > m_yUpper;
    state[2] = x < m_xLower;
    state[3] = x > m_xUpper;
    // The button mask has 32 bits: buttons beyond it never read as pressed.
    for (int b = 0; b < m_buttonCount && b < kMaxButtons; ++b) state[4 + b] = (buttons >> b) & 1;
    return 0;
}

// Until SelectDevice is called, every call forwards to a device that reports no keys.
CJoystick::CJoystick() : m_device(new CNullJoystick) {}

int CJoystick::Update() {
    return m_device->Update();
}
bool CJoystick::IsPress(int key) {
    return m_device->IsPress(key);
}
bool CJoystick::IsPush(int key) {
    return m_device->IsPush(key);
}
bool CJoystick::IsPull(int key) {
    return m_device->IsPull(key);
}
BYTE* CJoystick::GetKeyBuffer() {
    return m_device->GetKeyBuffer();
}
int CJoystick::SetButtonCount(int count) {
    return m_device->SetButtonCount(count);
}
int CJoystick::GetButtonCount() {
    return m_device->GetButtonCount();
}
bool CJoystick::IsValid() {
    return m_device->IsValid();
}

int CJoystick::SelectDevice(int id) {
    if (id < 0) {
        m_device = DTL::CRefPtr<IJoystick>(new CNullJoystick);
        return 1;
    }
    m_device = DTL::CRefPtr<IJoystick>(new CJoystickDevice);
    // Codes 1, 3 and 4 all become 1; the held device then answers IsValid with false.
    return m_device->SelectDevice(id) == 0 ? 0 : 1;
}

} // namespace Tamberlo
