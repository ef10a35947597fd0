#include "platform/xtal/Array.h"
#include "platform/xtal/Environment.h"
#include "platform/xtal/String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xtal::Environment;
using xtal::Value;

// Functions that call each other and a class: the code object, its closures and the class
// refer to each other, a cycle counting alone never frees.
const char* const stageScript = R"(
fun even(n){ if(n == 0){ return true; } return odd(n - 1); }
fun odd(n){ if(n == 0){ return false; } return even(n - 1); }
class Enemy{ _hp: 3; hit(){ _hp -= 1; return _hp; } }
fiber OnStage(){ e: Enemy(); while(true){ yield e.hit(); } }
self: [];
self.push_back(self);
m: ["me": null];
m["me"] = m;
result: even(10);
)";

void runRound(Environment& env) {
    Value code = env.compile(stageScript, "stage.xtal");
    ASSERT_FALSE(code.isNull());
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    const Value* stage = env.findMember(code, "OnStage");
    ASSERT_NE(stage, nullptr);
    Value fiber = *stage;
    ASSERT_TRUE(env.call(fiber, nullptr, 0)) << env.exceptionText(); // left suspended
}

TEST(Collector, CompileRunDropReturnsToBaseline) {
    Environment env;
    env.collect();
    std::size_t baseline = env.liveObjects();
    for (int i = 0; i < 1000; ++i) {
        runRound(env);
        if (HasFatalFailure()) return;
    }
    env.collect();
    EXPECT_EQ(env.liveObjects(), baseline);
}

TEST(Collector, LightStepsKeepTheHeapBoundedWithoutFullRequests) {
    Environment env;
    std::size_t most = 0;
    for (int i = 0; i < 10000; ++i) {
        runRound(env);
        if (HasFatalFailure()) return;
        env.collectStep();
        if (env.liveObjects() > most) most = env.liveObjects();
    }
    // One round leaves a few dozen objects; a heap that kept them all would hold 10,000 times
    // that. The bound allows twice the collection threshold.
    EXPECT_LT(most, 2 * xtal::Heap::MinCollectThreshold + 1000);
}

TEST(Collector, HostHandlesAreRootsUntilReleased) {
    Environment env;
    Value code = env.compile("fun make(){ a: [1, \"two\"]; a.push_back(a); return a; }");
    ASSERT_TRUE(env.run(code));
    Value made;
    ASSERT_TRUE(env.call(*env.findMember(code, "make"), nullptr, 0, &made));
    code = Value();
    env.collect();
    // The host's handle keeps the cycle and what it holds.
    ASSERT_TRUE(made.is(xtal::ObjType::Array));
    auto& items = made.as<xtal::Array>()->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].as<xtal::String>()->str(), "two");
    EXPECT_TRUE(items[2].identical(made));
    std::size_t held = env.liveObjects();
    made = Value();
    EXPECT_EQ(env.liveObjects(), held); // a cycle: only the collector frees it
    env.collect();
    EXPECT_LT(env.liveObjects(), held);
}

TEST(Collector, SuspendedFiberKeepsItsLocals) {
    Environment env;
    Value code = env.compile(
        "fiber f(){ a: [\"kept\"]; a.push_back(a); yield 1; yield a[0]; } r: f();");
    ASSERT_TRUE(env.run(code));
    env.collect();
    Value r;
    ASSERT_TRUE(env.call(*env.findMember(code, "f"), nullptr, 0, &r)) << env.exceptionText();
    ASSERT_TRUE(r.isString());
    EXPECT_EQ(r.as<xtal::String>()->str(), "kept");
}

Value requestCollection(xtal::VM& vm, const Value&, const Value*, int, void*) {
    vm.env().collect();
    return Value();
}

TEST(Collector, RequestDuringAScriptWaitsForTheOutermostReturn) {
    Environment env;
    env.defineGlobal("gc", env.makeNative("gc", requestCollection, 0, 0));
    Value code = env.compile(
        "fun cycle(){ a: []; a.push_back(a); } "
        "fun run(){ for(i: 0; i < 100; ++i){ cycle(); } x: [\"alive\"]; x.push_back(x); gc(); "
        "return x[0]; }");
    ASSERT_TRUE(env.run(code));
    env.collect();
    std::size_t before = env.liveObjects();
    Value r;
    ASSERT_TRUE(env.call(*env.findMember(code, "run"), nullptr, 0, &r)) << env.exceptionText();
    ASSERT_TRUE(r.isString());
    EXPECT_EQ(r.as<xtal::String>()->str(), "alive");
    // The request ran when run() returned: the 100 cycles and x are gone.
    EXPECT_LE(env.liveObjects(), before + 1);
}

TEST(Collector, HandlesReleasedAfterShutdownDoNothing) {
    Value array, text, fn, fiber;
    {
        Environment env;
        Value code = env.compile(
            "a: [\"x\"]; a.push_back(a); fun f(){ return a; } fiber g(){ yield a; yield 2; }");
        ASSERT_TRUE(env.run(code));
        array = *env.findMember(code, "a");
        fn = *env.findMember(code, "f");
        fiber = *env.findMember(code, "g");
        ASSERT_TRUE(env.call(fiber, nullptr, 0));
        text = env.makeString("held");
    }
    // Emptied by the shutdown; still safe to look at and to release.
    EXPECT_TRUE(array.is(xtal::ObjType::Array));
    EXPECT_EQ(array.as<xtal::Array>()->size(), 0u);
    Value copy = array;
    array = Value();
    copy = Value();
    text = Value();
    fn = Value();
    fiber = Value();
}

} // namespace
