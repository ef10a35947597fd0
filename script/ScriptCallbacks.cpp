/*
 * Calls a script's callbacks and checks that a script defines them. CScriptCallbacks sends each
 * call through the host, then asks whether that call ran out of budget. If it did, the callback's
 * name goes into a list that later calls check first. CheckCallbacks runs once over compiled code.
 * It sorts the top-level functions and fibers, then compares them with a callback set. It reports
 * parameter counts the game cannot fill, near-miss names, and a file that defines none of the
 * needed callbacks. It also reports a fiber callback written as a plain function.
 */
#include "script/ScriptCallbacks.h"

#include "engine/base/DebugLog.h"
#include "engine/base/UnusableFile.h"
#include "platform/FileSystem.h"
#include "platform/xtal/Code.h"
#include "platform/xtal/Fiber.h"
#include "platform/xtal/Function.h"
#include "script/ScriptHost.h"

#include <algorithm>

namespace ArcBolt::Script {

ScriptValue CScriptCallbacks::Callback(std::string_view name, const ScriptValue* args, int argc) {
    // A stopped name is checked before the host is reached, so a callback that ran away never runs
    // again through this holder.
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
    // This must follow the call it judges, because RanOut reflects the call that just returned.
    if (!m_host.RanOut()) return;
    // Nothing in this class removes a name, so a stopped callback stays stopped as long as this
    // holder lives.
    m_stopped.emplace_back(name);
    m_host.MarkRunawayStopped();
    Tamberlo::CDebugLog::Print(
        "%.*s: used up its step budget and is not called again in this scene",
        static_cast<int>(name.size()), name.data());
}

namespace {

// Edits (insert, delete, replace, swap of neighbours) from a to b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // Builds a table where d[i][j] is the number of edits between a's first i bytes and b's first
    // j bytes. For example, "OnActon" to "OnAction" is one insertion, so the distance is 1.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Swapping two neighbours counts as one edit, so "ab" to "ba" is 1 rather than 2.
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
    // The length gap is a lower bound on the distance. For example, "Init" against
    // "OnScenarioInit" is 10 apart, which is more than 2, so the table is never built.
    const std::size_t apart = name.size() > callback.size() ? name.size() - callback.size()
                                                            : callback.size() - name.size();
    if (apart > most) return false;
    // A case-only difference matches even when it would cost more edits than allowed. For example,
    // "onscenarioinit" matches "OnScenarioInit".
    if (Lower(name) == Lower(callback)) return true;
    return EditDistance(name, callback) <= most;
}

bool Contains(const std::vector<const char*>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&name](const char* n) { return name == n; });
}

bool Calls(const std::vector<SCallback>& called, const std::string& name) {
    return std::any_of(called.begin(), called.end(),
                       [&name](const SCallback& c) { return name == c.name; });
}

// The function of a closure or of a fiber; null for any other value.
const xtal::Closure* FunctionOf(const ScriptValue& v) {
    // A fiber is judged by the function it wraps.
    const ScriptValue& fn = v.is(xtal::ObjType::Fiber) ? v.as<xtal::Fiber>()->fn : v;
    return fn.is(xtal::ObjType::Closure) ? fn.as<xtal::Closure>() : nullptr;
}

} // namespace

void CheckCallbacks(CScriptHost& host, const ScriptValue& code, const SCallbackSet& set) {
    // Code that failed to compile is not Code, and nothing is reported for it.
    if (!code.is(xtal::ObjType::Code)) return;
    auto* scope = code.as<xtal::Code>();
    const std::string& file = scope->file();
    xtal::Environment& env = host.Env();
    // At the function's definition when there is one (in the file that defined it), else at
    // the file.
    auto report = [&file](const xtal::Closure* at, const std::string& text) {
        std::string where = file;
        // The location is used only when the function has a real line and belongs to a Code
        // object. Otherwise the report falls back to the file name.
        if (at && at->proto->line > 0 && at->code.is(xtal::ObjType::Code))
            where = at->code.as<xtal::Code>()->file() + ":" + std::to_string(at->proto->line) +
                    ":" + std::to_string(at->proto->column);
        // The first argument ties the report to the checked file, even when the location names
        // another file.
        Tamberlo::ReportOnceForFile("script", file, text, where + ": " + text);
    };
    // The top level's functions and fibers, sorted so that reports come in one order.
    std::vector<std::pair<std::string, const xtal::Closure*>> functions;
    for (const auto& [symbol, slot] : scope->names())
        if (const xtal::Closure* fn = FunctionOf(scope->slot(slot)))
            functions.emplace_back(env.symbolName(symbol), fn);
    // Sorting by name makes report order independent of slot order, and the binary search below
    // relies on it.
    std::sort(functions.begin(), functions.end());
    auto find = [&functions](const std::string& name) -> const xtal::Closure* {
        auto it = std::lower_bound(functions.begin(), functions.end(), name,
                                   [](const auto& f, const std::string& n) { return f.first < n; });
        return it != functions.end() && it->first == name ? it->second : nullptr;
    };
    bool neededMisspelt = false;
    for (const SCallback& callback : set.called) {
        if (const xtal::Closure* fn = find(callback.name)) {
            const xtal::Proto* proto = fn->proto;
            // Functions that need no more parameters than the game passes are fine. For example, a
            // function f(a, b) called with 0 arguments needs 2, so it is reported.
            if (proto->neededCount <= callback.args) continue;
            std::string params, unset;
            for (std::size_t i = 0; i < proto->paramNames.size(); ++i) {
                const std::string param = env.symbolName(proto->paramNames[i]);
                params += (i ? ", " : "") + param;
                // Only the needed parameters the game leaves unfilled are listed. In the example
                // above, both "a" and "b" are listed and the text says "are".
                if (i >= static_cast<std::size_t>(callback.args) && i < proto->neededCount)
                    unset += (unset.empty() ? "\"" : ", \"") + param + "\"";
            }
            const bool one = proto->neededCount - callback.args == 1;
            report(fn, "\"" + std::string(callback.name) + "(" + params + ")\": the game passes " +
                              (callback.args ? std::to_string(callback.args) : "no") +
                              (callback.args == 1 ? " argument" : " arguments") + ", so " + unset +
                              (one ? " is" : " are") + " always undefined");
            continue;
        }
        // This runs only when the callback is missing. Every top-level function close to the
        // callback's name is reported, unless it is itself a callback of the set.
        for (const auto& [name, fn] : functions) {
            if (Calls(set.called, name) || !IsCloseTo(name, callback.name)) continue;
            report(fn, "\"" + name + "\" is no callback; the game calls \"" + callback.name +
                              "\" of " + set.kind + ", which this file does not define");
            // A misspelt needed callback has already been reported, so the "defines none" report
            // that would follow is suppressed.
            neededMisspelt = neededMisspelt || Contains(set.needed, callback.name);
        }
    }
    // The find lambda's pointer result serves as the predicate, so a null result counts as not
    // defined.
    if (!neededMisspelt && std::none_of(set.needed.begin(), set.needed.end(), find)) {
        std::string list;
        for (const char* n : set.needed) list += (list.empty() ? "" : ", ") + std::string(n);
        report(nullptr, "defines none of the callbacks the game calls on " + std::string(set.kind) +
                            " (" + list + "): " + set.withoutNeeded);
    }
    if (set.fiber) {
        // The fiber is looked up as a member of the code, not in the sorted list. Only a plain
        // Closure is reported; a Fiber there is correct.
        const ScriptValue* found = env.findMember(code, set.fiber);
        if (found && found->is(xtal::ObjType::Closure))
            report(FunctionOf(*found), "\"" + std::string(set.fiber) +
                                           "\" is a fun; the game resumes it only as a "
                                           "fiber (\"fiber " +
                                           set.fiber + "(ctx)\"), so it never runs");
    }
}

} // namespace ArcBolt::Script
