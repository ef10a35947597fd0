// The key states the game world reads: 0 none or guarded, 1 pushed this frame, 2 held,
// 3 released this frame, for the virtual keys 0 up .. 6 pause.
#pragma once

namespace ArcBolt::Game {

class IGameKeys {
public:
    virtual ~IGameKeys() = default;
    virtual int GetKeyState(int key) const = 0;
    virtual void ResetKeys() = 0;
    virtual bool IsGuard() const = 0;
    virtual void SetGuard(bool guard) = 0;
};

} // namespace ArcBolt::Game
