// Turns a syntax tree into bytecode prototypes inside a Code object.
#pragma once

#include "platform/xtal/Ast.h"
#include "platform/xtal/Code.h"
#include "platform/xtal/CompileCost.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xtal {

struct CompileError {
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;
    // "file:line:column: XCE1001: message"
    std::string text() const;
};

class Compiler {
public:
    // Most instructions one source may compile to.
    static constexpr std::size_t MaxInstructions = std::size_t(1) << 20;

    using Intern = std::function<Symbol(std::string_view)>;
    using MakeString = std::function<Value(std::string_view)>;

    // cost, when given, pays for each instruction and prototype made and each name compared.
    Compiler(Code& code, Intern intern, MakeString makeString, CompileCost* cost = nullptr)
        : code_(code), intern_(std::move(intern)), makeString_(std::move(makeString)),
          cost_(cost) {}

    // Compiles the program into the code's prototypes (the first is the top level);
    // throws CompileError.
    void compile(const Node& program);

private:
    struct FuncState;
    struct LocalInfo;

    [[noreturn]] void fail(const Node& at, std::string message) const;
    void pay(std::size_t steps) {
        if (cost_) cost_->add(steps);
    }
    std::size_t emit(Op op, std::int32_t b = 0, std::uint16_t a = 0);
    void adjust(int delta);
    std::int32_t constant(Value v);
    std::size_t here() const;
    void patch(std::size_t at, std::size_t target);
    void patchHere(std::size_t at) { patch(at, here()); }

    void beginScope();
    void endScope();
    int declareLocal(const std::string& name);
    int findLocal(FuncState& fs, const std::string& name);
    int findCapture(FuncState& fs, const std::string& name);
    void markCaptured(FuncState& fs, int localId);
    void emitLoadLocal(int id);
    bool canIndexLocals(const Node& n);
    bool indexLocals(const Node& n, Op op);
    void emitStoreLocal(int id, bool define);
    int localOperand(const Node& n);
    bool leavesLocalsAlone(const Node& n, int depth = 0, bool elements = false);
    void pushNumber(const Value& v);
    void emitConstOp(Op op, const Value& k, int src, int dst);
    void emitSkipped(int count);

    void statement(const Node& n);
    void block(const Node& n, bool newScope = true);
    void define(const Node& n);
    void assign(const Node& n);
    void incDec(const Node& n);
    void loop(const Node& n);
    void multi(const Node& n);
    void each(const Node& n);
    void tryStatement(const Node& n);
    void leaveTries(std::size_t depth);
    void expression(const Node& n);
    std::size_t conditionalJump(const Node& cond, bool when);
    bool isClassMember(const Node& n);
    void loadName(const Node& n);
    void storeName(const Node& n);
    void accessName(const Node& n, bool store);
    void call(const Node& n);
    // asMember: a member of a class body, which takes `this` from its receiver.
    std::uint32_t function(const Node& n, const std::string& name, bool asMember);
    void classExpr(const Node& n, const std::string& name);
    void arguments(const Node& n, std::size_t first, std::int32_t& namesConst);

    Code& code_;
    Intern intern_;
    MakeString makeString_;
    CompileCost* cost_;
    FuncState* fs_ = nullptr;
    const std::vector<std::string>* classMembers_ = nullptr; // of the class body being compiled
    int line_ = 1;
    std::size_t emitted_ = 0;
};

} // namespace xtal
