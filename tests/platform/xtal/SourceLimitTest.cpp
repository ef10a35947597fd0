// What one source may hold: long else-if chains.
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

} // namespace
