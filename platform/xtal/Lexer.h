// Splits Shift-JIS source text into tokens with their line and column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xtal {

enum class Tok : std::uint8_t {
    End,
    Ident,
    Int,
    Float,
    String,
    Format, // %f"..." and its bracketed forms: the format text
    // keywords
    KwFun,
    KwMethod,
    KwClass,
    KwFiber,
    KwSingleton,
    KwIf,
    KwElse,
    KwWhile,
    KwFor,
    KwBreak,
    KwContinue,
    KwReturn,
    KwTry,
    KwCatch,
    KwFinally,
    KwThrow,
    KwYield,
    KwThis,
    KwNull,
    KwUndefined,
    KwTrue,
    KwFalse,
    KwSwitch,
    KwCase,
    KwDefault,
    // punctuation
    LParen,
    RParen,
    LBracket,
    RBracket,
    LBrace,
    RBrace,
    Comma,
    Semicolon,
    Colon,
    ColonColon,
    Dot,
    Question,
    At,
    Assign,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Tilde,
    Pipe,
    Amp,
    Caret,
    Shl,
    Shr,
    Ushr,
    Not,
    AndAnd,
    OrOr,
    Eq,
    Ne,
    Same,
    NotSame,
    Lt,
    Le,
    Gt,
    Ge,
    PlusAssign,
    MinusAssign,
    StarAssign,
    SlashAssign,
    PercentAssign,
    TildeAssign,
    PipeAssign,
    AmpAssign,
    CaretAssign,
    ShlAssign,
    ShrAssign,
    UshrAssign,
    Inc,
    Dec,
    Hash,
    Ellipsis,
};

struct Token {
    Tok type = Tok::End;
    int line = 1;
    int column = 1;
    std::string text;      // identifier name or string literal bytes (escapes resolved)
    std::int32_t ival = 0; // Int
    bool intMinMagnitude = false; // the decimal literal 2147483648 (ival holds INT_MIN)
    float fval = 0;        // Float
};

// The message of a byte that starts no Shift-JIS character.
inline constexpr char BadShiftJisMessage[] = "不正なShift-JIS文字";

struct LexError {
    int line;
    int column;
    std::string message;
};

class Lexer {
public:
    explicit Lexer(std::string_view src) : src_(src) {}
    // The next token; throws LexError on malformed input.
    Token next();

private:
    [[noreturn]] void fail(int line, int column, std::string message) const;
    unsigned char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < src_.size() ? static_cast<unsigned char>(src_[pos_ + ahead]) : 0;
    }
    bool atEnd() const { return pos_ >= src_.size(); }
    void advance();
    void skipSpaceAndComments();
    Token number(Token t);
    Token string(Token t);
    // The source bytes from here to the quote that closes the string literal (or to the end):
    // no less than the literal's text.
    std::size_t stringExtent() const;
    Token format(Token t);
    Token scan();

    std::string_view src_;
    Tok last_ = Tok::End; // the token before, to tell `a %f(x)` from a format literal
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

const char* tokenName(Tok t);

} // namespace xtal
