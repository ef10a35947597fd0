// Virtual keys: each of 88 virtual keys is pressed while any physical key bound to it, on
// any registered device, is pressed.
#pragma once

#include "engine/base/InputBase.h"
#include "engine/base/RefPtr.h"

#include <vector>

namespace Tamberlo {

class CKeyMapper : public CInputBase {
public:
    static constexpr int kVirtualKeyCount = 88;

    struct SBinding {
        int device;
        int key;
    };

    CKeyMapper() = default;
    ~CKeyMapper() override = default;

    // Registers a device; its number is the count of devices registered before it.
    void AddDevice(const DTL::CRefPtr<CInputBase>& device);
    // Binds key code `key` of device `device` to virtual key `vkey`. A virtual key outside
    // 0..87 or a key code outside 0..255 is refused (false) and nothing is written.
    bool AddKey(int vkey, int device, int key);
    // Removes every binding of vkey to (device, key).
    void RemoveKey(int vkey, int device, int key);
    // Polls every device, then recomputes the virtual keys; the OR of the devices' results.
    // A binding to a device number that was never registered raises
    // CIndexOutOfBoundsException.
    int Update() override;

    int GetDeviceCount() const { return static_cast<int>(m_devices.size()); }
    int GetBindingCount(int vkey) const;

private:
    std::vector<DTL::CRefPtr<SBinding>> m_bindings[kVirtualKeyCount];
    std::vector<DTL::CRefPtr<CInputBase>> m_devices;
};

} // namespace Tamberlo
