// The registered class whose native class does not exist yet (the stage's text window): its
// class is set up, it has no members, and a script cannot make one.
#include "script/ScriptClasses.h"

namespace ArcBolt::Script {

namespace {

void BindNone(xtal::Environment&, const xtal::Value&) {}

void PrebindRoot(xtal::Environment& env, const xtal::Value& cls) {
    PrebindScriptClass(env, cls, nullptr, nullptr, nullptr);
}

} // namespace

const ScriptBinder kCTextWindowPrebind{&PrebindRoot};
const ScriptBinder kCTextWindowBind{&BindNone};

} // namespace ArcBolt::Script
