// The scenario script in the script environment: the stage order's callbacks, the stage
// scripts it names, and the loader of the actions' own scripts.
#pragma once

#include "game/game/StageScript.h"
#include "script/ScriptValue.h"

#include <memory>
#include <string>

namespace ArcBolt::Script {

class CScriptHost;

class CScriptScenario : public Game::IStageScenario {
public:
    // Compiles and runs the file and calls its "OnScenarioInit"; a file that cannot be read
    // or compiled is reported with its name and leaves the code null. The loader of the
    // actions' scripts is not owned and may be null.
    CScriptScenario(CScriptHost& host, const std::string& path,
                    Action::IActionScriptLoader* actionLoader = nullptr);

    // Not a String: an empty name.
    std::string GetCurStageFileName() override;
    bool IsStageEnd() override;
    // The result as an int (0 for what is no number).
    int NextStage() override;
    void ResetStage() override;
    // An empty path (the scenario broken or without "getCurStageFileName") is reported with
    // the scenario's file name, unless getCurStageFileName's error was reported; a file that
    // cannot be read, when it is the name the scenario gave last, at the scenario's line that
    // wrote it (its literal, else its getCurStageFileName).
    std::unique_ptr<Game::IStageScript> LoadStageScript(const std::string& path) override;
    void CollectGarbage() override;
    Action::IActionScriptLoader* GetActionScriptLoader() override { return m_actionLoader; }

    const ScriptValue& GetCode() const { return m_code; }

private:
    // "file:line" of the scenario that wrote path, the name it gave last; empty for another.
    std::string StageNamedAt(const std::string& path) const;

    CScriptHost& m_host;
    std::string m_path;
    ScriptValue m_code;
    ScriptValue m_stageName; // what getCurStageFileName answered last
    bool m_stageNameFailed = false; // its last call ended in an error, reported at its line
    Action::IActionScriptLoader* m_actionLoader;
};

} // namespace ArcBolt::Script
