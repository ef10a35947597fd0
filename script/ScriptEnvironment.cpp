/*
 * Makes the game frame's script environment and loads stage scenarios and title scripts over its
 * one script host; each scenario is also handed the environment's own action loader.
 */
#include "script/ScriptEnvironment.h"

#include "script/Scenario.h"
#include "script/TitleScript.h"

namespace ArcBolt::Script {

std::unique_ptr<Game::IScriptEnvironment> CScriptEnvironment::Make() {
    return std::make_unique<CScriptEnvironment>();
}

std::unique_ptr<Game::IStageScenario> CScriptEnvironment::LoadScenario(const std::string& path) {
    return std::make_unique<CScriptScenario>(m_host, path, &m_actionLoader);
}

std::unique_ptr<Title::ITitleScript>
CScriptEnvironment::LoadTitleScript(const std::string& fileName) {
    return CTitleScript::Load(m_host, fileName);
}

} // namespace ArcBolt::Script
