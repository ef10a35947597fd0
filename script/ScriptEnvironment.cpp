#include "script/ScriptEnvironment.h"

namespace ArcBolt::Script {

std::unique_ptr<Game::IScriptEnvironment> CScriptEnvironment::Make() {
    return std::make_unique<CScriptEnvironment>();
}

} // namespace ArcBolt::Script
