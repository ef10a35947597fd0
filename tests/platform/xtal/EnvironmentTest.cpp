#include "platform/xtal/Environment.h"
#include "ScriptRunner.h"
#include "platform/xtal/Array.h"
#include "platform/xtal/Error.h"
#include "platform/xtal/Map.h"
#include "platform/xtal/String.h"
#include "support/AddressSpace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using xtal::Environment;
using xtal::Value;

struct Env : testing::Test {
    Environment env;
    std::string out;
    void SetUp() override {
        env.setOutput([this](std::string_view s) { out += s; });
    }
};

// A string literal's String knows where it is written while its code lives, whatever holds
// it: the file and the line of its first use in its function, and whether that function uses
// it on other lines. A string built at run time has no place; once its code is freed, a
// literal kept elsewhere has none either, so a string made later at its address has none.
TEST_F(Env, AStringLiteralKnowsItsPlaceWhileItsCodeLives) {
    Value code = env.compile("kept: [\"once\"];\n"
                             "fun f(){\n"
                             "    a: \"twice\";\n"
                             "    return [a, \"twice\", \"once\", \"bu\" ~ \"ilt\"];\n"
                             "}\n"
                             "r: f();\n",
                             "places.xtal");
    ASSERT_FALSE(code.isNull());
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    const Value kept = env.findMember(code, "kept")->as<xtal::Array>()->items()[0];
    const auto& made = env.findMember(code, "r")->as<xtal::Array>()->items();
    const xtal::LiteralPlaces::Place* once = env.literalPlace(kept);
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->code->file(), "places.xtal");
    EXPECT_EQ(once->line, 1);
    EXPECT_FALSE(once->several);
    const xtal::LiteralPlaces::Place* twice = env.literalPlace(made[0]);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice, env.literalPlace(made[1])); // one constant of f
    EXPECT_EQ(twice->line, 3);
    EXPECT_TRUE(twice->several);
    // The same text in another function is another literal.
    ASSERT_NE(env.literalPlace(made[2]), nullptr);
    EXPECT_EQ(env.literalPlace(made[2])->line, 4);
    EXPECT_EQ(env.literalPlace(made[3]), nullptr);
    EXPECT_EQ(env.literalPlace(Value::integer(1)), nullptr);
    code = Value();
    env.collect();
    EXPECT_EQ(env.literalPlace(kept), nullptr);
}

TEST_F(Env, NameDefinedOnCodeAfterCompilingIsSeenAtRunTime) {
    Value code = env.compile("fun show(){ println(later); } show();");
    ASSERT_FALSE(code.isNull());
    env.defineMember(code, "later", Value::integer(42));
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    EXPECT_EQ(out, "42\n");
}

TEST_F(Env, HostCallsCallbackByNameAfterRunning) {
    Value code = env.compile("count: 0; fun OnTick(n){ count += n; return count; }");
    ASSERT_TRUE(env.run(code));
    const Value* cb = env.findMember(code, "OnTick");
    ASSERT_NE(cb, nullptr);
    Value fn = *cb;
    Value args[] = {Value::integer(5)};
    Value r;
    ASSERT_TRUE(env.call(fn, args, 1, &r));
    ASSERT_TRUE(env.call(fn, args, 1, &r));
    EXPECT_TRUE(r.isInt());
    EXPECT_EQ(r.asInt(), 10);
    EXPECT_EQ(env.findMember(code, "Missing"), nullptr);
}

TEST_F(Env, CompileErrorGivesFileLineColumnAndNull) {
    Value code = env.compile("x: 1;\nfun f({ }\n", "stage.xtal");
    EXPECT_TRUE(code.isNull());
    ASSERT_EQ(env.errors().size(), 1u);
    EXPECT_EQ(env.errors()[0].line, 2);
    EXPECT_EQ(env.errors()[0].column, 7);
    EXPECT_EQ(env.errors()[0].text().rfind("stage.xtal:2:7: XCE1001: ", 0), 0u)
        << env.errors()[0].text();
}

TEST_F(Env, RunTimeErrorCarriesCodeFileAndLine) {
    Value code = env.compile("x: 1;\n\ny: x / 0;\n", "a.xtal");
    ASSERT_FALSE(env.run(code));
    EXPECT_EQ(env.exceptionCode(), xtal::err::ZeroDivision);
    EXPECT_EQ(env.exceptionText().rfind("a.xtal:3: XRE1002: ", 0), 0u) << env.exceptionText();
}

TEST_F(Env, GlobalsAreSeenAndShadowedByTopLevel) {
    env.defineGlobal("LIMIT", Value::integer(3));
    Value code = env.compile("println(LIMIT); LIMIT: 7; println(LIMIT);");
    ASSERT_TRUE(env.run(code));
    EXPECT_EQ(out, "3\n7\n");
}

xtal::Value twice(xtal::VM&, const Value&, const Value* args, int, void*) {
    if (!args[0].isInt()) throw xtal::ScriptError{xtal::err::ArgumentType, "not an int"};
    return Value::integer(args[0].asInt() * 2);
}

TEST_F(Env, NativeFunctionErrorsAreCatchableScriptErrors) {
    env.defineGlobal("twice", env.makeNative("twice", twice, 1, 1));
    Value code = env.compile(
        "println(twice(4)); try { twice(\"a\"); } catch(e) { println(e.code); } twice();");
    ASSERT_FALSE(env.run(code));
    EXPECT_EQ(out, "8\nXRE1001\n");
    EXPECT_EQ(env.exceptionCode(), xtal::err::ArgumentCount);
}

xtal::Value callBack(xtal::VM& vm, const Value&, const Value* args, int, void*) {
    Value arg = Value::integer(1);
    return vm.call(args[0], Value(), &arg, 1);
}

TEST_F(Env, NativeCallingBackIntoScriptPassesErrorsThrough) {
    env.defineGlobal("callBack", env.makeNative("callBack", callBack, 1, 1));
    Value code = env.compile(
        "println(callBack(fun(x){ return x + 1; }));"
        "try { callBack(fun(x){ throw \"inner\"; }); } catch(e) { println(\"caught \" ~ e); }"
        "fun deep(x){ return callBack(deep); } deep(0);");
    ASSERT_FALSE(env.run(code));
    EXPECT_EQ(out, "2\ncaught inner\n");
    EXPECT_EQ(env.exceptionCode(), xtal::err::StackOverflow);
}

xtal::Value exhausted(xtal::VM&, const Value&, const Value*, int, void*) {
    throw std::bad_alloc();
}

TEST_F(Env, NativeOutOfMemoryIsAScriptErrorForTheHost) {
    Value fn = env.makeNative("exhausted", exhausted, 0, 0);
    EXPECT_FALSE(env.call(fn, nullptr, 0));
    EXPECT_EQ(env.exceptionCode(), xtal::err::Overflow);
    env.defineGlobal("exhausted", fn);
    Value code = env.compile("try { exhausted(); } catch(e) { println(e.code); }");
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    EXPECT_EQ(out, "XRE1011\n");
}

TEST_F(Env, CodeCanRunAgainAfterAnError) {
    Value code = env.compile("fun f(x){ return 10 / x; }");
    ASSERT_TRUE(env.run(code));
    Value fn = *env.findMember(code, "f");
    Value zero = Value::integer(0), two = Value::integer(2);
    EXPECT_FALSE(env.call(fn, &zero, 1));
    Value r;
    ASSERT_TRUE(env.call(fn, &two, 1, &r));
    EXPECT_EQ(r.asInt(), 5);
}

// The message an Exception subclass gives in its initialize is the one the host reports.
TEST_F(Env, HostReportsTheMessageAnExceptionSubclassInitialized) {
    std::vector<std::string> failures;
    env.setFailureSink([&](std::string_view s) { failures.emplace_back(s); });
    Value code = env.compile(
        "class Fault(Exception){\n"
        "  initialize(what){ Exception::initialize(\"fault: \" ~ what); }\n"
        "}\n"
        "fun OnTick(){\n"
        "  throw Fault(\"gear\");\n"
        "}",
        "unit.xtal");
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    EXPECT_TRUE(env.callback(env.member(code, "OnTick"), "OnTick").isUndefined());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "OnTick: unit.xtal:5: XRE1000: fault: gear");
}

// A callback asked to note a list's end notes only an index its own body reads past the end of
// a list of names (Strings only, or none), that exception itself ending the call; any other
// error, an index read in a function it calls, past another array, before the start of a list
// (a negative index out of range), or a write, is reported.
TEST_F(Env, ACallbackNotesOnlyAnIndexItsOwnBodyReadsPastAListOfNames) {
    std::vector<std::string> failures;
    env.setFailureSink([&](std::string_view s) { failures.emplace_back(s); });
    struct SCase {
        const char* body; // of f
        bool listEnd;
    };
    const SCase cases[] = {
        {"return names[2];", true},
        {"return [][0];", true},
        {"return names[-3];", false},
        {"return [][-1];", false},
        {"try { names[2]; } catch(e) { throw e; }", true},
        {"return nums[2];", false},
        {"return mixed[2];", false},
        {"return g();", false},
        {"try { names[2]; } catch(e) { } return [].pop_back();", false},
        {"try { names[2]; } catch(e) { } return g();", false},
        {"names[2] = \"c\";", false},
        {"throw null;", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.body);
        Value code = env.compile(std::string("names: [\"a\", \"b\"];\n"
                                             "nums: [1, 2];\n"
                                             "mixed: [\"a\", 1];\n"
                                             "fun g(){ return names[2]; }\n"
                                             "fun f(){ ") +
                                     c.body + " }\n",
                                 "unit.xtal");
        ASSERT_TRUE(env.run(code)) << env.exceptionText();
        failures.clear();
        bool listEnd = false;
        EXPECT_TRUE(env.callback(env.member(code, "f"), "f", nullptr, 0, &listEnd).isUndefined());
        EXPECT_EQ(listEnd, c.listEnd);
        EXPECT_EQ(failures.size(), c.listEnd ? 0u : 1u);
        // Not asked, it is reported.
        failures.clear();
        EXPECT_TRUE(env.callback(env.member(code, "f"), "f").isUndefined());
        EXPECT_EQ(failures.size(), 1u);
    }
}

// An uncaught exception whose class has its own to_s is reported by that text, as println
// gives it.
TEST_F(Env, HostReportsAnExceptionByItsOwnToS) {
    std::vector<std::string> failures;
    env.setFailureSink([&](std::string_view s) { failures.emplace_back(s); });
    Value code = env.compile("class Fault(Exception){ to_s(){ return \"fault in the gear\"; } }\n"
                             "fun OnTick(){ throw Fault(\"gear\"); }",
                             "unit.xtal");
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    EXPECT_TRUE(env.callback(env.member(code, "OnTick"), "OnTick").isUndefined());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "OnTick: fault in the gear");
}

TEST(EnvironmentTeardown, FreesCyclesAndLongChains) {
    Environment env;
    Value code = env.compile(
        "class Node{ _next: null; set(n){ _next = n; } } a: Node(); b: Node(); a.set(b); b.set(a);"
        "head: null; for(i: 0; i < 100000; ++i){ head = [head]; } head = null;"
        "fun loop(){ return loop; }");
    // Dropping the chain's head frees it without deep native recursion; the cycle goes with
    // the heap (the sanitizer build checks that nothing leaks).
    ASSERT_TRUE(env.run(code));
}

} // namespace

namespace {

TEST(EnvironmentLimits, StepLimitStopsEndlessLoopsAndCalls) {
    Environment env;
    for (const char* src : {"while(true){ }", "for(i: 0; ; ++i){ }", "fun f(){ return f(); } f();",
                            "i: 0; while(i < 10){ i = i; }"}) {
        Value code = env.compile(src);
        ASSERT_FALSE(code.isNull()) << src;
        env.vm().setStepLimit(1000);
        EXPECT_FALSE(env.run(code)) << src;
        EXPECT_EQ(env.exceptionCode(), xtal::err::StepLimit) << src;
    }
}

// A string key costs steps for its length on every map access, in each form the compiler
// gives it (operands on the stack, operands in locals, locals in cells): 300 accesses with a
// 1 MiB key use up a budget that 300 with a one-character key leave almost whole.
TEST(EnvironmentLimits, LongStringKeysChargeEveryMapAccess) {
    const char* const accesses[] = {
        "v: m[k];",
        "m[k] = v;",
        "m[k] += 1;",
        "v: [m][0][k ~ \"\"];",
        "m.erase(k);",
        "m.erase(k); m[k] = v;",
        "g: fun(){ return m[k]; }; v = m[k];",
        "g: fun(){ return m[k]; }; m[k] = v;",
    };
    for (const char* access : accesses) {
        for (bool longKey : {false, true}) {
            std::string src = std::string("fun t(){ k: \"x\"; ") +
                              (longKey ? "for(j: 0; j < 20; ++j){ k ~= k; } " : "") +
                              "m: [:]; v: 1; m[k] = v; for(i: 0; i < 300; ++i){ " + access +
                              " } return m.size(); } t();";
            Environment env;
            Value code = env.compile(src);
            ASSERT_FALSE(code.isNull()) << src;
            env.vm().setStepLimit(1000000);
            if (longKey) {
                EXPECT_FALSE(env.run(code)) << src;
                EXPECT_EQ(env.exceptionCode(), xtal::err::StepLimit) << src;
            } else {
                EXPECT_TRUE(env.run(code)) << src << ": " << env.exceptionText();
            }
        }
    }
}

// `m.erase(k); m[k] = v;` pays what it pays as two statements: the least budget that runs it
// is that of the same loop storing a string literal (the same instructions, but a store the
// erase does not take over), for short and long string keys and an int key.
TEST(EnvironmentLimits, EraseThenStoreOfTheSameKeyPaysForBoth) {
    auto leastBudget = [](const std::string& src) {
        Environment env;
        Value code = env.compile(src);
        EXPECT_FALSE(code.isNull()) << src;
        std::uint64_t lo = 1, hi = 1 << 24;
        while (lo < hi) {
            std::uint64_t mid = (lo + hi) / 2;
            env.vm().setStepLimit(mid);
            if (env.run(code)) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    };
    for (const char* key : {"k: \"x\";", "k: 5;", "k: \"x\"; for(j: 0; j < 12; ++j){ k ~= k; }"}) {
        std::string head = std::string("fun t(){ ") + key +
                           " m: [:]; v: 1; m[k] = v; for(i: 0; i < 30; ++i){ m.erase(k); m[k] = ";
        std::string tail = "; } return m.size(); } t();";
        EXPECT_EQ(leastBudget(head + "v" + tail), leastBudget(head + "\"s\"" + tail)) << key;
    }
}

// Catching XRE1014 does not switch the limit off: every further step raises again until the
// host sets a new limit. The loops are bounded, so a regression ends too (it prints "end").
TEST(EnvironmentLimits, StepLimitStaysExceededUntilTheHostSetsANewOne) {
    Environment env;
    std::string out;
    env.setOutput([&](std::string_view s) { out += s; });
    const char* sources[] = {
        "for(k: 0; k < 3; ++k){ try { for(i: 0; i < 100000; ++i){ } } catch(e){ println(e.code); } "
        "} println(\"end\");",
        "fun f(){ return f(); } for(k: 0; k < 3; ++k){ try { f(); } catch(e){ println(e.code); } "
        "} println(\"end\");",
        "fun g(){ try { for(i: 0; i < 100000; ++i){ } } catch(e){ println(e.code); } return 1; } "
        "g(); g(); println(\"end\");",
    };
    for (const char* src : sources) {
        Value code = env.compile(src);
        ASSERT_FALSE(code.isNull()) << src;
        out.clear();
        env.vm().setStepLimit(1000);
        EXPECT_FALSE(env.run(code)) << src;
        EXPECT_EQ(env.exceptionCode(), xtal::err::StepLimit) << src;
        EXPECT_EQ(out, "XRE1014\n") << src;
    }
    // Still exceeded for the next host call; a new limit, or none, lets scripts run again.
    Value loop = env.compile("s: 0; for(i: 0; i < 500; ++i){ s += i; } println(s);");
    out.clear();
    EXPECT_FALSE(env.run(loop));
    EXPECT_EQ(env.exceptionCode(), xtal::err::StepLimit);
    env.vm().setStepLimit(10000);
    EXPECT_TRUE(env.run(loop)) << env.exceptionText();
    env.vm().setStepLimit(0);
    EXPECT_TRUE(env.run(loop)) << env.exceptionText();
    EXPECT_TRUE(env.run(loop)) << env.exceptionText();
    EXPECT_EQ(out, "124750\n124750\n124750\n");
}

TEST(EnvironmentLimits, PrintingSelfContainingAndHugeContainersIsBounded) {
    Environment env;
    std::string out;
    env.setOutput([&](std::string_view s) { out += s; });
    Value code =
        env.compile("a: [1]; a.push_back(a); m: [:]; m[\"me\"] = m; println(a); println(m);"
                    "x: []; for(i: 0; i < 30; ++i){ x = [x, x]; } try { println(x); } "
                    "catch(e) { println(e.code); }");
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    EXPECT_EQ(out, "[1, [...]]\n[\"me\": [...]]\nXRE1011\n");
}

} // namespace

namespace {

TEST(EnvironmentLimits, HugeFramesAndArgumentListsAreRefusedCleanly) {
    Environment env;
    std::string src = "fun f(n){ ";
    for (int i = 0; i < 1000; ++i) src += "v" + std::to_string(i) + ": n; ";
    src += "return f(n + 1); } f(0);";
    Value code = env.compile(src);
    ASSERT_FALSE(code.isNull());
    EXPECT_FALSE(env.run(code));
    EXPECT_EQ(env.exceptionCode(), xtal::err::StackOverflow);

    std::string call = "f(";
    for (int i = 0; i < 70000; ++i) call += "1,";
    call += "1);";
    EXPECT_TRUE(env.compile(call).isNull());
}

// A thrown object whose to_s fails in its own body is named with the error of that to_s,
// whatever kind of failure it is.
TEST(EnvironmentErrors, ThrownObjectWhoseToSFailsGivesCodeAndMessage) {
    const struct {
        const char* body;
        const char* code;
    } cases[] = {
        {"return [][3];", "XRE1010"},
        {"yield 1; return \"x\";", "XRE1013"},
        {"while(true){ } return \"x\";", "XRE1014"},
        {"return 5;", "XRE1001"},
        {"throw \"plain\";", "XRE1000"},
    };
    for (const auto& c : cases) {
        Environment env;
        env.vm().setStepLimit(100000);
        Value code = env.compile(std::string("class W{ to_s(){ ") + c.body + " } } throw W();");
        ASSERT_FALSE(code.isNull()) << c.body;
        ASSERT_FALSE(env.run(code));
        std::string want = std::string("<instance of W> (") + c.code + ": ";
        std::string text = env.exceptionText();
        EXPECT_EQ(text.rfind(want, 0), 0u) << c.body << " gave " << text;
        EXPECT_EQ(text.back(), ')') << text;
    }
}

// A host function that runs a script callback through the environment, as the game's bound
// functions do (the environment's stored exception is replaced by the call).
Value hostRuns(xtal::VM& vm, const Value&, const Value* args, int, void*) {
    vm.env().call(args[0], nullptr, 0);
    return Value();
}

// The text of a thrown container whose items' to_s call the host, which runs a script again:
// the thrown value is the stored exception's only reference, and stays whole while its text is
// made.
TEST(EnvironmentErrors, TextOfAThrownContainerOutlivesAHostCallFromItsItems) {
    const struct {
        const char* thrown;
        const char* text;
    } cases[] = {
        {"fun made(){ m: [:]; m[K()] = 1; m[2] = K(); return m; } throw made();",
         "[k: 1, 2: k]"},
        {"throw [K(), 1, K()];", "[k, 1, k]"},
        {"throw [[K(): [K()]]];", "[[k: [k]]]"},
    };
    for (const char* callback : {"fun(){ }", "fun(){ throw [1, 2]; }"}) {
        for (const auto& c : cases) {
            Environment env;
            env.defineGlobal("host", env.makeNative("host", hostRuns, 1, 1));
            std::string src = std::string("class K{ to_s(){ host(") + callback +
                              "); return \"k\"; } }\n" + c.thrown;
            Value code = env.compile(src);
            ASSERT_FALSE(code.isNull()) << src;
            ASSERT_FALSE(env.run(code));
            EXPECT_EQ(env.exceptionText(), c.text) << src;
            // The stored exception is still the thrown one.
            EXPECT_EQ(env.exceptionText(), c.text) << src;
        }
    }
}

// Each XRE1011 a script catches is its own: a later one, or initialize on a caught one,
// changes nothing the script holds.
TEST(EnvironmentErrors, OutOfMemoryExceptionsAreNotShared) {
    Environment env;
    env.setMemoryLimit(std::size_t(8) << 20);
    std::string out;
    env.setOutput([&](std::string_view s) { out += s; });
    Value code =
        // Bounded: past the limit (were it not kept) they end by themselves, in 32 MiB.
        env.compile("fun fillA(){ a: []; for(i: 0; i < 2000000; ++i){ a.push_back(1); } }\n"
                    "fun fillB(){ b: []; for(i: 0; i < 2000000; ++i){ b.push_back(1); } }\n"
                    "first: null;\n"
                    "try { fillA(); } catch(e){ first = e; }\n"
                    "first.initialize(\"changed\");\n"
                    "try { fillB(); } catch(e){\n"
                    "  println(e.code, \" \", e === first, \" \", e.message == \"changed\",\n"
                    "          \" \", first.line, \" \", e.line);\n"
                    "}\n",
                    "oom.xtal");
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    EXPECT_EQ(out, "XRE1011 false false 1 2\n");
}

// The step budget used up before a host call starts: the error names the called function.
TEST(EnvironmentErrors, StepLimitAtTheStartOfAHostCallIsPlacedAtTheCallee) {
    Environment env;
    Value code =
        env.compile("spin: fun(){ while(true){ } };\n\nfun later(){ return 1; }\n", "budget.xtal");
    ASSERT_TRUE(env.run(code));
    env.vm().setStepLimit(1000);
    EXPECT_FALSE(env.call(*env.findMember(code, "spin"), nullptr, 0));
    EXPECT_FALSE(env.call(*env.findMember(code, "later"), nullptr, 0));
    EXPECT_EQ(env.exceptionCode(), xtal::err::StepLimit);
    EXPECT_EQ(env.exceptionText().rfind("budget.xtal:3: XRE1014: ", 0), 0u) << env.exceptionText();
}

// A script that hoards memory meets the heap's own limit (the default one here) long before
// the machine's: XRE1011, and after a collection the next call runs. The step limit only
// stops a run that the memory limit failed to stop.
TEST(EnvironmentLimits, HoardingScriptMeetsTheHeapLimit) {
    const struct {
        std::size_t limit; // 0: the default
        const char* fill;
    } cases[] = {
        {0, "fun fill(){ s: \"x\"; for(i: 0; i < 18; ++i){ s ~= s; } keep: []; "
            "while(true){ keep.push_back(s ~ \"\"); } }"},
        {std::size_t(8) << 20, "fun fill(){ keep: []; while(true){ keep.push_back(1); } }"},
        {std::size_t(8) << 20, "fun fill(){ keep: [:]; i: 0; while(true){ keep[i] = i; ++i; } }"},
        {std::size_t(8) << 20,
         "class P{ _o: null; set(o){ _o = o; } } "
         "fun fill(){ keep: []; while(true){ a: P(); b: P(); a.set(b); b.set(a); "
         "keep.push_back(a); } }"},
    };
    for (const auto& c : cases) {
        Environment env;
        if (c.limit) env.setMemoryLimit(c.limit);
        Value code = env.compile(std::string(c.fill) +
                                 " fun small(){ return Array(1000).size() + [1, 2].size(); }");
        ASSERT_TRUE(env.run(code)) << env.exceptionText();
        env.vm().setStepLimit(16000000);
        EXPECT_FALSE(env.call(*env.findMember(code, "fill"), nullptr, 0)) << c.fill;
        EXPECT_EQ(env.exceptionCode(), xtal::err::Overflow)
            << c.fill << ": " << env.exceptionText();
        env.collect();
        env.vm().setStepLimit(16000000);
        Value r;
        ASSERT_TRUE(env.call(*env.findMember(code, "small"), nullptr, 0, &r))
            << c.fill << ": " << env.exceptionText();
        EXPECT_EQ(r.asInt(), 1002);
    }
}

// What exceptions and suspended fibers keep counts against the heap: their texts (a message
// given at construction, by a subclass, or by initialize) and a fiber's saved frames and
// values. Keeping 64 of them (a megabyte each) meets an 8 MiB limit.
TEST(EnvironmentLimits, ExceptionTextsAndSuspendedFibersCountAgainstTheHeap) {
    const char* const keepers[] = {
        "fun make(){ return Exception(big); }",
        "class E(Exception){} fun make(){ return E(big); }",
        "fun make(){ e: Exception(); e.initialize(big); return e; }",
        ("fun deep(n){ if(n == 0){ yield 0; return 0; } return deep(n - 1) + 1; } "
         "fun make(){ f: fiber{ deep(5000); }; f(); return f; }"),
    };
    for (const char* keeper : keepers) {
        Environment env;
        env.setMemoryLimit(std::size_t(8) << 20);
        Value code = env.compile(std::string(keeper) +
                                 " big: \"x\"; for(i: 0; i < 20; ++i){ big ~= big; }"
                                 " keep: []; for(i: 0; i < 64; ++i){ keep.push_back(make()); }");
        ASSERT_FALSE(code.isNull()) << keeper;
        env.vm().setStepLimit(16000000);
        EXPECT_FALSE(env.run(code)) << keeper;
        EXPECT_EQ(env.exceptionCode(), xtal::err::Overflow)
            << keeper << ": " << env.exceptionText();
    }
}

// Text made and dropped again and again reuses memory already touched: 20 formats of 15 MiB
// that fail at their end (a budget's worth of such calls is otherwise mostly page faults), and
// 20 each() of 1 MiB (2^20 characters in a 16 MiB list), fault in their pages about once. The
// sanitizer's allocator keeps freed memory apart on purpose.
#if !defined(__SANITIZE_ADDRESS__)
TEST(EnvironmentLimits, TextMadeAndDroppedAgainReusesItsMemory) {
    const char* const cases[] = {
        // Each round writes 30 MiB (7,680 pages) into text it then drops.
        "mb: \"a\"; for(i: 0; i < 20; ++i){ mb ~= mb; } "
        "bad: %f\"%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%q\"; "
        "fun again(){ for(i: 0; i < 20; ++i){ try { bad(mb, mb, mb, mb, mb, mb, mb, mb, mb, mb, "
        "mb, mb, mb, mb, mb); } catch(e){ } } }",
        // Each round hands out 2^20 characters (4,096 pages of list).
        "mb: \"abcdefg,\"; for(i: 0; i < 17; ++i){ mb ~= mb; } "
        "fun again(){ for(i: 0; i < 20; ++i){ mb.each(); } }",
    };
    for (const char* source : cases) {
        Environment env;
        Value code = env.compile(source);
        ASSERT_TRUE(env.run(code)) << env.exceptionText();
        Value again = *env.findMember(code, "again");
        ASSERT_TRUE(env.call(again, nullptr, 0)) << env.exceptionText();
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        ASSERT_TRUE(env.call(again, nullptr, 0)) << env.exceptionText();
        getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_minflt - before.ru_minflt, 10000) << source;
    }
}
#endif

// each() of 2^20 one-byte characters makes no string for each: it hands out the one string of
// each byte, so what it leaves alive is its list (and at most one string per byte value). The
// test above counts page faults after a warm-up call, which a string made per character
// would still pass once the allocator keeps their memory.
TEST(EnvironmentLimits, EachHandsOutTheOneStringOfEachByte) {
    Environment env;
    Value code = env.compile("mb: \"abcdefg,\"; for(i: 0; i < 17; ++i){ mb ~= mb; } "
                             "chars: null; fun take(){ chars = mb.each(); return chars.size; }");
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    env.collect();
    const std::size_t before = env.liveObjects();
    Value size;
    ASSERT_TRUE(env.call(*env.findMember(code, "take"), nullptr, 0, &size)) << env.exceptionText();
    EXPECT_EQ(size.asInt(), 1 << 20);
    EXPECT_LT(env.liveObjects() - before, 300u);
}

// A closure counts the cells it captured: 4096 closures over the same 256 variables (4 KiB of
// captured cells each) meet an 8 MiB limit.
TEST(EnvironmentLimits, ClosuresCountTheirCapturedCells) {
    std::string locals, sum;
    for (int i = 0; i < 256; ++i) {
        locals += "a" + std::to_string(i) + ": " + std::to_string(i) + "; ";
        sum += (i ? " + a" : "a") + std::to_string(i);
    }
    Environment env;
    env.setMemoryLimit(std::size_t(8) << 20);
    Value code = env.compile("made: 0; fun fill(){ " + locals +
                             "keep: []; for(i: 0; i < 4096; ++i){ keep.push_back(fun(){ return " +
                             sum + "; }); made = made + 1; } return keep[0](); }");
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    env.vm().setStepLimit(16000000);
    EXPECT_FALSE(env.call(*env.findMember(code, "fill"), nullptr, 0));
    EXPECT_EQ(env.exceptionCode(), xtal::err::Overflow) << env.exceptionText();
    const Value* made = env.findMember(code, "made");
    ASSERT_TRUE(made && made->isInt());
    EXPECT_LE(made->asInt(), 2048);
}

// Calls code's work() under the budget: it must stop with XRE1014 after at most budget / cost
// + 1 rounds (counted in code's `done`; cost 0: not counted). Answers the rounds.
int stoppedRounds(Environment& env, const Value& code, const std::string& work,
                  std::uint64_t budget, std::size_t cost) {
    env.vm().setStepLimit(budget);
    EXPECT_FALSE(env.call(*env.findMember(code, "work"), nullptr, 0)) << work;
    EXPECT_EQ(env.exceptionCode(), xtal::err::StepLimit) << work << ": " << env.exceptionText();
    if (cost == 0) return 0;
    const Value* done = env.findMember(code, "done");
    EXPECT_TRUE(done && done->isInt()) << work;
    if (!done || !done->isInt()) return 0;
    EXPECT_LE(static_cast<std::uint64_t>(done->asInt()), budget / cost + 1) << work.substr(0, 120);
    return done->asInt();
}

// Built-ins that loop over script data, and steps of the VM that do more than a step's worth
// of work, pay for it in steps before doing it. A row with a cost per round repeats its work
// in a loop that counts its rounds in `done`: under the row's budget it must stop with
// XRE1014 after at most budget / cost + 1 rounds (the last may be cut short), so the time a
// call takes stays proportional to its budget. A row without one does its work in one call
// over half a million elements that the budget cannot pay for.
TEST(EnvironmentLimits, BuiltinsPayForTheirWorkInSteps) {
    const std::string bulk =
        "text: \"a,\"; for(i: 0; i < 19; ++i){ text ~= text; } "
        "items: Array(1 << 19); map: [:]; for(i: 0; i < (1 << 19); ++i){ map[i] = i; } "
        "form: %f\"%s\"; ";
    // Two equal strings of 64 KiB (1024 steps of text each) that are not the same object.
    const std::string twin = "t: \"a\"; for(i: 0; i < 16; ++i){ t ~= t; } u: t ~ \"\"; ";
    auto repeat = [](const std::string& piece, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += piece;
        return s;
    };
    std::string params, named;
    for (int i = 0; i < 2000; ++i) {
        params += (i ? ", p" : "p") + std::to_string(i);
        named += (i ? ", p" : "p") + std::to_string(i) + ": 1";
    }
    // 200 locals that the closures of the rows below capture, and 17 map entries.
    std::string cells, seventeen;
    for (int i = 0; i < 200; ++i)
        cells += "a" + std::to_string(i) + ": " + std::to_string(i) + "; ";
    for (int i = 0; i < 17; ++i) seventeen += (i ? ", " : "") + std::to_string(i) + ": 1";
    auto sum = [](int n) {
        std::string s = "a0";
        for (int i = 1; i < n; ++i) s += " + a" + std::to_string(i);
        return s;
    };
    std::string chain = "class B0{ } ";
    for (int i = 1; i < 50; ++i)
        chain += "class B" + std::to_string(i) + "(B" + std::to_string(i - 1) + "){ } ";
    const struct {
        std::string setup;
        std::string work;
        std::size_t cost;      // steps each round must pay at least (0: one call, see above)
        std::uint64_t budget;
    } rows[] = {
        {bulk, "text.split(\",\");", 0, 200000},
        {bulk, "text.each();", 0, 200000},
        {bulk, "items.join(\",\");", 0, 200000},
        {bulk, "items ~ \"\";", 0, 200000},
        {bulk, "println(items);", 0, 200000},
        {bulk, "form(items);", 0, 200000},
        {bulk, "items.clone();", 0, 200000},
        {bulk, "items.reverse();", 0, 200000},
        {bulk, "items.slice(0);", 0, 200000},
        {bulk, "items.index_of(1);", 0, 200000},
        {bulk, "for(i: 0; i < 100; ++i){ items.push_front(1); }", 0, 200000},
        {bulk, "for(i: 0; i < 100; ++i){ items.pop_front(); }", 0, 200000},
        {bulk, "for(i: 0; i < 100; ++i){ items.insert(0, 1); }", 0, 200000},
        {bulk, "for(i: 0; i < 100; ++i){ items.erase(0); }", 0, 200000},
        {bulk, "Array(1 << 20);", 0, 200000},
        {bulk, "map.keys();", 0, 200000},
        {bulk, "map.values();", 0, 200000},
        {bulk, "map.clone();", 0, 200000},
        {bulk, "for(i: 0; i < 100; ++i){ x: text ~ \"b\"; }", 0, 200000},
        {bulk, "for(i: 0; i < 100; ++i){ x: text.cat(\"b\"); }", 0, 200000},
        // Comparing long equal strings.
        {twin, "while(true){ x: t == u; done = done + 1; }", 1024, 20000},
        {twin, "while(true){ x: t <= u; done = done + 1; }", 1024, 20000},
        {twin, "while(true){ x: t === u; done = done + 1; }", 1024, 20000},
        {twin + "list: [t]; ", "while(true){ list.index_of(u); done = done + 1; }", 1024, 20000},
        // Counting characters and hashing again after each append in place.
        {twin, "s: t ~ \"\"; while(true){ s ~= \"b\"; n: s.length; done = done + 1; }", 8192,
         20000},
        {twin, "m: [:]; s: t ~ \"\"; while(true){ s ~= \"b\"; x: m[s]; done = done + 1; }", 1024,
         20000},
        {twin, "m: [:]; s: t ~ \"\"; while(true){ s ~= \"b\"; m.has(s); done = done + 1; }", 1024,
         20000},
        // Reading numbers from long texts.
        {"d: \"1\"; for(i: 0; i < 16; ++i){ d ~= d; } ",
         "while(true){ n: d.to_i(); done = done + 1; }", 8192, 20000},
        {"d: \"1\"; for(i: 0; i < 16; ++i){ d ~= d; } ",
         "while(true){ n: d.to_f(); done = done + 1; }", 8192, 20000},
        // A separator whose first byte matches everywhere: 4096 places × 257 bytes.
        {"hay: \"a\"; for(i: 0; i < 12; ++i){ hay ~= hay; } "
         "sep: \"a\"; for(i: 0; i < 8; ++i){ sep ~= sep; } sep ~= \"b\"; ",
         "while(true){ hay.split(sep); done = done + 1; }", 16000, 20000},
        // Text that reaches the string cap, and a map whose first value fails its to_s.
        {"big: \"a\"; for(i: 0; i < 23; ++i){ big ~= big; } pair: [big, big]; ",
         "while(true){ try { pair.to_s(); } catch(e){ } done = done + 1; }", 200000, 2000},
        {"class Bad{ to_s(){ throw \"no\"; } } wide: [:]; wide[0] = Bad(); "
         "for(i: 1; i < (1 << 14); ++i){ wide[i] = i; } ",
         "while(true){ try { wide.to_s(); } catch(e){ } done = done + 1; }", 16000, 20000},
        // Formats that fail at their end: after 64 KiB of text, after 1000 wide directives.
        {"bad: %f\"" + std::string(1 << 16, 'x') + "%q\"; ",
         "while(true){ try { bad(); } catch(e){ } done = done + 1; }", 8192, 20000},
        {"bad: %f\"" + repeat("%999d", 1000) + "%q\"; ",
         "while(true){ try { bad(); } catch(e){ } done = done + 1; }", 1000 * 999 / 2, 2000000},
        // An exception's message is copied out each time.
        {twin + "caught: null; try { throw Exception(t); } catch(e){ caught = e; } ",
         "while(true){ x: caught.message; done = done + 1; }", 1024, 20000},
        // Resuming a fiber 2000 calls deep moves its frames back, and its yield out again.
        {"fun down(n){ if(n == 0){ while(true){ yield 1; } } return down(n - 1); } "
         "deep: fiber{ down(2000); }; deep(); ",
         "while(true){ deep(); done = done + 1; }", 4000, 20000},
        // 2000 fibers suspended in walks of one map: each pack (one at least every 10 erases
        // and stores) moves all their walks. The key that stays first keeps the erased ones
        // from being a dead front, which a full room drops without a pack.
        {"m: [\"first\": 0, 0: 1]; n: 0; fs: []; "
         "for(i: 0; i < 2000; ++i){ f: fiber{ m{ |k, v| yield k; } }; f(); fs.push_back(f); } ",
         "while(true){ for(j: 0; j < 10; ++j){ m.erase(n); n += 1; m[n] = 1; } "
         "done = done + 1; }",
         2000, 200000},
        // Raising and catching: a throw, a built-in's error, a rethrow at each of 100 levels.
        // An error out of native code pays for unwinding it (a built-in's, a throw in a to_s
        // that a built-in called), and a built-in's for its text: a 60,000-byte undefined name.
        {"", "while(true){ try { throw 1; } catch(e){ } done = done + 1; }", 256, 20000},
        {"", "while(true){ try { [][3]; } catch(e){ } done = done + 1; }",
         xtal::VM::CatchSteps + xtal::VM::RaiseSteps, 20000},
        {"zero: 0; ", "while(true){ try { x: 1 / zero; } catch(e){ } done = done + 1; }",
         xtal::VM::CatchSteps + xtal::VM::RaiseSteps, 20000},
        {"class Bad{ to_s(){ throw \"no\"; } } bad: [Bad()]; ",
         "while(true){ try { bad.to_s(); } catch(e){ } done = done + 1; }",
         xtal::VM::CatchSteps + xtal::VM::RaiseSteps, 20000},
        {"",
         "while(true){ try { x: " + std::string(60000, 'n') + "; } catch(e){ } done = done + 1; }",
         xtal::VM::CatchSteps + xtal::VM::RaiseSteps + xtal::VM::scanSteps(60000), 200000},
        {"fun chain(n){ if(n == 0){ throw 1; } try { chain(n - 1); } catch(e){ throw e; } } ",
         "while(true){ try { chain(100); } catch(e){ } done = done + 1; }", 25600, 20000},
        // Built-ins that make a string for each piece they hand back pay a step for its element
        // and 8 for the string: each character of 1 KiB, split into 129 pieces, a format's
        // map of 2000 named arguments' names.
        {"s: \"abcdefg,\"; for(i: 0; i < 7; ++i){ s ~= s; } ",
         "while(true){ s.each(); done = done + 1; }", 1024 * 9, 200000},
        {"s: \"abcdefg,\"; for(i: 0; i < 7; ++i){ s ~= s; } ",
         "while(true){ s.split(\",\"); done = done + 1; }", 129 * 9, 200000},
        {"form: %f\"%(p0)s\"; ", "while(true){ form(" + named + "); done = done + 1; }", 2000 * 9,
         200000},
        // Instructions that make objects pay ObjectSteps for each, before making it: array and
        // map literals (a map's entries a step each), a fiber (its closure and itself), a
        // closure (a step for each cell it captures), the cells of captured locals, an
        // instance, a joined string.
        {"", "while(true){ x: [[:], [:], [:], [:], [:], [:], [:], [:]]; done = done + 1; }",
         9 * xtal::VM::ObjectSteps, 200000},
        {"", "while(true){ x: []; done = done + 1; }", xtal::VM::ObjectSteps, 20000},
        {"", "while(true){ x: [[[[[[[[1]]]]]]]]; done = done + 1; }", 8 * xtal::VM::ObjectSteps,
         200000},
        {"", "while(true){ x: [" + seventeen + "]; done = done + 1; }", xtal::VM::ObjectSteps + 17,
         200000},
        {"", "while(true){ x: fiber{ yield 1; }; done = done + 1; }", 2 * xtal::VM::ObjectSteps,
         20000},
        {"", cells + "while(true){ x: fun(){ return " + sum(10) + "; }; done = done + 1; }",
         xtal::VM::ObjectSteps + 10, 20000},
        {"", cells + "while(true){ x: fun(){ return " + sum(200) + "; }; done = done + 1; }",
         xtal::VM::ObjectSteps + 200, 200000},
        {"",
         "while(true){ " + cells.substr(0, cells.find("a10:")) + "x: fun(){ return " + sum(10) +
             "; }; done = done + 1; }",
         11 * xtal::VM::ObjectSteps + 10, 200000},
        {"class P{ } ", "while(true){ x: P(); done = done + 1; }", xtal::VM::ObjectSteps, 20000},
        {"a: \"abcd\"; b: \"efgh\"; ", "while(true){ x: a ~ b; done = done + 1; }",
         xtal::VM::ObjectSteps, 20000},
        // Built-ins and native constructors that hand back one new object pay for it.
        {"a: [1]; ", "while(true){ x: a.slice(0, 1); done = done + 1; }", xtal::VM::ObjectSteps,
         20000},
        {"a: [1]; ", "while(true){ x: a.clone(); done = done + 1; }", xtal::VM::ObjectSteps, 20000},
        {"a: [1]; ", "while(true){ x: a.reverse(); done = done + 1; }", xtal::VM::ObjectSteps,
         20000},
        {"m: [1: 1]; ", "while(true){ x: m.clone(); done = done + 1; }", xtal::VM::ObjectSteps,
         20000},
        {"m: [1: 1]; ", "while(true){ x: m.keys(); y: m.values(); done = done + 1; }",
         2 * xtal::VM::ObjectSteps, 20000},
        {"", "while(true){ x: Array(); y: Map(); done = done + 1; }", 2 * xtal::VM::ObjectSteps,
         20000},
        {"s: \"a\"; ", "while(true){ x: s.cat(\"b\"); done = done + 1; }", xtal::VM::ObjectSteps,
         20000},
        {"n: 12345; ", "while(true){ x: n.to_s(); done = done + 1; }", xtal::VM::ObjectSteps,
         20000},
        {"a: [1, 2]; ", "while(true){ x: a.join(\",\"); done = done + 1; }", xtal::VM::ObjectSteps,
         20000},
        // 2000 named arguments, each looked for among 2000 parameters.
        {"fun many(" + params + "){ return 0; } ",
         "while(true){ many(" + named + "); done = done + 1; }", 400000, 20000},
        // 40,000 straight-line instructions: in a function, and in a loop's body.
        {"fun flat(){ x: 0; " + repeat("x = x + 1; ", 10000) + "} ",
         "while(true){ flat(); done = done + 1; }", 8000, 20000},
        {"", "x: 0; while(true){ " + repeat("x = x + 1; ", 10000) + "done = done + 1; }", 8000,
         20000},
        // A class listing a base of 49 ancestors 50 times: each class it brings is looked for
        // among those already there.
        {chain, "while(true){ class C(" + repeat("B49, ", 49) + "B49){ } done = done + 1; }", 25000,
         20000},
    };
    for (const auto& row : rows) {
        const std::string& w = row.work;
        Environment env;
        env.setOutput([](std::string_view) {});
        Value code = env.compile("done: 0; " + row.setup + "fun work(){ " + w + " }");
        ASSERT_FALSE(code.isNull()) << w;
        ASSERT_TRUE(env.run(code)) << env.exceptionText();
        stoppedRounds(env, code, w, row.budget, row.cost);
    }
}

// A look-up, store or erase pays a step for each entry of its bucket's chain it compares
// past the first two, on every path that walks a chain: 2048 int keys chosen to share a
// bucket of the index a map of 2147 entries has (2^13 buckets), and an absent key of that
// bucket. Each round walks the whole chain, so under a budget of 200,000 steps at most 101
// rounds run; unpaid, a round costs a few steps.
TEST(EnvironmentLimits, WalksOfLongChainsPayForTheirLength) {
    std::string keys;
    std::int32_t first = 0, absent = 0;
    for (std::int32_t k = 1, found = 0; found <= 2048; ++k) {
        if (xtal::Map::bucketOf(Value::integer(k), 13) != 0) continue;
        if (found == 0) first = k;
        if (found++ == 2048) absent = k;
        else keys += std::to_string(k) + ", ";
    }
    const std::string setup = "m: [:]; for(i: 1; i < 100; ++i){ m[-i] = 1; } [" + keys +
                              "]{ |key| m[key] = 1; } a: " + std::to_string(absent) +
                              "; last: " + std::to_string(first) + "; ";
    // `last` went in first: it is at the chain's end.
    const char* const works[] = {
        "while(true){ x: m[a]; done = done + 1; }",
        "l: m; j: a; while(true){ x: l[j]; done = done + 1; }",
        "while(true){ m[last] = 2; done = done + 1; }",
        "l: m; j: last; while(true){ l[j] = 2; done = done + 1; }",
        "while(true){ m[last] += 1; done = done + 1; }",
        "while(true){ m.erase(a); done = done + 1; }",
        "l: m; j: a; while(true){ l.erase(j); done = done + 1; }",
        "l: m; j: last; v: 3; while(true){ l.erase(j); l[j] = v; done = done + 1; }",
        "l: m; j: a; v: 3; while(true){ l.erase(j); l[j] = v; done = done + 1; }",
        "while(true){ m.has(a); done = done + 1; }",
        "while(true){ m.at(a); done = done + 1; }",
        "while(true){ m.set_at(last, 1); done = done + 1; }",
    };
    for (const char* w : works) {
        Environment env;
        std::string out;
        env.setOutput([&](std::string_view s) { out += s; });
        // check: the map is whole, every key still there.
        Value code = env.compile("done: 0; " + setup + "fun work(){ " + w + " } " +
                                 "fun check(){ n: 0; [" + keys +
                                 "]{ |key| if(m.has(key)){ ++n; } } "
                                 "println(n); }");
        ASSERT_FALSE(code.isNull()) << w;
        ASSERT_TRUE(env.run(code)) << env.exceptionText();
        EXPECT_GT(stoppedRounds(env, code, w, 200000, 2000), 0) << w;
        env.vm().setStepLimit(0);
        ASSERT_TRUE(env.call(*env.findMember(code, "check"), nullptr, 0)) << env.exceptionText();
        EXPECT_EQ(out, "2048\n") << w;
    }
}

// A Float key beyond 2^24 equals every Int that rounds to it, each in a bucket of its own: in a
// map holding such Ints, a look-up, store or erase of a Float near 2^30 looks under the 128
// Ints around it and pays a step for each.
TEST(EnvironmentLimits, WideFloatKeysPayForEachIntTheyLookUnder) {
    const char* const works[] = {
        "while(true){ x: m[f]; done = done + 1; }",
        "while(true){ m.erase(f); done = done + 1; }",
        "while(true){ m[f] = 1; m.erase(f); done = done + 1; }",
    };
    for (const char* w : works) {
        Environment env;
        Value code = env.compile(std::string("done: 0; m: [:]; m[1073741825] = 1; "
                                             "f: 1073742848.0; fun work(){ ") +
                                 w + " }");
        ASSERT_FALSE(code.isNull()) << w;
        ASSERT_TRUE(env.run(code)) << env.exceptionText();
        EXPECT_GT(stoppedRounds(env, code, w, 200000, 127), 0) << w;
    }
}

// Strings of one length and one hash share a bucket at every size of the index, and each
// entry's text is compared in full: the walk pays for that text as text compared costs. The
// keys differ in 16-byte pieces after a common 1 KiB that the hash of the standard library
// (its 64-bit multiply-and-mix) ends the same way from (a piece's two words mixed to differ
// in the top bit alone); with another library's hash the keys do not collide and the test
// is skipped. 512 keys in the map, each round's walk past 510 of them, 19 steps each.
TEST(EnvironmentLimits, KeysOfOneHashPayForTheTextTheyCompare) {
    const std::uint64_t mul = 0xc6a4a7935bd1e995ull;
    std::uint64_t inv = mul; // the inverse of mul modulo 2^64, by Newton's iteration
    for (int i = 0; i < 6; ++i) inv *= 2 - mul * inv;
    auto mix = [](std::uint64_t v) { return v ^ (v >> 47); };
    auto mixed = [&](std::uint64_t k) { return mix(k * mul) * mul; };
    auto unmixed = [&](std::uint64_t d) { return mix(d * inv) * inv; };
    auto word = [](std::uint64_t w) { return std::string(reinterpret_cast<const char*>(&w), 8); };
    const std::uint64_t a = 0x6867666564636261ull, b = 0x706f6e6d6c6b6a69ull;
    const std::string piece[2] = {word(a) + word(b),
                                  word(unmixed(mixed(a) ^ (std::uint64_t(1) << 63))) +
                                      word(unmixed(mixed(b) ^ (std::uint64_t(1) << 63)))};
    std::vector<std::string> texts;
    for (int i = 0; i < 1024; ++i) {
        std::string t(1024, 'x');
        for (int bit = 0; bit < 10; ++bit) t += piece[(i >> bit) & 1];
        texts.push_back(t);
    }
    for (const auto& t : texts)
        if (std::hash<std::string>()(t) != std::hash<std::string>()(texts[0]))
            GTEST_SKIP() << "the standard library's string hash is another";
    const char* const works[] = {
        "while(true){ x: m[absent]; done = done + 1; }",
        "while(true){ m[first] = 2; done = done + 1; }",
        "while(true){ m.erase(absent); done = done + 1; }",
    };
    for (const char* w : works) {
        Environment env;
        Value keys = Value::object(env.heap().make<xtal::Array>());
        for (std::size_t i = 0; i < texts.size(); i += 2)
            keys.as<xtal::Array>()->push(env.makeString(texts[i]));
        env.defineGlobal("keys", keys);
        env.defineGlobal("first", env.makeString(texts[0]));
        env.defineGlobal("absent", env.makeString(texts[1]));
        Value code = env.compile(std::string("done: 0; m: [:]; keys{ |k| m[k] = 1; } ") +
                                 "fun work(){ " + w + " }");
        ASSERT_FALSE(code.isNull()) << w;
        ASSERT_TRUE(env.run(code)) << env.exceptionText();
        EXPECT_GT(stoppedRounds(env, code, w, 200000, 510 * 19), 0) << w;
    }
}

// Without a budget, what split and each make is capped like Array(n).
TEST(EnvironmentLimits, SplitAndEachMakeAtMostTheArrayCap) {
    auto o =
        xtaltest::runScript("s: \"a\"; for(i: 0; i < 20; ++i){ s ~= s; } println(s.each().size()); "
                            "t: s ~ \"b\"; try { t.each(); } catch(e){ println(e.code); } "
                            "u: \",\"; for(i: 0; i < 20; ++i){ u ~= u; } try { u.split(\",\"); } "
                            "catch(e){ println(e.code); }");
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.output, "1048576\nXRE1011\nXRE1011\n");
}

} // namespace

// RLIMIT_AS does not hold under the sanitizers (their shadow memory takes the address space).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// Fills memory with many small objects in a child process whose address space is capped: the
// script catches XRE1011, and the host gets it for the uncaught one, then ends normally.
void fillMemory() {
    if (!TestSupport::CapAddressSpace(std::size_t(256) << 20)) std::_Exit(3);
    bool ran;
    std::string out, code;
    {
        Environment env;
        env.setOutput([&](std::string_view s) { out += s; });
        // Each link holds its own small array before the rest of the chain, so freeing the
        // chain queues one more object per link: a queue that needed memory would fail here.
        Value script = env.compile("fun fill(){ head: null; while(true){ head = [[], head]; } } "
                                   "try { fill(); } catch(e){ println(e.code); } fill();");
        ran = env.run(script);
        code = env.exceptionCode();
    }
    std::fprintf(stderr, "out=%s ran=%d code=%s\n", out.c_str(), ran ? 1 : 0, code.c_str());
    std::_Exit(0);
}

TEST(EnvironmentLimitsDeathTest, RunningOutOfMemoryWithSmallObjectsIsAScriptError) {
    EXPECT_EXIT(fillMemory(), testing::ExitedWithCode(0), "out=XRE1011\n ran=0 code=XRE1011");
}

// Pairs of objects that refer to each other fill memory: each call ends in XRE1011, and the
// collection after it frees the pairs (needing no memory itself), so every call gets as far.
void fillWithCycles() {
    if (!TestSupport::CapAddressSpace(std::size_t(256) << 20)) std::_Exit(3);
    std::int32_t made[3] = {0, 0, 0};
    std::size_t left[3] = {0, 0, 0};
    {
        Environment env;
        env.setMemoryLimit(0);
        Value code = env.compile(
            "class P{ _o: null; set(o){ _o = o; } } "
            "fun OnStage(f){ n: 0; try { while(true){ a: P(); b: P(); a.set(b); b.set(a); n++; } } "
            "catch(e){ } return n; }");
        if (!env.run(code)) std::_Exit(4);
        for (int i = 0; i < 3; ++i) {
            Value r;
            Value arg = Value::integer(i);
            if (!env.call(*env.findMember(code, "OnStage"), &arg, 1, &r) || !r.isInt())
                std::_Exit(5);
            made[i] = r.asInt();
            env.collect();
            env.collectStep();
            left[i] = env.liveObjects();
        }
    }
    std::fprintf(stderr, "made=%d,%d,%d\n", made[0], made[1], made[2]);
    bool same = made[1] > made[0] / 2 && made[2] > made[0] / 2 && made[0] > 1000;
    bool freed = left[0] < 1000 && left[1] < 1000 && left[2] < 1000;
    std::fprintf(stderr, "again=%d freed=%d\n", same ? 1 : 0, freed ? 1 : 0);
    std::_Exit(0);
}

TEST(EnvironmentLimitsDeathTest, CyclesThatFilledMemoryAreFreedByTheNextCollection) {
    EXPECT_EXIT(fillWithCycles(), testing::ExitedWithCode(0), "again=1 freed=1");
}

// A chain of closures fills memory until XRE1011, which the script catches; the chain is then
// dropped, and what it held must serve what comes next by every way the VM takes memory:
// objects, item buffers, strings' text, a map's entries and a fiber, in the same call and in
// the host's next one. Each way runs after a fill of its own. The fill (24 MiB at most) is
// less than the block pool keeps: dropped, all of it stays with the pool, and the allocator
// has nothing free until the pool hands it back (operator new's refusal included).
void useMemoryFreedAfterRunningOut() {
    const char* const uses[] = {
        "a: [1]; return a.size;",
        "return (\"a\" ~ 12345).length;",
        "m: [:]; for(i: 0; i < 100; ++i){ m[i] = i; } return m.size;",
        "s: \"abcdefghijklmnopqrstuvwxyz0123456789\"; return (s ~ s).length;",
        "f: fiber{ yield 7; }; return f();",
    };
    std::string src =
        "fun chain(){ head: null; while(true){ p: head; head = fun(){ return p; }; } } "
        "fun after(use){ c: \"none\"; try { chain(); } catch(e){ c = e.code; } "
        "return c ~ \" \" ~ use(); }";
    for (std::size_t i = 0; i < std::size(uses); ++i)
        src += " fun use" + std::to_string(i) + "(){ " + uses[i] + " }";
    std::string report;
    report.reserve(256);
    {
        Environment env;
        Value code = env.compile(src);
        if (code.isNull() || !env.run(code)) std::_Exit(4);
        // The environment's reserved stacks are taken before the cap; what is left for the
        // chain is less than the pool keeps, so once it is dropped the pool holds all of it.
        if (!TestSupport::CapAddressSpace(std::size_t(24) << 20)) std::_Exit(3);
        for (std::size_t i = 0; i < std::size(uses); ++i) {
            Value use = *env.findMember(code, "use" + std::to_string(i));
            Value r;
            // In the call that ran out, after the catch, then in the host's next call.
            report += env.call(*env.findMember(code, "after"), &use, 1, &r) ? Environment::bytes(r)
                                                                             : env.exceptionCode();
            report += env.call(use, nullptr, 0, &r) && r.isInt() ? "," + std::to_string(r.asInt())
                                                                 : "," + env.exceptionCode();
            report += ";";
        }
    }
    std::fprintf(stderr, "uses=%s\n", report.c_str());
    std::_Exit(0);
}

TEST(EnvironmentLimitsDeathTest, MemoryFreedAfterRunningOutServesEveryKindOfAllocation) {
    EXPECT_EXIT(useMemoryFreedAfterRunningOut(), testing::ExitedWithCode(0),
                "uses=XRE1011 1,1;XRE1011 6,6;XRE1011 100,100;XRE1011 72,72;XRE1011 7,7;\n");
}

} // namespace
#endif
