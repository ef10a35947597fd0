// What one source may hold: long else-if chains and literals, the range of integer literals and
// the Shift-JIS pairs of the text.
#include "ScriptRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xtaltest::Case;
using xtaltest::caseName;
using xtaltest::runScript;
using xtaltest::ScriptCase;

// fun pick(x){ if(x == 0) r: 0 * 7; else if(x == 1) ... else r = -1; return r; }: a flat chain
// of n branches, each picking its own value.
std::string chainFunction(int n) {
    std::string src = "fun pick(x){ r: -1; ";
    for (int i = 0; i < n; ++i) {
        if (i > 0) src += "else ";
        src += "if(x == " + std::to_string(i) + ") r = " + std::to_string(i * 7) + ";\n";
    }
    src += "else r = -1; return r; }\n";
    return src;
}

TEST(SourceLimit, LongElseIfChainCompilesAndPicksEachBranch) {
    std::string src = chainFunction(500);
    src += "bad: 0; for(i: 0; i < 500; ++i){ if(pick(i) != i * 7) bad++; }\n"
           "println(bad, \" \", pick(500), \" \", pick(499));";
    auto o = runScript(src);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.output, "0 -1 3493\n");
}

// A chain is walked without recursing per branch: a very long one neither fails nor exhausts
// the native stack.
TEST(SourceLimit, VeryLongElseIfChainCompiles) {
    std::string src = chainFunction(100000);
    src += "println(pick(0), \" \", pick(99999), \" \", pick(100000));";
    auto o = runScript(src);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.output, "0 699993 -1\n");
}

TEST(SourceLimit, LongSwitchCompilesAndPicksEachCase) {
    std::string src = "fun pick(x){ switch(x){ ";
    for (int i = 0; i < 3000; ++i)
        src += "case(" + std::to_string(i) + "){ return " + std::to_string(i * 3) + "; }\n";
    src += "default{ return -1; } } }\n"
           "bad: 0; for(i: 0; i < 3000; ++i){ if(pick(i) != i * 3) bad++; }\n"
           "println(bad, \" \", pick(3000));";
    auto o = runScript(src);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.output, "0 -1\n");
}

// Real nesting keeps its limit, in a then-branch and in an else block alike.
TEST(SourceLimit, DeepNestingStillFails) {
    std::string thenNest, elseNest;
    for (int i = 0; i < 300; ++i) {
        thenNest += "if(true){ ";
        elseNest += "if(false){ } else { ";
    }
    for (int i = 0; i < 300; ++i) {
        thenNest += "} ";
        elseNest += "} ";
    }
    for (const std::string& src : {thenNest, elseNest}) {
        auto o = runScript(src);
        EXPECT_EQ(o.error.rfind("XCE1001 1:", 0), 0u) << o.error;
    }
}

// Each construct nests 200 deep on its own: that compiles and runs, one more level is a compile
// error, and so is a depth far past any limit.
TEST(SourceLimit, EachConstructNestsTwoHundredDeep) {
    const struct {
        const char* name;
        const char* before;
        const char* open;
        const char* inner;
        const char* close;
        const char* after;
    } cases[] = {
        {"if", "n: 0; ", "if(true){ ", "n += 1;", "} ", " println(n);"},
        {"block", "n: 0; ", "{ ", "n += 1;", "} ", " println(n);"},
        {"while", "n: 0; ", "while(true){ ", "n += 1; break;", "break; } ", " println(n);"},
        {"parenthesis", "x: ", "(", "1", ")", "; println(x);"},
        {"array", "x: ", "[", "1", "][0]", "; println(x);"},
        {"call", "fun id(x){ return x; } x: ", "id(", "1", ")", "; println(x);"},
        {"unary", "x: ", "- ", "1", "", "; println(x);"},
        {"conditional", "x: ", "true ? ", "1", " : 0", "; println(x);"},
        {"function", "f: ", "fun(){ return ", "1", "; }()", "; println(f);"},
    };
    for (const auto& c : cases) {
        for (int depth : {200, 201, 100000}) {
            std::string src = c.before;
            for (int i = 0; i < depth; ++i) src += c.open;
            src += c.inner;
            for (int i = 0; i < depth; ++i) src += c.close;
            src += c.after;
            auto o = runScript(src);
            if (depth == 200) {
                EXPECT_EQ(o.error, "") << c.name;
                EXPECT_EQ(o.output, "1\n") << c.name;
            } else {
                EXPECT_EQ(o.error.rfind("XCE1001 1:", 0), 0u)
                    << c.name << " " << depth << ": " << o.error;
            }
        }
    }
}

// A string or format literal is capped like any string (16 MiB): a longer one is a compile
// error at the literal.
TEST(SourceLimit, LiteralsPastTheStringCapDoNotCompile) {
    const std::size_t cap = std::size_t(1) << 24;
    for (const char* open : {"\"", "%f\""}) {
        for (std::size_t length : {cap, cap + 1, std::size_t(20) << 20}) {
            std::string src = "x: 1;\ny: ";
            src += open;
            src.append(length, 'a');
            src += "\";";
            auto o = runScript(src);
            if (length == cap) {
                EXPECT_EQ(o.error, "") << open << length;
            } else {
                EXPECT_EQ(o.error, "XCE1001 2:4") << open << length;
            }
        }
    }
}

// Literals longer than one instruction's count are built in pieces.
TEST(SourceLimit, LongArrayLiteral) {
    std::string src = "a: [";
    for (int i = 0; i < 200000; ++i) src += std::to_string(i) + ",";
    src += "];\nbad: 0; for(i: 0; i < a.size; ++i){ if(a[i] != i) bad++; }\n"
           "println(a.size, \" \", bad, \" \", a[65535], \" \", a[-1]);";
    auto o = runScript(src);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.output, "200000 0 65535 199999\n");
}

// The elements are taken in order across the pieces.
TEST(SourceLimit, LongArrayLiteralKeepsOrder) {
    std::string src = "n: 0; fun next(){ n += 1; return n; }\na: [";
    for (int i = 0; i < 140000; ++i) src += "next(), ";
    src += "];\nbad: 0; for(i: 0; i < a.size; ++i){ if(a[i] != i + 1) bad++; }\n"
           "println(a.size, \" \", bad);";
    auto o = runScript(src);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.output, "140000 0\n");
}

TEST(SourceLimit, LongMapLiteral) {
    std::string src = "m: [";
    for (int i = 0; i < 150000; ++i)
        src += std::to_string(i) + ": \"v" + std::to_string(i) + "\", ";
    // A key given twice keeps its last value, as in a short literal.
    src += "7: \"again\"];\nbad: 0; for(i: 0; i < 150000; ++i){ if(i != 7 && m[i] != \"v\" ~ i) "
           "bad++; }\nprintln(m.size, \" \", bad, \" \", m[7], \" \", m[70000]);";
    auto o = runScript(src);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.output, "150000 0 again v70000\n");
}

// A call passes at most 65,535 arguments: more is a compile error at the call.
TEST(SourceLimit, CallArgumentCountStaysLimited) {
    std::string ok = "fun f(...){ return ....size; } println(f(", bad = "fun f(...){ } x: 1;\nf(";
    for (int i = 0; i < 65535; ++i) ok += "0,";
    for (int i = 0; i < 65536; ++i) bad += "0,";
    ok += "));";
    bad += ");";
    auto o = runScript(ok);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.output, "65535\n");
    o = runScript(bad);
    EXPECT_EQ(o.error, "XCE1001 2:2");
}

// Decimal literals are ints (32 bits); 2147483648 only right after a minus. Hex and binary
// literals give their 32 bits as written.
const Case integerCases[] = {
    {"int_max", "println(2147483647);", "2147483647\n", ""},
    {"int_max_plus_one", "x: 2147483648;", "", "XCE1001 1:4"},
    {"three_billion", "x: 3000000000;", "", "XCE1001 1:4"},
    {"underscored_too_large", "x: 2_147_483_648;", "", "XCE1001 1:4"},
    {"int_min_negated", "println(-2147483648); println(- 2147483648 + 1);",
     "-2147483648\n-2147483647\n", ""},
    {"int_min_compared", "fun f(v){ return v == -2147483648; } println(f(-2147483647 - 1));",
     "true\n", ""},
    {"below_int_min", "x: -2147483649;", "", "XCE1001 1:5"},
    {"int_min_subtracted", "x: 0 - 2147483648;", "", "XCE1001 1:8"},
    {"int_min_parenthesized", "x: -(2147483648);", "", "XCE1001 1:6"},
    {"int_min_with_member", "x: -2147483648.abs;", "", "XCE1001 1:5"},
    {"int_min_indexed", "x: -2147483648[0];", "", "XCE1001 1:5"},
    {"hex_bits", "println(0x7FFFFFFF); println(0x80000000); println(0xFFFFFFFF);",
     "2147483647\n-2147483648\n-1\n", ""},
    {"binary_bits", "println(0b11111111111111111111111111111111);", "-1\n", ""},
    {"hex_too_large", "x: 0x100000000;", "", "XCE1001 1:4"},
    {"decimal_past_32_bits", "x: 4294967296;", "", "XCE1001 1:4"},
    {"binary_past_32_bits", "x: 0b1_0000_0000_0000_0000_0000_0000_0000_0000;", "", "XCE1001 1:4"},
    // A Float's whole part may be any size; the kind is known only at its '.', 'e' or 'f'.
    {"float_whole_part_past_32_bits",
     "println(4294967296.0 == 65536.0 * 65536.0, \" \", 9007199254740992.0 == 2097152.0 * "
     "4294967296.0, \" \", "
     "18446744073709551616e0 == 4294967296.0 * 4294967296.0, \" \", 4294967296f == 4294967296.0, "
     "\" \", "
     "1_099_511_627_776.0 == 1024.0 * 1073741824.0);",
     "true true true true true\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Integers, ScriptCase, testing::ValuesIn(integerCases), caseName);

// A lead byte (0x81-0x9F, 0xE0-0xFC) takes a trail byte 0x40-0x7E or 0x80-0xFC; anything else,
// or the end of the text, makes the source malformed, wherever it stands.
const Case shiftJisCases[] = {
    {"pair_in_name", "\x95\x5C: 1; println(\x95\x5C);", "1\n", ""},
    {"trail_bounds",
     "a\x81\x40\x81\x7E\x81\x80\x81\xFC"
     "b: 2; println(a\x81\x40\x81\x7E\x81\x80\x81\xFC"
     "b);",
     "2\n", ""},
    {"lead_bounds", "\x9F\x40\xE0\x40\xFC\x40: 3; println(\x9F\x40\xE0\x40\xFC\x40);", "3\n", ""},
    {"lone_lead_at_end", "x: 1;\n\x81", "", "XCE1001 2:1"},
    {"lone_lead_ends_name", "x: 1; y\x81", "", "XCE1001 1:8"},
    {"lone_lead_in_comment", "x: 1; // \x81", "", "XCE1001 1:10"},
    {"lone_lead_in_string", "s: \"\x81", "", "XCE1001 1:5"},
    {"trail_too_low", "x\x81\x3F: 1;", "", "XCE1001 1:2"},
    {"trail_7f", "x\x81\x7F: 1;", "", "XCE1001 1:2"},
    {"trail_too_high", "x\x81\xFD: 1;", "", "XCE1001 1:2"},
    {"trail_newline", "x\x81\n: 1;", "", "XCE1001 1:2"},
    {"trail_quote", "s: \"\x81\";", "", "XCE1001 1:5"},
    {"trail_in_comment", "/* \x9F\x20 */ x: 1;", "", "XCE1001 1:4"},
};

INSTANTIATE_TEST_SUITE_P(ShiftJis, ScriptCase, testing::ValuesIn(shiftJisCases), caseName);

} // namespace
