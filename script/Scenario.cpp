#include "script/Scenario.h"

#include "engine/base/UnusableFile.h"
#include "platform/xtal/Code.h"
#include "platform/xtal/Error.h"
#include "platform/xtal/Function.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptHost.h"
#include "script/StageScript.h"

namespace ArcBolt::Script {

CScriptScenario::CScriptScenario(CScriptHost& host, const std::string& path,
                                 Action::IActionScriptLoader* actionLoader)
    : m_host(host), m_path(path), m_actionLoader(actionLoader) {
    CompileScriptFile(m_host, path, true, m_code);
    static const SCallbackSet kScenarioCallbacks{
        "the scenario script",
        {{"OnScenarioInit", 0},
         {"resetStage", 0},
         {"getCurStageFileName", 0},
         {"IsStageEnd", 0},
         {"nextStage", 0}},
        {"getCurStageFileName"},
        "no stage has a script"};
    CheckCallbacks(m_host, m_code, kScenarioCallbacks);
    m_host.Callback(m_code, "OnScenarioInit");
}

std::string CScriptScenario::GetCurStageFileName() {
    // An index its own body reads past a list of names (its list of stages, empty or at its
    // end) is no error of its own: the scenario names no stage, which LoadStageScript says.
    // Any other error is reported at its line, and that is all that is said.
    bool pastItsList = false;
    m_stageName = m_host.Callback(m_code, "getCurStageFileName", nullptr, 0, &pastItsList);
    m_stageNameFailed = m_host.Raised() && !pastItsList;
    return xtal::Environment::bytes(m_stageName);
}

bool CScriptScenario::IsStageEnd() { return IsScriptTrue(m_host.Callback(m_code, "IsStageEnd")); }

int CScriptScenario::NextStage() {
    return xtal::Environment::toInt(m_host.Callback(m_code, "nextStage"));
}

void CScriptScenario::ResetStage() { m_host.Callback(m_code, "resetStage"); }

std::unique_ptr<Game::IStageScript> CScriptScenario::LoadStageScript(const std::string& path) {
    if (path.empty()) {
        if (m_stageNameFailed) return nullptr; // its error was reported
        const std::string text = "compileWithCFile: " + m_path +
                                 " names no stage (getCurStageFileName gives no file name)";
        Tamberlo::ReportOnceForFile("script", m_path, text, text);
        return nullptr;
    }
    return CScriptStageScript::Load(m_host, path, StageNamedAt(path));
}

std::string CScriptScenario::StageNamedAt(const std::string& path) const {
    if (!m_stageName.isString() || xtal::Environment::bytes(m_stageName) != path) return {};
    if (const auto* literal = m_host.Env().literalPlace(m_stageName))
        return literal->code->file() + ":" + std::to_string(literal->line);
    // A name it built: at its getCurStageFileName.
    const ScriptValue fn = LookUpScriptMember(m_host, m_code, "getCurStageFileName");
    if (!fn.is(xtal::ObjType::Closure)) return {};
    const xtal::Closure* c = fn.as<xtal::Closure>();
    if (c->proto->line <= 0 || !c->code.is(xtal::ObjType::Code)) return {};
    return c->code.as<xtal::Code>()->file() + ":" + std::to_string(c->proto->line);
}

void CScriptScenario::CollectGarbage() { m_host.Collect(); }

} // namespace ArcBolt::Script
