#include "script/StageScript.h"

#include "game/game/GameContext.h"
#include "script/ScriptHost.h"

namespace ArcBolt::Script {

std::unique_ptr<CScriptStageScript> CScriptStageScript::Load(CScriptHost& host,
                                                             const std::string& path,
                                                             const std::string& namedAt) {
    // Compiled, then its top level run once; an error there is reported with the file name.
    ScriptValue code;
    if (!CompileScriptFile(host, path, true, code, {{}, namedAt})) return nullptr;
    static const SCallbackSet kStageCallbacks{
        "a stage script",
        {{"OnLandInit", 1},
         {"OnActionInit", 1},
         {"OnStageInit", 1},
         {"OnStage", 1},
         {"OnStageFin", 1},
         {"IsKiruneDeath", 0}},
        {"OnLandInit", "OnActionInit", "OnStageInit", "OnStage"},
        "the stage stays empty and never ends",
        "OnStage"};
    CheckCallbacks(host, code, kStageCallbacks);
    return std::make_unique<CScriptStageScript>(host, std::move(code));
}

void CScriptStageScript::Call(const char* name, Game::CGameContext& context) {
    ScriptValue args[] = {m_host.Ref(&context)};
    m_callbacks.Callback(name, args, 1);
}

bool CScriptStageScript::ResumeStage(Game::CGameContext& context) {
    if (!m_fiberLookedUp) {
        m_fiberLookedUp = true;
        ScriptValue found = LookUpScriptMember(m_host, m_callbacks.Code(), "OnStage");
        if (xtal::Environment::isFiber(found)) m_fiber = std::move(found);
    }
    if (m_fiber.isNull()) return false;
    ScriptValue args[] = {m_host.Ref(&context)};
    return IsScriptTrue(m_callbacks.Call(m_fiber, "OnStage", args, 1));
}

bool CScriptStageScript::IsKiruneDeath() {
    return IsScriptTrue(m_callbacks.Callback("IsKiruneDeath"));
}

} // namespace ArcBolt::Script
