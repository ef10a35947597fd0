// A stage's script in the script environment: its code (top level already run), the callbacks
// the stage calls by name with its world context, and the per-frame fiber "OnStage". A
// callback that uses up its step budget is not called again by this scene's script.
#pragma once

#include "game/game/StageScript.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptValue.h"

#include <memory>
#include <string>

namespace ArcBolt::Script {

class CScriptHost;

class CScriptStageScript : public Game::IStageScript {
public:
    CScriptStageScript(CScriptHost& host, ScriptValue code)
        : m_host(host), m_callbacks(host, std::move(code)) {}

    // Compiles the file and runs its top level; null when the file cannot be read or does not
    // compile (reported with the file's name; one that cannot be read at namedAt, "file:line"
    // of the script that named it, when given).
    static std::unique_ptr<CScriptStageScript> Load(CScriptHost& host, const std::string& path,
                                                    const std::string& namedAt = {});

    void Call(const char* name, Game::CGameContext& context) override;
    // "OnStage" is looked up on the first resume and kept only when it is a fiber.
    bool ResumeStage(Game::CGameContext& context) override;
    bool IsKiruneDeath() override;

    const ScriptValue& GetCode() const { return m_callbacks.Code(); }

private:
    CScriptHost& m_host;
    CScriptCallbacks m_callbacks;
    ScriptValue m_fiber;
    bool m_fiberLookedUp = false;
};

} // namespace ArcBolt::Script
