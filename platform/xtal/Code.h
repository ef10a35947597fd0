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

// The instructions, in opcode order.
#define XTAL_OPS(X)                                                                                \
    X(Nop)                                                                                         \
    X(PushNull)                                                                                    \
    X(PushUndefined)                                                                               \
    X(PushTrue)                                                                                    \
    X(PushFalse)                                                                                   \
    X(PushInt)   /* b: value */                                                                    \
    X(PushConst) /* b: constant index */                                                           \
    X(PushThis)                                                                                    \
    X(Pop)                                                                                         \
    X(Dup)                                                                                         \
    X(Dup2)                                                                                        \
    X(LoadLocal)  /* b: slot */                                                                    \
    X(StoreLocal) /* b: slot (pops) */                                                             \
    X(LoadCell)   /* b: slot holding a cell */                                                     \
    X(StoreCell)  /* b: slot holding a cell (pops) */                                              \
    X(NewCell)    /* b: slot; pops the initial value into a fresh cell */                          \
    X(BoxParam)   /* b: slot; puts the argument in the slot into a fresh cell */                   \
    X(LoadUpval)  /* b: captured cell index */                                                     \
    X(StoreUpval) /* b: captured cell index (pops) */                                              \
    X(LoadName)   /* b: symbol; top-level scope then globals; cache: slot + 1, or for a global */ \
    /* minus the number of the member cache that keeps it */                                     \
    X(StoreName)  /* b: symbol; an existing top-level member or global (pops) */                   \
    X(DefineTop)  /* b: symbol; defines a member of the code object (pops) */                      \
    X(LoadIVar)   /* b: symbol */                                                                  \
    X(StoreIVar)  /* b: symbol (pops) */                                                           \
    X(GetMember)  /* b: symbol; obj::name, the raw member */                                       \
    X(GetProp)    /* b: symbol; obj.name, called without arguments when callable */                \
    X(SetProp)    /* b: symbol; [obj, value] -> calls obj.set_name(value) */                       \
    X(Call)       /* a: argument count; [callee, args...] */                                       \
    X(CallNamed)  /* a: argument count, b: constant index of the names (an Array of Strings) */    \
    X(CallMethod) /* a: argument count, b: symbol; [obj, args...] */                               \
    X(CallMethodNamed) /* a: argument count, b: symbol, cache: names constant index */             \
    X(CallScoped) /* a: argument count, b: symbol; [obj, args...], called with the current this */ \
    X(Index)      /* [obj, key] -> value */                                                        \
    X(SetIndex)   /* [obj, key, value] */                                                          \
    X(Add)                                                                                         \
    X(Sub)                                                                                         \
    X(Mul)                                                                                         \
    X(Div)                                                                                         \
    X(Mod)                                                                                         \
    X(Cat)                                                                                         \
    X(BitAnd)                                                                                      \
    X(BitOr)                                                                                       \
    X(BitXor)                                                                                      \
    X(Shl)                                                                                         \
    X(Shr)                                                                                         \
    X(Ushr)                                                                                        \
    X(Eq)                                                                                          \
    X(Ne)                                                                                          \
    X(Same)                                                                                        \
    X(NotSame)                                                                                     \
    X(Lt)                                                                                          \
    X(Le)                                                                                          \
    X(Gt)                                                                                          \
    X(Ge)                                                                                          \
    X(Neg)                                                                                         \
    X(Pos)                                                                                         \
    X(Not)                                                                                         \
    X(BitNot)                                                                                      \
    X(IncLocal)      /* b: slot, a: 1 for ++ and 0 for -- */                                       \
    X(IncCell)       /* b: slot holding a cell, a: as IncLocal */                                  \
    X(IncLocalTest)  /* as IncLocal, then runs the CmpLocalInt that follows on the same slot;     \
                        cache: the steps of its jump back */                                      \
    X(Jump)          /* b: target */                                                               \
    X(JumpIfFalse)   /* b: target (pops) */                                                        \
    X(JumpIfTrue)    /* b: target (pops) */                                                        \
    X(AndJump)       /* b: target; keeps a false top and jumps, else pops */                       \
    X(OrJump)        /* b: target; keeps a true top and jumps, else pops */                        \
    X(JumpIfDefined) /* b: target; pops, jumps unless the value is undefined */                    \
    X(JumpIfNotLt)   /* b: target; pops two, jumps unless the comparison holds (when it holds if   \
                      * pad)                                                                       \
                      */                                                                           \
    X(JumpIfNotLe)                                                                                 \
    X(JumpIfNotGt)                                                                                 \
    X(JumpIfNotGe)                                                                                 \
    X(JumpIfNotEq)                                                                                 \
    X(JumpIfNotNe)                                                                                 \
    X(CmpLocalInt) /* a: slot, cache: int, b: target; pad: comparison (0 < 1 <= 2 > 3 >= 4 == 5    \
                      !=), */                                                                      \
    /* +8 jump when it holds (else when not), +16 the slot holds a cell */                         \
    X(OpLocal)      /* b: slot, a: a binary Op; slot = slot op popped value */                     \
    X(OpCell)       /* as OpLocal through the slot's cell */                                       \
    X(OpLocalLocal) /* a: slot, b: source slot, pad: a binary Op; slot = slot op source; cache:    \
                       +1 the slot holds a cell, +2 the source does */                             \
    X(IndexLocal)   /* a: slot of the object, b: slot of the key; pushes obj[key]; cache: +1    \
                       the object's slot holds a cell, +2 the key's does */                      \
    X(SetIndexLocal) /* as IndexLocal; obj[key] = popped value */                                \
    X(EraseLocal) /* as IndexLocal; before the 4 instructions of obj.erase(key); as a statement: \
                     skips them when they would call the built-in Map erase, and erases; cache \
                     bits from 2 up: the class epoch that call was last found at */             \
    X(OpConst) /* b: constant index of a number, pad: a binary Op; [x] -> x op constant */       \
    X(IndexConst) /* b: constant index of a String key; [obj] -> obj[key] */                     \
    X(SetIndexConst) /* as IndexConst; [obj, value] -> obj[key] = value */                       \
    /* Fused forms: each is followed by unused slots, as many as the instructions it stands for    \
       beyond one, which it jumps over; so calls and loops pay the steps of those. */              \
    X(LocalOpConst) /* a: slot, b: constant index of a number, pad: a binary Op; pushes            \
                       slot op constant; cache: +1 the slot holds a cell; 1 slot */                \
    X(LocalOpConstStore) /* as LocalOpConst, into the local cache >> 2 (+2: it holds a cell);      \
                            2 slots */                                                             \
    X(OpConstStore) /* as OpConst, popped into the local cache >> 2 (+2: it holds a cell);         \
                       1 slot */                                                                   \
    X(CmpLocalConst) /* as CmpLocalInt; cache: constant index of a Float or String; 2 slots */     \
    X(AssignOpLocal) /* as OpLocal, for slot = slot op value; 2 slots */                           \
    X(AssignOpCell)  /* as OpCell, for slot = slot op value; 2 slots */                            \
    X(AssignOpLocalLocal) /* as OpLocalLocal, for slot = slot op source; 3 slots */                \
    X(CmpLocalLocal) /* as CmpLocalInt against the local cache; pad +32: that slot holds a cell; \
                        2 slots */                                                                 \
    X(AssignIndexLocal) /* as SetIndexLocal, for a value made by more than one instruction that    \
                           reads locals only; 2 slots */                                           \
    X(LocalCmp) /* pushes the local a compared with the local cache (pad +64: with the int      \
                   cache); pad: comparison as CmpLocalInt's, +16 / +32 the slot holds a cell;      \
                   2 slots */                                                                      \
    X(LocalIndexConst) /* a: slot of the object, b: as IndexConst; pushes obj[key]; cache: +1 the \
                          slot holds a cell; 1 slot */                                             \
    X(LocalLocalOp) /* a: slot of the left operand, b: of the right, pad: an arithmetic Op;       \
                       pushes left op right (a StoreLocal right after its slots takes it); cache: \
                       +1 the left slot holds a cell, +2 the right does; 2 slots */               \
    /* Paired forms: the first of two instructions, which does the work of both when it can and   \
       then skips the second; else it does its own part alone and the second runs as written. */   \
    X(LoadLocalSetIndex) /* as LoadLocal, before a SetIndexLocal: stores into a Map, or into an    \
                            Array at an index inside it */                                         \
    X(IndexLocalOp) /* as IndexLocal, before an OpLocal: a number read out of a Map or an Array   \
                       and a number local, the operator in place */                                \
    X(IndexLocalStore) /* as IndexLocal, before a StoreLocal: what a Map or an Array gives goes \
                          straight to the local */                                                 \
    X(LoadLocalStore) /* as LoadLocal, before a StoreLocal: the value goes straight to that \
                         local */                                                                  \
    X(NewArray)     /* a: element count; pad 1: adds them to the Array below them instead */       \
    X(NewMap)       /* a: pair count; pad 1: adds them to the Map below them instead */            \
    X(Closure)      /* b: prototype index */                                                       \
    X(MakeFormat)   /* the format text on the stack becomes a formatting function */               \
    X(NewClass)     /* a: base count, b: constant index of the class name */                       \
    X(ClassMember)  /* b: symbol; [class, value] -> [class] */                                     \
    X(ClassIVar)    /* b: symbol; declares an instance variable */                                 \
    X(ClassInit)    /* [class, initializer] -> [class] */                                          \
    X(Return)                                                                                      \
    X(Try) /* b: catch target */                                                                   \
    X(EndTry)                                                                                      \
    X(Throw)                                                                                       \
    X(Yield)                                                                                       \
    X(IterStart) /* the iterable on the stack becomes an iterator */                               \
    X(IterNext)  /* a: value count, b: end target; pops the iterator, pushes its next values */

enum class Op : std::uint8_t {
#define XTAL_OP_ENUM(name) name,
    XTAL_OPS(XTAL_OP_ENUM)
#undef XTAL_OP_ENUM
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

// Member look-ups remembered by an instruction: for each of the last few classes it met, the
// class and what it found; all of them only while no class changed since.
struct MemberCache {
    struct Way {
        const void* cls = nullptr;
        const Value* member = nullptr; // a member look-up's find
        int slot = -1;                 // an instance variable's slot
    };
    static constexpr int Ways = 4;
    Way ways[Ways];
    std::uint64_t epoch = 0;
    std::uint8_t next = 0; // the way the next fill takes
};

struct Proto {
    std::string name;
    std::vector<Instr> code;
    std::vector<int> lines;
    std::vector<Value> consts;
    std::vector<Symbol> paramNames;
    std::vector<Capture> captures;
    std::uint32_t slotCount = 0; // parameters first, then locals
    std::uint32_t stackNeed = 0; // deepest operand stack
    std::uint16_t paramCount = 0;
    std::uint16_t neededCount = 0; // parameters up to the last one without a default
    int line = 0;                  // where it is defined: its keyword (0 for the top level)
    int column = 0;
    bool isMethod = false;
    bool isFiber = false;
    bool variadic = false; // surplus arguments go, as an Array, to the slot after the parameters
    std::vector<MemberCache> memberCaches; // numbered by the cache field of method calls
};

class Code;

// Where each string literal of live compiled code is written, by the String object a literal
// makes (a constant of its function, handed on as it is wherever the script puts it). Filled
// by the compiler; a code object takes its literals out as it drops its constants, so an
// entry never outlives its String.
class LiteralPlaces {
public:
    struct Place {
        const Code* code;
        const Proto* proto;   // the function whose constant it is
        int line;             // its first use there
        bool several = false; // used on other lines of that function too (one constant)
    };
    // The first place given for s is kept; true when s is new.
    bool note(const Object* s, const Place& place) {
        auto [it, added] = map_.emplace(s, place);
        if (!added && it->second.code == place.code && it->second.line != place.line)
            it->second.several = true;
        return added;
    }
    const Place* find(const Object* s) const {
        auto it = map_.find(s);
        return it == map_.end() ? nullptr : &it->second;
    }
    void forget(const Object* s, const Code* code) {
        auto it = map_.find(s);
        if (it != map_.end() && it->second.code == code) map_.erase(it);
    }
    // What one entry takes beside its String.
    static constexpr std::size_t EntryBytes = 64;

private:
    std::unordered_map<const Object*, Place> map_;
};

class Code : public Object {
public:
    explicit Code(std::string file) : Object(ObjType::Code), file_(std::move(file)) {}
    ~Code() override { forgetLiterals(); }

    const std::string& file() const { return file_; }
    std::vector<std::unique_ptr<Proto>>& protos() { return protos_; }
    Proto& main() { return *protos_[0]; }

    // The top-level scope: members in definition order.
    const Value* find(Symbol s) const;
    int slotOf(Symbol s) const;
    Value& slot(int i) { return slots_[static_cast<std::size_t>(i)]; }
    void define(Symbol s, Value v);
    // The names of the top-level scope and their slots.
    const std::unordered_map<Symbol, int>& names() const { return index_; }

    // The table the string literals compiled into it are entered in; its constant at index k
    // of proto is a String literal first used at line.
    void keepLiteralsIn(LiteralPlaces* places) { places_ = places; }
    void noteLiteral(const Proto& proto, std::int32_t k, int line);

    void trace(Tracer& t) override;
    void clearRefs() override;
    // Its compiled functions (instructions, lines, constants) and its scope.
    std::size_t heldBytes() const override;

private:
    void forgetLiterals();

    std::string file_;
    LiteralPlaces* places_ = nullptr;
    std::size_t literals_ = 0; // entries it made there
    std::vector<std::unique_ptr<Proto>> protos_;
    std::vector<Value> slots_;
    std::unordered_map<Symbol, int> index_;
};

} // namespace xtal
