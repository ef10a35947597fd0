/*
 * Combines several input devices into 88 virtual keys kept in the inherited buffers. Devices are
 * registered with AddDevice and bindings added with AddKey. Update polls every device before
 * rebuilding the virtual keys, so bindings are read only after their devices hold new state.
 */
#include "engine/base/KeyMapper.h"

#include "engine/base/Exception.h"

#include <algorithm>
#include <cstring>

namespace Tamberlo {

void CKeyMapper::AddDevice(const DTL::CRefPtr<CInputBase>& device) {
    m_devices.push_back(device);
}

bool CKeyMapper::AddKey(int vkey, int device, int key) {
    if (vkey < 0 || vkey >= kVirtualKeyCount || !IsKey(key)) return false;
    // Duplicate bindings are kept; RemoveKey drops all of them at once.
    m_bindings[vkey].push_back(DTL::CRefPtr<SBinding>(new SBinding{device, key}));
    return true;
}

void CKeyMapper::RemoveKey(int vkey, int device, int key) {
    if (vkey < 0 || vkey >= kVirtualKeyCount) return;
    auto& list = m_bindings[vkey];
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const DTL::CRefPtr<SBinding>& b) {
                                  return b->device == device && b->key == key;
                              }),
               list.end());
}

int CKeyMapper::GetBindingCount(int vkey) const {
    if (vkey < 0 || vkey >= kVirtualKeyCount) return 0;
    return static_cast<int>(m_bindings[vkey].size());
}

int CKeyMapper::Update() {
    int result = 0;
    // ORing the codes: 1 and 2 give 3, and a -1 from any device makes the whole result -1.
    for (auto& device : m_devices) result |= device->Update();
    SwitchBuffer();
    BYTE* state = Current();
    std::memset(state, 0, kKeyCount);
    for (int v = 0; v < kVirtualKeyCount; ++v) {
        for (const auto& binding : m_bindings[v]) {
            const SBinding* b = binding.Get();
            // Device numbers are checked here, not in AddKey.
            if (b->device < 0 || b->device >= GetDeviceCount())
                throw DTL::CIndexOutOfBoundsException();
            if (m_devices[b->device]->IsPress(b->key)) {
                state[v] = 255;
                break;
            }
        }
    }
    return result;
}

} // namespace Tamberlo
