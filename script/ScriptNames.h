// The list of every name the bindings give scripts: the global library's own names, what
// gameBind and titleBind define, the registered classes and each one's members.
#pragma once

#include <string>
#include <vector>

namespace ArcBolt::Script {

class CScriptHost;

struct SScriptName {
    std::string group; // "global", "gameBind", "titleBind", "class" or a class's qualified name
    std::string name;
};

// Runs every class's binds that have not run yet, then lists the names, each group sorted.
std::vector<SScriptName> ListScriptNames(CScriptHost& host);

} // namespace ArcBolt::Script
