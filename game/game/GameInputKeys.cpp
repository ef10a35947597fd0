/*
 * Forwards the world's key calls to an input task that may be absent: with none, states read 0,
 * reset and guard changes do nothing, and the view counts as guarded.
 */
#include "game/game/GameInputKeys.h"

#include "game/game/GameInput.h"

namespace ArcBolt::Game {

int CGameInputKeys::GetKeyState(int key) const { return m_input ? m_input->GetKeyState(key) : 0; }

void CGameInputKeys::ResetKeys() {
    if (m_input)
        m_input->ResetKeys();
}

bool CGameInputKeys::IsGuard() const { return !m_input || m_input->guard; }

void CGameInputKeys::SetGuard(bool guard) {
    if (m_input)
        m_input->guard = guard;
}

} // namespace ArcBolt::Game
