// The syntax tree the parser builds and the compiler walks.
#pragma once

#include "platform/xtal/Lexer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xtal {

enum class NodeKind : std::uint8_t {
    // expressions
    Int,
    Float,
    String,
    Format, // name: the format text
    Null,
    Undefined,
    True,
    False,
    This,
    Name,       // name
    IVar,       // name (instance variable, '@' or '_' form)
    Array,      // kids: elements
    Map,        // kids: key, value, key, value...
    Fun,        // function literal: params, kids[0] body; isMethod, isFiber
    Class,      // kids: bases; members; isSingleton: made into its one instance
    Binary,     // op, kids: left, right
    Unary,      // op, kids: operand
    And,        // kids: left, right
    Or,         // kids: left, right
    Cond,       // kids: cond, then, else
    Call,       // kids: callee, args...; argNames
    Property,   // obj.name: kids: obj
    MethodCall, // obj.name(args): kids: obj, args...; argNames
    Scoped,     // obj::name: kids: obj
    ScopedCall, // obj::name(args): kids: obj, args...; argNames
    Index,      // kids: obj, key
    // statements
    Block,    // kids: statements
    ExprStmt, // kids: expr
    Define,   // name: kids[0]
    Assign,   // op (Assign or compound), kids: target, value
    IncDec,   // op (Inc or Dec), kids: target
    If,       // kids: cond, then pairs (an else-if chain), then the last else (may be null)
    While,    // kids: cond, body
    For,      // kids: init, cond, step, body (any but body may be null)
    Break,
    Continue,
    Return, // kids: value (may be null)
    Throw,  // kids: value
    Try,    // kids: body, catch body (may be null), finally body (may be null); name: catch var
    Yield,  // kids: value (may be null)
    Multi,  // op Colon (define) or Assign; ival targets, then kids: targets..., values...
    Each,   // kids: iterable, body; params: the block's parameter names
    Local,  // statements that share the enclosing scope: kids
};

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct Param {
    std::string name;
    NodePtr defaultValue; // may be null
};

struct ClassMember {
    bool isIVar = false; // instance variable with its initial value
    std::string name;
    NodePtr value; // may be null for an instance variable
    int line = 0;
    int column = 0;
};

struct Node {
    NodeKind kind;
    int line = 0;
    int column = 0;
    int height = 0; // longest path down to a leaf
    Tok op = Tok::End;
    std::string name;
    std::int32_t ival = 0;
    float fval = 0;
    bool isMethod = false;
    bool isFiber = false;
    bool isSingleton = false;
    bool isVariadic = false; // a function whose last parameter is `...`
    std::vector<NodePtr> kids;
    std::vector<std::string> argNames; // per argument of a call; empty for positional
    std::vector<Param> params;
    std::vector<ClassMember> members;

    Node(NodeKind k, int l, int c) : kind(k), line(l), column(c) {}
};

} // namespace xtal
