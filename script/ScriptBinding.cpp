/*
 * Helpers for bound native classes. A String argument is read while the running VM is charged for
 * scanning it. A game exception is turned into a script error that names the member. The file also
 * defines one native method on a class and sets a class's native constructor, destructor, data and
 * base.
 */
#include "script/ScriptBinding.h"

#include "platform/xtal/Class.h"
#include "platform/xtal/String.h"
#include "platform/xtal/VM.h"

namespace ArcBolt::Script {

const std::string& StringArgument(xtal::Environment& env, const xtal::Value& v) {
    // Any value that is not a String gets this shared empty string, so the returned reference
    // stays valid after the call.
    static const std::string none;
    if (!v.isString()) return none;
    const std::string& s = v.as<xtal::String>()->str();
    // The charge is made only inside a running VM, so reading a String outside a call costs no
    // budget.
    if (env.vm().running()) env.vm().charge(xtal::VM::scanSteps(s.size()));
    return s;
}

void RaiseNativeFailure(const void* name, const Tamberlo::DTL::CException& e) {
    // A null name leaves the text starting with just the separator.
    std::string text = name ? static_cast<const char*>(name) : "";
    xtal::raise(xtal::err::NativeFailed, text + " が失敗した: " + e.GetMessage());
}

void ScriptClassBuilder::DefineRaw(const char* name, xtal::NativeFn fn,
                                   const xtal::Value& thisClass,
                                   std::vector<xtal::NativeParam> params) {
    // The member's name travels as its data: error texts name it.
    xtal::Value method = m_env.makeMethod(name, fn, thisClass, std::move(params),
                                          const_cast<char*>(name));
    m_cls.as<xtal::Class>()->define(m_env.intern(name), std::move(method));
}

void PrebindScriptClass(xtal::Environment& env, const xtal::Value& cls,
                        const ScriptClassSymbol* base, xtal::NativeNew make,
                        xtal::NativeDelete end, void* data) {
    auto* c = cls.as<xtal::Class>();
    // A class is given a base only when a symbol is passed.
    if (base) c->inherit(GetScriptClass(env, *base));
    c->nativeNew = make;
    c->nativeDelete = end;
    c->nativeData = data;
}

} // namespace ArcBolt::Script
