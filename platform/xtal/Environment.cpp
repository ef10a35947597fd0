/*
 * Builds the scripting environment: the heap, the symbol table, the VM, the built-in classes and
 * the `lib` class, whose members serve as globals. It also compiles source into Code objects,
 * collecting the errors it meets, and wraps host pointers as script values (plain, owned, weak or
 * part references). `call` runs a script function and turns anything thrown into the stored
 * `exception_`, which `callback`, `exceptionText` and `exceptionCode` read afterwards. A
 * collection requested while the VM is running is only flagged, and it runs when the outermost
 * `call` returns.
 */
#include "platform/xtal/Environment.h"

#include "platform/xtal/Class.h"
#include "platform/xtal/Error.h"
#include "platform/xtal/Parser.h"
#include "platform/xtal/String.h"

#include <climits>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace xtal {

// The order matters: the `kind` lambda reads `classObject` by reference, so Object is made before
// any class that inherits from it, and the globals are defined before `installBuiltins` runs. Int
// and Fiber are made directly, so they inherit Float and Function instead of Object.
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
    // Each class in this list becomes a global under its own name. `classNative` is not in the
    // list, so script code cannot reach NativeRef by name.
    for (const Value* c : {&classObject, &classNull, &classUndefined, &classBool, &classInt,
                           &classFloat, &classString, &classArray, &classMap, &classFunction,
                           &classClass, &classCode, &classException, &classFiber})
        defineGlobal(c->as<Class>()->name(), *c);
    defineGlobal("lib", library_);
    installBuiltins(*this);
    vm_->prepareOutOfMemory();
}

Environment::~Environment() {
    // Values go before the heap frees what is left.
    vm_->clear();
    exception_ = Value();
    heap_.setPayer(nullptr, nullptr);
}

// Symbols are numbered in order of first use and index into `names_`, so "initialize" (interned
// first in the constructor) is 0 and "to_s" is 1. Interning a name again returns the same number
// without growing either table.
Symbol Environment::intern(std::string_view name) {
    auto it = symbols_.find(std::string(name));
    if (it != symbols_.end()) return it->second;
    auto s = static_cast<Symbol>(names_.size());
    names_.emplace_back(name);
    symbols_.emplace(std::string(name), s);
    return s;
}

Value Environment::adoptString(std::string s) {
    return Value::object(heap_.make<String>(std::move(s)));
}

Value Environment::makeString(std::string_view s) {
    return Value::object(heap_.make<String>(std::string(s)));
}

// This is a lazy cache of one-character strings, one slot per byte value. A null slot means the
// string has not been made yet. The returned reference points into the cache and stays valid with
// the Environment.
const Value& Environment::byteString(unsigned char b) {
    Value& v = byteStrings_[b];
    if (v.isNull()) v = makeString(std::string_view(reinterpret_cast<const char*>(&b), 1));
    return v;
}

Value Environment::makeNative(std::string name, NativeFn fn, int minArgs, int maxArgs, void* data) {
    return Value::object(heap_.make<NativeFunction>(std::move(name), fn, minArgs, maxArgs, data));
}

Value Environment::makeClass(std::string name) {
    return Value::object(heap_.make<Class>(std::move(name)));
}

// Any error leaves the result as a null Value, and `errors_` then holds exactly one entry. For
// example, a parse error drops the half-built Code object and records the file name with the
// parser's line and column. Lex, parse and compile errors all end in the same list, so callers
// only check `errors_`.
Value Environment::compile(std::string_view source, std::string_view file) {
    errors_.clear();
    Value code;
    try {
        code = Value::object(heap_.make<Code>(std::string(file)));
        code.as<Code>()->keepLiteralsIn(&literals_);
        // A running script pays for the work from its budget as it goes (its syntax tree
        // freed too): a compile it cannot pay for stops there with XRE1014.
        CompileCost cost([this](std::size_t steps) {
            if (vm_->running()) vm_->charge(steps);
        });
        Parser parser(source, &cost);
        NodePtr program = parser.parseProgram();
        Compiler compiler(
            *code.as<Code>(), [this](std::string_view n) { return intern(n); },
            [this](std::string_view s) { return makeString(s); }, &cost);
        compiler.compile(*program);
        cost.settle();
        // What it compiled to counts against the heap from here.
        code.asObject()->recount();
        code.asObject()->admit(0);
    } catch (const LexError& e) {
        errors_.push_back(CompileError{std::string(file), e.line, e.column, e.message});
    } catch (const ParseError& e) {
        errors_.push_back(CompileError{std::string(file), e.line, e.column, e.message});
    } catch (const CompileError& e) {
        errors_.push_back(e);
    } catch (const HeapFull&) {
        // A running script meets its heap's limit as XRE1011; the host as a compile error.
        if (vm_->running()) throw;
        errors_.push_back(CompileError{std::string(file), 0, 0,
                                       std::string(err::Overflow) + ": " +
                                           messageText(err::Overflow, "メモリが足りない")});
    }
    // `errors_` was cleared at the start, so a non-empty list here can only come from this
    // compile.
    if (!errors_.empty()) return Value();
    return code;
}

// If the value is not a Code object this does nothing, and `findMember` returns nullptr in the
// same case.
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

namespace {

// This raises NativeFailed when the class has no `nativeNew` or when `nativeNew` returns null.
// Otherwise the NativeObject keeps the class along with its deleter and data, so it can release
// the object later.
Value constructNative(VM& vm, const Value& self, const Value*, int, void*) {
    Class* c = self.as<Class>();
    void* object = c->nativeNew ? c->nativeNew(c->nativeData) : nullptr;
    if (!object) raise(err::NativeFailed, c->name() + " を作れなかった");
    return Value::object(
        vm.env().heap().make<NativeObject>(self, object, c->nativeDelete, c->nativeData));
}

} // namespace

// The new class's position in `classTable_` becomes its `tableIndex`. A plain nativeRef value
// carries this index so that `classAt` and `kindClass` can find the class again. A base that is
// not a class falls back to Object. The constructor accepts no arguments.
Value Environment::defineNativeClass(std::string_view qualifiedName, const Value& base,
                                     NativeNew newObject, NativeDelete deleteObject, void* data) {
    Value cls = makeClass(std::string(qualifiedName));
    Class* c = cls.as<Class>();
    c->inherit(base.is(ObjType::Class) ? base : classObject);
    c->tableIndex = static_cast<std::int32_t>(classTable_.size());
    c->nativeNew = newObject;
    c->nativeDelete = deleteObject;
    c->nativeData = data;
    c->constructor = makeNative(std::string(qualifiedName), constructNative, 0, 0);
    classTable_.push_back(cls);
    return cls;
}

// The binder takes the first empty slot of the `Class::BindSlots` slots. This returns false if
// `cls` is not a class, if `bind` is null, or if every slot is already taken.
bool Environment::addBinder(const Value& cls, NativeBinder bind, void* data) {
    if (!cls.is(ObjType::Class) || !bind) return false;
    Class* c = cls.as<Class>();
    for (int i = 0; i < Class::BindSlots; ++i) {
        if (!c->binders[i]) {
            c->binders[i] = bind;
            c->binderData[i] = data;
            return true;
        }
    }
    return false;
}

// An index past the table gives a shared null Value instead of throwing, and `kindClass` maps that
// null to NativeRef.
const Value& Environment::classAt(std::uint32_t index) const {
    static const Value none;
    return index < classTable_.size() ? classTable_[index] : none;
}

// `required` is one past the last parameter that has no default. For example, with parameters a
// (no default), b (default), c (no default) and d (default), the minimum is 3 and the maximum is
// 4, so b's default only applies when it is named.
Value Environment::makeMethod(std::string name, NativeFn fn, const Value& thisClass,
                              std::vector<NativeParam> params, void* data) {
    // Every parameter without a default must get a value, as with named arguments: the
    // positional count must reach the last of them.
    int required = 0;
    for (std::size_t i = 0; i < params.size(); ++i)
        if (!params[i].hasDefault) required = static_cast<int>(i) + 1;
    Value f = makeNative(std::move(name), fn, required, static_cast<int>(params.size()), data);
    auto* nf = f.as<NativeFunction>();
    nf->declared = true;
    nf->thisClass = thisClass;
    nf->params = std::move(params);
    return f;
}

void Environment::defineMethod(const Value& cls, std::string_view name, NativeFn fn,
                               std::vector<NativeParam> params, void* data) {
    cls.as<Class>()->define(intern(name),
                            makeMethod(std::string(name), fn, cls, std::move(params), data));
}

NativeParam Environment::param(std::string_view name, const Value& cls) {
    NativeParam p;
    p.name = intern(name);
    p.cls = cls;
    return p;
}

NativeParam Environment::param(std::string_view name, const Value& cls, Value defaultValue) {
    NativeParam p = param(name, cls);
    p.hasDefault = true;
    p.defaultValue = std::move(defaultValue);
    return p;
}

// The pointer is stored with no lifetime tie. A value that is not a class, or a class that has no
// table index, is stored with index 0.
Value Environment::nativeRef(void* object, const Value& cls) const {
    std::int32_t index = cls.is(ObjType::Class) ? cls.as<Class>()->tableIndex : -1;
    return Value::nativeRef(object, index < 0 ? 0 : static_cast<std::uint32_t>(index));
}

// The liveness token travels with the reference, so the reference can tell when the host object
// has gone. A `cls` that is not a class falls back to NativeRef.
Value Environment::weakRef(void* object, const Value& cls, const Liveness& liveness) {
    return Value::object(heap_.make<WeakNativeRef>(cls.is(ObjType::Class) ? cls : classNative,
                                                   object, liveness.token()));
}

Value Environment::weakRef(void* object, const Value& cls, std::shared_ptr<const bool> alive) {
    return Value::object(heap_.make<WeakNativeRef>(cls.is(ObjType::Class) ? cls : classNative,
                                                   object, std::move(alive)));
}

// Three cases apply. An owner that is not an object gives a plain nativeRef with no tie. A
// weak-reference owner shares its token and passes on its own owner, if it has one. Any other
// object owner is kept alive directly, with no token.
Value Environment::partRef(void* part, const Value& cls, const Value& owner) {
    if (!owner.isObject()) return nativeRef(part, cls);
    Value keep = owner;
    std::shared_ptr<const bool> alive;
    if (owner.is(ObjType::WeakRef)) {
        // A part of a host object lives as long as that object: share its token.
        alive = owner.as<WeakNativeRef>()->token();
        if (!owner.as<WeakNativeRef>()->owner().isNull()) keep = owner.as<WeakNativeRef>()->owner();
        else keep = Value();
    }
    return Value::object(heap_.make<WeakNativeRef>(cls.is(ObjType::Class) ? cls : classNative,
                                                   part, std::move(alive), std::move(keep)));
}

// This reads the pointer from any of the three native wrappers. NativeGone is raised both for
// other values and for a wrapper whose pointer is null.
void* Environment::nativeObject(const Value& v) const {
    void* p = nullptr;
    if (v.isNativeRef())
        p = v.nativePointer();
    else if (v.is(ObjType::Native))
        p = v.as<NativeObject>()->object();
    else if (v.is(ObjType::WeakRef))
        p = v.as<WeakNativeRef>()->object();
    if (!p) raise(err::NativeGone, "ネイティブオブジェクトがない(既に消えた)");
    return p;
}

// Non-objects return undefined without looking anything up, and so does a member that is missing.
Value Environment::member(const Value& obj, std::string_view name) {
    if (!obj.isObject()) return Value::undefined();
    const Value* m = vm_->findMember(obj, intern(name));
    return m ? *m : Value::undefined();
}

// The script's own return value and a null or undefined `fn` both come back as results. A failure
// returns undefined, sets `callbackRaised_`, and reports `name: text` to the sink. The exception
// is a failure that ends a list: it only sets `*listEnd` and is not reported.
Value Environment::callback(const Value& fn, std::string_view name, const Value* args, int argc,
                            bool* listEnd) {
    // Set when the call is over: calls nested in it set it too.
    callbackRaised_ = false;
    if (fn.isUndefined() || fn.isNull()) return Value::undefined();
    Value result;
    bool ended = false;
    if (listEnd) {
        // This destructor puts the previous list-end watch back on every way out of this block, so
        // nested callbacks each keep their own watch.
        struct Watch {
            VM& vm;
            VM::ListEndWatch before;
            ~Watch() { vm.setListEndWatch(std::move(before)); }
        } watch{*vm_, vm_->watchListEnd()};
        if (call(fn, args, argc, &result)) {
            callbackRaised_ = false;
            return result;
        }
        // The stored exception must be the very list-end object the VM holds, not just one equal
        // to it.
        ended = vm_->listEnd().isObject() && exception_.identical(vm_->listEnd());
    } else if (call(fn, args, argc, &result)) {
        callbackRaised_ = false;
        return result;
    }
    if (ended)
        *listEnd = true;
    else if (sink_)
        sink_(std::string(name) + ": " + exceptionText());
    callbackRaised_ = true;
    return Value::undefined();
}

// Float values are clamped and then truncated toward zero, and NaN gives 0. For example, 3e9 gives
// INT32_MAX and -2.7 gives -2. The upper bound 2147483647.0f rounds to 2^31 as a float, so 2^31
// and anything above it clamps. Values that are not numbers give 0.
std::int32_t Environment::toInt(const Value& v) {
    if (v.isInt()) return v.asInt();
    if (v.isFloat()) {
        float f = v.asFloat();
        return f >= 2147483647.0f    ? INT32_MAX
               : f <= -2147483648.0f ? INT32_MIN
               : f == f              ? static_cast<std::int32_t>(f)
                                     : 0;
    }
    return 0;
}

float Environment::toFloat(const Value& v) {
    return v.isNumber() ? v.toFloat() : 0.0f;
}

std::string Environment::bytes(const Value& v) {
    return v.isString() ? v.as<String>()->str() : std::string();
}

// While a script is running, the collection is only flagged. `AfterCall` in `call` runs it once
// the VM has stopped.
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

// `exception_` is cleared first, so after a success it is null, and after a failure it holds the
// thrown value. On failure `*result` is left untouched. A `std::bad_alloc` and a
// `std::length_error` both become the VM's prepared out-of-memory exception.
bool Environment::call(const Value& fn, const Value* args, int argc, Value* result) {
    exception_ = Value();
    // An undefined `fn` counts as a successful call that returns undefined.
    if (fn.isUndefined()) { // a callback the script does not define
        if (result) *result = Value::undefined();
        return true;
    }
    struct AfterCall {
        Environment& env;
        ~AfterCall() {
            // Collecting allocates nothing: it works after the script ran out of memory.
            if (!env.vm_->running() && (env.collectPending_ || env.heap_.collectionDue()))
                env.collect();
        }
    } after{*this};
    try {
        Value r = vm_->call(fn, Value(), args, argc);
        if (result) *result = std::move(r);
        return true;
    } catch (ScriptThrow& t) {
        exception_ = std::move(t.value);
    } catch (const ScriptError& e) {
        exception_ = vm_->exceptionFor(e.code.c_str(), e.message);
    } catch (const std::bad_alloc&) {
        exception_ = vm_->outOfMemory();
    } catch (const std::length_error&) {
        exception_ = vm_->outOfMemory();
    }
    return false;
}

// An Exception that has no `to_s` of its own gives its stored text directly. For any other value,
// its `to_s` is run, and if that fails the result reads like `<description> (code: message)`.
// Running out of memory while building the text gives an empty string.
std::string Environment::exceptionText() {
    // Held while its text is made, and stored again after: a to_s that calls the host, which
    // calls a script again, replaces the stored exception.
    Value ex = exception_;
    struct Restore {
        Value& to;
        Value& from;
        ~Restore() { to = from; }
    } restore{exception_, ex};
    try {
        if (ex.is(ObjType::Exception) && !vm_->ownToS(ex)) return ex.as<Exception>()->text();
        // A thrown value whose to_s fails is named by what it is, with the error of its to_s.
        std::string code, message;
        try {
            return vm_->toString(ex);
        } catch (const ScriptError& e) {
            code = e.code;
            message = messageText(e.code, e.message);
        } catch (ScriptThrow& t) {
            if (t.value.is(ObjType::Exception)) {
                code = t.value.as<Exception>()->code;
                message = t.value.as<Exception>()->message;
            } else {
                // A to_s that throws a value of its own: a script-made error.
                code = err::User;
                message = t.value.isString() ? bytes(t.value) : "<" + vm_->describe(t.value) + ">";
            }
        } catch (const std::bad_alloc&) {
            code = err::Overflow;
            message = messageText(err::Overflow, "メモリが足りない");
        } catch (const std::length_error&) {
            code = err::Overflow;
            message = messageText(err::Overflow, "メモリが足りない");
        }
        return "<" + vm_->describe(ex) + "> (" + code + ": " + message + ")";
    } catch (const std::bad_alloc&) {
        return std::string();
    }
}

std::string Environment::exceptionCode() const {
    return exception_.is(ObjType::Exception) ? exception_.as<Exception>()->code : std::string();
}

// A value's class is found in one of two ways. Exceptions, instances and host-object wrappers
// carry their own class and return it directly. Every other kind maps to one of the built-in
// classes. A nativeRef whose table index has no registered class maps to NativeRef.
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
    case KindNativeRef: {
        const Value& t = classAt(v.nativeClassIndex());
        c = t.isNull() ? &classNative : &t;
        break;
    }
    // Every kind that is not a primitive handled above is an object, so its object type decides
    // the class, and an unlisted type falls back to Object.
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
            return v.as<Exception>()->cls();
        case ObjType::Fiber:
            c = &classFiber;
            break;
        case ObjType::Instance:
            return v.as<Instance>()->cls();
        case ObjType::Native:
            return v.as<NativeObject>()->cls().as<Class>();
        case ObjType::WeakRef:
            return v.as<WeakNativeRef>()->cls().as<Class>();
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
