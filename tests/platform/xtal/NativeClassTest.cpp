/*
 * Tests how the xtal Environment binds host classes and how scripts use them. The fixture defines
 * a Gauge host class with a derived Meter and binds typed methods, some with defaults, and run()
 * compiles a script, adds both classes as members of the compiled code and returns the exception
 * code. The tests cover count and type checks with their texts, and named arguments matched the
 * same way as in script methods. They also cover derived-for-base passing, null and weak
 * references, objects ended by collection or shutdown, lazy binders, callbacks that report to the
 * failure sink, host-worded messages and value conversions.
 */
#include "platform/xtal/Class.h"
#include "platform/xtal/Environment.h"
#include "platform/xtal/Error.h"
#include "platform/xtal/String.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using xtal::Environment;
using xtal::Value;
using xtal::VM;

// A host class as a game would bind it.
struct Gauge {
    int level = 0;
    // Handed to weakRef in StaleWeakReferenceRaises, where the reference is expected to raise
    // NativeGone once the Gauge owning it is deleted.
    xtal::Liveness live;
    // Counts destructor runs over all Gauges so the lifetime tests can see exactly when the
    // environment's end callback deleted an object; SetUp resets it.
    static int ended;
    ~Gauge() { ++ended; }
};
int Gauge::ended = 0;

struct Bound : testing::Test {
    Environment env;
    std::string out;
    std::vector<std::string> failures;
    Value gauge, meter;

    // Recovers the host object behind a script value by casting the environment's native pointer;
    // bodies can rely on it because a receiver of the wrong class or Null is rejected before the
    // body runs.
    static Gauge& self(VM& vm, const Value& v) {
        return *static_cast<Gauge*>(vm.env().nativeObject(v));
    }

    void SetUp() override {
        // Reset first so each test counts only the Gauges it ends itself.
        Gauge::ended = 0;
        env.setOutput([this](std::string_view s) { out += s; });
        env.setFailureSink([this](std::string_view s) { failures.emplace_back(s); });
        // The base is Value(), meaning no base class; the factory makes a fresh Gauge per script
        // construction and the end callback deletes it, which is what bumps Gauge::ended.
        gauge = env.defineNativeClass(
            "Test::Gauge", Value(), [](void*) -> void* { return new Gauge; },
            [](void* o, void*) { delete static_cast<Gauge*>(o); });
        // A class derived from it, as CAction derives from CGameActor.
        meter = env.defineNativeClass(
            "Test::Meter", gauge, [](void*) -> void* { return new Gauge; },
            [](void* o, void*) { delete static_cast<Gauge*>(o); });
        // Meter is defined before any method, yet Meter objects answer level and copyFrom, so
        // lookups on the derived class reach methods added to the base later. An empty parameter
        // list makes any positional argument an XRE1007 error.
        env.defineMethod(gauge, "level", [](VM& vm, const Value& s, const Value*, int, void*) {
            return Value::integer(self(vm, s).level);
        }, {});
        env.defineMethod(
            gauge, "set_level",
            [](VM& vm, const Value& s, const Value* a, int, void*) {
                // a[0] is read as Int without checking because the parameter is declared classInt;
                // a Float such as 1.5 fails with XRE1001 before this body runs.
                self(vm, s).level = a[0].asInt();
                return a[0];
            },
            {env.param("v", env.classInt)});
        env.defineMethod(
            gauge, "add",
            [](VM& vm, const Value& s, const Value* a, int, void*) {
                // times defaults to 1, so a[1] is always filled: from level 4, add(3) gives 7 and
                // add(2, 5) gives 17, the value the first test prints.
                self(vm, s).level += a[0].asInt() * a[1].asInt();
                return Value::integer(self(vm, s).level);
            },
            {env.param("v", env.classInt), env.param("times", env.classInt, Value::integer(1))});
        env.defineMethod(
            gauge, "scale",
            [](VM&, const Value&, const Value* a, int, void*) {
                // The script passes the integer 2 and this answers true, so an Int reaching a
                // classFloat parameter arrives converted to a Float.
                return Value::boolean(a[0].isFloat() && a[0].asFloat() == 2.0f);
            },
            {env.param("f", env.classFloat)});
        env.defineMethod(
            gauge, "copyFrom",
            [](VM& vm, const Value& s, const Value* a, int, void*) {
                self(vm, s).level = self(vm, a[0]).level;
                return Value();
            },
            {env.param("other", gauge)});
        env.defineMethod(gauge, "explode",
                         [](VM&, const Value&, const Value*, int, void*) -> Value {
                             // The thrown message is carried into an XRE1016 error whose text ends
                             // with it.
                             throw std::runtime_error("gauge broke");
                         },
                         {});
    }

    // Runs src with the classes defined on its code; answers the error code ("" when none).
    std::string run(const char* src) {
        Value code = env.compile(src, "bound.xtal");
        // compile answers null on failure; only the first reported error is returned, prefixed to
        // set it apart from runtime codes.
        if (code.isNull()) return "compile: " + env.errors().front().text();
        // Added after compiling and before running, so the names resolve when the script runs.
        env.defineMember(code, "Gauge", gauge);
        env.defineMember(code, "Meter", meter);
        if (env.run(code)) return "";
        // Saved only on failure; after a successful run lastText still holds the previous
        // failure's text.
        lastText = env.exceptionText();
        return env.exceptionCode();
    }
    std::string lastText;
};

TEST_F(Bound, ScriptConstructsAndCallsMembers) {
    EXPECT_EQ(run("g: Gauge(); g.set_level(4); g.add(3); g.add(2, 5); println(g.level, "
                  "\" \", g.scale(2), \" \", g.class === Gauge);"),
              "");
    // set_level(4), add(3) and add(2, 5) leave 17; scale(2) is true, and g.class is identical to
    // the bound class object.
    EXPECT_EQ(out, "17 true true\n");
}

struct CheckCase {
    const char* src;
    const char* code;
    const char* message; // the end of the error text
};

TEST_F(Bound, ChecksComeFromTheEnvironmentInOrder) {
    // Each case checks the code and only the end of the text, because the text starts with a
    // location prefix. The cases cover arity, the class of each argument, a Null receiver from an
    // unbound member, constructor arity and a thrown host exception.
    const CheckCase cases[] = {
        {"Gauge().level(1);", "XRE1007", "level は引数を取らない(1個渡された)"},
        {"Gauge().add(1, 2, 3);", "XRE1006", "add の引数は1から2個(3個渡された)"},
        {"Gauge().add();", "XRE1006", "add の引数は1から2個(0個渡された)"},
        {"Gauge().copyFrom(5);", "XRE1001",
         "copyFrom の引数1は Test::Gauge でなければならない(Int が渡された)"},
        {"Gauge().set_level(1.5);", "XRE1001",
         "set_level の引数1は Int でなければならない(Float が渡された)"},
        {"Gauge().add(1, \"x\");", "XRE1001",
         "add の引数2は Int でなければならない(String が渡された)"},
        {"Gauge().copyFrom(null);", "XRE1001",
         "copyFrom の引数1は Test::Gauge でなければならない(Null が渡された)"},
        {"m: Gauge::level; m();", "XRE1001",
         "level のthisは Test::Gauge でなければならない(Null が渡された)"},
        {"Gauge(1);", "XRE1007", "Test::Gauge は引数を取らない(1個渡された)"},
        {"Gauge().explode();", "XRE1016", "explode が失敗した: gauge broke"},
    };
    for (const CheckCase& c : cases) {
        EXPECT_EQ(run(c.src), c.code) << c.src;
        std::string tail = c.message;
        // The size test keeps the subtraction in compare from wrapping when the text is shorter
        // than the expected tail.
        EXPECT_TRUE(lastText.size() >= tail.size() &&
                    lastText.compare(lastText.size() - tail.size(), tail.size(), tail) == 0)
            << c.src << "\n" << lastText;
    }
}

// Named arguments reach a declared native's parameters by name, as they reach a script
// method's: the same calls give the same answers; a required parameter left without a value
// is a count error, where the script method would see undefined.
TEST_F(Bound, NamedArgumentsAreMatchedByTheDeclaredNames) {
    env.defineMethod(
        gauge, "pair",
        [](VM&, const Value&, const Value* a, int, void*) {
            // v * 100 + times shows where each value landed: 302 means v got 3 and times got 2.
            return Value::integer(a[0].asInt() * 100 + a[1].asInt());
        },
        {env.param("v", env.classInt), env.param("times", env.classInt, Value::integer(1))});
    const struct {
        const char* args;
        const char* code; // of the native call
        int result;
    } cases[] = {
        {"3", "", 301},
        {"3, 2", "", 302},
        {"v: 3, times: 2", "", 302},
        {"times: 2, v: 3", "", 302},
        {"3, times: 2", "", 302},
        {"3, foo: 9", "", 301},        // an unknown name is dropped
        {"3, v: 4", "", 401},          // the named value takes over the positional one
        {"1, 2, times: 3", "", 103},
        {"times: 2", "XRE1006", 0},    // v has no default
        {"foo: 3", "XRE1006", 0},
        {"1, 2, 3, times: 1", "XRE1006", 0},
        {"times: 1.5, v: 1", "XRE1001", 0},
    };
    for (const auto& c : cases) {
        out.clear();
        std::string call = std::string("(") + c.args + ")";
        // Only the native call is checked for failure codes; the matching script method runs only
        // for cases that succeed, since a missing required argument behaves differently there.
        EXPECT_EQ(run(("println(Gauge().pair" + call + ");").c_str()), c.code)
            << call << "\n" << lastText;
        if (*c.code) continue;
        EXPECT_EQ(out, std::to_string(c.result) + "\n") << call;
        out.clear();
        // The script method has the same names and default as the native pair, so both must print
        // the same number.
        EXPECT_EQ(run(("class S{ pair(v, times: 1){ return v * 100 + times; } }"
                       " println(S().pair" + call + ");").c_str()),
                  "")
            << call << "\n" << lastText;
        EXPECT_EQ(out, std::to_string(c.result) + "\n") << "script method " << call;
    }
    // The count error text names the method.
    EXPECT_EQ(run("Gauge().pair(times: 2);"), "XRE1006");
    EXPECT_NE(lastText.find("pair"), std::string::npos) << lastText;
    EXPECT_EQ(run("Gauge().copyFrom(other: 1.5);"), "XRE1001"); // class checked after placing
    // The unknown name is dropped, so level's no-argument rule still holds; a positional argument
    // next to it still counts.
    EXPECT_EQ(run("Gauge().level(foo: 1);"), "");
    EXPECT_EQ(run("Gauge().level(1, foo: 1);"), "XRE1007");
}

// A parameter without a default is required wherever it stands, by position or by name.
TEST_F(Bound, AParameterWithoutDefaultAfterADefaultIsRequiredEitherWay) {
    env.defineMethod(gauge, "mix",
                     [](VM&, const Value&, const Value* a, int, void*) {
                         return Value::integer(a[0].asInt() * 100 + a[1].asInt() * 10 +
                                               a[2].asInt());
                     },
                     {env.param("a", env.classInt), env.param("b", env.classInt, Value::integer(1)),
                      env.param("c", env.classInt)});
    const struct {
        const char* args;
        const char* code;
        const char* printed;
    } cases[] = {
        {"1", "XRE1006", ""},     {"1, b: 2", "XRE1006", ""}, {"1, 2", "XRE1006", ""},
        {"1, 2, 3", "", "123\n"}, {"1, c: 3", "", "113\n"},   {"1, b: 2, c: 3", "", "123\n"},
    };
    for (const auto& c : cases) {
        out.clear();
        std::string call = std::string("println(Gauge().mix(") + c.args + "));";
        EXPECT_EQ(run(call.c_str()), c.code) << call << "\n" << lastText;
        EXPECT_EQ(out, c.printed) << call;
    }
}

TEST_F(Bound, DerivedClassPassesWhereTheBaseIsRequired) {
    // A host-owned object lent to the script by nativeRef; the reference carries the class meter
    // while copyFrom asks for the base.
    Gauge host;
    host.level = 9;
    Value code = env.compile("m: Meter(); m.copyFrom(hostRef); println(m.level);");
    env.defineMember(code, "Meter", meter);
    env.defineMember(code, "hostRef", env.nativeRef(&host, meter));
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    EXPECT_EQ(out, "9\n");
    Value ref = env.nativeRef(&host, meter);
    // The reference reports the class it was made with and hands back the same host pointer.
    EXPECT_EQ(env.kindClass(ref), meter.as<xtal::Class>());
    EXPECT_EQ(env.nativeObject(ref), &host);
}

TEST_F(Bound, NullReferenceNeverReachesTheMember) {
    Value code = env.compile("r.level;");
    // A reference to a null pointer fails with NativeGone before the level body could dereference
    // it.
    env.defineMember(code, "r", env.nativeRef(nullptr, gauge));
    EXPECT_FALSE(env.run(code));
    EXPECT_EQ(env.exceptionCode(), xtal::err::NativeGone);
}

TEST_F(Bound, StaleWeakReferenceRaises) {
    // On the heap because the test deletes it midway while the script still holds r.
    auto* host = new Gauge;
    host->level = 3;
    Value code = env.compile("fun read(){ return r.level; } fun copy(){ Gauge().copyFrom(r); }");
    env.defineMember(code, "Gauge", gauge);
    env.defineMember(code, "r", env.weakRef(host, gauge, host->live));
    ASSERT_TRUE(env.run(code));
    // Functions defined by running the code are fetched as members and called from the host.
    Value read = env.member(code, "read"), copy = env.member(code, "copy");
    Value r;
    ASSERT_TRUE(env.call(read, nullptr, 0, &r)) << env.exceptionText();
    EXPECT_EQ(r.asInt(), 3);
    delete host;
    // After deletion, both reading a member through r and passing r as a checked argument raise
    // NativeGone.
    EXPECT_FALSE(env.call(read, nullptr, 0));
    EXPECT_EQ(env.exceptionCode(), xtal::err::NativeGone);
    EXPECT_FALSE(env.call(copy, nullptr, 0));
    EXPECT_EQ(env.exceptionCode(), xtal::err::NativeGone);
}

TEST_F(Bound, LastHandleDroppedEndsTheObjectAtTheNextCollectionOnly) {
    Value code = env.compile("fun make(){ g: Gauge(); g.set_level(2); return g; }");
    env.defineMember(code, "Gauge", gauge);
    ASSERT_TRUE(env.run(code));
    // callback returns the script's return value, so the host keeps a handle to the Gauge.
    Value g = env.callback(env.member(code, "make"), "make");
    ASSERT_EQ(static_cast<Gauge*>(env.nativeObject(g))->level, 2);
    g = Value();
    // Dropping the last handle does not end the object by itself; only collect() does.
    EXPECT_EQ(Gauge::ended, 0);
    env.collect();
    EXPECT_EQ(Gauge::ended, 1);
}

// Script-made objects in cycles with arrays and maps: the collection ends each one no handle
// reaches, once, whichever of the cycle the sweep meets first, and leaves the held one alone.
TEST_F(Bound, CollectionEndsEveryUnreachedObjectInCyclesOnce) {
    // Each iteration builds a cycle: a holds g, m holds a and g, a holds m and itself, and on even
    // i m also holds itself. kept ends as the Gauge with level 49.
    Value code = env.compile(
        "fun make(n){ kept: null; for(i: 0; i < n; ++i){ g: Gauge(); g.set_level(i); a: [g]; "
        "m: [\"a\": a, \"g\": g]; a.push_back(m); a.push_back(a); if(i % 2 == 0){ m[\"m\"] = m; } "
        "kept = g; } return kept; }");
    env.defineMember(code, "Gauge", gauge);
    ASSERT_TRUE(env.run(code));
    Value n = Value::integer(50);
    Value held;
    ASSERT_TRUE(env.call(env.member(code, "make"), &n, 1, &held)) << env.exceptionText();
    EXPECT_EQ(Gauge::ended, 0);
    env.collect();
    // Gauges 0 to 48 are unreachable and each is ended exactly once; the held one with level 49
    // survives.
    EXPECT_EQ(Gauge::ended, 49);
    EXPECT_EQ(static_cast<Gauge*>(env.nativeObject(held))->level, 49);
    held = Value();
    env.collect();
    EXPECT_EQ(Gauge::ended, 50);
}

TEST_F(Bound, ShutdownEndsObjectsTheHostStillHolds) {
    Value held;
    {
        // A separate environment whose destruction ends the object even though the host still
        // holds a Value to it.
        Environment other;
        Value cls = other.defineNativeClass(
            "Test::Gauge", Value(), [](void*) -> void* { return new Gauge; },
            [](void* o, void*) { delete static_cast<Gauge*>(o); });
        ASSERT_TRUE(other.call(cls, nullptr, 0, &held));
    }
    EXPECT_EQ(Gauge::ended, 1);
    held = Value();
    // Clearing the handle after shutdown must not end the object a second time, so the count stays
    // at 1.
    EXPECT_EQ(Gauge::ended, 1);
}

// Global so the captureless binder lambda can count its runs.
int lazyBinds = 0;

TEST_F(Bound, BindRunsOnceWhenALookUpFirstMisses) {
    lazyBinds = 0;
    auto make = [](void*) -> void* { return new Gauge; };
    auto end = [](void* o, void*) { delete static_cast<Gauge*>(o); };
    Value lazy = env.defineNativeClass("Test::Lazy", Value(), make, end);
    Value child = env.defineNativeClass("Test::LazyChild", lazy, make, end);
    // The binder is attached to the base class only; nothing is bound yet, as the check before run
    // confirms.
    ASSERT_TRUE(env.addBinder(lazy, [](Environment& e, const Value& cls, void*) {
        ++lazyBinds;
        e.defineMethod(cls, "ping", [](VM&, const Value&, const Value*, int, void*) {
            return Value::integer(7);
        }, {});
    }));
    // The first c.ping misses on LazyChild and triggers the base's binder once. Later pings,
    // Lazy().ping(), and the miss on c.gone do not run it again, so the run ends in NoMember with
    // lazyBinds still 1.
    Value code = env.compile("c: LazyChild(); println(c.ping(), c.ping(), Lazy().ping()); c.gone;");
    env.defineMember(code, "Lazy", lazy);
    env.defineMember(code, "LazyChild", child);
    EXPECT_EQ(lazyBinds, 0);
    EXPECT_FALSE(env.run(code));
    EXPECT_EQ(out, "777\n");
    EXPECT_EQ(env.exceptionCode(), xtal::err::NoMember);
    EXPECT_EQ(lazyBinds, 1);
}

TEST_F(Bound, CallbackReportsWhatTheScriptLeftUncaught) {
    Value code = env.compile("fun OnHit(n){ return n * 2; }\nfun OnFail(){\n  x: 1 / 0;\n}",
                             "enemy.xtal");
    ASSERT_TRUE(env.run(code));
    Value arg = Value::integer(21);
    Value r = env.callback(env.member(code, "OnHit"), "OnHit", &arg, 1);
    EXPECT_EQ(Environment::toInt(r), 42);
    EXPECT_TRUE(failures.empty());

    r = env.callback(env.member(code, "OnFail"), "OnFail");
    EXPECT_TRUE(r.isUndefined());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("OnFail: enemy.xtal:3: XRE1002: ", 0), 0u) << failures[0];

    // A callback the script does not define is harmless.
    Value missing = env.member(code, "OnMissing");
    EXPECT_TRUE(missing.isUndefined());
    EXPECT_TRUE(env.callback(missing, "OnMissing").isUndefined());
    EXPECT_EQ(failures.size(), 1u);
    // Looking a member up on null or on an integer answers undefined instead of raising.
    EXPECT_TRUE(env.member(Value(), "to_s").isUndefined());
    EXPECT_TRUE(env.member(Value::integer(1), "to_s").isUndefined());
    EXPECT_FALSE(env.member(code, "OnHit").isUndefined());
    Value r2 = Value::integer(5);
    // Calling undefined succeeds and overwrites the result with undefined.
    EXPECT_TRUE(env.call(missing, nullptr, 0, &r2));
    EXPECT_TRUE(r2.isUndefined());
}

TEST(MessageTexts, HostWordsTheEnvironmentsErrors) {
    Environment env;
    // The hook gets each error's code and default text; only the ZeroDivision text is replaced,
    // and the file, line and code prefix stays.
    env.setMessageTexts([](std::string_view code, std::string_view text) {
        return code == xtal::err::ZeroDivision ? std::string("divided by zero") : std::string(text);
    });
    Value code = env.compile("x: 1 / 0;", "m.xtal");
    ASSERT_FALSE(env.run(code));
    EXPECT_EQ(env.exceptionText(), "m.xtal:1: XRE1002: divided by zero");
    code = env.compile("undefinedName;", "m.xtal");
    ASSERT_FALSE(env.run(code));
    EXPECT_EQ(env.exceptionCode(), xtal::err::UndefinedName);
    EXPECT_NE(env.exceptionText().find("undefinedName"), std::string::npos);
}

TEST(Conversions, HostReadsResults) {
    Environment env;
    // toInt truncates toward zero (-2.75 gives -2), caps at INT32_MAX, and does not parse strings,
    // so "5" gives 0.
    EXPECT_EQ(Environment::toInt(Value::real(-2.75f)), -2);
    EXPECT_EQ(Environment::toInt(Value::real(1e20f)), INT32_MAX);
    EXPECT_EQ(Environment::toInt(env.makeString("5")), 0);
    EXPECT_EQ(Environment::toFloat(Value::integer(3)), 3.0f);
    // bytes hands back a string's raw bytes unchanged and an empty string for non-strings.
    EXPECT_EQ(Environment::bytes(env.makeString("\x83\x41")), "\x83\x41");
    EXPECT_EQ(Environment::bytes(Value::integer(1)), "");
    // Integer 0 counts as true; undefined counts as false.
    EXPECT_TRUE(Environment::truth(Value::integer(0)));
    EXPECT_FALSE(Environment::truth(Value::undefined()));
}

} // namespace
