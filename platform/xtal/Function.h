// Callables: script closures with their captured cells, and native functions.
#pragma once

#include "platform/xtal/Code.h"
#include "platform/xtal/Value.h"

#include <string>
#include <vector>

namespace xtal {

class VM;

// A local variable that a closure captured.
class Cell : public Object {
public:
    explicit Cell(Value v) : Object(ObjType::Cell), value(std::move(v)) {}
    void trace(Tracer& t) override { t(value); }
    void clearRefs() override { value = Value(); }
    Value value;
};

class Closure : public Object {
public:
    Closure(Value code, Proto* proto)
        : Object(ObjType::Closure), code(std::move(code)), proto(proto) {}
    void trace(Tracer& t) override;
    void clearRefs() override;
    std::size_t heldBytes() const override {
        return cells.capacity() ? cells.capacity() * sizeof(Value) + Heap::AllocationOverhead : 0;
    }

    Value code; // the Code object that owns the prototype
    Proto* proto;
    std::vector<Value> cells; // captured Cells
    Value self;               // `this` of a fun, taken where it was made
};

// self, then the arguments. A native raises script errors by throwing ScriptError.
using NativeFn = Value (*)(VM& vm, const Value& self, const Value* args, int argc, void* data);

// A declared parameter of a native method: its name, the class its argument must be of (null:
// any) and, when it may be left out, its default.
struct NativeParam {
    Symbol name = 0;
    Value cls;
    bool hasDefault = false;
    Value defaultValue;
};

class NativeFunction : public Object {
public:
    NativeFunction(std::string name, NativeFn fn, int minArgs, int maxArgs, void* data = nullptr)
        : Object(ObjType::NativeFunction), name(std::move(name)), fn(fn), minArgs(minArgs),
          maxArgs(maxArgs), data(data) {}
    void trace(Tracer& t) override {
        t(bound);
        t(thisClass);
        for (const NativeParam& p : params) {
            t(p.cls);
            t(p.defaultValue);
        }
    }
    void clearRefs() override {
        bound = Value();
        thisClass = Value();
        params.clear();
    }

    std::string name;
    NativeFn fn;
    int minArgs; // counts checked before the call; maxArgs < 0 takes any number
    int maxArgs;
    void* data;
    Value bound;           // any value the native keeps
    bool namedMap = false; // named arguments arrive as one trailing Map (name -> value)
    // A declared method: the VM checks the count, fills defaults and checks each class (this
    // first) before the call; Int arguments of Float parameters arrive as Floats.
    bool declared = false;
    Value thisClass; // null: this is not checked
    std::vector<NativeParam> params;
};

} // namespace xtal
