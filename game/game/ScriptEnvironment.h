// What the game frame needs of the script environment: made at start-up, stepped once a
// frame after the frame wait, destroyed at teardown. The program supplies the maker, so the
// game's library does not link the script library.
#pragma once

#include <functional>
#include <memory>

namespace ArcBolt::Game {

class IScriptEnvironment {
public:
    virtual ~IScriptEnvironment() = default;
    // The per-frame light collection step.
    virtual void Step() = 0;
};

using ScriptEnvironmentMaker = std::function<std::unique_ptr<IScriptEnvironment>()>;

} // namespace ArcBolt::Game
