// Turning a value into text runs its class's to_s. A to_s that answers anything but a String
// is a script error (XRE1001) wherever the text is made, never a native recursion without end.
#include "ScriptRunner.h"

#include "platform/xtal/Environment.h"
#include "platform/xtal/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xtaltest::Case;
using xtaltest::caseName;
using xtaltest::ScriptCase;

// Three to_s that answer no String: the object itself, a new object whose to_s answers in turn,
// and a number.
#define SELF "class U{ to_s(){ return this; } } "
#define OTHER "class U{ to_s(){ return V(); } } class V{ to_s(){ return U(); } } "
#define NUMBER "class U{ to_s(){ return 5; } } "

// Each place that makes text, with each bad to_s.
#define PLACES(form, name)                                                                         \
    {name "_println", form "println(\"a\"); println(U());", "a\n", "XRE1001"},                     \
        {name "_print", form "print(\"a\", U());", "", "XRE1001"},                                 \
        {name "_p", form "U().p;", "", "XRE1001"},                                                 \
        {name "_cat_left", form "x: U() ~ \"a\";", "", "XRE1001"},                                 \
        {name "_cat_right", form "x: \"a\" ~ U();", "", "XRE1001"},                                \
        {name "_cat_assign", form "fun f(){ s: \"a\"; s ~= U(); return s; } f();", "", "XRE1001"}, \
        {name "_string_cat", form "x: \"a\".cat(U());", "", "XRE1001"},                            \
        {name "_array", form "println([1, U()]);", "", "XRE1001"},                                 \
        {name "_nested_array", form "println([[[U()]]]);", "", "XRE1001"},                         \
        {name "_map_value", form "println([\"k\": U()]);", "", "XRE1001"},                         \
        {name "_map_key", form "println([U(): 1]);", "", "XRE1001"},                               \
        {name "_join", form "x: [U()].join(\",\");", "", "XRE1001"},                               \
        {name "_format", form "x: %f\"%s\"(U());", "", "XRE1001"},                                 \
        {name "_format_width", form "x: %f\"%5s\"(U());", "", "XRE1001"},                          \
        {name "_exception_message", form "x: Exception(U());", "", "XRE1001"},                     \
        {name "_exception_class_message", form "class E(Exception){} x: E(U());", "", "XRE1001"},  \
        {name "_inside_good_to_s",                                                                 \
         form "class G{ to_s(){ return \"g\" ~ U(); } } println(G());", "", "XRE1001"},            \
        {name "_caught_in_script",                                                                 \
         form "try { println(U()); } catch(e) { println(e.code); } println(\"after\");",           \
         "XRE1001\nafter\n", ""},                                                                  \
        {name "_thrown_and_caught",                                                                \
         form "try { throw U(); } catch(e) { try { println(e); } catch(f) { println(f.code); } }", \
         "XRE1001\n", ""}

const Case cases[] = {
    PLACES(SELF, "self"),
    PLACES(OTHER, "other"),
    PLACES(NUMBER, "number"),
    // A to_s that answers a String still works everywhere, and one that recurses through
    // text-making is stopped by the nesting limit.
    {"good_to_s", "class G{ to_s(){ return \"g\"; } } println(G(), [G()], [G(): G()], G() ~ 1);",
     "g[g][g: g]g1\n", ""},
    {"to_s_through_text", "class R{ to_s(){ return \"r\" ~ this; } } println(R());", "", "XRE1008"},
};

INSTANTIATE_TEST_SUITE_P(BadToS, ScriptCase, testing::ValuesIn(cases), caseName);

struct HostText : testing::Test {
    xtal::Environment env;
    std::vector<std::string> reports;
    xtal::Value code;
    void SetUp() override {
        env.setFailureSink([this](std::string_view s) { reports.emplace_back(s); });
        code = env.compile(OTHER "class S{ to_s(){ return this; } } "
                                 "fun make(){ return U(); } fun makeS(){ return S(); } "
                                 "fun throwU(){ throw U(); } fun throwS(){ throw S(); }",
                           "h.xtal");
        ASSERT_FALSE(code.isNull());
        ASSERT_TRUE(env.run(code)) << env.exceptionText();
    }
    xtal::Value fn(const char* name) { return *env.findMember(code, name); }
};

// The host turning a call's result into text gets the script error, as natives do.
TEST_F(HostText, ResultTextOfABadToSRaises) {
    for (const char* maker : {"make", "makeS"}) {
        xtal::Value r;
        ASSERT_TRUE(env.call(fn(maker), nullptr, 0, &r)) << maker;
        try {
            env.vm().toString(r);
            ADD_FAILURE() << maker << ": no error";
        } catch (const xtal::ScriptError& e) {
            EXPECT_EQ(e.code, xtal::err::ArgumentType) << maker;
        }
        EXPECT_FALSE(env.vm().running());
    }
}

// An uncaught object whose to_s misbehaves is still reported, naming what was thrown.
TEST_F(HostText, UncaughtObjectWithABadToSIsReported) {
    for (const char* thrower : {"throwU", "throwS"}) {
        EXPECT_FALSE(env.call(fn(thrower), nullptr, 0)) << thrower;
        EXPECT_EQ(env.exceptionCode(), "");
        std::string text = env.exceptionText();
        EXPECT_EQ(
            text.rfind(thrower == std::string("throwU") ? "<instance of U>" : "<instance of S>", 0),
            0u)
            << text;
        EXPECT_NE(text.find("XRE1001"), std::string::npos) << text;
    }
    EXPECT_TRUE(env.callback(fn("throwU"), "OnStage").isUndefined());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("OnStage: <instance of U>", 0), 0u) << reports[0];
    // The environment goes on working.
    xtal::Value r;
    ASSERT_TRUE(env.call(fn("make"), nullptr, 0, &r));
}

} // namespace
