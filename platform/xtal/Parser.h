// Builds the syntax tree of a whole source text.
#pragma once

#include "platform/xtal/Ast.h"
#include "platform/xtal/CompileCost.h"
#include "platform/xtal/Lexer.h"
#include "platform/xtal/VM.h"

#include <string>
#include <string_view>

namespace xtal {

struct ParseError {
    int line;
    int column;
    std::string message;
};

class Parser {
public:
    // cost, when given, pays for each token read and node made.
    explicit Parser(std::string_view src, CompileCost* cost = nullptr);
    // The program as a Block; throws ParseError (or LexError) on a syntax error.
    NodePtr parseProgram();

private:
    // Where a token stands and what it is, without its text: what the routines keep of the
    // token they began at (a string literal's text is never copied for it).
    struct Place {
        Place(const Token& t) : type(t.type), line(t.line), column(t.column) {} // NOLINT
        Tok type;
        int line;
        int column;
    };

    // Guards the parser's own recursion, whatever the input.
    struct Depth {
        explicit Depth(Parser& p);
        ~Depth() { --p.depth_; }
        Parser& p;
    };
    // One level of nesting in the source: a statement holding statements, a parenthesis, a
    // call's or an index's brackets, an array or map literal, a function or class literal, a
    // unary operator, a `?:`, a `yield` in an expression.
    struct Nest {
        explicit Nest(Parser& p);
        ~Nest() { --p.nesting_; }
        Parser& p;
    };

    void shift();
    bool accept(Tok t);
    void expect(Tok t);
    [[noreturn]] void fail(const Place& at, std::string message) const;
    [[noreturn]] void unexpected() const;
    void grow(Node& parent, const Node& kid) const;
    void add(Node& parent, NodePtr kid) const;
    NodePtr node(NodeKind k, const Place& at) const {
        if (cost_) cost_->add(CompileCost::NodeSteps);
        return std::make_unique<Node>(k, at.line, at.column);
    }
    Token lex() {
        Token t = lexer_.next();
        if (cost_)
            cost_->add(CompileCost::TokenSteps + VM::textSteps(t.text.size()));
        return t;
    }

    NodePtr statement();
    NodePtr block();
    NodePtr body(); // a block or a single statement
    NodePtr simpleStatement();
    NodePtr ifStatement();
    NodePtr forStatement();
    NodePtr tryStatement();
    NodePtr switchStatement();
    NodePtr multiStatement(NodePtr first);
    NodePtr eachStatement(NodePtr iterable, const Place& at);
    NodePtr namedDefinition(NodeKind litKind);
    NodePtr expression();
    NodePtr binary(int level);
    NodePtr unary();
    NodePtr postfix(NodePtr e);
    NodePtr primary();
    NodePtr arrayOrMap();
    NodePtr function(const Place& at, bool isMethod, bool isFiber, bool needParams);
    NodePtr classBody(const Place& at);
    void addAccessors(Node& cls, const std::string& ivar, const Place& at);
    void arguments(Node& call);

    Lexer lexer_;
    CompileCost* cost_;
    Token tok_;
    Token ahead_;
    bool haveAhead_ = false;
    int depth_ = 0;
    int nesting_ = 0;
};

} // namespace xtal
