// Bytecode: instructions, function prototypes and the compiled code object.
#pragma once

#include "platform/xtal/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace xtal {

using Symbol = std::uint32_t;

enum class Op : std::uint8_t {
    Nop,
    PushNull,
    PushUndefined,
    PushTrue,
    PushFalse,
    PushInt,   // b: value
    PushConst, // b: constant index
    PushThis,
    Pop,
    Dup,
    Dup2,
    LoadLocal,  // b: slot
    StoreLocal, // b: slot (pops)
    LoadCell,   // b: slot holding a cell
    StoreCell,  // b: slot holding a cell (pops)
    NewCell,    // b: slot; pops the initial value into a fresh cell
    BoxParam,   // b: slot; puts the argument in the slot into a fresh cell
    LoadUpval,  // b: captured cell index
    StoreUpval, // b: captured cell index (pops)
    LoadName,   // b: symbol; top-level scope then globals; cache: slot + 1
    StoreName,  // b: symbol; an existing top-level member or global (pops)
    DefineTop,  // b: symbol; defines a member of the code object (pops)
    LoadIVar,   // b: symbol
    StoreIVar,  // b: symbol (pops)
    GetMember,  // b: symbol; obj::name, the raw member
    GetProp,    // b: symbol; obj.name, called without arguments when callable
    SetProp,    // b: symbol; [obj, value] -> calls obj.set_name(value)
    Call,       // a: argument count; [callee, args...]
    CallNamed,  // a: argument count, b: constant index of the names (an Array of Strings)
    CallMethod, // a: argument count, b: symbol; [obj, args...]
    CallMethodNamed, // a: argument count, b: symbol, cache: names constant index
    CallScoped, // a: argument count, b: symbol; [obj, args...], called with the current this
    Index,      // [obj, key] -> value
    SetIndex,   // [obj, key, value]
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Cat,
    BitAnd,
    BitOr,
    BitXor,
    Shl,
    Shr,
    Ushr,
    Eq,
    Ne,
    Same,
    NotSame,
    Lt,
    Le,
    Gt,
    Ge,
    Neg,
    Pos,
    Not,
    BitNot,
    IncLocal, // b: slot, a: 1 for ++ and 0 for --
    IncCell,  // b: slot holding a cell, a: as IncLocal
    Jump,        // b: target
    JumpIfFalse, // b: target (pops)
    JumpIfTrue,  // b: target (pops)
    AndJump,     // b: target; keeps a false top and jumps, else pops
    OrJump,      // b: target; keeps a true top and jumps, else pops
    JumpIfDefined, // b: target; pops, jumps unless the value is undefined
    NewArray,    // a: element count
    NewMap,      // a: pair count
    Closure,     // b: prototype index
    NewClass,    // a: base count, b: constant index of the class name
    ClassMember, // b: symbol; [class, value] -> [class]
    ClassIVar,   // b: symbol; declares an instance variable
    ClassInit,   // [class, initializer] -> [class]
    Return,
    Try,    // b: catch target
    EndTry,
    Throw,
    Yield,
};

struct Instr {
    Op op;
    std::uint8_t pad = 0;
    std::uint16_t a = 0;
    std::int32_t b = 0;
    mutable std::int32_t cache = 0;
};

struct Capture {
    bool fromLocal; // a local slot of the enclosing frame, else one of its captured cells
    std::uint32_t index;
};

struct Proto {
    std::string name;
    std::vector<Instr> code;
    std::vector<int> lines;
    std::vector<Value> consts;
    std::vector<Symbol> paramNames;
    std::vector<Capture> captures;
    std::uint32_t slotCount = 0;  // parameters first, then locals
    std::uint32_t stackNeed = 0;  // deepest operand stack
    std::uint16_t paramCount = 0;
    bool isMethod = false;
    bool isFiber = false;
};

class Code : public Object {
public:
    explicit Code(std::string file) : Object(ObjType::Code), file_(std::move(file)) {}

    const std::string& file() const { return file_; }
    std::vector<std::unique_ptr<Proto>>& protos() { return protos_; }
    Proto& main() { return *protos_[0]; }

    // The top-level scope: members in definition order.
    const Value* find(Symbol s) const;
    int slotOf(Symbol s) const;
    Value& slot(int i) { return slots_[static_cast<std::size_t>(i)]; }
    void define(Symbol s, Value v);
    std::size_t memberCount() const { return slots_.size(); }
    Symbol memberName(std::size_t i) const { return names_[i]; }

    void clearRefs() override;

private:
    std::string file_;
    std::vector<std::unique_ptr<Proto>> protos_;
    std::vector<Value> slots_;
    std::vector<Symbol> names_;
    std::unordered_map<Symbol, int> index_;
};

} // namespace xtal
