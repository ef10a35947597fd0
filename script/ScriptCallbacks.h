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
