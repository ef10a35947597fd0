/*
 * Answers key queries from two 256-byte buffers. A key is pressed when its current byte is
 * nonzero. It is pushed when it went from zero to nonzero since the previous buffer, and pulled
 * when it went the other way.
 */
#include "engine/base/InputBase.h"

#include <cstring>

namespace Tamberlo {

CInputBase::CInputBase() : m_current(0) {
    std::memset(m_states, 0, sizeof m_states);
}

bool CInputBase::IsPress(int key) {
    return IsKey(key) && Current()[key] != 0;
}

bool CInputBase::IsPush(int key) {
    return IsKey(key) && Current()[key] != 0 && Previous()[key] == 0;
}

bool CInputBase::IsPull(int key) {
    return IsKey(key) && Current()[key] == 0 && Previous()[key] != 0;
}

BYTE* CInputBase::GetKeyBuffer() {
    return Current();
}

void CInputBase::ResetKey() {
    std::memset(m_states, 0, sizeof m_states);
}

} // namespace Tamberlo
