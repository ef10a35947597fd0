/*
 * Turns a parsed tree into bytecode prototypes. compile opens the top-level prototype, statement
 * and expression walk the tree, and every instruction goes through emit into the Proto of the
 * innermost FuncState, which also tracks the stack height that sets stackNeed. A function or class
 * pushes a FuncState whose parent link lets findCapture resolve outer names; capturing a local
 * rewrites the uses and definitions already recorded for it into cell operations. Common shapes
 * such as local op constant, local compares and local indexing become one fused instruction with
 * operands packed in a, b, cache and pad, followed by Nop slots. Loops and try blocks keep pending
 * jumps and open finally bodies, which early exits copy inline.
 */
#include "platform/xtal/Compiler.h"

#include "platform/xtal/Error.h"
#include "platform/xtal/Numeric.h"
#include "platform/xtal/VM.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

namespace xtal {

std::string CompileError::text() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + err::Syntax +
           ": " + message;
}

// Compile-time record of one declared local, indexed by id in FuncState::locals. Its uses and defs
// hold instruction indexes so that markCaptured can later rewrite every access already emitted
// when a nested function captures it.
struct Compiler::LocalInfo {
    std::string name;
    // Frame slot taken from proto->slotCount at declaration; each declaration gets a new slot, so
    // a shadowing or re-entered local never shares one.
    std::int32_t slot;
    bool captured = false;
    std::vector<std::size_t> uses; // LoadLocal, StoreLocal and IncLocal instructions
    std::vector<std::size_t> defs; // StoreLocal that define it, or the parameter's Nop
};

// Compile state of one function; fs_ points at the innermost, and parent links lead outward for
// capture lookup. The Proto itself is owned by code_.protos().
struct Compiler::FuncState {
    FuncState* parent = nullptr;
    Proto* proto = nullptr;
    bool top = false;     // the code's top level: its outermost definitions are code members
    bool inClass = false; // a method (or a function inside one): `_name` is an instance variable
    // Names of the members of the class body this function is a method of (or is inside one):
    // they name this's members.
    const std::vector<std::string>* classMembers = nullptr;
    // Block nesting count. The top-level function compiles its program with no scope of its own,
    // so 0 there marks the outermost statements, which define and multi emit as DefineTop;
    // function opens a scope around its parameters, so its body sees at least 1.
    int scope = 0;
    std::vector<LocalInfo> locals; // every local ever declared, by id
    std::vector<int> active;       // ids in scope, innermost last
    // active.size() at each beginScope; endScope cuts active back to it, hiding the block's names
    // while their entries and slots stay in locals.
    std::vector<std::size_t> scopeMarks;
    // Names this function captures, in the order of proto->captures; a position here is the
    // operand of LoadUpval and StoreUpval.
    std::vector<std::string> captureNames;
    // Pending break and continue jumps of one enclosing loop, patched once the loop's end and
    // continue point are known.
    struct Loop {
        std::vector<std::size_t> breaks;
        std::vector<std::size_t> continues;
        // tries.size() when the loop began, so break and continue close only the try blocks opened
        // inside the loop.
        std::size_t tryDepth;
    };
    std::vector<Loop> loops;
    // The try blocks open at this point, innermost last; leaving one early runs its finally.
    struct TryLevel {
        const Node* finallyBody; // null for the try of a catch
        std::size_t loopCount;   // the loops and locals around the try statement
        std::size_t activeCount;
    };
    std::vector<TryLevel> tries;
    // The prototype's constants, each kept once.
    struct SameConstant {
        bool operator()(const Value& a, const Value& b) const {
            if (a.kind() != b.kind()) return false;
            if (!a.isFloat()) return a.identical(b);
            // -0.0 and 0.0 stay two constants.
            float x = a.asFloat(), y = b.asFloat();
            // Comparing bits also lets two NaNs with the same bits share one entry, which == would
            // not.
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
    };
    // Value to its index in proto->consts, so constant() hands back the earlier index for a
    // repeat.
    std::unordered_map<Value, std::int32_t, ValueHash, SameConstant> constIndex;
    // Simulated operand stack height after the last emitted instruction, kept by adjust; maxDepth
    // is its peak and sets proto->stackNeed.
    int depth = 0;
    int maxDepth = 0;
};

// Throws, so control never returns to the caller; the position is the node's line and column.
void Compiler::fail(const Node& at, std::string message) const {
    throw CompileError{code_.file(), at.line, at.column, std::move(message)};
}

namespace {

// Net change of the stack height for one instruction, given its a operand; emit feeds it to
// adjust. Ops not listed, such as Jump, Nop and GetProp, count as 0, which lets emitSkipped pad
// code without moving the height.
int stackEffect(Op op, int a) {
    switch (op) {
    case Op::PushNull:
    case Op::PushUndefined:
    case Op::PushTrue:
    case Op::PushFalse:
    case Op::PushInt:
    case Op::PushConst:
    case Op::PushThis:
    case Op::Dup:
    case Op::LoadLocal:
    case Op::LoadLocalSetIndex:
    case Op::LoadLocalStore:
    case Op::LoadCell:
    case Op::LoadUpval:
    case Op::LoadName:
    case Op::LoadIVar:
    case Op::Closure:
        return 1;
    case Op::Dup2:
        return 2;
    case Op::Pop:
    case Op::StoreLocal:
    case Op::StoreCell:
    case Op::NewCell:
    case Op::StoreUpval:
    case Op::StoreName:
    case Op::DefineTop:
    case Op::StoreIVar:
    case Op::Index:
    case Op::JumpIfFalse:
    case Op::JumpIfTrue:
    case Op::AndJump:
    case Op::OrJump:
    case Op::JumpIfDefined:
    case Op::ClassMember:
    case Op::ClassInit:
    case Op::Return:
    case Op::Throw:
        return -1;
    case Op::SetProp:
    case Op::JumpIfNotLt:
    case Op::JumpIfNotLe:
    case Op::JumpIfNotGt:
    case Op::JumpIfNotGe:
    case Op::JumpIfNotEq:
    case Op::JumpIfNotNe:
        return -2;
    case Op::OpLocal:
    case Op::OpCell:
    case Op::AssignOpLocal:
    case Op::AssignOpCell:
        return -1;
    case Op::OpLocalLocal:
    case Op::AssignOpLocalLocal:
        return 0;
    case Op::IndexLocal:
    case Op::IndexLocalOp:
    case Op::IndexLocalStore:
    case Op::LocalCmp:
    case Op::LocalIndexConst:
        return 1;
    case Op::EraseLocal:
        return 0;
    case Op::SetIndexLocal:
    case Op::AssignIndexLocal:
        return -1;
    case Op::IndexConst:
    case Op::OpConst:
    case Op::LocalOpConstStore:
    case Op::CmpLocalConst:
        return 0;
    case Op::LocalOpConst:
    case Op::LocalLocalOp:
        return 1;
    case Op::OpConstStore:
        return -1;
    case Op::SetIndexConst:
        return -2;
    case Op::SetIndex:
        return -3;
    case Op::Call:
    case Op::CallNamed:
    case Op::CallMethod:
    case Op::CallMethodNamed:
    case Op::CallScoped:
        // With a arguments the call lowers the height by a, so a call expression nets +1: callee
        // or receiver +1, arguments +a, the call -a. For f(x, y): 1 + 2 - 2 = 1.
        return -a;
    case Op::NewArray:
    case Op::NewClass:
        // A literal of a elements nets +1: [1, 2, 3] pushes 3, then 1 - 3 = -2. NewClass counts
        // its a base classes the same way.
        return 1 - a;
    case Op::IterNext: // when it goes on; at its end it only pops the iterator
        // For an each with two parameters a = 2: the loaded iterator goes and two values come, +1
        // net, which the two StoreLocals that follow take off.
        return a - 1;
    case Op::NewMap:
        // Each of the a pairs pushed a key and a value: two pairs push 4, then 1 - 4 = -3, so the
        // literal nets +1.
        return 1 - 2 * a;
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
    case Op::Cat:
    case Op::BitAnd:
    case Op::BitOr:
    case Op::BitXor:
    case Op::Shl:
    case Op::Shr:
    case Op::Ushr:
    case Op::Eq:
    case Op::Ne:
    case Op::Same:
    case Op::NotSame:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
        return -1;
    default:
        return 0;
    }
}

// Token to operator; a compound-assignment token maps to the same Op as its plain form, e.g. +=
// and + both to Add. Anything else gives Nop, which arithmetic and comparison reject.
Op binaryOp(Tok t) {
    switch (t) {
    case Tok::Plus:
    case Tok::PlusAssign:
        return Op::Add;
    case Tok::Minus:
    case Tok::MinusAssign:
        return Op::Sub;
    case Tok::Star:
    case Tok::StarAssign:
        return Op::Mul;
    case Tok::Slash:
    case Tok::SlashAssign:
        return Op::Div;
    case Tok::Percent:
    case Tok::PercentAssign:
        return Op::Mod;
    case Tok::Tilde:
    case Tok::TildeAssign:
        return Op::Cat;
    case Tok::Pipe:
    case Tok::PipeAssign:
        return Op::BitOr;
    case Tok::Amp:
    case Tok::AmpAssign:
        return Op::BitAnd;
    case Tok::Caret:
    case Tok::CaretAssign:
        return Op::BitXor;
    case Tok::Shl:
    case Tok::ShlAssign:
        return Op::Shl;
    case Tok::Shr:
    case Tok::ShrAssign:
        return Op::Shr;
    case Tok::Ushr:
    case Tok::UshrAssign:
        return Op::Ushr;
    case Tok::Eq:
        return Op::Eq;
    case Tok::Ne:
        return Op::Ne;
    case Tok::Same:
        return Op::Same;
    case Tok::NotSame:
        return Op::NotSame;
    case Tok::Lt:
        return Op::Lt;
    case Tok::Le:
        return Op::Le;
    case Tok::Gt:
        return Op::Gt;
    case Tok::Ge:
        return Op::Ge;
    default:
        return Op::Nop;
    }
}

// An operator that gives a number from two numbers (or raises), and runs no script code.
bool arithmetic(Op op) {
    // Tests a range of the Op enumeration, so it depends on Add through Ushr being declared
    // together; Cat lies inside that range and is excluded by name.
    return op >= Op::Add && op <= Op::Ushr && op != Op::Cat;
}

// < <= > >= == != (not === or !==).
bool comparison(Op op) {
    return op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge || op == Op::Eq ||
           op == Op::Ne;
}

// A number literal, or arithmetic on number literals that runs without error, as the running
// code would compute it; anything that would raise is left to run time. Deep trees are not
// looked into, so compiling long chains stays linear.
bool numberLiteral(const Node& n, Value& out, int depth = 0) {
    // Deeper trees give false and are compiled as ordinary instructions. On success out holds the
    // folded value: 2 * 3 + 1 gives the int 7.
    if (depth > 16) return false;
    switch (n.kind) {
    case NodeKind::Int:
        out = Value::integer(n.ival);
        return true;
    case NodeKind::Float:
        out = Value::real(n.fval);
        return true;
    case NodeKind::Unary:
        if (n.op != Tok::Minus || !numberLiteral(*n.kids[0], out, depth + 1)) return false;
        // Negation goes through unsigned arithmetic, so it wraps in 32 bits: -(-2147483648) stays
        // -2147483648 instead of overflowing a signed int.
        out = out.isInt() ? Value::integer(static_cast<std::int32_t>(
                                0u - static_cast<std::uint32_t>(out.asInt())))
                          : Value::real(-out.asFloat());
        return true;
    case NodeKind::Binary: {
        Op op = binaryOp(n.op);
        Value b;
        // Both sides must fold and numeric must accept the pair; numeric works on out and b, and a
        // false from it leaves the whole node to run time.
        return arithmetic(op) && numberLiteral(*n.kids[0], out, depth + 1) &&
               numberLiteral(*n.kids[1], b, depth + 1) && numeric(op, out, b);
    }
    default:
        return false;
    }
}

} // namespace

// Moves the simulated height and raises maxDepth when passed. Fused forms call adjust(n) then
// adjust(-n) so maxDepth covers room their slow path needs while the height stays unchanged.
void Compiler::adjust(int delta) {
    fs_->depth += delta;
    if (fs_->depth > fs_->maxDepth) fs_->maxDepth = fs_->depth;
}

// Appends one instruction tagged with the current line_, charges its compile cost and applies its
// stack effect; returns its index for patching. emitted_ counts across the whole compile, so the
// limit is on all prototypes together.
std::size_t Compiler::emit(Op op, std::int32_t b, std::uint16_t a) {
    // finally bodies are copied to every exit of their try: nesting them can grow the code fast.
    if (++emitted_ > MaxInstructions)
        throw CompileError{code_.file(), line_, 1, "コードが大きすぎる"};
    pay(CompileCost::InstrSteps);
    Proto& p = *fs_->proto;
    Instr in;
    in.op = op;
    in.a = a;
    in.b = b;
    p.code.push_back(in);
    p.lines.push_back(line_);
    adjust(stackEffect(op, a));
    return p.code.size() - 1;
}

// Returns the index of v in this prototype's constants, appending it only when constIndex has no
// equal entry: 1.5 twice gives one index, while 0.0 and -0.0 get two.
std::int32_t Compiler::constant(Value v) {
    auto& consts = fs_->proto->consts;
    auto [it, added] = fs_->constIndex.emplace(v, static_cast<std::int32_t>(consts.size()));
    if (added) consts.push_back(std::move(v));
    return it->second;
}

// The index the next emitted instruction takes, used as a jump target.
std::size_t Compiler::here() const {
    return fs_->proto->code.size();
}

// Jump targets are absolute instruction indexes kept in b; this overwrites b of the instruction at
// `at`.
void Compiler::patch(std::size_t at, std::size_t target) {
    fs_->proto->code[at].b = static_cast<std::int32_t>(target);
}

void Compiler::beginScope() {
    ++fs_->scope;
    fs_->scopeMarks.push_back(fs_->active.size());
}

// Must pair with beginScope; names declared since then leave active, but their slots are not
// reused.
void Compiler::endScope() {
    --fs_->scope;
    fs_->active.resize(fs_->scopeMarks.back());
    fs_->scopeMarks.pop_back();
}

// Adds a fresh local in a new slot and makes it visible; the same name declared twice gets two
// ids, and findLocal finds the later one first.
int Compiler::declareLocal(const std::string& name) {
    LocalInfo l;
    l.name = name;
    l.slot = static_cast<std::int32_t>(fs_->proto->slotCount++);
    fs_->locals.push_back(std::move(l));
    int id = static_cast<int>(fs_->locals.size() - 1);
    fs_->active.push_back(id);
    return id;
}

// Searches the visible locals innermost first and returns the id, or -1; each comparison is
// charged to the compile cost.
int Compiler::findLocal(FuncState& fs, const std::string& name) {
    for (auto it = fs.active.rbegin(); it != fs.active.rend(); ++it) {
        pay(CompileCost::NameSteps);
        if (fs.locals[static_cast<std::size_t>(*it)].name == name) return *it;
    }
    return -1;
}

// Rewrites every access of a local, before and after, to go through its cell.
void Compiler::markCaptured(FuncState& fs, int id) {
    // Returns at once for a local already captured, because emitLoadLocal and the other emitters
    // produce cell forms for a captured local directly. Plain loads and stores change op; fused
    // instructions keep their op and mark the captured operand with a flag instead.
    LocalInfo& l = fs.locals[static_cast<std::size_t>(id)];
    if (l.captured) return;
    l.captured = true;
    auto& code = fs.proto->code;
    // Flag layouts by form: compares set pad 16 for the left local and 32 for the right, not when
    // pad 64 says the right is an int; const forms set cache bit 1 for the source in a and bit 2
    // for the destination whose slot is cache >> 2; LocalIndexConst sets bit 1; the two-local
    // forms set bit 1 for a and bit 2 for b.
    for (std::size_t at : l.uses) {
        Instr& in = code[at];
        // The fused loads fall back to a plain LoadCell; the store or SetIndexLocal they were
        // paired with is still its own instruction, so it still runs unfused.
        if (in.op == Op::LoadLocal || in.op == Op::LoadLocalSetIndex ||
            in.op == Op::LoadLocalStore)
            in.op = Op::LoadCell;
        else if (in.op == Op::StoreLocal)
            in.op = Op::StoreCell;
        else if (in.op == Op::IncLocal || in.op == Op::IncLocalTest)
            in.op = Op::IncCell;
        else if (in.op == Op::OpLocal)
            in.op = Op::OpCell;
        else if (in.op == Op::AssignOpLocal)
            in.op = Op::AssignOpCell;
        else if (in.op == Op::CmpLocalInt || in.op == Op::CmpLocalConst)
            in.pad |= 16;
        else if (in.op == Op::CmpLocalLocal || in.op == Op::LocalCmp)
            in.pad |= (in.a == l.slot ? 16 : 0) |
                      (!(in.pad & 64) && in.cache == l.slot ? 32 : 0);
        else if (in.op == Op::LocalOpConst || in.op == Op::LocalOpConstStore ||
                 in.op == Op::OpConstStore)
            in.cache |= (in.op != Op::OpConstStore && in.a == l.slot ? 1 : 0) |
                        (in.op != Op::LocalOpConst && (in.cache >> 2) == l.slot ? 2 : 0);
        else if (in.op == Op::LocalIndexConst)
            in.cache |= 1;
        else if (in.op == Op::OpLocalLocal || in.op == Op::AssignOpLocalLocal ||
                 in.op == Op::LocalLocalOp || in.op == Op::IndexLocal ||
                 in.op == Op::IndexLocalOp || in.op == Op::IndexLocalStore ||
                 in.op == Op::SetIndexLocal || in.op == Op::AssignIndexLocal ||
                 in.op == Op::EraseLocal)
            in.cache |= (in.a == l.slot ? 1 : 0) | (in.b == l.slot ? 2 : 0);
    }
    // A definition becomes the start of a cell: a parameter's placeholder Nop turns into BoxParam
    // and a defining StoreLocal into NewCell.
    for (std::size_t at : l.defs) {
        Instr& in = code[at];
        in.op = in.op == Op::Nop ? Op::BoxParam : Op::NewCell;
    }
}

// Returns this function's capture index for name, adding captures as needed: its own captures
// first, then the parent's locals (marking that local captured), then recursively the parent's
// captures, so a name two functions out becomes a capture of each function in between. -1 when no
// function outward has it.
int Compiler::findCapture(FuncState& fs, const std::string& name) {
    for (std::size_t i = 0; i < fs.captureNames.size(); ++i) {
        pay(CompileCost::NameSteps);
        if (fs.captureNames[i] == name) return static_cast<int>(i);
    }
    // The top-level function has no parent, so a name not found by then is left to accessName's
    // instance or name lookups.
    if (!fs.parent) return -1;
    Capture c;
    int id = findLocal(*fs.parent, name);
    if (id >= 0) {
        markCaptured(*fs.parent, id);
        // fromLocal: index is the parent's frame slot.
        c.fromLocal = true;
        c.index = static_cast<std::uint32_t>(fs.parent->locals[static_cast<std::size_t>(id)].slot);
    } else {
        // Otherwise index is a position in the parent's own captures, added there by this same
        // search.
        int up = findCapture(*fs.parent, name);
        if (up < 0) return -1;
        c.fromLocal = false;
        c.index = static_cast<std::uint32_t>(up);
    }
    fs.proto->captures.push_back(c);
    fs.captureNames.push_back(name);
    return static_cast<int>(fs.captureNames.size() - 1);
}

namespace {

// An expression whose evaluation runs no script code and changes no variable.
bool isLeaf(const Node& n) {
    switch (n.kind) {
    case NodeKind::Int:
    case NodeKind::Float:
    case NodeKind::String:
    case NodeKind::Null:
    case NodeKind::Undefined:
    case NodeKind::True:
    case NodeKind::False:
    case NodeKind::Name:
        return true;
    default:
        return false;
    }
}

} // namespace

// True when obj[key] names two visible locals; the object slot must fit the 16-bit a operand,
// while the key slot goes in b.
bool Compiler::canIndexLocals(const Node& n) {
    if (n.kids[0]->kind != NodeKind::Name || n.kids[1]->kind != NodeKind::Name) return false;
    int obj = findLocal(*fs_, n.kids[0]->name);
    int key = findLocal(*fs_, n.kids[1]->name);
    return obj >= 0 && key >= 0 && fs_->locals[static_cast<std::size_t>(obj)].slot <= 0xFFFF;
}

// obj[key] (IndexLocal) or obj[key] = the value on the stack (SetIndexLocal) with both operands
// locals, in one instruction; false (nothing emitted) when they are not.
bool Compiler::indexLocals(const Node& n, Op op) {
    // Looks both names up again after canIndexLocals; cache bit 1 marks a captured object and bit
    // 2 a captured key, and the instruction is recorded as a use of each so a later capture sets
    // those bits.
    if (!canIndexLocals(n)) return false;
    int obj = findLocal(*fs_, n.kids[0]->name);
    int key = findLocal(*fs_, n.kids[1]->name);
    LocalInfo& o = fs_->locals[static_cast<std::size_t>(obj)];
    LocalInfo& k = fs_->locals[static_cast<std::size_t>(key)];
    // Only the read takes the index node's line; the stores keep the line their caller set.
    if (op == Op::IndexLocal) line_ = n.line;
    std::size_t at = emit(op, k.slot, static_cast<std::uint16_t>(o.slot));
    Instr& in = fs_->proto->code[at];
    in.cache = (o.captured ? 1 : 0) | (k.captured ? 2 : 0);
    fs_->locals[static_cast<std::size_t>(obj)].uses.push_back(at);
    // x[x] is recorded once.
    if (key != obj) fs_->locals[static_cast<std::size_t>(key)].uses.push_back(at);
    return true;
}

// Recorded as a use, so a later capture of this local turns the LoadLocal into LoadCell.
void Compiler::emitLoadLocal(int id) {
    LocalInfo& l = fs_->locals[static_cast<std::size_t>(id)];
    std::size_t at = emit(l.captured ? Op::LoadCell : Op::LoadLocal, l.slot);
    fs_->locals[static_cast<std::size_t>(id)].uses.push_back(at);
}

// isDefine marks the store that creates the local (recorded in defs, so a later capture makes it
// NewCell); a plain assignment is a use. The peepholes below look at the instruction just before
// the store.
void Compiler::emitStoreLocal(int id, bool isDefine) {
    LocalInfo& l = fs_->locals[static_cast<std::size_t>(id)];
    std::size_t at;
    if (isDefine) {
        at = emit(l.captured ? Op::NewCell : Op::StoreLocal, l.slot);
        fs_->locals[static_cast<std::size_t>(id)].defs.push_back(at);
    } else {
        at = emit(l.captured ? Op::StoreCell : Op::StoreLocal, l.slot);
        fs_->locals[static_cast<std::size_t>(id)].uses.push_back(at);
    }
    // local = obj[key] on locals: the read stores as well where it can.
    auto& code = fs_->proto->code;
    // local = obj[key] on locals marks the IndexLocal as IndexLocalStore, and local = other local
    // marks the LoadLocal as LoadLocalStore; the StoreLocal stays in place. Neither applies when
    // the target is captured, since then the op is StoreCell.
    if (code[at].op == Op::StoreLocal && at > 0 && code[at - 1].op == Op::IndexLocal)
        code[at - 1].op = Op::IndexLocalStore;
    // local = local: one dispatch.
    if (code[at].op == Op::StoreLocal && at > 0 && code[at - 1].op == Op::LoadLocal)
        code[at - 1].op = Op::LoadLocalStore;
}

// The local a plain name reads, where fused instructions can name its slot; else -1.
int Compiler::localOperand(const Node& n) {
    // Accepts a plain name, or an IVar whose op is not At, and returns the id of the visible local
    // of that name when its slot fits a 16-bit operand. An IVar with op At gives -1.
    if (n.kind != NodeKind::Name && (n.kind != NodeKind::IVar || n.op == Tok::At)) return -1;
    int id = findLocal(*fs_, n.name);
    return id >= 0 && fs_->locals[static_cast<std::size_t>(id)].slot <= 0xFFFF ? id : -1;
}

// Arithmetic on literals and locals only: its evaluation runs no script code and changes no
// variable (an operand that is not a number raises before anything else happens). With
// elements, also reading an element of a local by a local or a literal key (the value of a
// store into local[local], which can change neither local).
bool Compiler::leavesLocalsAlone(const Node& n, int depth, bool elements) {
    // Stops at depth 16 like numberLiteral. With elements, a[i] + 1 qualifies when a and i are
    // locals, while a call or a property read never does; without elements, strings and index
    // reads are refused.
    if (depth > 16) return false;
    switch (n.kind) {
    case NodeKind::Int:
    case NodeKind::Float:
        return true;
    case NodeKind::String:
        return elements;
    case NodeKind::Name:
    case NodeKind::IVar:
        return localOperand(n) >= 0;
    case NodeKind::Index:
        return elements && localOperand(*n.kids[0]) >= 0 &&
               (localOperand(*n.kids[1]) >= 0 || n.kids[1]->kind == NodeKind::Int ||
                n.kids[1]->kind == NodeKind::String);
    case NodeKind::Unary:
        return n.op == Tok::Minus && leavesLocalsAlone(*n.kids[0], depth + 1, elements);
    case NodeKind::Binary:
        return arithmetic(binaryOp(n.op)) && leavesLocalsAlone(*n.kids[0], depth + 1, elements) &&
               leavesLocalsAlone(*n.kids[1], depth + 1, elements);
    default:
        return false;
    }
}

// Ints go inline in b; floats and other values through the constant table.
void Compiler::pushNumber(const Value& v) {
    if (v.isInt())
        emit(Op::PushInt, v.asInt());
    else
        emit(Op::PushConst, constant(v));
}

// A fused instruction stands for `count` more instructions, whose slots it jumps over: they
// are left in the code so that calls and loops pay the steps the separate instructions cost.
void Compiler::emitSkipped(int count) {
    // Each Nop has stack effect 0 and takes one slot.
    for (int i = 0; i < count; ++i) emit(Op::Nop);
}

// x op k with a number constant k, in one instruction: x is the local src (-1: the value on
// the stack), and the result goes to the local dst (-1: pushed).
void Compiler::emitConstOp(Op op, const Value& k, int src, int dst) {
    // Picks the form by which ends are locals: y = x * 2 with locals gives LocalOpConstStore, x *
    // 2 pushed gives LocalOpConst, y = f() * 2 gives OpConstStore, f() * 2 gives OpConst. b holds
    // the constant's index and pad the operator.
    Op form = src >= 0 ? (dst >= 0 ? Op::LocalOpConstStore : Op::LocalOpConst)
                       : (dst >= 0 ? Op::OpConstStore : Op::OpConst);
    if (form == Op::LocalOpConstStore) {
        // Its general path holds the local's value on the stack while the operator runs.
        adjust(1);
        adjust(-1);
    }
    std::size_t at = emit(form, constant(k));
    Instr& in = fs_->proto->code[at];
    in.pad = static_cast<std::uint8_t>(op);
    if (src >= 0) {
        LocalInfo& l = fs_->locals[static_cast<std::size_t>(src)];
        // Source slot in a; cache bit 1 when it is a cell.
        in.a = static_cast<std::uint16_t>(l.slot);
        in.cache |= l.captured ? 1 : 0;
        l.uses.push_back(at);
    }
    if (dst >= 0) {
        LocalInfo& l = fs_->locals[static_cast<std::size_t>(dst)];
        // cache holds the destination slot shifted left by 2, with value 2 for a captured
        // destination; markCaptured reads the slot back as cache >> 2. For x = x + 1 the single
        // use covers both ends.
        in.cache |= (l.slot << 2) | (l.captured ? 2 : 0);
        if (dst != src) l.uses.push_back(at);
    }
    // LocalOpConstStore is followed by two Nops, LocalOpConst and OpConstStore by one, OpConst by
    // none.
    emitSkipped(form == Op::LocalOpConstStore ? 2 : form == Op::OpConst ? 0 : 1);
}

// Compiles the whole program into a new top-level prototype named <top>, appended to
// code_.protos(). Its statements get no scope of their own, so their definitions are top-level
// ones; it ends with an implicit return of undefined.
void Compiler::compile(const Node& program) {
    auto proto = std::make_unique<Proto>();
    proto->name = "<top>";
    FuncState fs;
    fs.proto = proto.get();
    fs.top = true;
    code_.protos().push_back(std::move(proto));
    fs_ = &fs;
    block(program, false);
    emit(Op::PushUndefined);
    emit(Op::Return);
    // Room for the deepest simulated stack plus two.
    fs.proto->stackNeed = static_cast<std::uint32_t>(fs.maxDepth) + 2;
    fs_ = nullptr;
}

// newScope false keeps the statements in the caller's scope; compile and function use that for a
// body.
void Compiler::block(const Node& n, bool newScope) {
    if (newScope) beginScope();
    for (const auto& s : n.kids) statement(*s);
    if (newScope) endScope();
}

void Compiler::statement(const Node& n) {
    // line_ tags every instruction emitted for this statement until a nested node sets its own.
    line_ = n.line;
    switch (n.kind) {
    case NodeKind::Block:
        block(n);
        break;
    case NodeKind::ExprStmt: {
        const Node& e = *n.kids[0];
        std::size_t guard = 0;
        // obj.erase(key) as a statement, with both operands locals and one positional argument,
        // gets an EraseLocal in front of the ordinary call.
        bool erase = e.kind == NodeKind::MethodCall && e.name == "erase" && e.kids.size() == 2 &&
                     e.argNames.size() == 1 && e.argNames[0].empty() && canIndexLocals(e);
        if (erase) {
            line_ = e.line;
            guard = fs_->proto->code.size();
            indexLocals(e, Op::EraseLocal);
        }
        expression(e);
        // guard + 5 counts the EraseLocal and the four instructions it skips; with any other
        // length it becomes a Nop and only the ordinary call runs.
        emit(Op::Pop);
        // The guard skips exactly the load of each local, the call and the pop.
        if (erase && fs_->proto->code.size() != guard + 5) fs_->proto->code[guard].op = Op::Nop;
        break;
    }
    case NodeKind::Define:
        define(n);
        break;
    case NodeKind::Assign:
        assign(n);
        break;
    case NodeKind::IncDec:
        incDec(n);
        break;
    case NodeKind::If: {
        // A whole else-if chain, one branch after another.
        std::size_t pairs = n.kids.size() / 2;
        // The last kid is the else, compiled only when not null; the kids before it come in
        // condition/body pairs.
        const Node* otherwise = n.kids.back().get();
        std::vector<std::size_t> toEnd;
        for (std::size_t i = 0; i < pairs; ++i) {
            // Jumps past this branch when the condition is false; each body gets its own scope.
            std::size_t toElse = conditionalJump(*n.kids[2 * i], false);
            beginScope();
            statement(*n.kids[2 * i + 1]);
            endScope();
            // A branch jumps to the end only when another branch or an else follows it.
            if (i + 1 < pairs || otherwise) toEnd.push_back(emit(Op::Jump));
            patchHere(toElse);
        }
        if (otherwise) {
            beginScope();
            statement(*otherwise);
            endScope();
        }
        for (std::size_t j : toEnd) patchHere(j);
        break;
    }
    case NodeKind::While:
    case NodeKind::For:
        loop(n);
        break;
    case NodeKind::Break:
    case NodeKind::Continue: {
        // The loops stack is per function, so a break or continue inside a nested function cannot
        // reach a loop outside it.
        if (fs_->loops.empty())
            fail(n, n.kind == NodeKind::Break ? "ループの外のbreak" : "ループの外のcontinue");
        // Runs the finally bodies of try blocks opened inside the loop before jumping.
        leaveTries(fs_->loops.back().tryDepth);
        auto& lp = fs_->loops.back();
        // Patched by loop or each once the loop is compiled.
        std::size_t j = emit(Op::Jump);
        (n.kind == NodeKind::Break ? lp.breaks : lp.continues).push_back(j);
        break;
    }
    case NodeKind::Return:
        if (n.kids[0])
            expression(*n.kids[0]);
        else
            emit(Op::PushUndefined);
        // The value is computed first, then every open try of this function is closed and its
        // finally run, so a return inside a try evaluates its value before the finally body and
        // returns it afterwards.
        leaveTries(0);
        emit(Op::Return);
        break;
    case NodeKind::Throw:
        expression(*n.kids[0]);
        emit(Op::Throw);
        break;
    case NodeKind::Try:
        tryStatement(n);
        break;
    case NodeKind::Yield:
        if (n.kids[0])
            expression(*n.kids[0]);
        else
            emit(Op::PushUndefined);
        emit(Op::Yield);
        // The value the fiber is resumed with is discarded.
        emit(Op::Pop);
        break;
    case NodeKind::Multi:
        multi(n);
        break;
    case NodeKind::Each:
        each(n);
        break;
    default:
        fail(n, "文ではない");
    }
}

void Compiler::define(const Node& n) {
    const Node& value = *n.kids[0];
    // Only outermost statements of the top-level function; anywhere else a definition makes a
    // local.
    bool topLevel = fs_->top && fs_->scope == 0;
    if (topLevel) {
        if (value.kind == NodeKind::Fun) {
            // A function or class takes the defined name as its own.
            emit(Op::Closure, static_cast<std::int32_t>(function(value, n.name, false)));
        } else if (value.kind == NodeKind::Class) {
            classExpr(value, n.name);
        } else {
            expression(value);
        }
        line_ = n.line;
        // Takes the value off the stack under the interned name.
        emit(Op::DefineTop, static_cast<std::int32_t>(intern_(n.name)));
        return;
    }
    if (value.kind == NodeKind::Fun || value.kind == NodeKind::Class) {
        // Declared first, so the function or class can name itself.
        int id = declareLocal(n.name);
        // The local starts as null, so the body of the function or class can name it; such a
        // reference captures the local, the capture rewrites this defining store to NewCell, and
        // the closure stored next goes through StoreCell into the same cell.
        emit(Op::PushNull);
        emitStoreLocal(id, true);
        if (value.kind == NodeKind::Fun)
            emit(Op::Closure, static_cast<std::int32_t>(function(value, n.name, false)));
        else
            classExpr(value, n.name);
        emitStoreLocal(id, false);
        return;
    }
    // Any other value is compiled before the name is declared, so a definition of x whose value
    // reads x reads the enclosing x.
    expression(value);
    int id = declareLocal(n.name);
    emitStoreLocal(id, true);
}

// Evaluates a condition and jumps (to be patched) when it is `when`; comparisons fuse with
// the jump, and a local compared with an int constant needs no stack at all.
std::size_t Compiler::conditionalJump(const Node& cond, bool when) {
    // Returns the index whose b is the jump target. kind is 0 to 5 for < <= > >= == !=, and pad
    // adds 8 when the jump is taken on true.
    if (cond.kind == NodeKind::Binary) {
        int kind = -1;
        switch (cond.op) {
        case Tok::Lt:
            kind = 0;
            break;
        case Tok::Le:
            kind = 1;
            break;
        case Tok::Gt:
            kind = 2;
            break;
        case Tok::Ge:
            kind = 3;
            break;
        case Tok::Eq:
            kind = 4;
            break;
        case Tok::Ne:
            kind = 5;
            break;
        default:
            break;
        }
        if (kind >= 0) {
            const Node& l = *cond.kids[0];
            const Node& r = *cond.kids[1];
            int id = localOperand(l);
            Value k;
            bool number = numberLiteral(r, k);
            // e.g. i < 10 with i a local: CmpLocalInt, a = slot of i, cache = 10, pad = 0, or 8 in
            // a loop's test where the jump is on true.
            if (id >= 0 && (number || r.kind == NodeKind::String)) {
                // A local against a constant: an int in the instruction, else a named constant.
                std::int32_t c =
                    number && k.isInt() ? k.asInt() : constant(number ? k : makeString_(r.name));
                line_ = cond.line;
                LocalInfo& li = fs_->locals[static_cast<std::size_t>(id)];
                // A string or non-int constant gives CmpLocalConst with the constant's index in
                // cache, followed by two Nops; the int form takes none.
                std::size_t at = emit(number && k.isInt() ? Op::CmpLocalInt : Op::CmpLocalConst, 0,
                                      static_cast<std::uint16_t>(li.slot));
                Instr& in = fs_->proto->code[at];
                in.cache = c;
                // Bit 16 marks a captured local; markCaptured sets it on a later capture.
                in.pad = static_cast<std::uint8_t>(kind | (when ? 8 : 0) | (li.captured ? 16 : 0));
                li.uses.push_back(at);
                if (in.op == Op::CmpLocalConst) emitSkipped(2);
                return at;
            }
            int rid = localOperand(r);
            // Both sides visible locals: CmpLocalLocal with the left slot in a and the right slot
            // in cache; pad 16 and 32 mark each captured side.
            if (id >= 0 && rid >= 0) {
                // Two locals: no stack, but the room the separate instructions held.
                adjust(2);
                adjust(-2);
                line_ = cond.line;
                LocalInfo& li = fs_->locals[static_cast<std::size_t>(id)];
                LocalInfo& ri = fs_->locals[static_cast<std::size_t>(rid)];
                std::size_t at = emit(Op::CmpLocalLocal, 0, static_cast<std::uint16_t>(li.slot));
                Instr& in = fs_->proto->code[at];
                in.cache = ri.slot;
                in.pad = static_cast<std::uint8_t>(kind | (when ? 8 : 0) | (li.captured ? 16 : 0) |
                                                   (ri.captured ? 32 : 0));
                li.uses.push_back(at);
                if (rid != id) fs_->locals[static_cast<std::size_t>(rid)].uses.push_back(at);
                // Two Nops follow, as for CmpLocalConst.
                emitSkipped(2);
                return at;
            }
            static const Op fused[] = {Op::JumpIfNotLt, Op::JumpIfNotLe, Op::JumpIfNotGt,
                                       Op::JumpIfNotGe, Op::JumpIfNotEq, Op::JumpIfNotNe};
            // Otherwise both operands are pushed and one JumpIfNot* compares and jumps, taking
            // both off (-2), with pad 8 for a jump on true.
            expression(l);
            expression(r);
            line_ = cond.line;
            std::size_t at = emit(fused[kind]);
            fs_->proto->code[at].pad = when ? 8 : 0;
            return at;
        }
    }
    // Any other condition: its value, then a jump that pops it.
    expression(cond);
    return emit(when ? Op::JumpIfTrue : Op::JumpIfFalse);
}

// A name no local or enclosing function defines, but a member of the enclosing class body.
bool Compiler::isClassMember(const Node& n) {
    // Only plain names. findCapture runs only for a listed name that is not a local, and may add a
    // capture when an enclosing function has that name.
    if (n.kind != NodeKind::Name || !fs_->classMembers) return false;
    bool listed = false;
    // The whole member list is charged, wherever the match lies.
    pay(fs_->classMembers->size() * CompileCost::NameSteps);
    for (const std::string& m : *fs_->classMembers) listed = listed || m == n.name;
    return listed && findLocal(*fs_, n.name) < 0 && findCapture(*fs_, n.name) < 0;
}

void Compiler::loadName(const Node& n) {
    // A class member name reads as a member of this; only loads take this path, so storing to such
    // a name goes through accessName.
    if (isClassMember(n)) {
        emit(Op::PushThis);
        emit(Op::GetMember, static_cast<std::int32_t>(intern_(n.name)));
        return;
    }
    accessName(n, false);
}

void Compiler::storeName(const Node& n) {
    accessName(n, true);
}

// A local, a captured local, an instance variable, or a top-level or global name.
void Compiler::accessName(const Node& n, bool store) {
    // Order: visible local, then capture, then instance variable or name lookup. An IVar with op
    // At skips the first two.
    bool forcedIVar = n.kind == NodeKind::IVar && n.op == Tok::At;
    if (!forcedIVar) {
        int id = findLocal(*fs_, n.name);
        if (id >= 0) {
            if (store)
                emitStoreLocal(id, false);
            else
                emitLoadLocal(id);
            return;
        }
        int up = findCapture(*fs_, n.name);
        if (up >= 0) {
            emit(store ? Op::StoreUpval : Op::LoadUpval, up);
            return;
        }
    }
    auto sym = static_cast<std::int32_t>(intern_(n.name));
    // An IVar with op At always becomes an instance access; another IVar does only inside a method
    // or a function nested in one, and elsewhere falls back to LoadName or StoreName.
    if (n.kind == NodeKind::IVar && (forcedIVar || fs_->inClass))
        emit(store ? Op::StoreIVar : Op::LoadIVar, sym);
    else
        emit(store ? Op::StoreName : Op::LoadName, sym);
}

// Compiles target = value and target op= value. Locals get the fused forms below; other targets go
// through load, compute and store.
void Compiler::assign(const Node& n) {
    const Node& target = *n.kids[0];
    const Node& value = *n.kids[1];
    // Nop for a plain =, else the operator the compound token names, e.g. Add for +=.
    Op op = n.op == Tok::Assign ? Op::Nop : binaryOp(n.op);
    const Node* rhs = &value; // what op combines with the target
    bool rewritten = false;   // x = x op e taken as x op= e
    switch (target.kind) {
    case NodeKind::Name:
    case NodeKind::IVar:
        // A plain assignment to a local whose value is a binary expression may take a fused form.
        if (op == Op::Nop && value.kind == NodeKind::Binary && localOperand(target) >= 0) {
            int dst = localOperand(target);
            Op vop = binaryOp(value.op);
            Value k;
            // Non-arithmetic operators, and values that fold to a constant, take the general path,
            // which pushes the folded number.
            if (!arithmetic(vop) || numberLiteral(value, k)) {
                // Left to the general path.
            } else if (value.line == n.line && localOperand(*value.kids[0]) == dst &&
                       leavesLocalsAlone(*value.kids[1]) && !numberLiteral(*value.kids[1], k)) {
                // x = x op e, where e cannot change x: the same as x op= e (the load of x and the
                // store become skipped slots).
                op = vop;
                // x = x op e, when e reads only locals and literals, is not itself a number
                // literal, and the binary node lies on the assignment's line, becomes x op= e; x =
                // x + 1 takes the next branch instead.
                rhs = value.kids[1].get();
                rewritten = true;
            } else if (numberLiteral(*value.kids[1], k)) {
                // x = e op k: the operator stores its result.
                int src = localOperand(*value.kids[0]);
                if (src < 0) expression(*value.kids[0]);
                line_ = value.line;
                // x = e op k: y = x * 2 gives LocalOpConstStore from x to y, and x = x + 1 names
                // the same slot at both ends.
                emitConstOp(vop, k, src, dst);
                break;
            }
        }
        // Compound on a local, also reached by a rewritten x = x op e.
        if (op != Op::Nop && (target.kind == NodeKind::Name || target.op != Tok::At)) {
            int id = findLocal(*fs_, target.name);
            int src = rhs->kind == NodeKind::Name ? findLocal(*fs_, rhs->name) : -1;
            // Local op= local: OpLocalLocal with the target slot in a, the source slot in b and
            // the operator in pad, stack effect 0; a rewritten x = x op y becomes
            // AssignOpLocalLocal followed by three Nops.
            if (id >= 0 && src >= 0 && fs_->locals[static_cast<std::size_t>(id)].slot <= 0xFFFF) {
                // slot op= another local: no stack traffic.
                line_ = n.line;
                LocalInfo& dst = fs_->locals[static_cast<std::size_t>(id)];
                LocalInfo& from = fs_->locals[static_cast<std::size_t>(src)];
                std::size_t at = emit(rewritten ? Op::AssignOpLocalLocal : Op::OpLocalLocal,
                                      from.slot, static_cast<std::uint16_t>(dst.slot));
                Instr& in = fs_->proto->code[at];
                in.pad = static_cast<std::uint8_t>(op);
                in.cache = (dst.captured ? 1 : 0) | (from.captured ? 2 : 0);
                fs_->locals[static_cast<std::size_t>(id)].uses.push_back(at);
                fs_->locals[static_cast<std::size_t>(src)].uses.push_back(at);
                if (rewritten) emitSkipped(3);
                break;
            }
            if (id >= 0) {
                // Local op= expression: the value is pushed and OpLocal, or its cell or rewritten
                // variant, pops it into the slot, with the operator in a.
                expression(*rhs);
                line_ = n.line;
                LocalInfo& l = fs_->locals[static_cast<std::size_t>(id)];
                Op form = rewritten ? (l.captured ? Op::AssignOpCell : Op::AssignOpLocal)
                                    : (l.captured ? Op::OpCell : Op::OpLocal);
                std::size_t at = emit(form, l.slot, static_cast<std::uint16_t>(op));
                fs_->locals[static_cast<std::size_t>(id)].uses.push_back(at);
                // The instruction before OpLocal ends the value; when that value is local[local],
                // its IndexLocal becomes IndexLocalOp. Only the plain OpLocal form gets this.
                Instr& read = fs_->proto->code[at - 1];
                if (form == Op::OpLocal && rhs->kind == NodeKind::Index &&
                    read.op == Op::IndexLocal)
                    read.op = Op::IndexLocalOp;
                // A rewritten form gets two Nops.
                if (rewritten) emitSkipped(2);
                break;
            }
        }
        // General path: the target's current value for a compound, the value, the operator, the
        // store. For a global g, g += 1 gives LoadName, PushInt 1, Add, StoreName.
        if (op != Op::Nop) loadName(target);
        expression(value);
        line_ = n.line;
        if (op != Op::Nop) emit(op);
        storeName(target);
        break;
    case NodeKind::Property: {
        expression(*target.kids[0]);
        // Property writes call the setter named set_ plus the property name through SetProp, which
        // takes object and value off the stack (-2).
        Symbol setter = intern_("set_" + target.name);
        if (op != Op::Nop) {
            // For a compound, Dup keeps the object for SetProp while GetProp reads the old value.
            emit(Op::Dup);
            line_ = target.line;
            emit(Op::GetProp, static_cast<std::int32_t>(intern_(target.name)));
        }
        expression(value);
        line_ = n.line;
        if (op != Op::Nop) emit(op);
        emit(Op::SetProp, static_cast<std::int32_t>(setter));
        break;
    }
    case NodeKind::Index:
        // obj[key] = leaf with both operands locals: the value is pushed first, which works
        // because a leaf can change neither local, then SetIndexLocal stores it.
        if (op == Op::Nop && isLeaf(value) && canIndexLocals(target)) {
            // The value first: a leaf changes neither local.
            expression(value);
            line_ = n.line;
            // A plain local value turns its LoadLocal into LoadLocalSetIndex.
            Instr& load = fs_->proto->code.back();
            if (value.kind == NodeKind::Name && load.op == Op::LoadLocal)
                load.op = Op::LoadLocalSetIndex;
            indexLocals(target, Op::SetIndexLocal);
            break;
        }
        // A value that leaves locals alone, element reads included, is computed first and stored
        // by AssignIndexLocal, followed by two Nops.
        if (op == Op::Nop && canIndexLocals(target) && leavesLocalsAlone(value, 0, true)) {
            // The value first, with the room the object and key held on the stack meanwhile.
            adjust(2);
            expression(value);
            adjust(-2);
            line_ = n.line;
            indexLocals(target, Op::AssignIndexLocal);
            emitSkipped(2);
            break;
        }
        // Plain assignment with a string key: SetIndexConst, key constant in b, takes object and
        // value off (-2).
        if (op == Op::Nop && target.kids[1]->kind == NodeKind::String) {
            // A text key: no room on the stack, and no count kept on it.
            expression(*target.kids[0]);
            std::int32_t key = constant(makeString_(target.kids[1]->name));
            expression(value);
            line_ = n.line;
            emit(Op::SetIndexConst, key);
            break;
        }
        // General path: object and key, then for a compound Dup2 and Index read the old element,
        // then value and operator, and SetIndex takes the three off (-3).
        expression(*target.kids[0]);
        expression(*target.kids[1]);
        if (op != Op::Nop) {
            emit(Op::Dup2);
            line_ = target.line;
            emit(Op::Index);
        }
        expression(value);
        line_ = n.line;
        if (op != Op::Nop) emit(op);
        emit(Op::SetIndex);
        break;
    default:
        fail(target, "代入できない式");
    }
}

// ++ and -- on a target. A visible local (not an IVar with op At) takes one IncLocal or IncCell
// with a = 1 for ++ and 0 for --; loop may later fuse it with a compare that follows.
void Compiler::incDec(const Node& n) {
    const Node& target = *n.kids[0];
    bool inc = n.op == Tok::Inc;
    if (target.kind == NodeKind::Name || (target.kind == NodeKind::IVar && target.op != Tok::At)) {
        int id = findLocal(*fs_, target.name);
        if (id >= 0) {
            LocalInfo& l = fs_->locals[static_cast<std::size_t>(id)];
            std::size_t at = emit(l.captured ? Op::IncCell : Op::IncLocal, l.slot, inc ? 1 : 0);
            fs_->locals[static_cast<std::size_t>(id)].uses.push_back(at);
            return;
        }
    }
    // Other targets read, add or subtract the int 1, and write back, as compound assignment does.
    switch (target.kind) {
    case NodeKind::Name:
    case NodeKind::IVar:
        loadName(target);
        emit(Op::PushInt, 1);
        emit(inc ? Op::Add : Op::Sub);
        storeName(target);
        break;
    case NodeKind::Property:
        expression(*target.kids[0]);
        emit(Op::Dup);
        emit(Op::GetProp, static_cast<std::int32_t>(intern_(target.name)));
        emit(Op::PushInt, 1);
        emit(inc ? Op::Add : Op::Sub);
        // As in assign, the property write goes through the set_ setter.
        emit(Op::SetProp, static_cast<std::int32_t>(intern_("set_" + target.name)));
        break;
    case NodeKind::Index:
        expression(*target.kids[0]);
        expression(*target.kids[1]);
        emit(Op::Dup2);
        emit(Op::Index);
        emit(Op::PushInt, 1);
        emit(inc ? Op::Add : Op::Sub);
        emit(Op::SetIndex);
        break;
    default:
        fail(target, "代入できない式");
    }
}

// Multiple assignment or definition: ival is the number of targets, and kids hold the targets
// followed by the values. All values are pushed before any store, so a, b = b, a swaps.
void Compiler::multi(const Node& n) {
    auto targets = static_cast<std::size_t>(n.ival);
    std::size_t values = n.kids.size() - targets;
    for (std::size_t i = 0; i < values; ++i) {
        expression(*n.kids[targets + i]);
        // Values past the targets are evaluated for their effects and dropped: a, b = 1, 2, 3
        // pushes 1, 2, 3 and pops the 3.
        if (i >= targets) emit(Op::Pop);
    }
    // Too few values: the rest are undefined, so a, b, c = f() leaves b and c undefined.
    for (std::size_t i = values; i < targets; ++i) emit(Op::PushUndefined);
    line_ = n.line;
    bool topLevel = fs_->top && fs_->scope == 0;
    // The values lie on the stack in order: the last target takes the top.
    for (std::size_t i = targets; i-- > 0;) {
        const Node& t = *n.kids[i];
        // op Colon defines: top-level names through DefineTop, otherwise new locals declared from
        // the last target back. The assignment form accepts only names.
        if (n.op == Tok::Colon) {
            if (topLevel)
                emit(Op::DefineTop, static_cast<std::int32_t>(intern_(t.name)));
            else
                emitStoreLocal(declareLocal(t.name), true);
        } else if (t.kind == NodeKind::Name || t.kind == NodeKind::IVar) {
            accessName(t, true);
        } else {
            fail(t, "複数の代入では名前にしか代入できない");
        }
    }
}

// The block statement: an iterator over the value, then one round of the body per value.
void Compiler::each(const Node& n) {
    // At most 255 parameters. The outer scope holds the iterator, the inner one each round's
    // parameters.
    if (n.params.size() > 0xFF) fail(n, "ブロックの引数が多すぎる");
    beginScope();
    expression(*n.kids[0]);
    line_ = n.line;
    emit(Op::IterStart);
    // Keeping the iterator in a local lets each round reload it at top, so no value stays on the
    // stack across the body.
    int iter = declareLocal(" each");
    emitStoreLocal(iter, true);
    std::size_t top = here();
    emitLoadLocal(iter);
    auto count = static_cast<std::uint16_t>(n.params.size());
    // b is patched to the end: going on, IterNext leaves count values; at the end it goes there.
    std::size_t next = emit(Op::IterNext, 0, count);
    // tries.size() here lets break and continue inside the body close only the try blocks opened
    // within it.
    fs_->loops.push_back({{}, {}, fs_->tries.size()});
    beginScope();
    std::vector<int> ids;
    for (const Param& p : n.params) ids.push_back(declareLocal(p.name));
    // The values are stored last first, since the last one is on top.
    for (std::size_t i = ids.size(); i-- > 0;) emitStoreLocal(ids[i], true);
    statement(*n.kids[1]);
    endScope();
    patch(emit(Op::Jump), top);
    std::size_t end = here();
    patch(next, end);
    auto lp = std::move(fs_->loops.back());
    fs_->loops.pop_back();
    for (std::size_t j : lp.breaks) patch(j, end);
    // continue goes back to the reload at top; break goes to end, after the loop.
    for (std::size_t j : lp.continues) patch(j, top);
    endScope();
}

// Layout: init; a jump to the test; body; step (the continue point); test jumping back to the body
// while true. A for loop counting i up to n thus runs one compare-and-jump per round.
void Compiler::loop(const Node& n) {
    beginScope();
    bool isFor = n.kind == NodeKind::For;
    const Node* init = isFor ? n.kids[0].get() : nullptr;
    const Node* cond = isFor ? n.kids[1].get() : n.kids[0].get();
    const Node* step = isFor ? n.kids[2].get() : nullptr;
    const Node& body = isFor ? *n.kids[3] : *n.kids[1];
    // init's locals sit in the outer scope, visible to the body, step and test.
    if (init) statement(*init);
    // The condition sits after the body, so one iteration takes a single jump.
    std::size_t toCond = emit(Op::Jump);
    std::size_t top = here();
    fs_->loops.push_back({{}, {}, fs_->tries.size()});
    beginScope();
    statement(body);
    endScope();
    std::size_t continueAt = here();
    if (step) statement(*step);
    // The opening jump lands on the test, compiled after body and step.
    patchHere(toCond);
    if (cond) {
        line_ = cond->line;
        std::size_t test = conditionalJump(*cond, true);
        patch(test, top);
        // `++i` falling into `i < n`: one instruction does both on the way round.
        auto& code = fs_->proto->code;
        // A step ending in IncLocal of the slot the CmpLocalInt tests becomes IncLocalTest; the
        // CmpLocalInt stays after it.
        if (code[test].op == Op::CmpLocalInt && code[test - 1].op == Op::IncLocal &&
            code[test - 1].b == code[test].a) {
            // cache gets the step count of the jump back: a loop spanning fewer than
            // VM::InstrsPerStep instructions from top to test gets 1.
            code[test - 1].op = Op::IncLocalTest;
            // The steps of the jump back, as the test's own jump counts them.
            code[test - 1].cache = static_cast<std::int32_t>(1 + (test - top) / VM::InstrsPerStep);
        }
    } else {
        // No condition: the loop runs until break, return or throw.
        patch(emit(Op::Jump), top);
    }
    std::size_t end = here();
    auto lp = std::move(fs_->loops.back());
    fs_->loops.pop_back();
    for (std::size_t j : lp.breaks) patch(j, end);
    for (std::size_t j : lp.continues) patch(j, continueAt);
    endScope();
}

// Closes the open try blocks down to `depth`, running the finally of each on the way, as
// return, break and continue do.
void Compiler::leaveTries(std::size_t depth) {
    // Emits the exits from the innermost open try down to depth; each try gets an EndTry, and one
    // with a finally gets a copy of its finally body right after.
    auto& fs = *fs_;
    int line = line_;
    for (std::size_t i = fs.tries.size(); i > depth; --i) {
        emit(Op::EndTry);
        FuncState::TryLevel level = fs.tries[i - 1];
        // A catch's try level needs only its EndTry.
        if (!level.finallyBody) continue;
        // The finally body sees what it sees in the source: the blocks, loops and locals
        // around its try statement.
        std::vector<FuncState::TryLevel> tries(
            fs.tries.begin() + static_cast<std::ptrdiff_t>(i - 1), fs.tries.end());
        std::vector<FuncState::Loop> loops(
            std::make_move_iterator(fs.loops.begin() +
                                    static_cast<std::ptrdiff_t>(level.loopCount)),
            std::make_move_iterator(fs.loops.end()));
        std::vector<int> active(fs.active.begin() + static_cast<std::ptrdiff_t>(level.activeCount),
                                fs.active.end());
        // While the copy compiles, the stacks hold only what surrounded the try, so a return or
        // break inside the finally does not run this finally again or reach names declared inside
        // the try. They are put back afterwards.
        fs.tries.resize(i - 1);
        fs.loops.resize(level.loopCount);
        fs.active.resize(level.activeCount);
        beginScope();
        statement(*level.finallyBody);
        endScope();
        fs.tries.insert(fs.tries.end(), tries.begin(), tries.end());
        fs.loops.insert(fs.loops.end(), std::make_move_iterator(loops.begin()),
                        std::make_move_iterator(loops.end()));
        fs.active.insert(fs.active.end(), active.begin(), active.end());
    }
    // The finally copies moved line_; the jump or return that follows keeps the line of the
    // statement that left.
    line_ = line;
}

// With a finally: an outer Try whose handler runs the finally and throws the value again. With a
// catch: an inner Try whose handler binds the thrown value and runs the catch body. The finally
// body is compiled for the normal path, for the thrown path, and again at each early exit.
void Compiler::tryStatement(const Node& n) {
    const Node& body = *n.kids[0];
    const Node* catchBody = n.kids[1].get();
    const Node* finallyBody = n.kids[2].get();
    std::size_t outer = 0;
    if (finallyBody) {
        outer = emit(Op::Try);
        // Registered before the body, so break, continue and return inside it copy this finally.
        fs_->tries.push_back({finallyBody, fs_->loops.size(), fs_->active.size()});
    }
    if (catchBody) {
        std::size_t handler = emit(Op::Try);
        // A null finallyBody: early exits inside the try body emit only EndTry for it.
        fs_->tries.push_back({nullptr, fs_->loops.size(), fs_->active.size()});
        beginScope();
        statement(body);
        endScope();
        emit(Op::EndTry);
        // Popped before the catch body, so exits from it close only the outer try, if any.
        fs_->tries.pop_back();
        std::size_t toEnd = emit(Op::Jump);
        patchHere(handler);
        adjust(1); // the caught value
        beginScope();
        // The caught value, counted on the stack above, goes into the catch variable named by the
        // node.
        int id = declareLocal(n.name);
        emitStoreLocal(id, true);
        statement(*catchBody);
        endScope();
        patchHere(toEnd);
    } else {
        beginScope();
        statement(body);
        endScope();
    }
    if (finallyBody) {
        // The catch body, if any, lies before this EndTry and so within the outer try.
        emit(Op::EndTry);
        fs_->tries.pop_back();
        beginScope();
        statement(*finallyBody);
        endScope();
        // The normal path jumps over the thrown path.
        std::size_t toEnd = emit(Op::Jump);
        patchHere(outer);
        adjust(1);
        beginScope();
        // The thrown path keeps the value in a local with an empty name, runs the finally, then
        // throws it again.
        int id = declareLocal("");
        emitStoreLocal(id, true);
        statement(*finallyBody);
        emitLoadLocal(id);
        emit(Op::Throw);
        endScope();
        patchHere(toEnd);
    }
}

// Pushes the arguments; namesConst becomes the constant that names the trailing named ones
// (their symbols packed as 32-bit words in a string), or -1.
void Compiler::arguments(const Node& n, std::size_t first, std::int32_t& namesConst) {
    // Each name is appended as the raw bytes of its Symbol, so the string's length divided by
    // sizeof(Symbol) is the number of named arguments; positional ones add nothing.
    namesConst = -1;
    std::string packed;
    for (std::size_t i = first; i < n.kids.size(); ++i) {
        expression(*n.kids[i]);
        // argNames is indexed from the first argument, not from kid 0.
        const std::string& name = n.argNames[i - first];
        if (name.empty()) continue;
        Symbol s = intern_(name);
        packed.append(reinterpret_cast<const char*>(&s), sizeof s);
    }
    if (!packed.empty()) namesConst = constant(makeString_(packed));
}

void Compiler::call(const Node& n) {
    // The argument count must fit the 16-bit a; kids[0] is the callee or receiver.
    if (n.kids.size() - 1 > 0xFFFF) fail(n, "引数が多すぎる");
    std::int32_t names;
    switch (n.kind) {
    case NodeKind::Call: {
        // A call by a class member's name pushes this and calls through CallScoped under the
        // member's name.
        if (isClassMember(*n.kids[0])) {
            // A sibling method: called on this.
            emit(Op::PushThis);
            arguments(n, 1, names);
            line_ = n.line;
            emit(Op::CallScoped, static_cast<std::int32_t>(intern_(n.kids[0]->name)),
                 static_cast<std::uint16_t>(n.kids.size() - 1));
            break;
        }
        expression(*n.kids[0]);
        arguments(n, 1, names);
        line_ = n.line;
        auto argc = static_cast<std::uint16_t>(n.kids.size() - 1);
        // Named arguments: CallNamed with the names constant in b.
        if (names >= 0)
            emit(Op::CallNamed, names, argc);
        else
            emit(Op::Call, 0, argc);
        break;
    }
    case NodeKind::MethodCall: {
        expression(*n.kids[0]);
        arguments(n, 1, names);
        line_ = n.line;
        auto argc = static_cast<std::uint16_t>(n.kids.size() - 1);
        Symbol s = intern_(n.name);
        if (names >= 0) {
            // A method call keeps its symbol in b, so the names constant goes in cache.
            std::size_t at = emit(Op::CallMethodNamed, static_cast<std::int32_t>(s), argc);
            fs_->proto->code[at].cache = names;
        } else {
            emit(Op::CallMethod, static_cast<std::int32_t>(s), argc);
        }
        break;
    }
    // ScopedCall: CallScoped on the receiver with the symbol in b.
    default: { // ScopedCall
        expression(*n.kids[0]);
        arguments(n, 1, names);
        line_ = n.line;
        auto argc = static_cast<std::uint16_t>(n.kids.size() - 1);
        emit(Op::CallScoped, static_cast<std::int32_t>(intern_(n.name)), argc);
        break;
    }
    }
}

// Compiles a function node into a new prototype and returns its index in code_.protos(), which
// Closure takes as b. The prototype is added before the body compiles, so functions nested in it
// get later indexes. fs_ is the new FuncState meanwhile; fs_ and line_ are restored at the end.
std::uint32_t Compiler::function(const Node& n, const std::string& name, bool asMember) {
    pay(CompileCost::ProtoSteps);
    auto proto = std::make_unique<Proto>();
    proto->name = name.empty() ? "<fun>" : name;
    proto->isMethod = n.isMethod || asMember;
    proto->isFiber = n.isFiber;
    proto->line = n.line;
    proto->column = n.column;
    FuncState fs;
    fs.parent = fs_;
    fs.proto = proto.get();
    // Class context is inherited: a function inside a method treats instance names as the method
    // does, and asMember takes the member names of the class being built.
    fs.inClass = asMember || n.isMethod || (fs_ && fs_->inClass);
    fs.classMembers = asMember ? classMembers_ : fs_ ? fs_->classMembers : nullptr;
    auto index = static_cast<std::uint32_t>(code_.protos().size());
    code_.protos().push_back(std::move(proto));
    if (n.params.size() > 0xFFFF) fail(n, "引数が多すぎる");
    int savedLine = line_;
    fs_ = &fs;
    line_ = n.line;
    beginScope();
    // Parameters are the first locals, ids 0 to n-1 in order, each defined by a Nop that a capture
    // turns into BoxParam.
    for (const Param& p : n.params) {
        int id = declareLocal(p.name);
        fs.proto->paramNames.push_back(intern_(p.name));
        std::size_t at = emit(Op::Nop, fs.locals[static_cast<std::size_t>(id)].slot);
        fs.locals[static_cast<std::size_t>(id)].defs.push_back(at);
    }
    fs.proto->paramCount = static_cast<std::uint16_t>(n.params.size());
    // neededCount is the position of the last parameter without a default: a, b with default, c
    // gives 3, and a, b with default gives 1; with every parameter defaulted the loop sets
    // nothing.
    for (std::size_t i = n.params.size(); i > 0; --i) {
        if (n.params[i - 1].defaultValue) continue;
        fs.proto->neededCount = static_cast<std::uint16_t>(i);
        break;
    }
    if (n.isVariadic) {
        // The surplus arguments, as an Array in the slot after the parameters.
        int id = declareLocal(" ...");
        std::size_t at = emit(Op::Nop, fs.locals[static_cast<std::size_t>(id)].slot);
        fs.locals[static_cast<std::size_t>(id)].defs.push_back(at);
        fs.proto->variadic = true;
    }
    for (std::size_t i = 0; i < n.params.size(); ++i) {
        const Param& p = n.params[i];
        if (!p.defaultValue) continue;
        // Parameter i is local id i, since parameters were declared first. JumpIfDefined pops the
        // argument and skips the default when it is defined.
        emitLoadLocal(static_cast<int>(i));
        std::size_t skip = emit(Op::JumpIfDefined);
        expression(*p.defaultValue);
        emitStoreLocal(static_cast<int>(i), false);
        patchHere(skip);
    }
    block(*n.kids[0], false);
    emit(Op::PushUndefined);
    emit(Op::Return);
    endScope();
    // Same sizing as compile.
    fs.proto->stackNeed = static_cast<std::uint32_t>(fs.maxDepth) + 2;
    fs_ = fs.parent;
    line_ = savedLine;
    return index;
}

// Builds a class value on the stack: bases, NewClass, each member added in order, then an optional
// instance-variable initializer and, for a singleton, the call that makes its instance.
void Compiler::classExpr(const Node& n, const std::string& name) {
    for (const auto& b : n.kids) expression(*b);
    line_ = n.line;
    if (n.kids.size() > 0xFFFF) fail(n, "基底クラスが多すぎる");
    // NewClass takes the a base classes and pushes the class (1 - a); b names it by a string
    // constant.
    emit(Op::NewClass, constant(makeString_(name)), static_cast<std::uint16_t>(n.kids.size()));
    bool anyInit = false;
    // The non-instance-variable members: inside the methods these names read through this.
    std::vector<std::string> names;
    for (const ClassMember& m : n.members)
        if (!m.isIVar) names.push_back(m.name);
    // Restored at the end, so an enclosing class body sees its own names again after a nested
    // class.
    const std::vector<std::string>* outerMembers = classMembers_;
    for (const ClassMember& m : n.members) {
        line_ = m.line;
        classMembers_ = &names;
        if (m.isIVar) {
            // Declares the instance variable; its first value, if any, is set by the init method
            // built below.
            emit(Op::ClassIVar, static_cast<std::int32_t>(intern_(m.name)));
            anyInit = anyInit || m.value;
            continue;
        }
        const Node& v = *m.value;
        // Functions become methods with asMember, nested classes take the member's name;
        // ClassMember pops the value and keeps the class beneath it.
        if (v.kind == NodeKind::Fun)
            emit(Op::Closure, static_cast<std::int32_t>(function(v, m.name, true)));
        else if (v.kind == NodeKind::Class)
            classExpr(v, m.name);
        else
            expression(v);
        emit(Op::ClassMember, static_cast<std::int32_t>(intern_(m.name)));
    }
    if (anyInit) {
        // A method that gives a new instance its instance variables' first values.
        Node init(NodeKind::Fun, n.line, n.column);
        init.isMethod = true;
        auto body = std::make_unique<Node>(NodeKind::Block, n.line, n.column);
        init.kids.push_back(std::move(body));
        // The init prototype compiles with its own FuncState: inClass but with no member names and
        // no scope, so names in the first values resolve as its locals, captures of the function
        // around the class, or name lookups, not as members.
        auto proto = std::make_unique<Proto>();
        proto->name = name + "#init";
        proto->isMethod = true;
        FuncState fs;
        fs.parent = fs_;
        fs.proto = proto.get();
        fs.inClass = true;
        auto index = static_cast<std::uint32_t>(code_.protos().size());
        code_.protos().push_back(std::move(proto));
        fs_ = &fs;
        for (const ClassMember& m : n.members) {
            if (!m.isIVar || !m.value) continue;
            line_ = m.line;
            expression(*m.value);
            // Each first value is evaluated in declaration order and stored into its instance
            // variable.
            emit(Op::StoreIVar, static_cast<std::int32_t>(intern_(m.name)));
        }
        emit(Op::PushUndefined);
        emit(Op::Return);
        fs.proto->stackNeed = static_cast<std::uint32_t>(fs.maxDepth) + 2;
        fs_ = fs.parent;
        emit(Op::Closure, static_cast<std::int32_t>(index));
        // ClassInit pops the closure, leaving the class.
        emit(Op::ClassInit);
    }
    classMembers_ = outerMembers;
    // Calls the class with no arguments.
    if (n.isSingleton) emit(Op::Call, 0, 0); // the class's one instance
}

// Pushes the value of one expression; each case nets +1 on the simulated stack.
void Compiler::expression(const Node& n) {
    line_ = n.line;
    switch (n.kind) {
    case NodeKind::Int:
        emit(Op::PushInt, n.ival);
        break;
    case NodeKind::Float:
        emit(Op::PushConst, constant(Value::real(n.fval)));
        break;
    case NodeKind::String: {
        std::int32_t k = constant(makeString_(n.name));
        emit(Op::PushConst, k);
        code_.noteLiteral(*fs_->proto, k, line_);
        break;
    }
    case NodeKind::Format:
        emit(Op::PushConst, constant(makeString_(n.name)));
        emit(Op::MakeFormat);
        break;
    case NodeKind::Null:
        emit(Op::PushNull);
        break;
    case NodeKind::Undefined:
        emit(Op::PushUndefined);
        break;
    case NodeKind::True:
        emit(Op::PushTrue);
        break;
    case NodeKind::False:
        emit(Op::PushFalse);
        break;
    case NodeKind::This:
        emit(Op::PushThis);
        break;
    case NodeKind::Name:
    case NodeKind::IVar:
        loadName(n);
        break;
    case NodeKind::Array:
    case NodeKind::Map: {
        // One instruction takes at most 0xFFFF elements (pairs): a longer literal is built in
        // pieces, each added to what the ones before made.
        bool isMap = n.kind == NodeKind::Map;
        std::size_t per = isMap ? 2 : 1;
        std::size_t total = n.kids.size() / per, done = 0;
        // A do-while, so an empty literal still emits NewArray or NewMap with count 0. 70000
        // elements give NewArray 65535, then 4465 more and a second NewArray with pad 1.
        do {
            std::size_t count = std::min<std::size_t>(total - done, 0xFFFF);
            for (std::size_t i = done * per; i < (done + count) * per; ++i)
                expression(*n.kids[i]);
            std::size_t at = emit(isMap ? Op::NewMap : Op::NewArray, 0,
                                  static_cast<std::uint16_t>(count));
            if (done > 0) {
                fs_->proto->code[at].pad = 1;
                // pad 1 makes this instruction also take the container built before; stackEffect
                // leaves that out, hence one more off.
                adjust(-1);
            }
            done += count;
        } while (done < total);
        break;
    }
    case NodeKind::Fun:
        emit(Op::Closure, static_cast<std::int32_t>(function(n, "", false)));
        break;
    case NodeKind::Class:
        classExpr(n, "");
        break;
    case NodeKind::Binary: {
        Op op = binaryOp(n.op);
        Value k;
        // Constant arithmetic folds into one push: 1 + 2 pushes 3.
        if (numberLiteral(n, k)) {
            pushNumber(k);
            break;
        }
        const Node& right = *n.kids[1];
        // x op k with x any expression or a local; with a local, i * 4 is one LocalOpConst naming
        // both.
        if (arithmetic(op) && numberLiteral(right, k)) {
            // A number literal on the right: named by the instruction, never pushed; a local
            // on the left is named too.
            int src = localOperand(*n.kids[0]);
            if (src < 0) expression(*n.kids[0]);
            line_ = n.line;
            emitConstOp(op, k, src, -1);
            break;
        }
        // A local compared with a local or an int literal; a float literal on the right takes the
        // general path.
        if (comparison(op) && localOperand(*n.kids[0]) >= 0 &&
            (localOperand(right) >= 0 || (numberLiteral(right, k) && k.isInt()))) {
            // A local against a local or an int: pushed by one instruction, with the room the
            // two operands held.
            adjust(2);
            adjust(-2);
            line_ = n.line;
            int lid = localOperand(*n.kids[0]);
            LocalInfo& l = fs_->locals[static_cast<std::size_t>(lid)];
            std::size_t at = emit(Op::LocalCmp, 0, static_cast<std::uint16_t>(l.slot));
            Instr& in = fs_->proto->code[at];
            // kind as in conditionalJump; Lt to Ge map to 0 to 3 by their distance from Lt, which
            // relies on Lt, Le, Gt and Ge being declared in that order.
            int kind = op == Op::Eq   ? 4
                       : op == Op::Ne ? 5
                                      : static_cast<int>(op) - static_cast<int>(Op::Lt);
            in.pad = static_cast<std::uint8_t>(kind | (l.captured ? 16 : 0));
            l.uses.push_back(at);
            int rid = localOperand(right);
            if (rid >= 0) {
                LocalInfo& r = fs_->locals[static_cast<std::size_t>(rid)];
                in.cache = r.slot;
                in.pad = static_cast<std::uint8_t>(in.pad | (r.captured ? 32 : 0));
                if (rid != lid) r.uses.push_back(at);
            } else {
                // pad 64 says cache holds this int, not a slot, so markCaptured never takes it for
                // the right local.
                in.cache = k.asInt();
                in.pad = static_cast<std::uint8_t>(in.pad | 64);
            }
            emitSkipped(2);
            break;
        }
        int lid = localOperand(*n.kids[0]), rid = localOperand(right);
        // Two locals with an arithmetic operator: LocalLocalOp, left slot in a, right slot in b,
        // operator in pad.
        if (arithmetic(op) && lid >= 0 && rid >= 0) {
            // Two locals: named by one instruction, with the room the two operands held (its
            // general path pushes both).
            adjust(2);
            adjust(-2);
            line_ = n.line;
            LocalInfo& l = fs_->locals[static_cast<std::size_t>(lid)];
            LocalInfo& r = fs_->locals[static_cast<std::size_t>(rid)];
            std::size_t at = emit(Op::LocalLocalOp, r.slot, static_cast<std::uint16_t>(l.slot));
            Instr& in = fs_->proto->code[at];
            in.pad = static_cast<std::uint8_t>(op);
            in.cache = (l.captured ? 1 : 0) | (r.captured ? 2 : 0);
            l.uses.push_back(at);
            if (rid != lid) r.uses.push_back(at);
            emitSkipped(2);
            break;
        }
        // General path: left, right, operator.
        expression(*n.kids[0]);
        expression(right);
        line_ = n.line;
        emit(op);
        break;
    }
    case NodeKind::Unary: {
        Value k;
        if (n.op == Tok::Minus && numberLiteral(n, k)) {
            pushNumber(k);
            break;
        }
        expression(*n.kids[0]);
        line_ = n.line;
        // Minus, plus and not have their own ops; any other unary token compiles as BitNot.
        emit(n.op == Tok::Minus  ? Op::Neg
             : n.op == Tok::Plus ? Op::Pos
             : n.op == Tok::Not  ? Op::Not
                                 : Op::BitNot);
        break;
    }
    case NodeKind::And:
    case NodeKind::Or: {
        expression(*n.kids[0]);
        // On the accounting AndJump and OrJump pop the left value and the right pushes one, so the
        // expression nets +1 on either path.
        std::size_t j = emit(n.kind == NodeKind::And ? Op::AndJump : Op::OrJump);
        expression(*n.kids[1]);
        patchHere(j);
        break;
    }
    case NodeKind::Cond: {
        expression(*n.kids[0]);
        std::size_t toElse = emit(Op::JumpIfFalse);
        expression(*n.kids[1]);
        std::size_t toEnd = emit(Op::Jump);
        // The else branch starts at the height before the then value, so one is taken off: both
        // branches end at +1.
        adjust(-1);
        patchHere(toElse);
        expression(*n.kids[2]);
        patchHere(toEnd);
        break;
    }
    case NodeKind::Call:
    case NodeKind::MethodCall:
    case NodeKind::ScopedCall:
        call(n);
        break;
    case NodeKind::Property:
        expression(*n.kids[0]);
        line_ = n.line;
        emit(Op::GetProp, static_cast<std::int32_t>(intern_(n.name)));
        break;
    case NodeKind::Scoped:
        expression(*n.kids[0]);
        line_ = n.line;
        emit(Op::GetMember, static_cast<std::int32_t>(intern_(n.name)));
        break;
    case NodeKind::Index:
        // Two locals: one IndexLocal.
        if (indexLocals(n, Op::IndexLocal)) break;
        // A string key: LocalIndexConst from a plain local name with one Nop after it, or
        // IndexConst on a pushed object; b holds the key constant.
        if (n.kids[1]->kind == NodeKind::String) {
            // local["text"] in one instruction.
            int src = n.kids[0]->kind == NodeKind::Name ? localOperand(*n.kids[0]) : -1;
            if (src < 0) expression(*n.kids[0]);
            std::int32_t key = constant(makeString_(n.kids[1]->name));
            line_ = n.line;
            if (src < 0) {
                emit(Op::IndexConst, key);
                break;
            }
            LocalInfo& l = fs_->locals[static_cast<std::size_t>(src)];
            std::size_t at = emit(Op::LocalIndexConst, key);
            Instr& in = fs_->proto->code[at];
            in.a = static_cast<std::uint16_t>(l.slot);
            in.cache = l.captured ? 1 : 0;
            l.uses.push_back(at);
            emitSkipped(1);
            break;
        }
        // General path: object, key, Index (-1).
        expression(*n.kids[0]);
        expression(*n.kids[1]);
        line_ = n.line;
        emit(Op::Index);
        break;
    case NodeKind::Yield: // the value the fiber is resumed with
        if (n.kids[0])
            expression(*n.kids[0]);
        else
            emit(Op::PushUndefined);
        line_ = n.line;
        emit(Op::Yield);
        break;
    default:
        fail(n, "式ではない");
    }
}

} // namespace xtal
