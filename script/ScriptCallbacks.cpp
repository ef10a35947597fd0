#include "script/ScriptCallbacks.h"

#include "engine/base/DebugLog.h"
#include "script/ScriptHost.h"

#include <algorithm>

namespace ArcBolt::Script {

ScriptValue CScriptCallbacks::Callback(std::string_view name, const ScriptValue* args, int argc) {
    if (IsStopped(name)) return ScriptValue::undefined();
    ScriptValue result = m_host.Callback(m_code, name, args, argc);
    Check(name);
    return result;
}

ScriptValue CScriptCallbacks::Call(const ScriptValue& fn, std::string_view name,
                                   const ScriptValue* args, int argc) {
    if (IsStopped(name)) return ScriptValue::undefined();
    ScriptValue result = m_host.Call(fn, name, args, argc);
    Check(name);
    return result;
}

bool CScriptCallbacks::IsStopped(std::string_view name) const {
    return std::find(m_stopped.begin(), m_stopped.end(), name) != m_stopped.end();
}

void CScriptCallbacks::Check(std::string_view name) {
    if (!m_host.RanOut()) return;
    m_stopped.emplace_back(name);
    m_host.MarkRunawayStopped();
    Tamberlo::CDebugLog::Print(
        "%.*s: used up its step budget and is not called again in this scene",
        static_cast<int>(name.size()), name.data());
}

} // namespace ArcBolt::Script
