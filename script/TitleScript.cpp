#include "script/TitleScript.h"

#include "engine/base/DebugLog.h"
#include "framework/widgets/Menu.h"
#include "game/title/TitleContext.h"

namespace ArcBolt::Script {

std::unique_ptr<CTitleScript> CTitleScript::Load(CScriptHost& host, const std::string& fileName) {
    ScriptValue code = host.CompileWithCFile(fileName, false);
    if (!code.is(xtal::ObjType::Code)) return nullptr;
    host.TitleBind(code);
    if (!host.Run(code))
        Tamberlo::CDebugLog::Print("compileWithCFile: %s: %s", fileName.c_str(),
                                   host.Env().exceptionText().c_str());
    return std::make_unique<CTitleScript>(host, std::move(code));
}

void CTitleScript::Call(const char* name, Title::CTitleContext& context) {
    ScriptValue arg = m_host.Ref(&context);
    m_host.Callback(m_code, name, &arg, 1);
}

bool CTitleScript::Action(Title::CTitleContext& context) {
    ScriptValue arg = m_host.Ref(&context);
    return IsScriptTrue(m_host.Callback(m_code, "OnTitleAction", &arg, 1));
}

void CTitleScript::Menu(int event, GUI::CMenuElement* element, Title::CTitleContext& context) {
    ScriptValue args[3] = {xtal::Value::integer(event), m_host.Ref(element), m_host.Ref(&context)};
    m_host.Callback(m_code, "OnMenuHandler", args, 3);
}

void CTitleScript::Option(int value, Title::CTitleContext& context) {
    ScriptValue args[2] = {xtal::Value::integer(value), m_host.Ref(&context)};
    m_host.Callback(m_code, "OnOptionHandler", args, 2);
}

} // namespace ArcBolt::Script
