/*
 * Turns source bytes into tokens one at a time: next() calls scan(), which skips blanks and
 * comments, stamps the token with the current line and column, then hands off by the first byte to
 * number(), string(), format(), the identifier loop or the punctuation table. Every byte is
 * consumed through advance(), which keeps line_ and column_ and checks Shift-JIS pairs, so
 * positions stay right across CR LF and two-byte characters. The kind of the previous token, kept
 * in last_, decides whether `%f` opens a format literal. Malformed input ends in fail(), which
 * throws LexError; tokenName() gives a Tok's printable name.
 */
#include "platform/xtal/Lexer.h"

#include "platform/xtal/String.h"
#include "platform/xtal/VM.h"

#include <algorithm>
#include <cstring>

namespace xtal {

namespace {

struct Keyword {
    const char* text;
    Tok tok;
};

// Spellings matched against a whole identifier after it is read, so "format" stays an Ident and
// only an exact "for" becomes KwFor; tokenName also reads this table backwards, from Tok to text.
const Keyword keywords[] = {
    {"fun", Tok::KwFun},     {"method", Tok::KwMethod},       {"class", Tok::KwClass},
    {"fiber", Tok::KwFiber}, {"singleton", Tok::KwSingleton}, {"if", Tok::KwIf},
    {"else", Tok::KwElse},   {"while", Tok::KwWhile},         {"for", Tok::KwFor},
    {"break", Tok::KwBreak}, {"continue", Tok::KwContinue},   {"return", Tok::KwReturn},
    {"try", Tok::KwTry},     {"catch", Tok::KwCatch},         {"finally", Tok::KwFinally},
    {"throw", Tok::KwThrow}, {"yield", Tok::KwYield},         {"this", Tok::KwThis},
    {"null", Tok::KwNull},   {"undefined", Tok::KwUndefined}, {"true", Tok::KwTrue},
    {"false", Tok::KwFalse}, {"switch", Tok::KwSwitch},   {"case", Tok::KwCase},
    {"default", Tok::KwDefault},
};

// Any byte with its high bit set starts an identifier, so a Shift-JIS lead byte begins one; the
// identifier loop in scan() then copies its trail byte along with it.
bool isIdentStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
// Returns -1 for a non-hex byte; since peek() yields 0 past the end, the hex loops and the \x
// escape also stop or fail there.
int hexValue(unsigned char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Takes the position explicitly so a caller can report where a token or comment began rather than
// where scanning stopped.
void Lexer::fail(int line, int column, std::string message) const {
    throw LexError{line, column, std::move(message)};
}

// Moves over one character: a Shift-JIS pair counts as one column; CR LF as one line break.
void Lexer::advance() {
    unsigned char c = peek();
    if (c == '\n') {
        ++line_;
        column_ = 1;
        ++pos_;
        return;
    }
    // CR alone and CR LF both count as one line break; the LF of a pair is swallowed here so it
    // does not bump line_ a second time.
    if (c == '\r') {
        ++pos_;
        if (peek() == '\n') ++pos_;
        ++line_;
        column_ = 1;
        return;
    }
    if (isLeadByte(c)) {
        // A lead byte and its trail byte are one character; a lead byte without one is malformed.
        unsigned char trail = peek(1);
        // A lead byte at the last position of the source, or followed by a byte outside 0x40..0xFC
        // or equal to 0x7F, fails at the lead byte's column.
        if (pos_ + 1 >= src_.size() || trail < 0x40 || trail == 0x7F || trail > 0xFC)
            fail(line_, column_, BadShiftJisMessage);
        ++pos_;
    }
    ++pos_;
    ++column_;
}

void Lexer::skipSpaceAndComments() {
    for (;;) {
        unsigned char c = peek();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            advance();
        } else if (c == '/' && peek(1) == '/') {
            while (!atEnd() && peek() != '\n' && peek() != '\r') advance();
        } else if (c == '/' && peek(1) == '*') {
            int line = line_, column = column_;
            advance();
            advance();
            for (;;) {
                if (atEnd()) fail(line, column, "コメントが閉じていない");
                if (peek() == '*' && peek(1) == '/') {
                    advance();
                    advance();
                    break;
                }
                advance();
            }
        } else {
            return;
        }
    }
}

Token Lexer::number(Token t) {
    std::size_t start = pos_;
    std::uint64_t v = 0;
    bool bits = false; // hex and binary literals give their 32 bits as written
    // Past 32 bits v stops growing; only an int literal fails for it, once its kind is known.
    auto addDigit = [&](unsigned base, int d) {
        // Once v passes 0xFFFFFFFF it is frozen, so v * base never overflows 64 bits; it stays
        // above the limit, and the check after the loops rejects it as an int. A float has already
        // returned by then, so a long float literal is unaffected.
        if (v <= 0xFFFFFFFFull) v = v * base + static_cast<unsigned>(d);
    };
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
        bits = true;
        advance();
        advance();
        // "0x" or "0b" with no digit after it fails at the token start; underscores may follow the
        // first digit, e.g. 0xFF_FF gives 65535.
        if (hexValue(peek()) < 0) fail(t.line, t.column, "16進数の数字がない");
        while (hexValue(peek()) >= 0 || peek() == '_') {
            if (peek() != '_') addDigit(16, hexValue(peek()));
            advance();
        }
    } else if (peek() == '0' && (peek(1) == 'b' || peek(1) == 'B')) {
        bits = true;
        advance();
        advance();
        if (peek() != '0' && peek() != '1') fail(t.line, t.column, "2進数の数字がない");
        while (peek() == '0' || peek() == '1' || peek() == '_') {
            if (peek() != '_') addDigit(2, peek() - '0');
            advance();
        }
    } else {
        while (isDigit(peek()) || peek() == '_') {
            if (peek() != '_') addDigit(10, peek() - '0');
            advance();
        }
        bool isFloat = false;
        // The dot must be followed by a digit, so "1.x" lexes as Int 1 then Dot; the fraction
        // digits are skipped here and parsed from the source text below.
        if (peek() == '.' && isDigit(peek(1))) {
            isFloat = true;
            advance();
            while (isDigit(peek()) || peek() == '_') advance();
        }
        // An exponent needs a digit, or a sign then a digit; the two advance() calls take the 'e'
        // and that digit or sign. "1e" alone stays Int 1 followed by an identifier start, which
        // then fails.
        if ((peek() == 'e' || peek() == 'E') &&
            (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
            isFloat = true;
            advance();
            advance();
            while (isDigit(peek())) advance();
        }
        // A bare 'f' suffix makes a float from plain digits: "12f" gives 12.0. Underscores are
        // dropped before strtof, so "1_000.5" parses as 1000.5.
        if (isFloat || peek() == 'f' || peek() == 'F') {
            std::string digits;
            for (std::size_t i = start; i < pos_; ++i)
                if (src_[i] != '_') digits += src_[i];
            if (peek() == 'f' || peek() == 'F') advance();
            t.type = Tok::Float;
            t.fval = std::strtof(digits.c_str(), nullptr);
            if (isIdentStart(peek())) fail(line_, column_, "数値の後に不正な文字");
            return t;
        }
    }
    if (v > 0xFFFFFFFFull) fail(t.line, t.column, "整数が大きすぎる");
    if (isIdentStart(peek())) fail(line_, column_, "数値の後に不正な文字");
    // A decimal literal may reach 2147483648 but no further; hex and binary may use all 32 bits,
    // so 0xFFFFFFFF gives ival -1. For 2147483648 the cast below yields INT_MIN.
    if (!bits && v > 0x80000000ull) fail(t.line, t.column, "整数が大きすぎる");
    t.type = Tok::Int;
    t.ival = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    // 2147483648 is an int only right after a minus; the parser decides.
    t.intMinMagnitude = !bits && v == 0x80000000ull;
    return t;
}

std::size_t Lexer::stringExtent() const {
    std::size_t at = pos_;
    while (at < src_.size() && src_[at] != '"')
        at += src_[at] == '\\' || isLeadByte(static_cast<unsigned char>(src_[at])) ? 2 : 1;
    return std::min(at, src_.size()) - pos_;
}

Token Lexer::string(Token t) {
    t.type = Tok::String;
    advance(); // opening quote
    // Its text in one block, at most as long as the source it is written in: a long literal is
    // never grown by doubling. No string may be longer than MaxStringLength, made at run time
    // or written in the source: one is refused as soon as its text is.
    t.text.reserve(std::min(stringExtent(), VM::MaxStringLength + 2));
    for (;;) {
        if (atEnd()) fail(t.line, t.column, "文字列が閉じていない");
        // Checked before the closing-quote test, so a text that has passed MaxStringLength fails
        // even when its quote comes next.
        if (t.text.size() > VM::MaxStringLength) fail(t.line, t.column, "文字列が長すぎる");
        unsigned char c = peek();
        if (c == '"') {
            advance();
            return t;
        }
        if (isLeadByte(c) && pos_ + 1 < src_.size()) {
            // The trail byte may be 0x5C; it belongs to the character, it is no escape.
            t.text += src_[pos_];
            t.text += src_[pos_ + 1];
            // advance() moves over both bytes of the pair, and checks its trail byte.
            advance();
            continue;
        }
        if (c == '\\') {
            // Escape errors point at the backslash, while an unclosed string points at its opening
            // quote.
            int line = line_, column = column_;
            advance();
            if (atEnd()) fail(t.line, t.column, "文字列が閉じていない");
            unsigned char e = peek();
            switch (e) {
            case 'n':
                t.text += '\n';
                break;
            case 't':
                t.text += '\t';
                break;
            case 'r':
                t.text += '\r';
                break;
            case '0':
                t.text += '\0';
                break;
            case 'a':
                t.text += '\a';
                break;
            case 'b':
                t.text += '\b';
                break;
            case 'f':
                t.text += '\f';
                break;
            case 'v':
                t.text += '\v';
                break;
            case '\\':
                t.text += '\\';
                break;
            case '"':
                t.text += '"';
                break;
            case '\'':
                t.text += '\'';
                break;
            case 'x': {
                // Exactly two hex digits are required: "\x4" followed by a quote fails. The two
                // advance() calls take the digits, the shared advance() after the switch takes the
                // 'x'.
                int h1 = hexValue(peek(1)), h2 = hexValue(peek(2));
                if (h1 < 0 || h2 < 0) fail(line, column, "不正なエスケープシーケンス");
                advance();
                advance();
                t.text += static_cast<char>(h1 * 16 + h2);
                break;
            }
            case '\n':
            case '\r':
                // The shared advance() below consumes the line break, a whole CR LF included, and
                // adds nothing to the text.
                break; // a backslash at the end of a line continues the string
            default:
                fail(line, column, "不正なエスケープシーケンス");
            }
            advance();
            continue;
        }
        t.text += static_cast<char>(c);
        advance();
    }
}

// After "%f": any ASCII mark opens the text and the same mark closes it; brackets close with
// their partner and may nest inside.
Token Lexer::format(Token t) {
    t.type = Tok::Format;
    advance();
    advance();
    // Whatever mark follows "%f" is taken; scan() only enters here when that byte is printable
    // ASCII other than a letter, digit or underscore.
    unsigned char open = peek();
    unsigned char close = open == '('   ? ')'
                          : open == '[' ? ']'
                          : open == '{' ? '}'
                          : open == '<' ? '>'
                                        : open;
    advance();
    int nest = 0;
    for (;;) {
        if (atEnd()) fail(t.line, t.column, "書式文字列が閉じていない");
        unsigned char c = peek();
        // Copying both bytes of a pair keeps a trail byte equal to the close mark from ending the
        // text.
        if (isLeadByte(c) && pos_ + 1 < src_.size()) {
            t.text += src_.substr(pos_, 2);
            advance();
            continue;
        }
        // Only an unmatched close ends the text: "%f(a(b)c)" gives "a(b)c". With a same-mark pair
        // such as "|", nest stays 0 and the first repeat closes.
        if (c == close && nest == 0) {
            advance();
            // The length is checked only at the close, so the whole text is gathered first.
            if (t.text.size() > VM::MaxStringLength) fail(t.line, t.column, "書式文字列が長すぎる");
            return t;
        }
        if (open != close && c == open) ++nest;
        if (open != close && c == close) --nest;
        t.text += static_cast<char>(c);
        advance();
    }
}

namespace {

// Tokens an operand ends with: after one, `%` is the modulo operator.
bool endsOperand(Tok t) {
    switch (t) {
    case Tok::Ident:
    case Tok::Int:
    case Tok::Float:
    case Tok::String:
    case Tok::Format:
    case Tok::KwThis:
    case Tok::KwNull:
    case Tok::KwUndefined:
    case Tok::KwTrue:
    case Tok::KwFalse:
    case Tok::RParen:
    case Tok::RBracket:
        return true;
    default:
        return false;
    }
}

} // namespace

Token Lexer::next() {
    Token t = scan();
    // Recorded so the next scan() can tell whether a `%` follows an operand.
    last_ = t.type;
    return t;
}

Token Lexer::scan() {
    skipSpaceAndComments();
    Token t;
    t.line = line_;
    t.column = column_;
    if (atEnd()) return t;
    unsigned char c = peek();
    if (isDigit(c)) return number(t);
    if (c == '"') return string(t);
    // After an operand `%` is modulo, so `x %f(y)` gives Percent, Ident f, LParen. The byte after
    // "f" must be a non-alphanumeric mark: "%foo" also gives Percent then Ident.
    if (c == '%' && peek(1) == 'f' && !endsOperand(last_)) {
        unsigned char d = peek(2);
        if (d > ' ' && d < 0x7F && d != '_' && !(d >= '0' && d <= '9') && !(d >= 'a' && d <= 'z') &&
            !(d >= 'A' && d <= 'Z'))
            return format(t);
    }
    if (isIdentStart(c)) {
        while (!atEnd() && (isIdentStart(peek()) || isDigit(peek()))) {
            unsigned char b = peek();
            t.text += static_cast<char>(b);
            // Takes the trail byte too, since advance() moves over the pair as one character.
            if (isLeadByte(b) && pos_ + 1 < src_.size()) t.text += src_[pos_ + 1];
            advance();
        }
        t.type = Tok::Ident;
        // Every keyword is compared; the spellings are distinct, so at most one matches.
        for (const Keyword& k : keywords)
            if (t.text == k.text) t.type = k.tok;
        return t;
    }
    struct Punct {
        const char* text;
        Tok tok;
    };
    // Longest first.
    static const Punct puncts[] = {
        {">>>=", Tok::UshrAssign},
        {"===", Tok::Same},
        {"!==", Tok::NotSame},
        {">>>", Tok::Ushr},
        {"...", Tok::Ellipsis},
        {"<<=", Tok::ShlAssign},
        {">>=", Tok::ShrAssign},
        {"::", Tok::ColonColon},
        {"==", Tok::Eq},
        {"!=", Tok::Ne},
        {"<=", Tok::Le},
        {">=", Tok::Ge},
        {"<<", Tok::Shl},
        {">>", Tok::Shr},
        {"&&", Tok::AndAnd},
        {"||", Tok::OrOr},
        {"++", Tok::Inc},
        {"--", Tok::Dec},
        {"+=", Tok::PlusAssign},
        {"-=", Tok::MinusAssign},
        {"*=", Tok::StarAssign},
        {"/=", Tok::SlashAssign},
        {"%=", Tok::PercentAssign},
        {"~=", Tok::TildeAssign},
        {"|=", Tok::PipeAssign},
        {"&=", Tok::AmpAssign},
        {"^=", Tok::CaretAssign},
        {"(", Tok::LParen},
        {")", Tok::RParen},
        {"[", Tok::LBracket},
        {"]", Tok::RBracket},
        {"{", Tok::LBrace},
        {"}", Tok::RBrace},
        {",", Tok::Comma},
        {";", Tok::Semicolon},
        {":", Tok::Colon},
        {".", Tok::Dot},
        {"?", Tok::Question},
        {"@", Tok::At},
        {"#", Tok::Hash},
        {"=", Tok::Assign},
        {"+", Tok::Plus},
        {"-", Tok::Minus},
        {"*", Tok::Star},
        {"/", Tok::Slash},
        {"%", Tok::Percent},
        {"~", Tok::Tilde},
        {"|", Tok::Pipe},
        {"&", Tok::Amp},
        {"^", Tok::Caret},
        {"!", Tok::Not},
        {"<", Tok::Lt},
        {">", Tok::Gt},
    };
    // First match wins, so each spelling must come before any shorter one it begins with; substr
    // near the end is shorter than p.text and simply fails to match.
    for (const Punct& p : puncts) {
        std::size_t n = std::strlen(p.text);
        if (src_.substr(pos_, n) == p.text) {
            for (std::size_t i = 0; i < n; ++i) advance();
            t.type = p.tok;
            return t;
        }
    }
    // No rule takes this byte; fail() throws, so scan() never returns from here.
    fail(line_, column_, "不正な文字");
}

const char* tokenName(Tok t) {
    switch (t) {
    case Tok::End:
        return "ファイルの終わり";
    case Tok::Ident:
        return "識別子";
    case Tok::Int:
        return "整数";
    case Tok::Float:
        return "浮動小数点数";
    case Tok::String:
        return "文字列";
    default:
        break;
    }
    for (const Keyword& k : keywords)
        if (k.tok == t) return k.text;
    static const char* const names[] = {
        "(",  ")",  "[",  "]",  "{",  "}",   ",",   ";",   ":",   "::",   ".",  "?",  "@",
        "=",  "+",  "-",  "*",  "/",  "%",   "~",   "|",   "&",   "^",    "<<", ">>", ">>>",
        "!",  "&&", "||", "==", "!=", "===", "!==", "<",   "<=",  ">",    ">=", "+=", "-=",
        "*=", "/=", "%=", "~=", "|=", "&=",  "^=",  "<<=", ">>=", ">>>=", "++", "--",
    };
    // names must follow Tok from LParen on in the same order. A Tok before LParen that the switch
    // and keyword loop miss wraps to a huge unsigned index, and one past the table's end also gets
    // "?".
    auto i = static_cast<std::size_t>(t) - static_cast<std::size_t>(Tok::LParen);
    return i < sizeof names / sizeof names[0] ? names[i] : "?";
}

} // namespace xtal
