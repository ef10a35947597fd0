// The key-state base shared by every input device and the key mapper: the current and the
// previous frame's 256 state bytes.
#pragma once

#include "platform/WinTypes.h"

namespace Tamberlo {

class CInputBase {
public:
    static constexpr int kKeyCount = 256;

    CInputBase();
    virtual ~CInputBase() = default;

    // Polls the device once per frame: 0 on success, a device code otherwise.
    virtual int Update() = 0;
    // Key codes outside 0..255 are never pressed.
    virtual bool IsPress(int key);
    virtual bool IsPush(int key);
    virtual bool IsPull(int key);
    virtual BYTE* GetKeyBuffer();
    virtual void ResetKey();

protected:
    // Makes the other buffer current; the old current one becomes the previous one.
    void SwitchBuffer() { m_current ^= 1; }
    BYTE* Current() { return m_states[m_current]; }
    BYTE* Previous() { return m_states[m_current ^ 1]; }
    static bool IsKey(int key) { return key >= 0 && key < kKeyCount; }

private:
    int m_current;
    BYTE m_states[2][kKeyCount];
};

} // namespace Tamberlo
