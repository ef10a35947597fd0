#include "script/ScriptCallbacks.h"

#include "engine/base/DebugLog.h"
#include "engine/base/UnusableFile.h"
#include "platform/FileSystem.h"
#include "platform/xtal/Code.h"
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

namespace {

// Edits (insert, delete, replace, swap of neighbours) from a to b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

std::string Lower(std::string s) {
    Platform::LowerAscii(s);
    return s;
}

// A misspelling of callback: the same but for case, or one edit off (two for a long name).
bool IsCloseTo(const std::string& name, const std::string& callback) {
    // More edits apart than allowed by their lengths alone: no distance to work out.
    const std::size_t most = callback.size() >= 8 ? 2 : 1;
    const std::size_t apart =
        name.size() > callback.size() ? name.size() - callback.size() : callback.size() - name.size();
    if (apart > most) return false;
    if (Lower(name) == Lower(callback)) return true;
    return EditDistance(name, callback) <= most;
}

bool Contains(const std::vector<const char*>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&name](const char* n) { return name == n; });
}

} // namespace

void CheckCallbacks(CScriptHost& host, const ScriptValue& code, const SCallbackSet& set) {
    if (!code.is(xtal::ObjType::Code)) return;
    auto* scope = code.as<xtal::Code>();
    const std::string& file = scope->file();
    xtal::Environment& env = host.Env();
    auto report = [&file](const std::string& text) {
        Tamberlo::ReportOnceForFile("script", file, text, file + ": " + text);
    };
    // The top level's functions and fibers, sorted so that reports come in one order.
    std::vector<std::string> functions;
    for (const auto& [symbol, slot] : scope->names()) {
        const ScriptValue& v = scope->slot(slot);
        if (v.is(xtal::ObjType::Closure) || v.is(xtal::ObjType::Fiber))
            functions.push_back(env.symbolName(symbol));
    }
    std::sort(functions.begin(), functions.end());
    auto defines = [&functions](const std::string& name) {
        return std::binary_search(functions.begin(), functions.end(), name);
    };
    bool neededMisspelt = false;
    for (const char* callback : set.called) {
        if (defines(callback)) continue;
        for (const std::string& name : functions) {
            if (Contains(set.called, name) || !IsCloseTo(name, callback)) continue;
            report("\"" + name + "\" is no callback; the game calls \"" + callback + "\" of " +
                   set.kind + ", which this file does not define");
            neededMisspelt = neededMisspelt || Contains(set.needed, callback);
        }
    }
    if (!neededMisspelt && std::none_of(set.needed.begin(), set.needed.end(), defines)) {
        std::string list;
        for (const char* n : set.needed) list += (list.empty() ? "" : ", ") + std::string(n);
        report("defines none of the callbacks the game calls on " + std::string(set.kind) + " (" +
               list + "): " + set.withoutNeeded);
    }
    if (set.fiber) {
        const ScriptValue* found = env.findMember(code, set.fiber);
        if (found && found->is(xtal::ObjType::Closure))
            report("\"" + std::string(set.fiber) +
                   "\" is a fun; the game resumes it only as a "
                   "fiber (\"fiber " +
                   set.fiber + "(ctx)\"), so it never runs");
    }
}

} // namespace ArcBolt::Script
