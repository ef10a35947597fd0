// The script environment: its heap, names, global library, built-in classes and the entry
// points to compile and run code.
#pragma once

#include "platform/xtal/Code.h"
#include "platform/xtal/Compiler.h"
#include "platform/xtal/Function.h"
#include "platform/xtal/Native.h"
#include "platform/xtal/VM.h"
#include "platform/xtal/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xtal {

class Class;

class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    Heap& heap() { return heap_; }
    VM& vm() { return *vm_; }

    Symbol intern(std::string_view name);
    const std::string& symbolName(Symbol s) const { return names_[s]; }

    Value makeString(std::string_view s);
    Value adoptString(std::string s); // takes the bytes without copying them
    // The one string of a single byte, made on first use and kept: what hands out many
    // characters (each) takes no memory for each one.
    const Value& byteString(unsigned char b);
    Value makeNative(std::string name, NativeFn fn, int minArgs, int maxArgs, void* data = nullptr);
    Value makeClass(std::string name);
    // A function that fills the format text's directives with its arguments (Builtins.cpp).
    Value makeFormat(const Value& text);

    // Compiles source into a Code object; null when it does not compile (see errors()).
    Value compile(std::string_view source, std::string_view file = "<source>");
    const std::vector<CompileError>& errors() const { return errors_; }
    // Where the string literal that made v is written, while its code lives; null for any
    // other value (a string a script built, one the host made).
    const LiteralPlaces::Place* literalPlace(const Value& v) const {
        return v.isString() ? literals_.find(v.asObject()) : nullptr;
    }

    // The top-level scope of compiled code: names defined there before running are seen
    // by the code's functions.
    void defineMember(const Value& code, std::string_view name, Value v);
    const Value* findMember(const Value& code, std::string_view name);

    // The global library: members every script sees by plain name.
    const Value& library() const { return library_; }
    void defineGlobal(std::string_view name, Value v);
    const Value* findGlobal(Symbol s) const;

    // Calls a function, class, fiber or code. False when the script raised; see exception().
    // Calling undefined (a member that is not there) does nothing and answers undefined.
    bool call(const Value& fn, const Value* args, int argc, Value* result = nullptr);
    bool run(const Value& code, Value* result = nullptr) { return call(code, nullptr, 0, result); }
    const Value& exception() const { return exception_; }
    // A fiber is resumed by calling it: the first call binds its parameters, later ones give
    // the pending yield its value; once it has ended, calls answer undefined.
    static bool isFiber(const Value& v) { return v.is(ObjType::Fiber); }
    // The pending exception as text ("file:line: code: message" for run-time errors).
    std::string exceptionText();
    // The error code of the pending exception, empty when it carries none.
    std::string exceptionCode() const;

    // Collection. A full one frees every object that nothing the host, the VM or the global
    // library holds can reach (cycles included); the light step collects only when enough was
    // made since the last collection. Asked for while a script runs, either waits until the
    // outermost call returns. A due light step also runs there by itself.
    void collect();
    void collectStep();
    // The most bytes script objects may take together (their own size and the items and text
    // they hold); making or growing one past it raises XRE1011. 0: no limit.
    void setMemoryLimit(std::size_t bytes) { heap_.setLimit(bytes); }
    std::size_t liveObjects() const { return heap_.liveCount(); }

    // Native classes. Each gets the next slot of the class table, which native references
    // carry. A script that calls the class with no arguments gets a new object made by
    // newObject; deleteObject ends it when the collector frees it, or at shutdown.
    Value defineNativeClass(std::string_view qualifiedName, const Value& base, NativeNew newObject,
                            NativeDelete deleteObject, void* data = nullptr);
    // Gives the class a bind: it runs once, the first time a member look-up on the class (or
    // on one derived from it) finds nothing. At most three per class; false when they are taken.
    bool addBinder(const Value& cls, NativeBinder bind, void* data = nullptr);
    // The class at a slot of the class table; null when there is none.
    const Value& classAt(std::uint32_t index) const;
    // A native method with declared parameters (this must be of thisClass, unless null).
    Value makeMethod(std::string name, NativeFn fn, const Value& thisClass,
                     std::vector<NativeParam> params, void* data = nullptr);
    // Defines makeMethod(name, fn, cls, params) as a member of the class cls.
    void defineMethod(const Value& cls, std::string_view name, NativeFn fn,
                      std::vector<NativeParam> params, void* data = nullptr);
    NativeParam param(std::string_view name, const Value& cls);
    NativeParam param(std::string_view name, const Value& cls, Value defaultValue);
    // A reference to a host object as an object of class cls: owns nothing, counts nothing.
    Value nativeRef(void* object, const Value& cls) const;
    // The same, which goes stale when the liveness token's owner is destroyed.
    Value weakRef(void* object, const Value& cls, const Liveness& liveness);
    Value weakRef(void* object, const Value& cls, std::shared_ptr<const bool> alive);
    // A reference to a part of owner's native object (a field, a record it holds): it goes
    // stale with the owner, keeps a script-made owner alive, and is a plain native reference
    // when the owner is one.
    Value partRef(void* part, const Value& cls, const Value& owner);
    // The native object of a script-made object or of a reference; raises XRE1015 for a
    // reference to no object or to one that is gone.
    void* nativeObject(const Value& v) const;

    // The member a script object answers to by name (its own, its class's); undefined when it
    // has none, and for any value that is no object (null, numbers, native references).
    Value member(const Value& obj, std::string_view name);
    // Calls a script callback for the host: undefined or null is not called; what the script
    // leaves uncaught is reported to the failure sink ("name: file:line: code: message") and
    // the answer is undefined. Given listEnd, an index read past the end of a list of names
    // (an array of Strings only, or an empty one) in the callee's own body that ends the call
    // is not reported but noted in *listEnd: the caller says what it means (VM::watchListEnd).
    Value callback(const Value& fn, std::string_view name, const Value* args = nullptr,
                   int argc = 0, bool* listEnd = nullptr);
    // Whether the callback that returned last raised (reported, or noted in *listEnd).
    bool callbackRaised() const { return callbackRaised_; }
    void setFailureSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }
    // Results as the host reads them.
    static bool truth(const Value& v) { return v.truthy(); }
    static std::int32_t toInt(const Value& v); // a Float truncated; 0 for anything else
    static float toFloat(const Value& v);      // 0 for what is no number
    static std::string bytes(const Value& v);  // a String's bytes; empty for anything else

    // The host's message texts: given an error's code and the environment's own text, answers
    // the text the error carries (the host may word or translate it). Unset: the own text.
    using MessageTexts = std::function<std::string(std::string_view code, std::string_view text)>;
    void setMessageTexts(MessageTexts m) {
        messages_ = std::move(m);
        vm_->prepareOutOfMemory();
    }
    std::string messageText(std::string_view code, const std::string& text) const {
        return messages_ ? messages_(code, text) : text;
    }

    // Where println and .p write; the default discards.
    void setOutput(std::function<void(std::string_view)> out) { out_ = std::move(out); }
    void write(std::string_view s) {
        if (out_) out_(s);
    }

    // The class a value answers to for members it does not carry itself.
    Class* kindClass(const Value& v) const;
    Class* objectClass() const;
    Symbol symInitialize() const { return symInitialize_; }
    Symbol symToS() const { return symToS_; }

private:
    friend void installBuiltins(Environment& env);

    LiteralPlaces literals_; // before the heap: its code objects leave it as they go
    Heap heap_;              // first of the rest: freed last
    std::unordered_map<std::string, Symbol> symbols_;
    std::vector<std::string> names_;
    std::unique_ptr<VM> vm_;
    Value library_;
    Value exception_;
    std::vector<CompileError> errors_;
    std::function<void(std::string_view)> out_;
    std::function<void(std::string_view)> sink_;
    bool callbackRaised_ = false;
    std::function<std::string(std::string_view, std::string_view)> messages_;
    std::vector<Value> classTable_;
    Value byteStrings_[256];
    bool collectPending_ = false;
    Symbol symInitialize_;
    Symbol symToS_;

public:
    // Built-in classes by kind.
    Value classObject, classNull, classUndefined, classBool, classInt, classFloat, classString,
        classArray, classMap, classFunction, classClass, classCode, classException, classNative,
        classFiber;
    // The built-in Map erase, which the VM runs without a call where it is what a call finds.
    NativeFn mapEraseFn = nullptr;
    // The built-in Array size, push_back and pop_back, which the VM runs in line where they
    // are what a method call finds.
    NativeFn arraySizeFn = nullptr, arrayPushBackFn = nullptr, arrayPopBackFn = nullptr;
};

// Defines the built-in classes' members and the global functions (Builtins.cpp).
void installBuiltins(Environment& env);

} // namespace xtal
