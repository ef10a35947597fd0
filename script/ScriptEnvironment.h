// The script host as the game frame's script environment.
#pragma once

#include "game/game/ScriptEnvironment.h"
#include "script/ActionScriptLoader.h"
#include "script/ScriptHost.h"

#include <memory>

namespace ArcBolt::Script {

class CScriptEnvironment : public Game::IScriptEnvironment {
public:
    void Step() override { m_host.Step(); }
    void Collect() override { m_host.Collect(); }
    std::unique_ptr<Title::ITitleScript> LoadTitleScript(const std::string& fileName) override;
    std::unique_ptr<Game::IStageScenario> LoadScenario(const std::string& path) override;
    CScriptHost& Host() { return m_host; }

    // The maker the program hands the game frame.
    static std::unique_ptr<Game::IScriptEnvironment> Make();

private:
    CScriptHost m_host;
    // The actions' scripts of every stage; lives as long as the host.
    CScriptActionLoader m_actionLoader{m_host};
};

} // namespace ArcBolt::Script
