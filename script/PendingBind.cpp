// The registered classes whose native classes do not exist yet (the title's context and
// ranking view, menu elements): their classes and bases are set up, they
// have no members, and a script cannot make one.
#include "script/ScriptClasses.h"

namespace ArcBolt::Script {

namespace {

void BindNone(xtal::Environment&, const xtal::Value&) {}

void PrebindTitleContext(xtal::Environment& env, const xtal::Value& cls) {
    PrebindScriptClass(env, cls, g_CTaskContextClassSymbolCell, nullptr, nullptr);
}
void PrebindTask(xtal::Environment& env, const xtal::Value& cls) {
    PrebindScriptClass(env, cls, g_ITaskBaseClassSymbolCell, nullptr, nullptr);
}

} // namespace

const ScriptBinder kCTitleContextPrebind{&PrebindTitleContext};
const ScriptBinder kCTitleContextBind{&BindNone};
const ScriptBinder kCMenuElementPrebind{&PrebindTask};
const ScriptBinder kCMenuElementBind{&BindNone};
const ScriptBinder kCRankingViewPrebind{&PrebindTask};
const ScriptBinder kCRankingViewBind{&BindNone};

} // namespace ArcBolt::Script
