/*
 * Turns a stage's script file into the stage callbacks. Load compiles the file, runs its top level
 * and checks the callbacks it defines against a fixed set, giving null when the file cannot be
 * read or compiled. Call and IsKiruneDeath call a callback by name, the former passing the game
 * context as its only argument. OnStage is handled apart as a fiber: it is looked up on the first
 * ResumeStage and resumed on each later one. A true value from it ends the stage; when the fiber
 * finishes with anything else, the file and line of that return are reported.
 */
#include "script/StageScript.h"

#include "game/game/GameContext.h"
#include "platform/xtal/Code.h"
#include "platform/xtal/Fiber.h"
#include "platform/xtal/Function.h"
#include "script/ScriptHost.h"

namespace ArcBolt::Script {

std::unique_ptr<CScriptStageScript> CScriptStageScript::Load(CScriptHost& host,
                                                             const std::string& path,
                                                             const std::string& namedAt) {
    // Compiled, then its top level run once; an error there is reported with the file name.
    ScriptValue code;
    // A failure here has already been reported with the file's name, so this only returns null.
    if (!CompileScriptFile(host, path, true, code, {{}, namedAt})) return nullptr;
    // Built once. Each count is the number of arguments the callback is called with: 1 for the
    // context, 0 for IsKiruneDeath.
    static const SCallbackSet kStageCallbacks{
        "a stage script",
        {{"OnLandInit", 1},
         {"OnActionInit", 1},
         {"OnStageInit", 1},
         {"OnStage", 1},
         {"OnStageFin", 1},
         {"IsKiruneDeath", 0}},
        {"OnLandInit", "OnActionInit", "OnStageInit", "OnStage"},
        "the stage stays empty and never ends",
        "OnStage"};
    CheckCallbacks(host, code, kStageCallbacks);
    return std::make_unique<CScriptStageScript>(host, std::move(code));
}

void CScriptStageScript::Call(const char* name, Game::CGameContext& context) {
    ScriptValue args[] = {m_host.Ref(&context)};
    m_callbacks.Callback(name, args, 1);
}

bool CScriptStageScript::ResumeStage(Game::CGameContext& context) {
    // The look-up happens once. When OnStage is missing or not a fiber, m_fiber stays null and
    // every later resume returns false without looking again.
    if (!m_fiberLookedUp) {
        m_fiberLookedUp = true;
        ScriptValue found = LookUpScriptMember(m_host, m_callbacks.Code(), "OnStage");
        if (xtal::Environment::isFiber(found)) m_fiber = std::move(found);
    }
    if (m_fiber.isNull()) return false;
    ScriptValue args[] = {m_host.Ref(&context)};
    // Taken before the resume so the report fires only on the resume where the fiber finishes,
    // alive before and dead after.
    const bool wasAlive = m_fiber.as<xtal::Fiber>()->alive();
    if (IsScriptTrue(m_callbacks.Call(m_fiber, "OnStage", args, 1))) return true;
    // A return that does not end the stage ends the fiber as an error would: named when it
    // returns, at the line of the return.
    const auto* fiber = m_fiber.as<xtal::Fiber>();
    // A report needs a positive return line and a closure whose code gives the file; without them
    // the result is just false.
    if (!wasAlive || fiber->alive() || fiber->returnLine <= 0 ||
        !fiber->fn.is(xtal::ObjType::Closure))
        return false;
    const xtal::Closure* fn = fiber->fn.as<xtal::Closure>();
    if (!fn->code.is(xtal::ObjType::Code)) return false;
    m_host.Report("OnStage: " + fn->code.as<xtal::Code>()->file() + ":" +
                  std::to_string(fiber->returnLine) +
                  ": returned without ending the stage (a true value ends it): nothing "
                  "resumes it again, so the stage does not end by itself");
    return false;
}

// Called with no arguments; a null, undefined or false result gives false.
bool CScriptStageScript::IsKiruneDeath() {
    return IsScriptTrue(m_callbacks.Callback("IsKiruneDeath"));
}

} // namespace ArcBolt::Script
