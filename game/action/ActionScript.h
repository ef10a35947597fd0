// The callbacks of an action's own script, and the loader that makes them from a file. The
// script layer supplies both; an action without a script skips every callback.
#pragma once

#include <memory>
#include <string>

namespace ArcBolt::Game {
class CGameContext;
}

namespace ArcBolt::Action {

class CAction;
class CActionState;

class IActionScript {
public:
    virtual ~IActionScript() = default;

    virtual void OnInit(CAction& action, Game::CGameContext& context) = 0;
    virtual void OnReset(Game::CGameContext& context) = 0;
    virtual void OnAction(Game::CGameContext& context) = 0;
    virtual void OnArcBolt(bool flag, Game::CGameContext& context) = 0;
    virtual void ChangeActionState(int a, int b) = 0;
    // The state switched from, copied into out; false when there is none.
    virtual bool GetPastAction(CActionState& out) = 0;
    // That state's facing; -1 when there is none.
    virtual int GetPastMuki() = 0;
};

class IActionScriptLoader {
public:
    virtual ~IActionScriptLoader() = default;
    // Reads, compiles and runs the file for owner; null when no code comes of it.
    virtual std::unique_ptr<IActionScript> Load(const std::string& file, CAction& owner) = 0;
};

} // namespace ArcBolt::Action
