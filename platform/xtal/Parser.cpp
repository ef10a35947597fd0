/*
 * Turns source text into a tree of nodes by recursive descent. statement() dispatches to a routine
 * per construct, and expressions climb from || through the operator table down to unary, postfix
 * and primary. All routines share the current token tok_, a one-token peek held in ahead_ while
 * haveAhead_ is set, and the depth and nesting counters that Depth and Nest objects raise on
 * entry. Every error throws ParseError with a line and column, so a failing parse returns no tree.
 * The constructor loads the first token and parseProgram then reads statements until the end of
 * input.
 */
#include "platform/xtal/Parser.h"

namespace xtal {

namespace {

// The bound on constructs that open a nested scope or bracket (blocks, control statements,
// parentheses, indexing, argument lists, function and class bodies), counted by Nest.
constexpr int MaxNesting = 200;
// Each level of nesting passes at most six guarded parser routines.
constexpr int MaxDepth = 6 * MaxNesting + 50;
// The bound on tree height that grow enforces, separate from the recursion bounds, because
// left-leaning chains build tall trees without deep parser recursion.
constexpr int MaxHeight = 1000;

// Tokens that make simpleStatement build an Assign node; the token is stored as the node's op, so
// a compound form keeps its operator.
bool isAssignOp(Tok t) {
    switch (t) {
    case Tok::Assign:
    case Tok::PlusAssign:
    case Tok::MinusAssign:
    case Tok::StarAssign:
    case Tok::SlashAssign:
    case Tok::PercentAssign:
    case Tok::TildeAssign:
    case Tok::PipeAssign:
    case Tok::AmpAssign:
    case Tok::CaretAssign:
    case Tok::ShlAssign:
    case Tok::ShrAssign:
    case Tok::UshrAssign:
        return true;
    default:
        return false;
    }
}

// Only these kinds may be assigned, incremented or listed as `=` targets of a multi-assignment; a
// call, literal or operator result fails.
bool isTarget(const Node& n) {
    return n.kind == NodeKind::Name || n.kind == NodeKind::IVar || n.kind == NodeKind::Property ||
           n.kind == NodeKind::Index;
}

// Binary operator levels, lowest first.
const Tok levels[][4] = {
    {Tok::Pipe},
    {Tok::Caret},
    {Tok::Amp},
    {Tok::Eq, Tok::Ne, Tok::Same, Tok::NotSame},
    {Tok::Lt, Tok::Le, Tok::Gt, Tok::Ge},
    {Tok::Shl, Tok::Shr, Tok::Ushr},
    {Tok::Tilde},
    {Tok::Plus, Tok::Minus},
    {Tok::Star, Tok::Slash, Tok::Percent},
};
// Nine levels; binary hands any level at or past this count to unary.
constexpr int levelCount = sizeof levels / sizeof levels[0];

} // namespace

// Counts one entry of a guarded parser routine and throws as soon as the count passes MaxDepth.
Parser::Depth::Depth(Parser& parser) : p(parser) {
    if (++p.depth_ > MaxDepth) p.fail(p.tok_, "入れ子が深すぎる");
}

// Counts one syntactic nesting level and throws once the count passes MaxNesting.
Parser::Nest::Nest(Parser& parser) : p(parser) {
    if (++p.nesting_ > MaxNesting) p.fail(p.tok_, "入れ子が深すぎる");
}

// Long left-leaning chains (a + b + c..., a.b.c..., f()()...) deepen the tree without nesting
// the parser; the compiler walks the tree recursively, so its height is bounded too.
void Parser::grow(Node& parent, const Node& kid) const {
    // The parent becomes one taller than its tallest kid, e.g. a kid of height 3 lifts a parent of
    // height 2 to 4.
    if (kid.height + 1 > parent.height) parent.height = kid.height + 1;
    if (parent.height > MaxHeight) fail(tok_, "式が長すぎる");
}

// Null kids are pushed as placeholders so optional parts (a missing else, catch or value) keep
// fixed positions; only real kids affect height.
void Parser::add(Node& parent, NodePtr kid) const {
    if (kid) grow(parent, *kid);
    parent.kids.push_back(std::move(kid));
}

// Loads the first token so tok_ is valid before any routine runs.
Parser::Parser(std::string_view src, CompileCost* cost) : lexer_(src), cost_(cost) {
    shift();
}

// A peeked token must be consumed before lexing again, or it would be skipped.
void Parser::shift() {
    if (haveAhead_) {
        tok_ = std::move(ahead_);
        haveAhead_ = false;
    } else {
        tok_ = lex();
    }
}

// Consumes the token only when it matches; answers whether it did.
bool Parser::accept(Tok t) {
    if (tok_.type != t) return false;
    shift();
    return true;
}

// Like accept, but a mismatch throws with the expected token's spelling.
void Parser::expect(Tok t) {
    if (tok_.type != t) fail(tok_, std::string("'") + tokenName(t) + "' がない");
    shift();
}

// Never returns: the parse ends with the given place's line and column.
void Parser::fail(const Place& at, std::string message) const {
    throw ParseError{at.line, at.column, std::move(message)};
}

void Parser::unexpected() const {
    fail(tok_, std::string("予期しない '") + tokenName(tok_.type) + "'");
}

// The top block itself takes no Depth or Nest level; each statement does.
NodePtr Parser::parseProgram() {
    auto prog = node(NodeKind::Block, tok_);
    while (tok_.type != Tok::End) add(*prog, statement());
    return prog;
}

// Reaching the end inside the braces calls expect(RBrace), which throws the missing-brace error.
NodePtr Parser::block() {
    Depth d(*this);
    auto b = node(NodeKind::Block, tok_);
    expect(Tok::LBrace);
    while (tok_.type != Tok::RBrace) {
        if (tok_.type == Tok::End) expect(Tok::RBrace);
        add(*b, statement());
    }
    // Consumes the closing brace that ended the loop.
    shift();
    return b;
}

// A brace body goes straight to block(), so it takes no Nest level of its own, unlike a braced
// statement.
NodePtr Parser::body() {
    return tok_.type == Tok::LBrace ? block() : statement();
}

NodePtr Parser::statement() {
    Depth d(*this);
    const Place at = tok_;
    NodePtr s;
    switch (tok_.type) {
    // A lone semicolon becomes an empty Block.
    case Tok::Semicolon:
        shift();
        return node(NodeKind::Block, at);
    case Tok::LBrace: {
        Nest n(*this);
        return block();
    }
    case Tok::KwIf: {
        Nest n(*this);
        return ifStatement();
    }
    case Tok::KwSwitch: {
        Nest n(*this);
        return switchStatement();
    }
    case Tok::KwWhile: {
        Nest n(*this);
        shift();
        s = node(NodeKind::While, at);
        expect(Tok::LParen);
        add(*s, expression());
        expect(Tok::RParen);
        add(*s, body());
        return s;
    }
    case Tok::KwFor: {
        Nest n(*this);
        return forStatement();
    }
    case Tok::KwTry: {
        Nest n(*this);
        return tryStatement();
    }
    case Tok::KwBreak:
    case Tok::KwContinue:
        shift();
        s = node(at.type == Tok::KwBreak ? NodeKind::Break : NodeKind::Continue, at);
        break;
    case Tok::KwReturn:
    case Tok::KwYield:
        shift();
        s = node(at.type == Tok::KwReturn ? NodeKind::Return : NodeKind::Yield, at);
        // A return or yield with nothing before ;, } or the end gets a null value kid, so the node
        // always has one kid.
        if (tok_.type != Tok::Semicolon && tok_.type != Tok::RBrace && tok_.type != Tok::End)
            add(*s, expression());
        else
            add(*s, nullptr);
        break;
    case Tok::KwThrow:
        shift();
        s = node(NodeKind::Throw, at);
        add(*s, expression());
        break;
    case Tok::KwFun:
    case Tok::KwMethod:
    case Tok::KwFiber:
    case Tok::KwClass:
    case Tok::KwSingleton:
        // Peeks one token: a name after the keyword makes a named definition, while `fun(...)` and
        // the like fall through to be parsed as an expression statement.
        if (!haveAhead_) {
            ahead_ = lex();
            haveAhead_ = true;
        }
        if (ahead_.type == Tok::Ident) return namedDefinition(NodeKind::Fun);
        s = simpleStatement();
        break;
    default:
        s = simpleStatement();
        break;
    }
    // The semicolon is optional after every statement.
    accept(Tok::Semicolon);
    return s;
}

// `fun name(...){}`, `method name(...){}`, `fiber name(...){}`, `class Name(Base){...}`.
NodePtr Parser::namedDefinition(NodeKind) {
    // `at` keeps the keyword token; the Define node is placed at the name instead.
    const Place at = tok_;
    shift();
    Token nameTok = std::move(tok_);
    shift();
    NodePtr value;
    // Named functions take false for needParams, so `fun name { ... }` needs no parameter list.
    if (at.type == Tok::KwClass || at.type == Tok::KwSingleton)
        value = classBody(at);
    else
        value = function(at, at.type == Tok::KwMethod, at.type == Tok::KwFiber, false);
    auto def = node(NodeKind::Define, nameTok);
    def->name = nameTok.text;
    add(*def, std::move(value));
    // Returns past statement's own semicolon check, so it consumes its semicolon here.
    accept(Tok::Semicolon);
    return def;
}

NodePtr Parser::simpleStatement() {
    const Place at = tok_;
    // `@x: ...` is excluded from the definition form and falls through to expression parsing.
    if (tok_.type == Tok::Ident || tok_.type == Tok::At) {
        bool ivar = tok_.type == Tok::At;
        if (!haveAhead_) {
            ahead_ = lex();
            haveAhead_ = true;
        }
        if (!ivar && ahead_.type == Tok::Colon) {
            auto def = node(NodeKind::Define, at);
            def->name = tok_.text;
            // The two shifts consume the name and the colon.
            shift();
            shift();
            add(*def, expression());
            return def;
        }
    }
    // A prefix ++ or -- parses a whole expression and then requires it to be a target.
    if (tok_.type == Tok::Inc || tok_.type == Tok::Dec) {
        auto s = node(NodeKind::IncDec, at);
        s->op = tok_.type;
        shift();
        auto target = expression();
        if (!isTarget(*target)) fail(at, "代入できない式");
        add(*s, std::move(target));
        return s;
    }
    auto e = expression();
    // A comma after the first expression starts a multi-assignment or multi-definition.
    if (tok_.type == Tok::Comma) return multiStatement(std::move(e));
    // An expression followed by a brace is an each-loop over its values, e.g. `list{ |x| ... }`.
    if (tok_.type == Tok::LBrace) return eachStatement(std::move(e), at);
    if (isAssignOp(tok_.type)) {
        const Place opTok = tok_;
        if (!isTarget(*e)) fail(opTok, "代入できない式");
        shift();
        // The Assign node is placed at the operator token, not at the statement start.
        auto s = node(NodeKind::Assign, opTok);
        s->op = opTok.type;
        add(*s, std::move(e));
        add(*s, expression());
        return s;
    }
    // Postfix ++ or -- on an already parsed target; the node still takes the statement's start
    // place.
    if (tok_.type == Tok::Inc || tok_.type == Tok::Dec) {
        if (!isTarget(*e)) fail(tok_, "代入できない式");
        auto s = node(NodeKind::IncDec, at);
        s->op = tok_.type;
        shift();
        add(*s, std::move(e));
        return s;
    }
    // Anything else is evaluated for its effect.
    auto s = node(NodeKind::ExprStmt, at);
    add(*s, std::move(e));
    return s;
}

// `a, b: x, y;` and `a, b = x, y;`: every value is taken before any target is set.
NodePtr Parser::multiStatement(NodePtr first) {
    // The node takes the place of the first comma.
    auto m = node(NodeKind::Multi, tok_);
    std::vector<NodePtr> targets;
    targets.push_back(std::move(first));
    while (accept(Tok::Comma)) targets.push_back(expression());
    const Place opTok = tok_;
    if (opTok.type != Tok::Colon && opTok.type != Tok::Assign) unexpected();
    for (const auto& t : targets) {
        // With `:` each target must be a bare Name; with `=` any assignable target passes.
        if (opTok.type == Tok::Colon ? t->kind != NodeKind::Name : !isTarget(*t))
            fail(opTok, opTok.type == Tok::Colon ? "定義できない名前" : "代入できない式");
    }
    shift();
    m->op = opTok.type;
    // ival splits the kids: for `a, b = x, y` they are a, b, x, y with ival 2. The count of values
    // is not checked against the targets here.
    m->ival = static_cast<std::int32_t>(targets.size());
    for (auto& t : targets) add(*m, std::move(t));
    do {
        add(*m, expression());
    } while (accept(Tok::Comma));
    return m;
}

// `iterable{ |a, b| statements }`: runs the statements for each value the iterable gives.
NodePtr Parser::eachStatement(NodePtr iterable, const Place& at) {
    Depth d(*this);
    Nest nest(*this);
    auto s = node(NodeKind::Each, at);
    add(*s, std::move(iterable));
    expect(Tok::LBrace);
    // `||` arrives as one token and means an explicit empty parameter list; `|a, b|` lists names;
    // neither means no parameters.
    if (!accept(Tok::OrOr) && accept(Tok::Pipe)) {
        while (tok_.type != Tok::Pipe) {
            if (tok_.type != Tok::Ident) fail(tok_, "ブロックの引数名がない");
            Param p;
            p.name = tok_.text;
            shift();
            s->params.push_back(std::move(p));
            if (!accept(Tok::Comma)) break;
        }
        expect(Tok::Pipe);
    }
    // The body is read inline because the opening brace was already consumed above.
    auto b = node(NodeKind::Block, at);
    while (tok_.type != Tok::RBrace) {
        if (tok_.type == Tok::End) expect(Tok::RBrace);
        add(*b, statement());
    }
    shift();
    add(*s, std::move(b));
    return s;
}

// `switch(x){ case(a, b){ ... } default{ ... } }`: the first case holding a value equal to x
// runs; none falls through.
NodePtr Parser::switchStatement() {
    // Desugars into a Block holding a Define of the hidden name " switch" for the subject,
    // evaluated once, and an If chain comparing that name. For `switch(x){case(1,2){A}
    // default{B}}` the result is Block[Define " switch" = x, If[Or[Eq, Eq], A, B]].
    const Place at = tok_;
    shift();
    auto blk = node(NodeKind::Block, at);
    auto def = node(NodeKind::Define, at);
    def->name = " switch";
    expect(Tok::LParen);
    add(*def, expression());
    expect(Tok::RParen);
    add(*blk, std::move(def));
    expect(Tok::LBrace);
    std::vector<std::pair<NodePtr, NodePtr>> cases;
    NodePtr otherwise;
    // Reaching the end before the closing brace fails through expect(RBrace).
    while (!accept(Tok::RBrace)) {
        if (tok_.type == Tok::End) expect(Tok::RBrace);
        if (tok_.type == Tok::KwDefault) {
            // A default may appear anywhere among the cases, but only once; it always becomes the
            // chain's final else.
            if (otherwise) fail(tok_, "defaultが二つある");
            shift();
            otherwise = block();
            continue;
        }
        const Place ct = tok_;
        expect(Tok::KwCase);
        expect(Tok::LParen);
        NodePtr cond;
        // Each listed value becomes `" switch" == value`, and several values are left-nested in Or
        // nodes, so the first match wins.
        do {
            auto eq = node(NodeKind::Binary, ct);
            eq->op = Tok::Eq;
            auto subject = node(NodeKind::Name, ct);
            subject->name = " switch";
            add(*eq, std::move(subject));
            add(*eq, expression());
            if (cond) {
                auto either = node(NodeKind::Or, ct);
                add(*either, std::move(cond));
                add(*either, std::move(eq));
                cond = std::move(either);
            } else {
                cond = std::move(eq);
            }
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        cases.emplace_back(std::move(cond), block());
    }
    // Without cases the subject is still evaluated, followed by the default block if there is one.
    if (cases.empty()) {
        if (otherwise) add(*blk, std::move(otherwise));
        return blk;
    }
    auto chain = node(NodeKind::If, at);
    // The chain takes the first case's line rather than the switch keyword's.
    chain->line = cases.front().first->line;
    for (auto& c : cases) {
        add(*chain, std::move(c.first));
        add(*chain, std::move(c.second));
    }
    // A missing default adds a null else kid, keeping the cond/body pairs plus one else.
    add(*chain, std::move(otherwise));
    add(*blk, std::move(chain));
    return blk;
}

// `if(a) x; else if(b) y; ... else z;` is one node however long the chain: a chain is not
// nesting.
NodePtr Parser::ifStatement() {
    // The kids are cond/body pairs, then the else body or null; `if(a) x else if(b) y` gives a, x,
    // b, y, null.
    const Place at = tok_;
    shift();
    auto s = node(NodeKind::If, at);
    for (;;) {
        expect(Tok::LParen);
        add(*s, expression());
        expect(Tok::RParen);
        add(*s, body());
        if (!accept(Tok::KwElse)) {
            add(*s, nullptr);
            return s;
        }
        // An else without a following if leaves the loop to read the final body.
        if (!accept(Tok::KwIf)) break;
    }
    // Only the final else body takes an extra Depth level.
    Depth d(*this);
    add(*s, body());
    return s;
}

NodePtr Parser::forStatement() {
    const Place at = tok_;
    shift();
    auto s = node(NodeKind::For, at);
    expect(Tok::LParen);
    // Init and step are simple statements, so definitions and assignments are allowed there; each
    // slot may be empty, and the node always has four kids.
    add(*s, tok_.type == Tok::Semicolon ? nullptr : simpleStatement());
    expect(Tok::Semicolon);
    add(*s, tok_.type == Tok::Semicolon ? nullptr : expression());
    expect(Tok::Semicolon);
    add(*s, tok_.type == Tok::RParen ? nullptr : simpleStatement());
    expect(Tok::RParen);
    add(*s, body());
    return s;
}

NodePtr Parser::tryStatement() {
    const Place at = tok_;
    shift();
    auto s = node(NodeKind::Try, at);
    add(*s, body());
    if (accept(Tok::KwCatch)) {
        expect(Tok::LParen);
        if (tok_.type != Tok::Ident) fail(tok_, "catchの変数名がない");
        s->name = tok_.text;
        shift();
        expect(Tok::RParen);
        add(*s, body());
    } else {
        add(*s, nullptr);
    }
    if (accept(Tok::KwFinally))
        add(*s, body());
    else
        add(*s, nullptr);
    // The kids are body, catch body or null, finally body or null; the catch variable is kept in
    // name.
    if (!s->kids[1] && !s->kids[2]) fail(tok_, "catchもfinallyもない");
    return s;
}

NodePtr Parser::expression() {
    Depth d(*this);
    const Place at = tok_;
    // Level -2 starts at ||, the loosest operator.
    auto e = binary(-2);
    // `c ? a : b` reads both branches with expression, so a nested conditional goes in the third
    // kid: `a ? b : c ? d : e`.
    if (tok_.type == Tok::Question) {
        Nest nest(*this);
        shift();
        auto c = node(NodeKind::Cond, at);
        add(*c, std::move(e));
        add(*c, expression());
        expect(Tok::Colon);
        add(*c, expression());
        return c;
    }
    return e;
}

// Level -2 is ||, -1 is &&, then the table above.
NodePtr Parser::binary(int level) {
    // Past the table, operands are unary expressions.
    if (level >= levelCount) return unary();
    // The loop makes each level left-associative, so `a - b - c` becomes Binary(-, Binary(-, a,
    // b), c). Each operand is parsed one level tighter, so `a + b * c` groups the product.
    auto left = binary(level + 1);
    for (;;) {
        Tok t = tok_.type;
        if (level == -2 || level == -1) {
            Tok want = level == -2 ? Tok::OrOr : Tok::AndAnd;
            if (t != want) return left;
            const Place opTok = tok_;
            shift();
            auto n = node(level == -2 ? NodeKind::Or : NodeKind::And, opTok);
            add(*n, std::move(left));
            add(*n, binary(level + 1));
            left = std::move(n);
            continue;
        }
        bool match = false;
        // The End test keeps the end-of-input token from ever matching an operator row.
        for (Tok cand : levels[level])
            if (cand == t && cand != Tok::End) match = true;
        if (!match) return left;
        const Place opTok = tok_;
        shift();
        auto n = node(NodeKind::Binary, opTok);
        n->op = t;
        add(*n, std::move(left));
        add(*n, binary(level + 1));
        left = std::move(n);
    }
}

NodePtr Parser::unary() {
    Depth d(*this);
    const Place at = tok_;
    switch (tok_.type) {
    case Tok::Minus:
    case Tok::Plus:
    case Tok::Not:
    case Tok::Tilde: {
        // Prefix operators recurse, so `- - x` nests two Unary nodes.
        Nest nest(*this);
        shift();
        auto n = node(NodeKind::Unary, at);
        n->op = at.type;
        // intMinMagnitude marks an integer literal valid only when negated; primary rejects it
        // bare.
        if (at.type == Tok::Minus && tok_.type == Tok::Int && tok_.intMinMagnitude) {
            // -2147483648: the one literal that is an int only when negated as it stands.
            Token lit = tok_;
            shift();
            // These are exactly the tokens postfix would take. `-2147483648.x` would apply the
            // member to the positive literal first, so it fails instead.
            if (tok_.type == Tok::LParen || tok_.type == Tok::Dot || tok_.type == Tok::ColonColon ||
                tok_.type == Tok::LBracket)
                fail(lit, "整数が大きすぎる");
            // The literal keeps the lexer's ival and skips postfix parsing.
            auto k = node(NodeKind::Int, lit);
            k->ival = lit.ival;
            add(*n, std::move(k));
            return n;
        }
        add(*n, unary());
        return n;
    }
    default:
        return postfix(primary());
    }
}

void Parser::arguments(Node& call) {
    Nest nest(*this);
    expect(Tok::LParen);
    bool named = false;
    while (tok_.type != Tok::RParen) {
        std::string argName;
        // A name followed by a colon is a named argument; the peek leaves the token in ahead_ when
        // it is not.
        if (tok_.type == Tok::Ident) {
            if (!haveAhead_) {
                ahead_ = lex();
                haveAhead_ = true;
            }
            if (ahead_.type == Tok::Colon) {
                argName = tok_.text;
                shift();
                shift();
                named = true;
            }
        }
        // Once one argument is named, every later one must be too.
        if (named && argName.empty()) fail(tok_, "名前付き引数の後に位置引数がある");
        add(call, expression());
        // argNames holds one entry per argument, empty for positional ones, in the order of the
        // argument kids that follow the callee or receiver.
        call.argNames.push_back(argName);
        // The loop test also lets a trailing comma stand before `)`.
        if (!accept(Tok::Comma)) break;
    }
    expect(Tok::RParen);
}

NodePtr Parser::postfix(NodePtr e) {
    // The loop left-nests chains like `f()()` or `a.b.c`, so their height grows through add rather
    // than through recursion.
    for (;;) {
        const Place at = tok_;
        switch (tok_.type) {
        case Tok::LParen: {
            auto c = node(NodeKind::Call, at);
            add(*c, std::move(e));
            arguments(*c);
            e = std::move(c);
            break;
        }
        case Tok::Dot:
        case Tok::ColonColon: {
            bool scoped = tok_.type == Tok::ColonColon;
            shift();
            // Keywords may name members too (`x.class`).
            bool keyword = tok_.type >= Tok::KwFun && tok_.type <= Tok::KwFalse;
            if (tok_.type != Tok::Ident && !keyword) fail(tok_, "メンバ名がない");
            Token name = tok_;
            if (keyword) name.text = tokenName(tok_.type);
            shift();
            NodePtr m;
            if (tok_.type == Tok::LParen) {
                // `::` gives the scoped kinds, `.` the property and method kinds; a following
                // parenthesis makes a call.
                m = node(scoped ? NodeKind::ScopedCall : NodeKind::MethodCall, name);
                m->name = name.text;
                add(*m, std::move(e));
                arguments(*m);
            } else {
                m = node(scoped ? NodeKind::Scoped : NodeKind::Property, name);
                m->name = name.text;
                add(*m, std::move(e));
            }
            e = std::move(m);
            break;
        }
        case Tok::LBracket: {
            Nest nest(*this);
            shift();
            auto n = node(NodeKind::Index, at);
            add(*n, std::move(e));
            add(*n, expression());
            expect(Tok::RBracket);
            e = std::move(n);
            break;
        }
        default:
            return e;
        }
    }
}

NodePtr Parser::primary() {
    const Place at = tok_;
    NodePtr n;
    switch (tok_.type) {
    case Tok::Int:
        // The negation-only literal fails here; unary handles it after a minus.
        if (tok_.intMinMagnitude) fail(tok_, "整数が大きすぎる");
        n = node(NodeKind::Int, at);
        n->ival = tok_.ival;
        shift();
        return n;
    case Tok::Float:
        n = node(NodeKind::Float, at);
        n->fval = tok_.fval;
        shift();
        return n;
    case Tok::String:
    case Tok::Format:
        n = node(tok_.type == Tok::String ? NodeKind::String : NodeKind::Format, at);
        n->name = std::move(tok_.text); // the token is done with: its text is not copied
        shift();
        return n;
    case Tok::KwNull:
        shift();
        return node(NodeKind::Null, at);
    case Tok::KwUndefined:
        shift();
        return node(NodeKind::Undefined, at);
    case Tok::KwTrue:
        shift();
        return node(NodeKind::True, at);
    case Tok::KwFalse:
        shift();
        return node(NodeKind::False, at);
    case Tok::KwThis:
        shift();
        return node(NodeKind::This, at);
    case Tok::Ident:
        // A bare name with a leading underscore is an instance variable, but without the At mark.
        n = node(tok_.text[0] == '_' ? NodeKind::IVar : NodeKind::Name, at);
        n->name = tok_.text;
        shift();
        return n;
    case Tok::At:
        shift();
        if (tok_.type != Tok::Ident) fail(tok_, "@の後に名前がない");
        n = node(NodeKind::IVar, at);
        // `@name` is stored as "_name", the same spelling a bare underscore name has.
        n->name = "_" + tok_.text;
        n->op = Tok::At; // always an instance variable
        shift();
        return n;
    case Tok::LParen: {
        Nest nest(*this);
        shift();
        // Parentheses add no node, so they do not raise the tree's height.
        n = expression();
        expect(Tok::RParen);
        return n;
    }
    case Tok::LBracket:
        return arrayOrMap();
    case Tok::KwFun:
    case Tok::KwMethod:
    case Tok::KwFiber:
        shift();
        // Anonymous fun and method need a parameter list; an anonymous fiber does not.
        return function(at, at.type == Tok::KwMethod, at.type == Tok::KwFiber,
                        at.type != Tok::KwFiber);
    case Tok::KwClass:
    case Tok::KwSingleton:
        shift();
        return classBody(at);
    case Tok::Ellipsis: // the surplus arguments of a variadic function
        shift();
        n = node(NodeKind::Name, at);
        n->name = " ...";
        return n;
    case Tok::KwYield: {
        Nest nest(*this);
        shift();
        n = node(NodeKind::Yield, at);
        // A yield value is optional only before a closing or separating token; otherwise one
        // expression follows.
        if (tok_.type != Tok::Semicolon && tok_.type != Tok::RParen && tok_.type != Tok::RBrace &&
            tok_.type != Tok::RBracket && tok_.type != Tok::Comma && tok_.type != Tok::End)
            add(*n, expression());
        else
            add(*n, nullptr);
        return n;
    }
    default:
        unexpected();
    }
}

NodePtr Parser::arrayOrMap() {
    Depth d(*this);
    Nest nest(*this);
    const Place at = tok_;
    shift();
    // `[:]` is the empty map and `[]` the empty array.
    if (tok_.type == Tok::Colon) {
        shift();
        expect(Tok::RBracket);
        return node(NodeKind::Map, at);
    }
    if (accept(Tok::RBracket)) return node(NodeKind::Array, at);
    auto first = expression();
    // A colon after the first element makes a map whose kids alternate key and value, e.g. `[1: 2,
    // 3: 4]` gives 1, 2, 3, 4.
    if (tok_.type == Tok::Colon) {
        auto m = node(NodeKind::Map, at);
        shift();
        add(*m, std::move(first));
        add(*m, expression());
        while (accept(Tok::Comma)) {
            // A trailing comma before `]` is allowed in both maps and arrays.
            if (tok_.type == Tok::RBracket) break;
            add(*m, expression());
            expect(Tok::Colon);
            add(*m, expression());
        }
        expect(Tok::RBracket);
        return m;
    }
    auto a = node(NodeKind::Array, at);
    add(*a, std::move(first));
    while (accept(Tok::Comma)) {
        if (tok_.type == Tok::RBracket) break;
        add(*a, expression());
    }
    expect(Tok::RBracket);
    return a;
}

// After the keyword (and the name of a named definition): optional parameters, then the body.
NodePtr Parser::function(const Place& at, bool isMethod, bool isFiber, bool needParams) {
    Depth d(*this);
    Nest nest(*this);
    auto f = node(NodeKind::Fun, at);
    f->isMethod = isMethod;
    f->isFiber = isFiber;
    if (tok_.type == Tok::LParen) {
        shift();
        bool defaults = false;
        while (tok_.type != Tok::RParen) {
            // `...` ends the list: no parameter may follow it.
            if (accept(Tok::Ellipsis)) { // the rest of the arguments, as `...`
                f->isVariadic = true;
                break;
            }
            if (tok_.type != Tok::Ident) fail(tok_, "引数名がない");
            Param p;
            p.name = tok_.text;
            shift();
            // Once a parameter has a default, every later one needs one too.
            if (accept(Tok::Colon)) {
                p.defaultValue = expression();
                defaults = true;
            } else if (defaults) {
                fail(tok_, "既定値のある引数の後に既定値のない引数がある");
            }
            // Defaults live in params, not kids, so their height is counted here.
            if (p.defaultValue) grow(*f, *p.defaultValue);
            f->params.push_back(std::move(p));
            if (!accept(Tok::Comma)) break;
        }
        expect(Tok::RParen);
    } else if (needParams) {
        expect(Tok::LParen);
    }
    // The body must be a braced block.
    add(*f, block());
    return f;
}

// `name()` answering the instance variable `_name`, and `set_name(value)` setting it.
void Parser::addAccessors(Node& cls, const std::string& ivar, const Place& at) {
    // Strips the leading underscore: "_" alone fails, and "_count" gives `count()` and
    // `set_count(value)`.
    std::string name = ivar.substr(1);
    if (name.empty()) fail(at, "アクセサの名前がない");
    auto var = [&] {
        auto v = node(NodeKind::IVar, at);
        v->name = ivar;
        return v;
    };
    auto method = [&](NodePtr stmt, const char* param) {
        auto f = node(NodeKind::Fun, at);
        f->isMethod = true;
        if (param) f->params.push_back(Param{param, nullptr});
        auto b = node(NodeKind::Block, at);
        add(*b, std::move(stmt));
        add(*f, std::move(b));
        return f;
    };
    auto ret = node(NodeKind::Return, at);
    add(*ret, var());
    ClassMember getter;
    getter.name = name;
    getter.line = at.line;
    getter.column = at.column;
    getter.value = method(std::move(ret), nullptr);
    // Members are not kids, so each accessor's height is added to the class by hand.
    grow(cls, *getter.value);
    cls.members.push_back(std::move(getter));
    auto set = node(NodeKind::Assign, at);
    set->op = Tok::Assign;
    add(*set, var());
    auto value = node(NodeKind::Name, at);
    value->name = "value";
    add(*set, std::move(value));
    ClassMember setter;
    setter.name = "set_" + name;
    setter.line = at.line;
    setter.column = at.column;
    setter.value = method(std::move(set), "value");
    grow(cls, *setter.value);
    cls.members.push_back(std::move(setter));
}

// After `class` (and the name of a named definition): optional bases, then the members.
NodePtr Parser::classBody(const Place& at) {
    Depth d(*this);
    Nest nest(*this);
    auto c = node(NodeKind::Class, at);
    c->isSingleton = at.type == Tok::KwSingleton;
    if (accept(Tok::LParen)) {
        // Bases are kept as the class node's kids.
        while (tok_.type != Tok::RParen) {
            add(*c, expression());
            if (!accept(Tok::Comma)) break;
        }
        expect(Tok::RParen);
    }
    expect(Tok::LBrace);
    while (!accept(Tok::RBrace)) {
        if (accept(Tok::Semicolon)) continue;
        // Visibility marks: `+` and `#` give an instance variable a getter and a "set_" setter;
        // `-` gives it none.
        Tok mark = Tok::End;
        // Only the last of several marks counts: `+-@x` gets no accessors.
        while (tok_.type == Tok::Plus || tok_.type == Tok::Minus || tok_.type == Tok::Hash) {
            mark = tok_.type;
            shift();
        }
        const Place mt = tok_;
        ClassMember m;
        m.line = mt.line;
        m.column = mt.column;
        if (tok_.type == Tok::At) {
            shift();
            if (tok_.type != Tok::Ident) fail(tok_, "@の後に名前がない");
            m.isIVar = true;
            m.name = "_" + tok_.text;
            shift();
            // The initial value of an `@` member is optional.
            if (accept(Tok::Colon)) m.value = expression();
        } else if (tok_.type == Tok::KwFun || tok_.type == Tok::KwMethod ||
                   tok_.type == Tok::KwFiber || tok_.type == Tok::KwClass ||
                   tok_.type == Tok::KwSingleton) {
            shift();
            if (tok_.type != Tok::Ident) fail(tok_, "メンバ名がない");
            m.name = tok_.text;
            shift();
            if (mt.type == Tok::KwClass || mt.type == Tok::KwSingleton)
                m.value = classBody(mt);
            else
                m.value = function(mt, true, mt.type == Tok::KwFiber, false);
        } else if (tok_.type == Tok::Ident) {
            m.name = tok_.text;
            shift();
            if (tok_.type == Tok::LParen) {
                m.value = function(mt, true, false, true);
            } else {
                // A bare member name needs `: value` unless it starts with an underscore, which
                // makes it an instance variable with an optional value.
                m.isIVar = m.name[0] == '_';
                if (m.isIVar) {
                    if (accept(Tok::Colon)) m.value = expression();
                } else {
                    expect(Tok::Colon);
                    m.value = expression();
                }
            }
        } else {
            unexpected();
        }
        // A member's value is not a kid either, so its height is counted here.
        if (m.value) grow(*c, *m.value);
        // Marks on anything but an instance variable are read and then dropped.
        bool accessors = m.isIVar && (mark == Tok::Plus || mark == Tok::Hash);
        // The name is copied because m is moved into the class on the next line.
        std::string ivar = m.name;
        c->members.push_back(std::move(m));
        if (accessors) addAccessors(*c, ivar, mt);
        accept(Tok::Semicolon);
    }
    return c;
}

} // namespace xtal
