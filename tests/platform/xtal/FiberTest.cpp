/*
 * Tables of language scripts for fibers run through the shared ScriptCase fixture, plus one
 * host-side test that drives a fiber from C++. Each case holds a name, the source, the expected
 * printed output, and a last string that is empty when the script should run cleanly or holds an
 * error code such as XRE1013 when it should fail. The host test compiles and runs a script, looks
 * up the fiber it defines, and calls it once per simulated frame, the way a game loop would.
 */
#include "ScriptRunner.h"

#include "platform/xtal/Environment.h"

#include <gtest/gtest.h>

namespace {

using xtaltest::Case;
using xtaltest::caseName;
using xtaltest::runScript;
using xtaltest::ScriptCase;

// A fiber call resumes it where it last yielded, and the argument becomes the value of that yield.
// In yield_value_is_the_resume_argument, f() yields 1; f(2) sets a=2 and yields 20; f(3) sets b=3
// and returns 5. Once a fiber has returned or thrown, further calls give undefined, and reset()
// starts it over. The failing cases check that yield is rejected outside a fiber, in a plain
// function, or across a native to_s call, and that a fiber cannot resume itself.
const Case cases[] = {
    {"resumed_four_times",
     "fiber f(c){ yield 1; yield c; return true; } "
     "println(f(7)); println(f(8)); println(f(9)); println(f(10));",
     "1\n7\ntrue\nundefined\n", ""},
    {"yield_value_is_the_resume_argument",
     "fiber f(){ a: yield 1; b: yield a * 10; return a + b; } "
     "println(f()); println(f(2)); println(f(3)); println(f(4));",
     "1\n20\n5\nundefined\n", ""},
    {"yield_without_value_and_resume_without_argument",
     "fiber f(){ x: yield; println(x); } println(f()); f();", "undefined\nundefined\n", ""},
    {"literal", "g: fiber{ i: 0; while(true){ yield i; i += 2; } }; g(); g(); println(g());",
     "4\n", ""},
    {"locals_and_loops_survive",
     "fiber f(n){ s: 0; for(i: 0; i < n; ++i){ s += i; yield s; } } "
     "r: \"\"; for(k: 0; k < 5; ++k){ r ~= f(4) ~ \",\"; } println(r);",
     "0,1,3,6,undefined,\n", ""},
    {"yield_from_nested_function",
     "fun inner(v){ yield v; yield v + 1; return v + 2; } "
     "fiber f(){ x: inner(10); yield x; return \"end\"; } "
     "println(f()); println(f()); println(f()); println(f()); println(f());",
     "10\n11\n12\nend\nundefined\n", ""},
    {"nested_call_deep_in_the_fiber",
     "fun deep(n){ if(n == 0){ yield \"bottom\"; return 0; } return deep(n - 1) + 1; } "
     "fiber f(){ return deep(500); } println(f()); println(f()); println(f());",
     "bottom\n500\nundefined\n", ""},
    {"fiber_resumes_another",
     "fiber a(){ yield 1; yield 2; yield 3; } fiber b(){ yield a() * 100; yield a() * 100; } "
     "println(b()); println(a()); println(b());",
     "100\n2\n300\n", ""},
    {"try_inside_survives_a_yield",
     "fiber f(){ try{ yield 1; throw \"x\"; } catch(e){ yield \"caught \" ~ e; } return 3; } "
     "println(f()); println(f()); println(f());",
     "1\ncaught x\n3\n", ""},
    {"exception_ends_the_fiber",
     "fiber f(){ yield 1; throw \"boom\"; } f(); try{ f(); } catch(e){ println(e); } "
     "println(f()); println(f.is_alive);",
     "boom\nundefined\nfalse\n", ""},
    {"is_alive_and_reset",
     "fiber f(){ yield 1; } println(f.is_alive); f(); f(); println(f.is_alive); f.reset(); "
     "println(f());",
     "true\nfalse\n1\n", ""},
    {"method_fiber_sees_this",
     "class A{ _n: 5; fiber step(){ yield _n; _n += 1; yield _n; } } a: A(); "
     "println(a.step()); println(a.step());",
     "5\n6\n", ""},
    {"captures_outer_locals",
     "fun make(){ n: 0; return fiber{ while(true){ n += 1; yield n; } }; } g: make(); g(); "
     "println(g());",
     "2\n", ""},
    {"discarded_resume_keeps_state", "fiber f(){ yield 1; yield 2; } f(); println(f());", "2\n",
     ""},
    {"class_of_fiber", "fiber f(){} println(f.class === Fiber);", "true\n", ""},
    {"yield_outside_fiber", "yield 1;", "", "XRE1013"},
    {"yield_in_plain_function", "fun f(){ yield 1; } f();", "", "XRE1013"},
    {"yield_across_native_call",
     "class A{ to_s(){ yield 1; return \"a\"; } } fiber f(){ yield \"\" ~ A(); } f();", "",
     "XRE1013"},
    {"resume_running_fiber", "fiber f(){ f(); } f();", "", "XRE1005"},
};


// caseName turns each case's first field into the test's name under the Fiber prefix.
INSTANTIATE_TEST_SUITE_P(Fiber, ScriptCase, testing::ValuesIn(cases),
                         caseName);

TEST(FiberHost, HostResumesAStageFiberOncePerFrame) {
    xtal::Environment env;
    xtal::Value code = env.compile("fiber OnStage(){ for(i: 0; i < 3; ++i){ yield i; } }");
    // Streaming exceptionText means a failed run reports the script's own error.
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    const xtal::Value* stage = env.findMember(code, "OnStage");
    ASSERT_NE(stage, nullptr);
    xtal::Value fiber = *stage;
    // isFiber must tell the fiber value apart from the compiled code that holds it.
    ASSERT_TRUE(xtal::Environment::isFiber(fiber));
    EXPECT_FALSE(xtal::Environment::isFiber(code));
    std::string seen;
    for (int frame = 0; frame < 5; ++frame) {
        // OnStage declares no parameters, so the frame number has no effect on what it yields.
        xtal::Value arg = xtal::Value::integer(frame);
        xtal::Value r;
        ASSERT_TRUE(env.call(fiber, &arg, 1, &r)) << env.exceptionText();
        // Int results are recorded as digits and undefined as "u"; "?" marks anything else so that
        // it shows up as a mismatch.
        seen += r.isInt() ? std::to_string(r.asInt()) : r.isUndefined() ? "u" : "?";
    }
    // Frames 0 to 2 get yields 0, 1 and 2. Frame 3 leaves the loop and the fiber ends without a
    // return, giving undefined. Frame 4 calls a fiber that has already ended, which also gives
    // undefined.
    EXPECT_EQ(seen, "012uu");
}

} // namespace
