// The game world's key view of the input task: states, reset and guard.
#pragma once

#include "game/game/GameKeys.h"

namespace ArcBolt::Game {

class CGameInput;

class CGameInputKeys : public IGameKeys {
public:
    // Not owned; null reads nothing and counts as guarded.
    explicit CGameInputKeys(CGameInput* input = nullptr) : m_input(input) {}
    void SetInput(CGameInput* input) { m_input = input; }
    int GetKeyState(int key) const override;
    void ResetKeys() override;
    bool IsGuard() const override;
    void SetGuard(bool guard) override;

private:
    CGameInput* m_input;
};

} // namespace ArcBolt::Game
