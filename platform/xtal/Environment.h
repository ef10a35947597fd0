// The script environment: its heap, names, global library, built-in classes and the entry
// points to compile and run code.
#pragma once

#include "platform/xtal/Code.h"
#include "platform/xtal/Compiler.h"
#include "platform/xtal/Function.h"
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
    Value makeNative(std::string name, NativeFn fn, int minArgs, int maxArgs, void* data = nullptr);
    Value makeClass(std::string name);
    // A function that fills the format text's directives with its arguments (Builtins.cpp).
    Value makeFormat(const Value& text);

    // Compiles source into a Code object; null when it does not compile (see errors()).
    Value compile(std::string_view source, std::string_view file = "<source>");
    const std::vector<CompileError>& errors() const { return errors_; }

    // The top-level scope of compiled code: names defined there before running are seen
    // by the code's functions.
    void defineMember(const Value& code, std::string_view name, Value v);
    const Value* findMember(const Value& code, std::string_view name);

    // The global library: members every script sees by plain name.
    const Value& library() const { return library_; }
    void defineGlobal(std::string_view name, Value v);
    const Value* findGlobal(Symbol s) const;

    // Calls a function, class or code. False when the script raised; see exception().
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
    std::size_t liveObjects() const { return heap_.liveCount(); }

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

    Heap heap_; // first: freed last
    std::unordered_map<std::string, Symbol> symbols_;
    std::vector<std::string> names_;
    std::unique_ptr<VM> vm_;
    Value library_;
    Value exception_;
    std::vector<CompileError> errors_;
    std::function<void(std::string_view)> out_;
    bool collectPending_ = false;
    Symbol symInitialize_;
    Symbol symToS_;

public:
    // Built-in classes by kind.
    Value classObject, classNull, classUndefined, classBool, classInt, classFloat, classString,
        classArray, classMap, classFunction, classClass, classCode, classException, classNative,
        classFiber;
};

// Defines the built-in classes' members and the global functions (Builtins.cpp).
void installBuiltins(Environment& env);

} // namespace xtal
