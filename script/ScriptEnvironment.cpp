#include "script/ScriptEnvironment.h"

#include "script/Scenario.h"

namespace ArcBolt::Script {

std::unique_ptr<Game::IScriptEnvironment> CScriptEnvironment::Make() {
    return std::make_unique<CScriptEnvironment>();
}

std::unique_ptr<Game::IStageScenario> CScriptEnvironment::LoadScenario(const std::string& path) {
    return std::make_unique<CScriptScenario>(m_host, path);
}

} // namespace ArcBolt::Script
