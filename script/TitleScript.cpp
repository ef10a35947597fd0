/*
 * Loads the title script and forwards the title's events to its callbacks. Load compiles the file,
 * binds the title names into the code, runs its top level once and checks the callbacks it
 * defines. The result is null when compiling does not give a code object. Each event method wraps
 * its arguments as script values and calls one callback by name; only Action returns the
 * callback's result, as a truth value.
 */
#include "script/TitleScript.h"

#include "framework/widgets/Menu.h"
#include "game/title/TitleContext.h"

namespace ArcBolt::Script {

std::unique_ptr<CTitleScript> CTitleScript::Load(CScriptHost& host, const std::string& fileName) {
    ScriptValue code = host.CompileWithCFile(fileName, false);
    // Anything but a code object means the file could not be read or compiled; the host reports
    // that.
    if (!code.is(xtal::ObjType::Code)) return nullptr;
    // Binding comes before Run so the title names already exist while the top level runs.
    host.TitleBind(code);
    host.Run(code, fileName);
    // The counts match the calls below: 3 for OnMenuHandler (event, element, context), 2 for
    // OnOptionHandler (value, context) and 1 for the others.
    static const SCallbackSet kTitleCallbacks{"the title script",
                                              {{"OnTitleInit", 1},
                                               {"OnTitleStart", 1},
                                               {"OnTitleAction", 1},
                                               {"OnMenuHandler", 3},
                                               {"OnOptionHandler", 2},
                                               {"OnTitleEnd", 1}},
                                              {"OnTitleAction"},
                                              "no game can be started from the title"};
    CheckCallbacks(host, code, kTitleCallbacks);
    return std::make_unique<CTitleScript>(host, std::move(code));
}

void CTitleScript::Call(const char* name, Title::CTitleContext& context) {
    ScriptValue arg = m_host.Ref(&context);
    m_callbacks.Callback(name, &arg, 1);
}

bool CTitleScript::Action(Title::CTitleContext& context) {
    ScriptValue arg = m_host.Ref(&context);
    // The result is true for any value but null, undefined or false.
    return IsScriptTrue(m_callbacks.Callback("OnTitleAction", &arg, 1));
}

void CTitleScript::Menu(int event, GUI::CMenuElement* element, Title::CTitleContext& context) {
    // The event goes to the script as a plain integer, and the element and the context as host
    // references.
    ScriptValue args[3] = {xtal::Value::integer(event), m_host.Ref(element), m_host.Ref(&context)};
    m_callbacks.Callback("OnMenuHandler", args, 3);
}

void CTitleScript::Option(int value, Title::CTitleContext& context) {
    ScriptValue args[2] = {xtal::Value::integer(value), m_host.Ref(&context)};
    m_callbacks.Callback("OnOptionHandler", args, 2);
}

} // namespace ArcBolt::Script
