// Actions' own scripts in the script environment: the loader compiles an action's file, gives
// it the game names and runs it; the script it makes calls the file's callbacks by name (one
// that uses up its step budget is not called again for that action).
#pragma once

#include "game/action/ActionScript.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptValue.h"

namespace ArcBolt::Script {

class CScriptHost;

class CScriptAction : public Action::IActionScript {
public:
    CScriptAction(CScriptHost& host, ScriptValue code)
        : m_host(host), m_callbacks(host, std::move(code)) {}

    void OnInit(Action::CAction& action, Game::CGameContext& context) override;
    void OnReset(Game::CGameContext& context) override;
    void OnAction(Game::CGameContext& context) override;
    void OnArcBolt(bool flag, Game::CGameContext& context) override;
    void ChangeActionState(int a, int b) override;
    // A result that is no live CActionState counts as none.
    bool GetPastAction(Action::CActionState& out) override;
    int GetPastMuki() override;

    const ScriptValue& GetCode() const { return m_callbacks.Code(); }

private:
    CScriptHost& m_host;
    CScriptCallbacks m_callbacks;
};

class CScriptActionLoader : public Action::IActionScriptLoader {
public:
    explicit CScriptActionLoader(CScriptHost& host) : m_host(host) {}

    // Compiles without running, puts the game names in, then runs it.
    std::unique_ptr<Action::IActionScript> Load(const std::string& file,
                                                Action::CAction& owner) override;

private:
    CScriptHost& m_host;
};

} // namespace ArcBolt::Script
