/*
 * Holds the loaded scenario script behind the stage-scenario interface and forwards each stage
 * call to it. While no script is held, the calls answer an empty name, false, 0 or null. The
 * one-argument Init looks up the script's path in the config and passes it on to the two-argument
 * Init.
 */
#include "game/game/Scenario.h"

#include "framework/definition/ConfigTable.h"
#include "game/game/ScriptEnvironment.h"

namespace ArcBolt::Game {

void CScenario::Init(IScriptEnvironment* environment) {
    if (!environment) {
        m_script.reset();
        return;
    }
    const std::string path = Brim::Movie::GetConfigSrcToRead(kConfigId, "compileWithCFile");
    // Nothing to read: no scenario (reported above).
    if (path.empty()) {
        m_script.reset();
        return;
    }
    Init(environment, path);
}

void CScenario::Init(IScriptEnvironment* environment, const std::string& path) {
    // The old script is released first, so a null environment or a null load leaves the scenario
    // empty rather than keeping the previous script.
    m_script.reset();
    if (environment) m_script = environment->LoadScenario(path);
}

std::string CScenario::GetCurStageFileName() {
    return m_script ? m_script->GetCurStageFileName() : std::string();
}

bool CScenario::IsStageEnd() { return m_script && m_script->IsStageEnd(); }

int CScenario::NextStage() { return m_script ? m_script->NextStage() : 0; }

void CScenario::ResetStage() {
    if (m_script) m_script->ResetStage();
}

std::unique_ptr<IStageScript> CScenario::LoadStageScript(const std::string& path) {
    return m_script ? m_script->LoadStageScript(path) : nullptr;
}

void CScenario::CollectGarbage() {
    if (m_script) m_script->CollectGarbage();
}

Action::IActionScriptLoader* CScenario::GetActionScriptLoader() {
    return m_script ? m_script->GetActionScriptLoader() : nullptr;
}

} // namespace ArcBolt::Game
