// Joysticks as key states: key 0 up, 1 down, 2 left, 3 right, 4 + b button b.
#pragma once

#include "engine/base/InputBase.h"
#include "engine/base/RefPtr.h"

namespace Tamberlo {

// The joystick device interface: the key state plus device selection and buttons.
class IJoystick : public CInputBase {
public:
    // Answers 0 when the device could be selected.
    virtual int SelectDevice(int id) = 0;
    virtual int SetButtonCount(int count) = 0;
    virtual int GetButtonCount() = 0;
    virtual bool IsValid() = 0;
};

// A joystick of the system's joystick API.
class CJoystickDevice : public IJoystick {
public:
    static constexpr int kMaxButtons = 32;

    CJoystickDevice() = default;

    // 1 not valid, 2 the read failed (the current states are then cleared), 0 read.
    int Update() override;
    // 1 no such device, 3 no capabilities, 4 the first read failed, 0 selected.
    int SelectDevice(int id) override;
    int SetButtonCount(int count) override;
    int GetButtonCount() override { return m_buttonCount; }
    bool IsValid() override { return m_valid; }

    UINT GetXLower() const { return m_xLower; }
    UINT GetXUpper() const { return m_xUpper; }
    UINT GetYLower() const { return m_yLower; }
    UINT GetYUpper() const { return m_yUpper; }

private:
    bool m_valid = false;
    int m_id = 0;
    int m_buttonCount = 6;
    UINT m_xLower = 0, m_xUpper = 0, m_yLower = 0, m_yUpper = 0;
    int m_requestedId = 0;
};

// A joystick that never reports a key.
class CNullJoystick : public IJoystick {
public:
    int Update() override { return 0; }
    bool IsPress(int) override { return false; }
    bool IsPush(int) override { return false; }
    bool IsPull(int) override { return false; }
    int SelectDevice(int) override { return 0; }
    int SetButtonCount(int) override { return 0; }
    int GetButtonCount() override { return 0; }
    bool IsValid() override { return true; }
};

// The joystick the game holds: forwards to its current device, a null one at first.
class CJoystick : public IJoystick {
public:
    CJoystick();

    int Update() override;
    bool IsPress(int key) override;
    bool IsPush(int key) override;
    bool IsPull(int key) override;
    BYTE* GetKeyBuffer() override;
    // A negative id installs a null device and answers 1; otherwise a new system device
    // replaces the held one and stays installed; 0 when it could be selected, else 1.
    int SelectDevice(int id) override;
    int SetButtonCount(int count) override;
    int GetButtonCount() override;
    bool IsValid() override;

    const DTL::CRefPtr<IJoystick>& GetDevice() const { return m_device; }

private:
    DTL::CRefPtr<IJoystick> m_device;
};

} // namespace Tamberlo
