// The game frame's handle of the scenario script: which stage file is current, whether the
// stage sequence is over, and the moves on to the next stage. Made empty; Init loads the
// script, End lets it go. Without a script every call answers nothing.
#pragma once

#include "game/game/StageScript.h"

#include <memory>
#include <string>

namespace ArcBolt::Game {

class IScriptEnvironment;

class CScenario : public IStageScenario {
public:
    // The config id naming the scenario script.
    static constexpr const char* kConfigId = "SCENARIO_STAGE";

    // The script at the path of kConfigId, compiled and run in the environment, and its
    // "OnScenarioInit" called. A null environment, or no path for kConfigId (reported),
    // leaves the scenario empty.
    void Init(IScriptEnvironment* environment);
    void Init(IScriptEnvironment* environment, const std::string& path);
    void End() { m_script.reset(); }
    bool HasScript() const { return m_script != nullptr; }

    // An empty name when the script gives no string.
    std::string GetCurStageFileName() override;
    bool IsStageEnd() override;
    int NextStage() override;
    void ResetStage() override;
    std::unique_ptr<IStageScript> LoadStageScript(const std::string& path) override;
    void CollectGarbage() override;
    Action::IActionScriptLoader* GetActionScriptLoader() override;

private:
    std::unique_ptr<IStageScenario> m_script;
};

} // namespace ArcBolt::Game
