// What the game frame needs of the script environment: made at start-up, stepped once a
// frame after the frame wait, destroyed at teardown. The program supplies the maker, so the
// game's library does not link the script library.
#pragma once

#include "game/game/StageScript.h"
#include "game/title/TitleScript.h"

#include <functional>
#include <memory>
#include <string>

namespace ArcBolt::Game {

class IScriptEnvironment {
public:
    virtual ~IScriptEnvironment() = default;
    // The per-frame light collection step.
    virtual void Step() = 0;
    // Compiles and runs the scenario script at path and calls its "OnScenarioInit". A file
    // that cannot be read or compiled is reported and gives a scenario that answers nothing.
    virtual std::unique_ptr<IStageScenario> LoadScenario(const std::string& path) {
        (void)path;
        return nullptr;
    }
    // A full collection.
    virtual void Collect() {}
    // The title script of the file, bound and run once; null when it cannot be read.
    virtual std::unique_ptr<Title::ITitleScript> LoadTitleScript(const std::string&) {
        return nullptr;
    }
};

using ScriptEnvironmentMaker = std::function<std::unique_ptr<IScriptEnvironment>()>;

} // namespace ArcBolt::Game
