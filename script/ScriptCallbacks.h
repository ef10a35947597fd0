// The callbacks of one script the game holds for a while (a scene's title or stage script, an
// action's script), called by name through the host, each call with its own step budget. A
// callback that uses its budget up is reported once and not called again through this holder:
// one that runs away every frame costs one budget, not one a frame.
#pragma once

#include "script/ScriptValue.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ArcBolt::Script {

class CScriptHost;

// A callback the game calls, with the number of arguments it passes.
struct SCallback {
    const char* name;
    int args;
};

// The callbacks the game calls on one kind of script, for CheckCallbacks.
struct SCallbackSet {
    const char* kind;              // "an actor script"
    std::vector<SCallback> called; // every callback the game calls on it
    std::vector<const char*> needed; // without any of these the script does nothing
    const char* withoutNeeded;       // what then happens: "the actor does nothing"
    const char* fiber = nullptr;     // a callback the game resumes only as a fiber
};

// Names, once per file, the callback mistakes that leave a script silent: a function whose name
// is close to a callback the file does not define ("OnActon" for "OnAction"), a file that
// defines none of the needed callbacks, a fiber callback written as a plain function, and a
// callback that needs more parameters than the game passes it (those stay undefined). Each is
// named at the function's definition ("file:line:column: ..."), the missing callbacks at the
// file. Callbacks left out on purpose say nothing.
void CheckCallbacks(CScriptHost& host, const ScriptValue& code, const SCallbackSet& set);

class CScriptCallbacks {
public:
    CScriptCallbacks(CScriptHost& host, ScriptValue code) : m_host(host), m_code(std::move(code)) {}

    // The code's top-level callback by name (as CScriptHost::Callback); undefined once stopped.
    ScriptValue Callback(std::string_view name, const ScriptValue* args = nullptr, int argc = 0);
    // A function or fiber under a callback's name (as CScriptHost::Call), stopped the same way.
    ScriptValue Call(const ScriptValue& fn, std::string_view name,
                     const ScriptValue* args = nullptr, int argc = 0);

    CScriptHost& Host() { return m_host; }
    const ScriptValue& Code() const { return m_code; }

private:
    bool IsStopped(std::string_view name) const;
    // After a call: stops the name when the call used its budget up.
    void Check(std::string_view name);

    CScriptHost& m_host;
    ScriptValue m_code;
    std::vector<std::string> m_stopped;
};

} // namespace ArcBolt::Script
