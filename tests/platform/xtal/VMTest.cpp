// The VM's in-line paths against what the language gives: operators on numbers in every
// instruction form, throws caught inside the running dispatch or across a native frame, and
// member caches that hold several classes.
#include "ScriptRunner.h"
#include "platform/xtal/Class.h"
#include "platform/xtal/Environment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xtal::Value;
using xtaltest::Case;
using xtaltest::caseName;
using xtaltest::runScript;
using xtaltest::ScriptCase;

// One operator on two operands, and what it gives: a printed value, or an error code.
struct OperatorCase {
    const char* name;
    const char* a;
    const char* op;
    const char* b;
    const char* result;
};

std::ostream& operator<<(std::ostream& os, const OperatorCase& c) {
    return os << c.name;
}

const OperatorCase operatorCases[] = {
    {"add_wraps", "2147483647", "+", "1", "-2147483648"},
    {"sub_wraps", "-2147483647 - 1", "-", "1", "2147483647"},
    {"mul_wraps", "65537", "*", "65537", "131073"},
    {"div_truncates", "-7", "/", "2", "-3"},
    {"div_negative_divisor", "7", "/", "-2", "-3"},
    {"mod_sign_of_dividend", "-7", "%", "2", "-1"},
    {"mod_negative_divisor", "7", "%", "-2", "1"},
    {"div_zero", "1", "/", "0", "XRE1002"},
    {"mod_zero", "1", "%", "0", "XRE1002"},
    {"div_min_by_minus_one", "-2147483647 - 1", "/", "-1", "XRE1011"},
    {"mod_min_by_minus_one", "-2147483647 - 1", "%", "-1", "XRE1011"},
    {"and", "-6", "&", "13", "8"},
    {"or", "-6", "|", "13", "-1"},
    {"xor", "-6", "^", "13", "-9"},
    {"shl_past_width", "1", "<<", "33", "2"},
    {"shl_negative_count", "1", "<<", "-1", "-2147483648"},
    {"shl_by_width", "3", "<<", "32", "3"},
    {"shr_keeps_sign", "-8", ">>", "33", "-4"},
    {"shr_negative_count", "-5", ">>", "-1", "-1"},
    {"ushr", "-1", ">>>", "28", "15"},
    {"ushr_negative_count", "-1", ">>>", "-4", "15"},
    {"ushr_zero", "-1", ">>>", "0", "-1"},
    {"float_add_mixed", "1", "+", "0.5", "1.5"},
    {"float_sub", "0.5", "-", "1", "-0.5"},
    {"float_mul", "3", "*", "0.5", "1.5"},
    {"float_div", "7", "/", "2.0", "3.5"},
    {"float_mod", "-7.5", "%", "2", "-1.5"},
    {"float_int_past_24_bits", "16777217", "+", "0.0", "1.67772e+07"},
    {"float_div_zero", "1.0", "/", "0", "XRE1002"},
    {"float_div_negative_zero", "1", "/", "-0.0", "XRE1002"},
    {"float_mod_zero", "1.5", "%", "0.0", "XRE1002"},
    {"nan_add", "\"nan\".to_f", "+", "1", "nan"},
    {"nan_divisor", "1", "/", "\"nan\".to_f", "nan"},
    {"nan_mod", "\"nan\".to_f", "%", "2", "nan"},
    {"nan_div_zero", "\"nan\".to_f", "/", "0", "XRE1002"},
    {"overflow_to_inf", "3.0e38", "*", "10.0", "inf"},
    {"float_and_fails", "1.5", "&", "1", "XRE1009"},
    {"float_shift_count_fails", "1", "<<", "1.0", "XRE1009"},
    {"string_add_fails", "\"a\"", "+", "1", "XRE1009"},
    {"null_mul_fails", "null", "*", "2", "XRE1009"},
    {"bool_sub_fails", "1", "-", "true", "XRE1009"},
};

class Operator : public testing::TestWithParam<OperatorCase> {};

// Each form compiles to its own instruction: two values on the stack, a local and a local, a
// local and a value on the stack, and a local and a constant.
TEST_P(Operator, EveryFormGivesTheSameResult) {
    const OperatorCase& c = GetParam();
    std::string op = c.op;
    std::string forms[] = {
        "fun f(a, b){ return a " + op + " b; } println(f(" + c.a + ", " + c.b + "));",
        "fun f(a, b){ a " + op + "= b; return a; } println(f(" + c.a + ", " + c.b + "));",
        "fun id(v){ return v; } fun f(a, b){ a " + op + "= id(b); return a; } println(f(" + c.a +
            ", " + c.b + "));",
        "fun f(a){ return a " + op + " (" + c.b + "); } println(f(" + c.a + "));",
        "fun f(a){ x: a; x " + op + "= (" + c.b + "); return x; } println(f(" + c.a + "));",
    };
    std::string want = c.result;
    bool error = want.rfind("XRE", 0) == 0;
    for (const std::string& src : forms) {
        xtaltest::Outcome o = runScript(src);
        if (error) {
            EXPECT_EQ(o.error, want) << src;
        } else {
            EXPECT_EQ(o.error, "") << src;
            EXPECT_EQ(o.output, want + "\n") << src;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, Operator, testing::ValuesIn(operatorCases),
                         [](const testing::TestParamInfo<OperatorCase>& i) {
                             return std::string(i.param.name);
                         });

const Case throwCases[] = {
    {"caught_in_caller_finally_in_order",
     "fun g(){ try { throw 1; } finally { println(\"g\"); } } "
     "fun f(){ try { g(); } catch(e){ println(\"caught \" ~ e); } finally { println(\"f\"); } } "
     "f(); println(\"after\");",
     "g\ncaught 1\nf\nafter\n", ""},
    {"stack_cleared_under_the_handler",
     "fun deep(n){ if(n == 0){ throw [n]; } x: [n]; return deep(n - 1) + 1; } "
     "s: 0; for(i: 0; i < 3; ++i){ try { s += deep(50); } catch(e){ s += e[0] + 1; } } "
     "println(s);",
     "3\n", ""},
    {"rethrow_from_catch",
     "try { try { throw 1; } catch(e){ throw e + 1; } } catch(e){ println(e); }", "2\n", ""},
    {"uncaught_leaves_the_call", "fun f(){ throw \"out\"; } f(); println(\"no\");", "",
     "throw out"},
    {"through_a_native_frame",
     "class A{ to_s(){ throw \"x\"; } } "
     "try { s: \"\" ~ A(); } catch(e){ println(\"c \" ~ e); }",
     "c x\n", ""},
    {"caught_inside_a_native_frame",
     "class A{ to_s(){ try { throw 1; } catch(e){ return \"in\" ~ e; } } } println(\"\" ~ A());",
     "in1\n", ""},
    {"native_frame_handler_not_taken_from_outside",
     "class A{ to_s(){ try { return \"ok\"; } finally { } } } "
     "fun f(){ x: \"\" ~ A(); throw x; } try { f(); } catch(e){ println(e); }",
     "ok\n", ""},
    {"in_fiber_caught_in_fiber",
     "fb: fiber{ try { yield 1; throw 2; } catch(e){ println(\"in \" ~ e); } yield 3; }; "
     "println(fb()); println(fb());",
     "1\nin 2\n3\n", ""},
    {"in_fiber_caught_outside_ends_it",
     "fb: fiber{ yield 1; throw 5; }; fb(); try { fb(); } catch(e){ println(\"out \" ~ e); } "
     "println(fb.is_alive());",
     "out 5\nfalse\n", ""},
    {"fiber_resumed_inside_try_of_caller",
     "fb: fiber{ while(true){ try { yield 1; } catch(e){ } throw 7; } }; "
     "fun f(){ try { fb(); fb(); } catch(e){ return e; } } println(f()); println(fb.is_alive());",
     "7\nfalse\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Throws, ScriptCase, testing::ValuesIn(throwCases), caseName);

const Case textKeyCases[] = {
    {"literal_and_made_keys_meet",
     "m: [:]; k: \"a\" ~ \"b\"; m[k] = 1; println(m[\"ab\"]); m[\"ab\"] = 2; println(m[k]); "
     "println(m.size()); println(m[\"ba\"]);",
     "1\n2\n1\nundefined\n", ""},
    {"same_length_other_text",
     "m: [\"idle\": 1, \"walk\": 2, \"jump\": 3]; "
     "println(m[\"walk\"] ~ m[\"jump\"] ~ m[\"idle\"] ~ m[\"fall\"]);",
     "231undefined\n", ""},
    {"compound_store", "m: [\"x\": 1]; m[\"x\"] += 2; println(m[\"x\"]);", "3\n", ""},
    {"array_refuses_text_key", "a: [1]; x: a[\"k\"];", "", "XRE1001"},
    {"array_store_refuses_text_key", "a: [1]; a[\"k\"] = 2;", "", "XRE1001"},
    {"int_has_no_index", "o: 5; o[\"k\"] = 1;", "", "XRE1009"},
    {"instance_has_no_index", "class A{ } a: A(); x: a[\"k\"];", "", "XRE1009"},
    {"value_before_store",
     "m: [:]; fun v(){ m[\"k\"] = 1; return 2; } m[\"k\"] = v(); "
     "println(m[\"k\"] ~ m.size());",
     "21\n", ""},
};

INSTANTIATE_TEST_SUITE_P(TextKeys, ScriptCase, testing::ValuesIn(textKeyCases), caseName);

// A throw caught in the running dispatch pays for its catch as one through a native frame.
TEST(VMThrow, CatchInsideTheDispatchPaysItsSteps) {
    xtal::Environment env;
    Value code = env.compile(
        "c: 0; fun run(){ while(true){ try { throw 1; } catch(e){ c += 1; } } }", "catch.xtal");
    ASSERT_FALSE(code.isNull());
    ASSERT_TRUE(env.run(code));
    const std::uint64_t steps = 100000;
    env.vm().setStepLimit(steps);
    EXPECT_FALSE(env.call(*env.findMember(code, "run"), nullptr, 0));
    EXPECT_EQ(env.exceptionCode(), "XRE1014");
    env.vm().setStepLimit(0);
    const Value* c = env.findMember(code, "c");
    ASSERT_TRUE(c && c->isInt());
    EXPECT_GT(c->asInt(), 0);
    EXPECT_LE(static_cast<std::uint64_t>(c->asInt()), steps / xtal::VM::CatchSteps);
}

const Case cacheCases[] = {
    {"inherited_method_on_subclasses_in_turn",
     "class B{ _v: 0; f(){ _v += 1; return \"B\" ~ _v; } } class C(B){ } "
     "class D(B){ f(){ return \"D\"; } } class E(C){ _w: 9; } class H{ _h: 0; } "
     "class I(H, B){ } class G(E){ } "
     "c: C(); d: D(); e: E(); i: I(); g: G(); a: [c, d, e, i, g, c, d, e, i, g, i]; s: \"\"; "
     "for(k: 0; k < a.size(); ++k){ s ~= a[k].f() ~ \",\"; } println(s);",
     "B1,D,B1,B1,B1,B2,D,B2,B2,B2,B3,\n", ""},
    {"instance_variables_at_other_slots",
     "class P{ _a: 1; get(){ return _a; } } class Q{ _x: 7; } "
     "class R(Q, P){ initialize(){ _a = 3; } } class S(P){ _z: 5; initialize(){ _a = 4; } } "
     "fun run(){ s: 0; o: [P(), R(), S(), P(), R(), S()]; for(i: 0; i < 6; ++i){ s = s * 10 + "
     "o[i].get(); } return s; } println(run());",
     "134134\n", ""},
    {"base_call_on_several_classes",
     "class A{ f(){ return \"a\"; } } class B{ f(){ return \"b\"; } } "
     "class X(A){ f(){ return A::f() ~ \"x\"; } } class Y(B){ f(){ return B::f() ~ \"y\"; } } "
     "fun call(k, o){ return k::f(); } "
     "s: \"\"; for(i: 0; i < 4; ++i){ s ~= X().f() ~ Y().f(); } println(s);",
     "axbyaxbyaxbyaxby\n", ""},
    {"base_call_through_a_parameter",
     "class A{ f(){ return 1; } } class B{ f(){ return 2; } } class C{ } "
     "class U(A, B){ g(k){ return k::f(); } } "
     "u: U(); println(u.g(A) ~ u.g(B) ~ u.g(A) ~ u.g(U)); u.g(C);",
     "1211\n", "XRE1004"},
};

INSTANTIATE_TEST_SUITE_P(Caches, ScriptCase, testing::ValuesIn(cacheCases), caseName);

// A member replaced or added on a base after call sites cached it is what they find next.
TEST(VMCache, MemberChangedAfterCachingIsSeen) {
    xtal::Environment env;
    std::string out;
    env.setOutput([&](std::string_view s) { out += s; });
    Value code = env.compile(
        "class B{ f(){ return \"old\"; } } class C(B){ } class D(B){ } class K(B){ f(){ return "
        "\"k\" ~ B::f(); } } "
        "fun run(){ s: \"\"; o: [C(), D(), K()]; for(i: 0; i < 3; ++i){ s ~= o[i].f() ~ \",\"; } "
        "return s; } "
        "fun other(){ return \"new\"; } fun extra(){ return \"own\"; }",
        "cache.xtal");
    ASSERT_FALSE(code.isNull());
    ASSERT_TRUE(env.run(code));
    Value fn = *env.findMember(code, "run");
    auto runOnce = [&] {
        Value r;
        EXPECT_TRUE(env.call(fn, nullptr, 0, &r)) << env.exceptionText();
        return r.isString() ? xtal::Environment::bytes(r) : std::string("?");
    };
    EXPECT_EQ(runOnce(), "old,old,kold,");
    EXPECT_EQ(runOnce(), "old,old,kold,");
    xtal::Symbol f = env.intern("f");
    env.findMember(code, "B")->as<xtal::Class>()->define(f, *env.findMember(code, "other"));
    EXPECT_EQ(runOnce(), "new,new,knew,");
    env.findMember(code, "D")->as<xtal::Class>()->define(f, *env.findMember(code, "extra"));
    EXPECT_EQ(runOnce(), "new,own,knew,");
}

} // namespace
