#include "platform/xtal/Environment.h"

#include "platform/xtal/Class.h"
#include "platform/xtal/Error.h"
#include "platform/xtal/Parser.h"
#include "platform/xtal/String.h"

#include <new>
#include <stdexcept>

namespace xtal {

Environment::Environment() {
    vm_ = std::make_unique<VM>(*this);
    symInitialize_ = intern("initialize");
    symToS_ = intern("to_s");
    library_ = makeClass("lib");
    classObject = makeClass("Object");
    auto kind = [&](const char* name) {
        Value c = makeClass(name);
        c.as<Class>()->inherit(classObject);
        return c;
    };
    classNull = kind("Null");
    classUndefined = kind("Undefined");
    classBool = kind("Bool");
    classFloat = kind("Float");
    classInt = makeClass("Int");
    classInt.as<Class>()->inherit(classFloat); // Int counts as a Float for argument checks
    classString = kind("String");
    classArray = kind("Array");
    classMap = kind("Map");
    classFunction = kind("Function");
    classClass = kind("Class");
    classCode = kind("Code");
    classException = kind("Exception");
    classNative = kind("NativeRef");
    classFiber = makeClass("Fiber");
    classFiber.as<Class>()->inherit(classFunction);
    for (const Value* c : {&classObject, &classNull, &classUndefined, &classBool, &classInt,
                           &classFloat, &classString, &classArray, &classMap, &classFunction,
                           &classClass, &classCode, &classException, &classFiber})
        defineGlobal(c->as<Class>()->name(), *c);
    defineGlobal("lib", library_);
    installBuiltins(*this);
}

Environment::~Environment() {
    // Values go before the heap frees what is left.
    vm_->clear();
    exception_ = Value();
}

Symbol Environment::intern(std::string_view name) {
    auto it = symbols_.find(std::string(name));
    if (it != symbols_.end()) return it->second;
    auto s = static_cast<Symbol>(names_.size());
    names_.emplace_back(name);
    symbols_.emplace(std::string(name), s);
    return s;
}

Value Environment::makeString(std::string_view s) {
    return Value::object(heap_.make<String>(std::string(s)));
}

Value Environment::makeNative(std::string name, NativeFn fn, int minArgs, int maxArgs, void* data) {
    return Value::object(heap_.make<NativeFunction>(std::move(name), fn, minArgs, maxArgs, data));
}

Value Environment::makeClass(std::string name) {
    return Value::object(heap_.make<Class>(std::move(name)));
}

Value Environment::compile(std::string_view source, std::string_view file) {
    errors_.clear();
    Value code = Value::object(heap_.make<Code>(std::string(file)));
    try {
        Parser parser(source);
        NodePtr program = parser.parseProgram();
        Compiler compiler(
            *code.as<Code>(), [this](std::string_view n) { return intern(n); },
            [this](std::string_view s) { return makeString(s); });
        compiler.compile(*program);
    } catch (const LexError& e) {
        errors_.push_back(CompileError{std::string(file), e.line, e.column, e.message});
    } catch (const ParseError& e) {
        errors_.push_back(CompileError{std::string(file), e.line, e.column, e.message});
    } catch (const CompileError& e) {
        errors_.push_back(e);
    }
    if (!errors_.empty()) return Value();
    return code;
}

void Environment::defineMember(const Value& code, std::string_view name, Value v) {
    if (code.is(ObjType::Code)) code.as<Code>()->define(intern(name), std::move(v));
}

const Value* Environment::findMember(const Value& code, std::string_view name) {
    return code.is(ObjType::Code) ? code.as<Code>()->find(intern(name)) : nullptr;
}

void Environment::defineGlobal(std::string_view name, Value v) {
    library_.as<Class>()->define(intern(name), std::move(v));
}

const Value* Environment::findGlobal(Symbol s) const {
    return library_.as<Class>()->find(s);
}

void Environment::collect() {
    if (vm_->running()) {
        collectPending_ = true;
        return;
    }
    collectPending_ = false;
    heap_.collect();
}

void Environment::collectStep() {
    if (heap_.collectionDue()) collect();
}

bool Environment::call(const Value& fn, const Value* args, int argc, Value* result) {
    exception_ = Value();
    struct AfterCall {
        Environment& env;
        ~AfterCall() {
            if (!env.vm_->running() && (env.collectPending_ || env.heap_.collectionDue())) {
                try {
                    env.collect();
                } catch (const std::bad_alloc&) {
                    // Left for the next collection.
                }
            }
        }
    } after{*this};
    try {
        Value r = vm_->call(fn, Value(), args, argc);
        if (result) *result = std::move(r);
        return true;
    } catch (ScriptThrow& t) {
        exception_ = std::move(t.value);
    } catch (const ScriptError& e) {
        exception_ = vm_->makeException(e.code.c_str(), e.message);
    } catch (const std::bad_alloc&) {
        exception_ = vm_->makeException(err::Overflow, "メモリが足りない");
    } catch (const std::length_error&) {
        exception_ = vm_->makeException(err::Overflow, "メモリが足りない");
    }
    return false;
}

std::string Environment::exceptionText() {
    if (exception_.is(ObjType::Exception)) return exception_.as<Exception>()->text();
    try {
        return vm_->toString(exception_);
    } catch (...) {
        return "<exception>";
    }
}

std::string Environment::exceptionCode() const {
    return exception_.is(ObjType::Exception) ? exception_.as<Exception>()->code : std::string();
}

Class* Environment::kindClass(const Value& v) const {
    const Value* c;
    switch (v.kind()) {
    case KindNull:
        c = &classNull;
        break;
    case KindUndefined:
        c = &classUndefined;
        break;
    case KindTrue:
    case KindFalse:
        c = &classBool;
        break;
    case KindInt:
        c = &classInt;
        break;
    case KindFloat:
        c = &classFloat;
        break;
    case KindString:
        c = &classString;
        break;
    case KindNativeRef:
        c = &classNative;
        break;
    default:
        switch (v.asObject()->type()) {
        case ObjType::Array:
            c = &classArray;
            break;
        case ObjType::Map:
            c = &classMap;
            break;
        case ObjType::Closure:
        case ObjType::NativeFunction:
            c = &classFunction;
            break;
        case ObjType::Class:
            c = &classClass;
            break;
        case ObjType::Code:
            c = &classCode;
            break;
        case ObjType::Exception:
            c = &classException;
            break;
        case ObjType::Fiber:
            c = &classFiber;
            break;
        case ObjType::Instance:
            return v.as<Instance>()->cls();
        default:
            c = &classObject;
            break;
        }
    }
    return c->as<Class>();
}

Class* Environment::objectClass() const {
    return classObject.as<Class>();
}

} // namespace xtal
