// Native methods of bound classes: the parameter classes a member declares, the conversion of
// its arguments and result, and the builder the binds define their members with.
//
// A member is a member function or a function whose first parameter is the object (or whose
// first is the calling VM and second the object, for a member that names the script line). Its
// parameter classes come from its C++ parameter types: int "Int", float "Float", bool
// "Bool", std::string "String", a bound type by reference that class. The environment checks
// count and classes before the adapter runs; the adapter converts, calls and converts back.
// What a member throws of the runtime's exceptions becomes a script error naming the member.
#pragma once

#include "engine/base/Exception.h"
#include "platform/WinTypes.h"
#include "platform/xtal/Environment.h"
#include "platform/xtal/Error.h"
#include "script/ScriptClassSymbol.h"
#include "script/ScriptValue.h"

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace ArcBolt::Script {

// The class symbol of a bound native type (specialised in ScriptClasses.h).
template <class T> struct ScriptClassOf;

template <class T> const xtal::Value& ClassValueOf(const xtal::Environment& env) {
    return GetScriptClass(env, *ScriptClassOf<T>::Cell());
}

// A result that hands a game-owned object to scripts as a reference of class T: weak, so it
// goes stale when the object is destroyed; a null pointer gives null.
template <class T, class Pointer = T> struct GameRef {
    Pointer* p = nullptr;
};

// A result that is a part of the object the member was called on (a rectangle, a state, a
// hit shape): it lives as long as that object.
template <class T> struct PartRef {
    T* p = nullptr;
};

template <class T, class Pointer = T> xtal::Value MakeGameRef(xtal::Environment& env, Pointer* p) {
    if (!p) return xtal::Value();
    return env.weakRef(static_cast<void*>(p), ClassValueOf<T>(env), p->GetAliveToken().Get());
}

// ---- arguments ----

template <class T, class = void> struct ScriptArg;

template <> struct ScriptArg<int> {
    static xtal::Value Class(xtal::Environment& env) { return env.classInt; }
    static int Get(xtal::Environment&, const xtal::Value& v) { return v.asInt(); }
};
template <> struct ScriptArg<float> {
    static xtal::Value Class(xtal::Environment& env) { return env.classFloat; }
    static float Get(xtal::Environment&, const xtal::Value& v) { return v.toFloat(); }
};
template <> struct ScriptArg<bool> {
    static xtal::Value Class(xtal::Environment& env) { return env.classBool; }
    static bool Get(xtal::Environment&, const xtal::Value& v) { return v.truthy(); }
};
// A String argument's bytes (empty for anything else), paid from the running call's budget
// first as text scanned: the member copies them, looks them up, hashes them, writes them into
// a message.
const std::string& StringArgument(xtal::Environment& env, const xtal::Value& v);
template <> struct ScriptArg<std::string> {
    static xtal::Value Class(xtal::Environment& env) { return env.classString; }
    static std::string Get(xtal::Environment& env, const xtal::Value& v) {
        return StringArgument(env, v);
    }
};
template <> struct ScriptArg<const std::string&> : ScriptArg<std::string> {};
// A String argument's bytes (as ScriptArg<std::string>) with the value that holds them: for a
// member that names the argument where the script wrote it.
struct ScriptName {
    xtal::Value value;
    std::string text;
};
template <> struct ScriptArg<ScriptName> {
    static xtal::Value Class(xtal::Environment& env) { return env.classString; }
    static ScriptName Get(xtal::Environment& env, const xtal::Value& v) {
        return {v, StringArgument(env, v)};
    }
};
template <> struct ScriptArg<const ScriptName&> : ScriptArg<ScriptName> {};
// A bound type by reference: the native object of the value (never null; a reference to no
// object or a stale one is refused before the member runs).
template <class T>
struct ScriptArg<T&, std::void_t<decltype(ScriptClassOf<std::remove_const_t<T>>::Cell)>> {
    using U = std::remove_const_t<T>;
    static xtal::Value Class(xtal::Environment& env) { return ClassValueOf<U>(env); }
    static T& Get(xtal::Environment& env, const xtal::Value& v) {
        return *static_cast<U*>(env.nativeObject(v));
    }
};

// A value of class T passed on as the script's handle (a field that keeps it).
template <class T> struct ScriptHandle {
    xtal::Value value;
};
template <class T> struct ScriptArg<ScriptHandle<T>> {
    static xtal::Value Class(xtal::Environment& env) { return ClassValueOf<T>(env); }
    static ScriptHandle<T> Get(xtal::Environment&, const xtal::Value& v) { return {v}; }
};

// ---- results ----

inline xtal::Value ToScript(xtal::Environment&, const xtal::Value&, int v) {
    return xtal::Value::integer(v);
}
inline xtal::Value ToScript(xtal::Environment&, const xtal::Value&, bool v) {
    return xtal::Value::boolean(v);
}
inline xtal::Value ToScript(xtal::Environment&, const xtal::Value&, float v) {
    return xtal::Value::real(v);
}
inline xtal::Value ToScript(xtal::Environment& env, const xtal::Value&, const std::string& v) {
    return env.makeString(v);
}
// A value the member built; a reference to no object in it (a record's empty party) is null.
inline xtal::Value ToScript(xtal::Environment&, const xtal::Value&, xtal::Value v) {
    if (v.isNativeRef() && !v.nativePointer()) return xtal::Value();
    return v;
}
template <class T, class Pointer>
xtal::Value ToScript(xtal::Environment& env, const xtal::Value&, GameRef<T, Pointer> r) {
    return MakeGameRef<T>(env, r.p);
}
template <class T>
xtal::Value ToScript(xtal::Environment& env, const xtal::Value& self, PartRef<T> r) {
    if (!r.p) return xtal::Value();
    return env.partRef(static_cast<void*>(r.p), ClassValueOf<T>(env), self);
}

// ---- signatures ----

template <class F> struct ScriptSig;
template <class R, class C, class... A> struct ScriptSig<R (C::*)(A...)> {
    using Ret = R;
    using Self = C;
    using Args = std::tuple<A...>;
    static constexpr bool kMember = true;
};
template <class R, class C, class... A> struct ScriptSig<R (C::*)(A...) const> {
    using Ret = R;
    using Self = C;
    using Args = std::tuple<A...>;
    static constexpr bool kMember = true;
};
template <class R, class C, class... A> struct ScriptSig<R (*)(C&, A...)> {
    using Ret = R;
    using Self = std::remove_const_t<C>;
    using Args = std::tuple<A...>;
    static constexpr bool kMember = false;
};
template <class R, class C, class... A> struct ScriptSig<R (*)(xtal::VM&, C&, A...)> {
    using Ret = R;
    using Self = std::remove_const_t<C>;
    using Args = std::tuple<A...>;
    static constexpr bool kMember = false;
    static constexpr bool kTakesVM = true;
};
template <class S> constexpr bool TakesVM() {
    if constexpr (requires { S::kTakesVM; })
        return S::kTakesVM;
    else
        return false;
}
// A plain function without an object (the global functions).
template <class R, class... A> struct ScriptFreeSig {
    using Ret = R;
    using Args = std::tuple<A...>;
};

// Raises a runtime exception of the game as a script error naming the member.
[[noreturn]] void RaiseNativeFailure(const void* name, const Tamberlo::DTL::CException& e);

template <auto F, class Self, std::size_t... I>
xtal::Value CallMember(xtal::Environment& env, const xtal::Value& self, const xtal::Value* args,
                       std::index_sequence<I...>) {
    using S = ScriptSig<decltype(F)>;
    using Args = typename S::Args;
    auto* object = static_cast<Self*>(env.nativeObject(self));
    auto call = [&]() -> decltype(auto) {
        if constexpr (S::kMember)
            return (object->*F)(ScriptArg<std::tuple_element_t<I, Args>>::Get(env, args[I])...);
        else if constexpr (TakesVM<S>())
            return F(env.vm(), *object,
                     ScriptArg<std::tuple_element_t<I, Args>>::Get(env, args[I])...);
        else
            return F(*object, ScriptArg<std::tuple_element_t<I, Args>>::Get(env, args[I])...);
    };
    if constexpr (std::is_void_v<typename S::Ret>) {
        call();
        return xtal::Value();
    } else {
        return ToScript(env, self, call());
    }
}

// The adapter of a member; data is the member's name (a literal), for error texts.
template <auto F, class Self>
xtal::Value MemberAdapter(xtal::VM& vm, const xtal::Value& self, const xtal::Value* args, int,
                          void* data) {
    using Args = typename ScriptSig<decltype(F)>::Args;
    try {
        return CallMember<F, Self>(vm.env(), self, args,
                                   std::make_index_sequence<std::tuple_size_v<Args>>());
    } catch (const Tamberlo::DTL::CException& e) {
        RaiseNativeFailure(data, e);
    }
}

template <class Args, std::size_t... I>
std::vector<xtal::NativeParam> MakeParams(xtal::Environment& env, std::index_sequence<I...>) {
    return {env.param("", ScriptArg<std::tuple_element_t<I, Args>>::Class(env))...};
}

// Defines the members of one class (what a bind does).
class ScriptClassBuilder {
public:
    ScriptClassBuilder(xtal::Environment& env, const xtal::Value& cls) : m_env(env), m_cls(cls) {}

    xtal::Environment& Env() { return m_env; }

    // A member whose object must be of This (by default the object type of F).
    template <auto F, class This = typename ScriptSig<decltype(F)>::Self>
    void Def(const char* name) {
        using Args = typename ScriptSig<decltype(F)>::Args;
        DefineRaw(name, &MemberAdapter<F, This>, ClassValueOf<This>(m_env),
                  MakeParams<Args>(m_env, std::make_index_sequence<std::tuple_size_v<Args>>()));
    }
    // The same with declared parameter names and defaults for the trailing parameters.
    template <auto F, class This = typename ScriptSig<decltype(F)>::Self>
    void DefNamed(const char* name, std::vector<std::pair<const char*, xtal::Value>> tail) {
        using Args = typename ScriptSig<decltype(F)>::Args;
        auto params =
            MakeParams<Args>(m_env, std::make_index_sequence<std::tuple_size_v<Args>>());
        std::size_t first = params.size() - tail.size();
        for (std::size_t i = 0; i < tail.size(); ++i)
            params[first + i] =
                m_env.param(tail[i].first, params[first + i].cls, std::move(tail[i].second));
        DefineRaw(name, &MemberAdapter<F, This>, ClassValueOf<This>(m_env), std::move(params));
    }
    // An int field: a getter named after it and a "set_" setter that answers the stored value.
    template <auto Field> void DefIntField(const char* name, const char* setterName);

    void DefineRaw(const char* name, xtal::NativeFn fn, const xtal::Value& thisClass,
                   std::vector<xtal::NativeParam> params);

private:
    xtal::Environment& m_env;
    xtal::Value m_cls;
};

template <class C, class M> C FieldOwner(M C::*);

template <auto Field> struct IntFieldAccess {
    using C = decltype(FieldOwner(Field));
    static int Get(C& o) { return o.*Field; }
    static int Set(C& o, int v) {
        o.*Field = v;
        return o.*Field;
    }
};

template <auto Field>
void ScriptClassBuilder::DefIntField(const char* name, const char* setterName) {
    Def<&IntFieldAccess<Field>::Get>(name);
    Def<&IntFieldAccess<Field>::Set>(setterName);
}

// Makes a class constructible by scripts: a new T, default-constructed, owned by the script
// object; and gives it its base in scripts.
template <class T> void* NewScriptNative(void*) { return new T(); }
template <class T> void DeleteScriptNative(void* p, void*) { delete static_cast<T*>(p); }
// data reaches make and end (the environment, where a new object needs it).
void PrebindScriptClass(xtal::Environment& env, const xtal::Value& cls,
                        const ScriptClassSymbol* base, xtal::NativeNew make,
                        xtal::NativeDelete end, void* data = nullptr);

// The prebind of a class whose script objects hold a default T, with the class of *BaseCell
// as its base (none by default).
inline ScriptClassSymbol* g_NoBaseClassSymbolCell = nullptr;
template <class T, ScriptClassSymbol** BaseCell = &g_NoBaseClassSymbolCell>
void PrebindAs(xtal::Environment& env, const xtal::Value& cls) {
    PrebindScriptClass(env, cls, *BaseCell, &NewScriptNative<T>, &DeleteScriptNative<T>);
}

} // namespace ArcBolt::Script
