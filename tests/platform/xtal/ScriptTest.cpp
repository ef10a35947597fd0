/*
 * Runs tables of script snippets through runScript and holds each row to the exact text it prints
 * and the exact error string it ends with. ScriptCase is the parameterised fixture, PrintsOrFails
 * is the one body every row shares, and each INSTANTIATE_TEST_SUITE_P below feeds it one Case
 * array. The tables cover syntax, arithmetic, truthiness, indexing through locals, run-time
 * errors, built-in methods and compile errors located by line and column. Two plain tests at the
 * end build very large sources in code and expect the compiler to refuse them with an XCE1001
 * error.
 */
#include "ScriptRunner.h"

#include <gtest/gtest.h>

namespace {

using xtaltest::Case;
using xtaltest::caseName;
using xtaltest::runScript;
using xtaltest::ScriptCase;

// Output and error are both compared, so a row that fails must also state everything it printed
// before failing; rows that end in an error mostly print nothing and expect "". The source is
// streamed on a mismatch so the failing snippet shows in the log.
TEST_P(ScriptCase, PrintsOrFails) {
    const Case& c = GetParam();
    auto o = runScript(c.src);
    EXPECT_EQ(o.output, c.output) << c.src;
    EXPECT_EQ(o.error, c.error) << c.src;
}

// Worked example for "compound": 10 + 5 = 15, - 3 = 12, * 2 = 24, / 4 = 6, % 4 = 2. For
// "compound_bits": 12 | 3 = 15, & 10 = 10, ^ 1 = 11, << 2 = 44, >> 1 = 22. The
// "loop_counter_captured_later" row expects 33 because every closure reads the one counter i,
// which ends at 3, while "closure_per_iteration" copies i into a fresh j each pass and gets 012.
// Expected outputs always end with the newline println adds.
const Case syntaxCases[] = {
    {"define", "x: 10; println(x);", "10\n", ""},
    {"assign", "x: 1; x = 5; println(x);", "5\n", ""},
    {"compound", "x: 10; x += 5; x -= 3; x *= 2; x /= 4; x %= 4; println(x);", "2\n", ""},
    {"compound_bits", "x: 12; x |= 3; x &= 10; x ^= 1; x <<= 2; x >>= 1; println(x);", "22\n", ""},
    {"compound_cat", "s: \"a\"; s ~= 1; s ~= \"b\"; println(s);", "a1b\n", ""},
    {"incdec", "i: 0; ++i; i++; i++; --i; println(i);", "2\n", ""},
    {"fun_statement", "fun add(a, b){ return a + b; } println(add(2, 3));", "5\n", ""},
    {"fun_expression", "add: fun(a, b){ return a + b; }; println(add(2, 3));", "5\n", ""},
    {"default_arg", "fun f(a, b: 10){ return a + b; } println(f(1)); println(f(1, 2));", "11\n3\n",
     ""},
    {"named_arg", "fun f(a, b: 0, c: 0){ return a * 100 + b * 10 + c; } println(f(1, c: 3));",
     "103\n", ""},
    {"named_arg_to_constructor",
     "class A{ _x: 0; initialize(a: 1, b: 5){ _x = a * 10 + b; } x(){ return _x; } } "
     "println(A(b: 2).x); println(A(3).x); println(A(b: 7, a: 2).x);",
     "12\n35\n27\n", ""},
    {"named_arg_to_method",
     "class A{ f(a, b: 2){ return a * b; } } o: A(); println(o.f(3, b: 4)); "
     "println(o.f(a: 5));",
     "12\n10\n", ""},
    {"surplus_args", "fun f(a){ return a; } println(f(1, 2, 3));", "1\n", ""},
    {"missing_args", "fun f(a, b){ return b; } println(f(1));", "undefined\n", ""},
    {"closure_counter",
     "fun counter(){ n: 0; return fun(){ n += 1; return n; }; } c: counter(); c(); c(); "
     "println(c());",
     "3\n", ""},
    {"closure_nested",
     "fun a(){ x: 1; return fun(){ return fun(){ return x; }; }; } println(a()()());", "1\n", ""},
    {"closure_shares_cell",
     "fun f(){ x: 1; g: fun(){ return x; }; x = 7; return g(); } println(f());", "7\n", ""},
    {"closure_per_iteration",
     "fs: []; for(i: 0; i < 3; ++i){ j: i; fs.push_back(fun(){ return j; }); } "
     "println(fs[0]() ~ fs[1]() ~ fs[2]());",
     "012\n", ""},
    {"captured_after_fused_ops",
     "fun f(){ s: 0; x: 2; i: 0; while(i < 3){ s += x; ++i; } g: fun(){ return s ~ x ~ i; }; s -= "
     "x; return g(); } "
     "println(f());",
     "423\n", ""},
    {"captured_param", "fun f(a){ return fun(){ a += 1; return a; }; } g: f(5); g(); println(g());",
     "7\n", ""},
    {"if_else",
     "fun s(x){ if(x < 0){ return \"neg\"; } else if(x == 0){ return \"zero\"; } else { return "
     "\"pos\"; } } "
     "println(s(-1) ~ s(0) ~ s(1));",
     "negzeropos\n", ""},
    {"if_without_braces", "x: 1; if(x == 1) println(\"one\"); else println(\"other\");", "one\n",
     ""},
    {"while", "i: 0; s: 0; while(i < 5){ s += i; ++i; } println(s);", "10\n", ""},
    {"for", "s: 0; for(i: 0; i < 5; ++i){ s += i; } println(s);", "10\n", ""},
    {"loop_step_and_test_forms",
     "s: \"\"; for(i: 5; i > 0; --i){ s ~= i; } for(i: 0; i != 3; ++i){ s ~= i; } "
     "i: 0; while(i <= 2){ s ~= \"w\"; ++i; } for(j: 0.5; j < 2; ++j){ s ~= j; } println(s);",
     "54321012www0.51.5\n", ""},
    {"loop_counter_captured_later",
     "fun f(){ fs: []; for(i: 0; i < 3; ++i){ fs.push_back(fun(){ return i; }); } "
     "return fs[0]() ~ fs[2](); } println(f());",
     "33\n", ""},
    {"loop_counter_changes_kind",
     "fun f(){ n: 0; for(i: 0; i < 3; ++i){ if(i == 1) i = 1.5; n += 1; } return n; } "
     "println(f());",
     "3\n", ""},
    {"break_continue",
     "s: 0; for(i: 0; i < 10; ++i){ if(i % 2 == 0) continue; if(i > 7) break; s += i; } "
     "println(s);",
     "16\n", ""},
    {"return_without_value", "fun f(){ return; } println(f());", "undefined\n", ""},
    {"ternary", "println(1 < 2 ? \"y\" : \"n\");", "y\n", ""},
    {"logic", "println(!true); println(true && 3); println(null || 4); println(false && x);",
     "false\n3\n4\nfalse\n", ""},
    {"array",
     "a: [1, 2, 3]; a[1] = 20; a.push_back(4); println(a); println(a.size); println(a[-1]);",
     "[1, 20, 3, 4]\n4\n4\n", ""},
    {"map",
     "m: [\"k\": 1, 2: \"two\"]; m[\"z\"] = 3; println(m[\"k\"] + m[\"z\"]); println(m[2]); "
     "println(m.size);",
     "4\ntwo\n3\n", ""},
    {"empty_map", "m: [:]; println(m.size); println(m); println([]);", "0\n[:]\n[]\n", ""},
    {"map_missing_key", "m: [:]; println(m[\"no\"]);", "undefined\n", ""},
    {"method_on_value", "println(\"abc\".length); println(3.to_s ~ \"!\");", "3\n3!\n", ""},
    {"p", "x: 5.p; (x + 1).p;", "5\n6\n", ""},
    {"string_escapes", "println(\"a\\tb\\\\c\\\"d\\x41\");", "a\tb\\c\"dA\n", ""},
    {"hex_and_float",
     "println(0x1F); println(0xFFFFFFFF); println(1.5); println(2.0); println(1e3);",
     "31\n-1\n1.5\n2.0\n1000.0\n", ""},
    {"comments", "// line\n/* block\n comment */ println(1); // tail", "1\n", ""},
    {"try_catch", "try { throw \"boom\"; } catch(e) { println(\"caught \" ~ e); }", "caught boom\n",
     ""},
    {"catch_runtime_error", "try { x: 1 / 0; } catch(e) { println(e.code); println(e.line); }",
     "XRE1002\n1\n", ""},
    {"catch_in_caller",
     "fun f(){ throw \"x\"; } fun g(){ try { f(); } catch(e) { return \"got \" ~ e; } } "
     "println(g());",
     "got x\n", ""},
    {"finally",
     "try { println(1); } finally { println(2); } "
     "try { try { throw 3; } finally { println(4); } } catch(e) { println(e); }",
     "1\n2\n4\n3\n", ""},
    {"try_in_loop_break",
     "for(i: 0; i < 3; ++i){ try { if(i == 1) break; } catch(e) {} } "
     "try { throw 9; } catch(e) { println(e); }",
     "9\n", ""},
    {"finally_on_return", "fun f(){ try { return 1; } finally { println(\"f\"); } } println(f());",
     "f\n1\n", ""},
    {"finally_return_value_kept",
     "fun f(){ x: 1; try { return x; } finally { x = 2; } } println(f());", "1\n", ""},
    {"finally_on_return_from_catch",
     "fun f(){ try { throw 1; } catch(e) { return e + 1; } finally { println(\"f\"); } } "
     "println(f());",
     "f\n2\n", ""},
    {"finally_on_break",
     "for(i: 0; i < 3; ++i){ try { if(i == 1) break; println(i); } finally { println(\"f\" ~ i); "
     "} } println(\"end\");",
     "0\nf0\nf1\nend\n", ""},
    {"finally_on_continue",
     "for(i: 0; i < 2; ++i){ try { continue; } finally { println(\"f\" ~ i); } } println(\"end\");",
     "f0\nf1\nend\n", ""},
    {"finally_nested_order",
     "fun f(){ try { try { return 1; } finally { println(\"in\"); } } finally { println(\"out\"); "
     "} } println(f());",
     "in\nout\n1\n", ""},
    {"finally_only_inner_on_break",
     "try { while(true){ try { break; } finally { println(\"in\"); } } println(\"after\"); } "
     "finally { println(\"out\"); }",
     "in\nafter\nout\n", ""},
    {"finally_loop_inside_try",
     "fun f(){ try { for(i: 0; i < 3; ++i){ if(i == 2) return i; } } finally { println(\"f\"); } } "
     "println(f());",
     "f\n2\n", ""},
    {"finally_sees_its_own_scope",
     "x: \"outer\"; fun f(){ try { x: \"inner\"; return 0; } finally { println(x); } } f();",
     "outer\n", ""},
    {"finally_break_inside_finally",
     "for(i: 0; i < 3; ++i){ for(j: 0; j < 3; ++j){ try { continue; } finally { if(j == 1) "
     "break; } } println(i); }",
     "0\n1\n2\n", ""},
    {"finally_on_throw_from_catch",
     "try { try { throw 1; } catch(e) { throw e + 1; } finally { println(\"f\"); } } "
     "catch(e) { println(e); }",
     "f\n2\n", ""},
    {"finally_throw_replaces_return",
     "fun f(){ try { return 1; } finally { throw 2; } } try { f(); } catch(e) { println(e); }",
     "2\n", ""},
    {"finally_return_overrides_throw",
     "fun f(){ try { throw 1; } finally { return 3; } } println(f());", "3\n", ""},
    {"finally_handler_closed_after_return",
     "fun f(){ try { return 1; } finally { } } f(); try { throw 5; } catch(e) { println(e); }",
     "5\n", ""},
    {"finally_not_run_by_inner_function_return",
     "fun f(){ try { g: fun(){ return 1; }; g(); println(\"a\"); } finally { println(\"f\"); } } "
     "f();",
     "a\nf\n", ""},
    {"uncaught_throw", "throw \"bad\";", "", "throw bad"},
    {"class_expression",
     "Foo: class{ @bar: 10; initialize: method(v){ @bar = v; } get: method(){ return @bar; } }; "
     "println(Foo(3).get()); println(Foo(4).get);",
     "3\n4\n", ""},
    {"class_statement",
     "class Foo{ _x: 0; initialize(v){ _x = v; } x(){ return _x; } } println(Foo(7).x);", "7\n",
     ""},
    {"class_default_ivar", "class Foo{ _x: 5; x(){ return _x; } } println(Foo().x);", "5\n", ""},
    {"class_inherit",
     "Foo: class{ @v: 0; initialize: method(v){ @v = v; } v: method(){ return @v; } }; "
     "Boo: class(Foo){ initialize: method(v){ Foo::initialize(v * 2); } }; println(Boo(5).v);",
     "10\n", ""},
    {"class_diamond",
     "class X{ _v: 1; initialize(){ println(\"X\"); } v(){ return _v; } } "
     "class A(X){ f(){ return \"A\"; } } class B(X){ _v: 2; f(){ return \"B\"; } } "
     "class D(A, B){} d: D(); println(d.f() ~ d.v());",
     "X\nA2\n", ""},
    {"class_base_initializers_once_in_order",
     "class X{ _x: println(\"x\"); } class A(X){ _a: println(\"a\"); } "
     "class B(X){ _b: println(\"b\"); } class D(A, B){ _d: println(\"d\"); } D();",
     "x\na\nb\nd\n", ""},
    {"class_override",
     "class A{ who(){ return \"A\"; } hi(){ return \"hi \" ~ this.who; } } "
     "class B(A){ who(){ return \"B\"; } } println(B().hi());",
     "hi B\n", ""},
    {"class_member_names_in_methods",
     "MAX: 1; class A{ MAX: 10; twice(x){ return x * 2; } f(){ return twice(MAX); } "
     "g(){ h: fun(){ return MAX; }; return h(); } } class B(A){ twice(x){ return x * 3; } } "
     "println(A().f()); println(B().f()); println(A().g()); println(MAX);",
     "20\n30\n10\n1\n", ""},
    {"setter",
     "class P{ _x: 0; x(){ return _x; } set_x(v){ _x = v; } } p: P(); p.x = 9; p.x += 1; "
     "println(p.x);",
     "10\n", ""},
    {"scoped_get", "class A{ k: 42; f(){ return 1; } } println(A::k); g: A::f; println(g());",
     "42\n1\n", ""},
    {"instance_to_s", "class A{ to_s(){ return \"<A>\"; } } println(A()); println(\"x\" ~ A());",
     "<A>\nx<A>\n", ""},
    {"instance_default_to_s",
     "class A(Object){} println(A()); println(Object()); println(A().to_s ~ \"!\");",
     "<instance of A>\n<instance of Object>\n<instance of A>!\n", ""},
    {"method_fun_this",
     "class A{ _n: 3; get(){ f: fun(){ return _n; }; return f(); } } println(A().get);", "3\n", ""},
    {"fiber_syntax",
     "fun make(){ f: fiber{ println(1); }; return f; } fiber g(c){ } println(\"ok\");", "ok\n", ""},
    {"japanese_identifier", "体力: 100; 体力 -= 1; println(体力);", "99\n", ""},
    {"sjis_5c_trail", "s: \"表示\"; println(s); println(s.length);", "表示\n2\n", ""},
    {"sjis_5c_trail_bytes",
     "s: \"\x95\x5C\\n\"; println(s.length); \x95\x5C: 7; println(\x95\x5C);", "2\n7\n", ""},
    {"exception_constructor", "try { throw Exception(\"mine\"); } catch(e) { println(e.message); }",
     "mine\n", ""},
    {"format", "f: %f\"%s = %d\"; println(f(\"x\", 3)); println(%f(%(1)s-%(0)s)(\"a\", \"b\"));",
     "x = 3\nb-a\n", ""},
    {"format_named_and_flags", "println(%f[x=%(x)d, y=%(y)03d %5.2f%%](1.5, y: 7, x: 20));",
     "x=20, y=007  1.50%\n", ""},
    {"format_float_to_int_held_to_range", "println(%f\"%d|%d|%d\"(1e20, -1e20, 2.9));",
     "2147483647|-2147483648|2\n", ""},
    {"format_long_text_kept_whole",
     "s: \"\"; for(i: 0; i < 100; ++i) s ~= \"0123456789\"; println(%f\"%-5s|%999.1f\"(s, "
     "1.0).length); println(%f\"[%c]\"(0).length);",
     "2000\n3\n", ""},
    {"modulo_by_name_f_is_no_format",
     "f: 4; fun g(x){ return x; } println(9%f); println(g(9 %f) ~ [9%f][0]); "
     "println(9%f+1); println(g(%f(%d)(9)));",
     "1\n11\n2\n9\n", ""},
    {"format_nested_brackets", "println(%f(a(%s)b)(1));", "a(1)b\n", ""},
    {"singleton",
     "singleton Counter{ _n: 0; add(){ _n += 1; return _n; } } Counter.add; println(Counter.add);",
     "2\n", ""},
    {"semicolons_optional", "x: 1\ny: 2\nprintln(x + y)\n", "3\n", ""},
};

// The group name prefixes each test name and caseName supplies the rest, so row names in one array
// must be unique and use only letters, digits and underscores, which gtest requires of parameter
// names.
INSTANTIATE_TEST_SUITE_P(Syntax, ScriptCase, testing::ValuesIn(syntaxCases),
                         caseName);

// Integers behave as 32-bit values: 2147483647 + 1 wraps to -2147483648 and 65536 * 65536 to 0.
// Division truncates toward zero (-7 / 2 is -3) and the remainder takes the dividend's sign (-7 %
// 2 is -1). Shift counts are taken modulo 32, so 1 << 33 gives 2, and -1 >>> 28 shifts in zeros to
// leave 15. Dividing by zero is an error even with a float operand, and INT_MIN by -1 has its own
// code.
const Case arithmeticCases[] = {
    {"int_div", "println(7 / 2);", "3\n", ""},
    {"int_div_negative", "println(-7 / 2);", "-3\n", ""},
    {"int_mod_negative", "println(-7 % 2);", "-1\n", ""},
    {"float_div", "println(7 / 2.0);", "3.5\n", ""},
    {"int_wraps", "println(2147483647 + 1);", "-2147483648\n", ""},
    {"int_mul_wraps", "println(65536 * 65536);", "0\n", ""},
    {"shift_mod_32", "println(1 << 33); println(-8 >> 1); println(-1 >>> 28);", "2\n-4\n15\n", ""},
    {"bit_ops", "println(6 & 3); println(6 | 3); println(6 ^ 3); println(~0);", "2\n7\n5\n-1\n",
     ""},
    {"float_mixed", "println(1 + 0.5); println(3 * 0.5);", "1.5\n1.5\n", ""},
    {"div_zero", "x: 1 / 0;", "", "XRE1002"},
    {"mod_zero", "x: 1 % 0;", "", "XRE1002"},
    {"float_div_zero", "x: 1.0 / 0;", "", "XRE1002"},
    {"int_min_div", "x: -2147483648 / -1;", "", "XRE1011"},
    {"int_min_mod", "x: -2147483648 % -1;", "", "XRE1011"},
    {"compare", "println(1 < 2); println(2 <= 1); println(\"a\" < \"b\"); println(1 == 1.0);",
     "true\nfalse\ntrue\ntrue\n", ""},
    {"compare_in_conditions",
     "fun f(a){ if(a > 2) return 1; if(a >= 2) return 2; if(a != 0) return 3; return 4; } "
     "fun g(x){ while(x <= 1){ return \"y\"; } return x == 2 ? \"two\" : \"n\"; } "
     "println(f(3) ~ f(2) ~ f(1) ~ f(0) ~ f(2.5)); println(g(1.5) ~ g(0.5) ~ g(2.0));",
     "12341\nnytwo\n", ""},
    {"identity", "println(1 === 1.0); println(\"a\" === \"a\"); println([] == []);",
     "false\ntrue\nfalse\n", ""},
    {"cat_converts", "println(\"n=\" ~ 1 ~ \",\" ~ 2.5 ~ null);", "n=1,2.5null\n", ""},
    {"precedence", "println(1 + 2 * 3); println((1 + 2) * 3); println(\"v\" ~ 1 + 2);",
     "7\n9\nv3\n", ""},
    {"add_string_fails", "x: \"a\" + 1;", "", "XRE1009"},
    {"compare_mixed_fails", "x: \"a\" < 1;", "", "XRE1009"},
};

// Same naming rule as the other instantiations: names are unique within this array.
INSTANTIATE_TEST_SUITE_P(Arithmetic, ScriptCase, testing::ValuesIn(arithmeticCases),
                         caseName);

// Only null, undefined and false are expected to be false in a condition; zero, 0.0, the empty
// string and the empty array all count as true.
const Case truthCases[] = {
    {"null", "println(null ? 1 : 0);", "0\n", ""},
    {"undefined", "println(undefined ? 1 : 0);", "0\n", ""},
    {"false", "println(false ? 1 : 0);", "0\n", ""},
    {"true", "println(true ? 1 : 0);", "1\n", ""},
    {"int_zero", "println(0 ? 1 : 0);", "1\n", ""},
    {"float_zero", "println(0.0 ? 1 : 0);", "1\n", ""},
    {"empty_string", "println(\"\" ? 1 : 0);", "1\n", ""},
    {"empty_array", "println([] ? 1 : 0);", "1\n", ""},
    {"not", "println(!0); println(!null); println(!undefined);", "false\ntrue\ntrue\n", ""},
};

// Each row prints 1 or 0 through a ternary, so truthiness is the only thing that differs between
// rows.
INSTANTIATE_TEST_SUITE_P(Truth, ScriptCase, testing::ValuesIn(truthCases),
                         caseName);

// obj[key] and obj[key] = value with both operands locals of a function (one instruction each),
// against what the general path gives: maps, arrays, strings and floats as keys, absent keys,
// locals a closure captures (before and after the access is compiled), walks that erase.
const Case localIndexCases[] = {
    {"map_int_keys",
     "fun t(){ m: [:]; for(i: 0; i < 5; ++i){ v: i * i; m[i] = v; } s: 0; "
     "for(i: 0; i < 5; ++i){ s += m[i]; } println(s, \" \", m.size(), \" \", m.keys()); } t();",
     "30 5 [0, 1, 2, 3, 4]\n", ""},
    {"map_store_replaces_in_place",
     "fun t(){ m: [:]; a: 1; b: 2; m[a] = a; m[b] = b; m[a] = b; println(m.keys(), \" \", m[a]); "
     "} t();",
     "[1, 2] 2\n", ""},
    {"map_string_keys",
     "fun t(){ m: [:]; k: \"a\" ~ \"b\"; one: 1; m[k] = one; j: \"ab\"; x: \"x\"; "
     "println(m[j], \" \", m.size(), \" \", m[x] === undefined); } t();",
     "1 1 true\n", ""},
    {"map_absent_keys",
     "fun t(){ m: [1: 2]; k: 5; n: null; f: 2.5; "
     "println(m[k] === undefined, \" \", m[n] === undefined, \" \", m[f] === undefined); } t();",
     "true true true\n", ""},
    {"map_float_key_equal_to_int",
     "fun t(){ m: [:]; k: 1; v: \"i\"; m[k] = v; f: 1.0; println(m[f], \" \", m.size()); } t();",
     "i 1\n", ""},
    {"map_nan_key",
     "fun t(){ m: [:]; n: \"nan\".to_f; v: 1; m[n] = v; m[n] = v; "
     "println(m.size(), \" \", m[n] === undefined); } t();",
     "2 true\n", ""},
    {"array_read_write",
     "fun t(){ a: [1, 2, 3]; i: 1; v: 9; a[i] = v; j: -1; println(a[i], \" \", a[j], \" \", a); } "
     "t();",
     "9 3 [1, 9, 3]\n", ""},
    {"array_index_out_of_range", "fun t(){ a: [1]; i: 1; println(a[i]); } t();", "", "XRE1010"},
    {"array_store_out_of_range", "fun t(){ a: [1]; i: 1; v: 2; a[i] = v; } t();", "", "XRE1010"},
    {"not_indexable_read", "fun t(){ x: 5; k: 0; println(x[k]); } t();", "", "XRE1009"},
    {"not_indexable_store", "fun t(){ x: 5; k: 0; x[k] = k; } t();", "", "XRE1009"},
    {"string_index", "fun t(){ s: \"abc\"; i: 1; println(s[i]); } t();", "", "XRE1009"},
    {"captured_after_the_access",
     // k is captured by the closure made after both accesses were compiled.
     "fun t(){ m: [:]; k: 3; v: 1; m[k] = v; f: fun(){ k = 4; }; f(); m[k] = k; "
     "println(m.keys(), \" \", m[k]); } t();",
     "[3, 4] 4\n", ""},
    {"captured_map_and_key",
     "fun t(){ m: [:]; k: 0; g: fun(){ m = [:]; k = 7; }; v: 1; m[k] = v; g(); m[k] = v; "
     "println(m.keys(), \" \", m[k]); } t();",
     "[7] 1\n", ""},
    {"same_local_as_map_and_key",
     "fun t(){ m: [:]; v: 1; m[m] = v; println(m.size(), \" \", m[m]); } t();", "1 1\n", ""},
    {"erase_and_store_while_walking",
     "fun t(){ m: [:]; for(i: 0; i < 100; ++i){ m[i] = i; } n: 0; "
     "m{ |k, v| ++n; if(v % 2 == 0){ m.erase(k); } else { w: v * 10; m[k] = w; } } s: 0; "
     "m{ |k, v| s += m[k]; } println(n, \" \", m.size(), \" \", s); } t();",
     "100 50 25000\n", ""},
    {"erase_then_store_goes_to_the_end",
     "fun t(){ m: [:]; for(i: 0; i < 4; ++i){ m[i] = i; } k: 1; m.erase(k); m[k] = k; "
     "println(m.keys()); } t();",
     "[0, 2, 3, 1]\n", ""},
    {"erase_local_key",
     "fun t(){ m: [1: 1, 2: 2, \"a\": 3, 1.5: 4]; k: 1; s: \"a\"; x: 9; f: 1.5; m.erase(k); "
     "m.erase(s); m.erase(x); m.erase(f); m.erase(k); println(m.keys()); } t();",
     "[2]\n", ""},
    {"erase_local_on_array", "fun t(){ a: [1, 2, 3]; i: 0; a.erase(i); println(a); } t();",
     "[2, 3]\n", ""},
    {"erase_local_on_instance",
     "class E{ erase(k){ println(\"E \", k); } } fun t(){ e: E(); k: 1; e.erase(k); } t();",
     "E 1\n", ""},
    {"erase_local_on_int", "fun t(){ x: 5; k: 1; x.erase(k); } t();", "", "XRE1004"},
    {"erase_local_captured",
     "fun t(){ m: [1: 1, 2: 2]; k: 1; m.erase(k); g: fun(){ m = [3: 3, 4: 4]; k = 4; }; g(); "
     "m.erase(k); println(m.keys()); } t();",
     "[3]\n", ""},
    {"erase_local_key_captured_after",
     "fun t(){ m: [1: 1, 2: 2, 3: 3]; k: 1; m.erase(k); g: fun(){ k = 2; }; g(); m.erase(k); "
     "println(m.keys()); } t();",
     "[3]\n", ""},
    {"erase_local_while_walking",
     "fun t(){ m: [:]; for(i: 0; i < 100; ++i){ m[i] = i; } n: 0; "
     "m{ |k, v| mm: m; ++n; if(v % 2 == 0){ mm.erase(k); } } println(n, \" \", m.size()); } t();",
     "100 50\n", ""},
    {"mod_of_locals",
     "fun t(){ a: -7; b: 3; c: 7; d: -3; println(a % b, \" \", c % b, \" \", c % d, \" \", a % d); "
     "} "
     "t();",
     "-1 1 1 -1\n", ""},
    {"mod_by_zero", "fun t(){ a: 7; b: 0; println(a % b); } t();", "", "XRE1002"},
};

// In "map_nan_key" storing under the same NaN local twice is expected to leave two entries, and
// reading with it finds neither, since NaN never equals itself. In
// "erase_then_store_goes_to_the_end" the keys 0..3 lose 1 and regain it, giving [0, 2, 3, 1]: a
// re-stored key goes after the ones still present. The captured rows check that both instructions
// still see new values after a closure writes m or k.
INSTANTIATE_TEST_SUITE_P(LocalIndex, ScriptCase, testing::ValuesIn(localIndexCases), caseName);

// Each row expects its run to stop with the given code and print nothing. Recursion past the
// limit, through calls or through a constructor that builds itself, gives XRE1008, which a script
// can also catch, as "deep_recursion_caught" shows. "inherit_too_deep" doubles the bases of each
// new class 100000 times and must end with XRE1001.
const Case errorCases[] = {
    {"undefined_name", "println(nothing);", "", "XRE1003"},
    {"assign_undefined_name", "fun f(){ nothing = 1; } f();", "", "XRE1003"},
    {"call_non_callable", "x: 1; x();", "", "XRE1005"},
    {"missing_member", "x: 1; x.nothing();", "", "XRE1004"},
    {"missing_property", "[].nothing;", "", "XRE1004"},
    {"index_out_of_range", "a: [1]; println(a[1]);", "", "XRE1010"},
    {"native_no_args", "[].size(1);", "", "XRE1007"},
    {"native_arg_count", "[].push_back();", "", "XRE1006"},
    {"deep_recursion", "fun f(n){ return f(n + 1); } f(0);", "", "XRE1008"},
    {"deep_recursion_caught",
     "fun f(n){ return f(n + 1); } try { f(0); } catch(e) { println(e.code); }", "XRE1008\n", ""},
    {"recursive_construct", "class N{ _next: N(); } N();", "", "XRE1008"},
    {"ivar_outside_instance", "fun f(){ return @x; } f();", "", "XRE1012"},
    {"yield_outside_fiber", "yield 1;", "", "XRE1013"},
    {"inherit_too_deep", "c: class{}; for(i: 0; i < 100000; ++i){ c = class(c, c){}; }", "",
     "XRE1001"},
    {"inherit_non_class", "A: class(1){ };", "", "XRE1001"},
};

// Same naming rule as the other instantiations: names are unique within this array.
INSTANTIATE_TEST_SUITE_P(Errors, ScriptCase, testing::ValuesIn(errorCases),
                         caseName);

// Worked example for "map_many_erases_keep_order_and_lookups": keys with i % 10 == 3 survive, 3,
// 13, ..., 993, which is 100 keys whose values sum to 2 * 100 * 498 = 99600. Adding 5000 makes
// 101; erasing 23 and storing it again moves it last, so keys()[0] is 3, keys()[99] is 5000 and
// values()[100] is 7. "map_large_int_and_float_keys" expects int 16777217 and float 16777216.0 to
// name one entry, and 2147483648.0 to find the value stored under 2147483647.
const Case builtinCases[] = {
    {"array_ends",
     "a: [2]; a.push_front(1); a.push_back(3); println(a.front ~ a.back); println(a.pop_front() ~ "
     "a.pop_back()); println(a);",
     "13\n13\n[2]\n", ""},
    {"array_edit",
     "a: [1, 3]; a.insert(1, 2); a.erase(0); println(a); println(a.reverse); "
     "println(a.join(\"-\")); println(a.clone == a); a.clear(); println(a.empty);",
     "[2, 3]\n[3, 2]\n2-3\nfalse\ntrue\n", ""},
    {"array_construct", "println(Array(2)); println(Array());", "[null, null]\n[]\n", ""},
    {"array_pop_empty", "[].pop_back();", "", "XRE1010"},
    {"array_insert_outside", "[].insert(2, 1);", "", "XRE1010"},
    {"array_index_type", "a: [1]; x: a[\"0\"];", "", "XRE1001"},
    {"map_methods",
     "m: [\"a\": 1]; m.set_at(\"b\", 2); println(m.has(\"b\")); println(m.at(\"a\")); "
     "m.erase(\"a\"); println(m.keys ~ m.values ~ m.size);",
     "true\n1\n[\"b\"][2]1\n", ""},
    {"map_float_key_equals_int", "m: [1: \"one\"]; println(m[1.0]);", "one\n", ""},
    {"map_large_int_and_float_keys",
     "m: [16777217: \"i\"]; m[16777216.0] = \"f\"; println(m[16777217] ~ m[16777216.0]); "
     "m[2147483647] = \"max\"; println(m[2147483648.0]);",
     "ff\nmax\n", ""},
    {"map_many_erases_keep_order_and_lookups",
     "m: [:]; for(i: 0; i < 1000; ++i){ m[i] = i * 2; } "
     "for(i: 0; i < 1000; ++i){ if(i % 10 != 3){ m.erase(i); } } "
     "s: 0; m{ |k, v| s += v; } m[5000] = 1; m.erase(23); m[23] = 7; "
     "println(m.size(), \" \", m[13], \" \", m[14], \" \", m.keys()[0], \" \", m.keys()[99], "
     "\" \", m.values()[100], \" \", s); e: [1: 1, 2: 2, 3: 3]; e.erase(2); println(e, e.clone());",
     "101 26 undefined 3 5000 7 99600\n[1: 1, 3: 3][1: 1, 3: 3]\n", ""},
    {"map_nan_keys_are_each_their_own",
     "n: \"nan\".to_f; m: [:]; for(i: 0; i < 3; ++i){ m[n] = i; } m[1] = 1; "
     "println(m.size(), \" \", m[n], \" \", m.has(n)); m.erase(n); println(m.size());",
     "4 undefined false\n4\n", ""},
    {"map_keeps_order", "m: [:]; m[\"z\"] = 1; m[\"a\"] = 2; m[3] = 3; println(m);",
     "[\"z\": 1, \"a\": 2, 3: 3]\n", ""},
    {"string_methods",
     "println(\"12\".to_i + 1); println(\"1.5\".to_f * 2); println(\"abc\".size);", "13\n3.0\n3\n",
     ""},
    {"number_methods",
     "println(3.7.to_i); println(-3.7.to_i); println(2.to_f); println((-5).abs); println(1.5.abs);",
     "3\n-3\n2.0\n5\n1.5\n", ""},
    {"float_to_i_out_of_range", "x: 1e20.to_i;", "", "XRE1011"},
    {"exception_fields",
     "try { [].pop_back(); } catch(e) { println(e.code ~ \" \" ~ e.file ~ \":\" ~ e.line); }",
     "XRE1010 test.xtal:1\n", ""},
    {"class_of", "println(1.class); println([].class); class A{} println(A().class);",
     "<class Int>\n<class Array>\n<class A>\n", ""},
    {"code_members_from_script", "x: 5; println(x);", "5\n", ""},
    {"numbers_forms", "println(0b101); println(1_000); println(0XfF); println(1.5e1);",
     "5\n1000\n255\n15.0\n", ""},
    {"string_line_continuation", "println(\"a\\\nb\");", "ab\n", ""},
};

// Same naming rule as the other instantiations: names are unique within this array.
INSTANTIATE_TEST_SUITE_P(Builtins, ScriptCase, testing::ValuesIn(builtinCases),
                         caseName);

// Compile errors report the position of the offending token, counting columns in characters, not
// bytes. In "column_counts_characters", `s: "表"; )` puts the ) at column 9 because the two-byte
// character counts as one column. A CRLF pair counts as one line break, so "crlf_error_line"
// reports 3:4. In "deep_nesting" the 201st parenthesis sits after the three characters of "x: ",
// which puts it at column 204.
const Case sourceCases[] = {
    {"empty", "", "", ""},
    {"only_comment", "// nothing", "", ""},
    {"crlf", "x: 1;\r\ny: 2;\r\nprintln(x + y);\r\n", "3\n", ""},
    {"no_final_newline", "println(1);", "1\n", ""},
    {"crlf_error_line", "x: 1;\r\n\r\ny: );", "", "XCE1001 3:4"},
    {"error_line_column", "x: 1;\n  y: (1 + ;\n", "", "XCE1001 2:11"},
    {"unterminated_string", "x: 1;\ns: \"abc", "", "XCE1001 2:4"},
    {"unterminated_comment", "x: 1; /* never", "", "XCE1001 1:7"},
    {"bad_character", "x: 1 $ 2;", "", "XCE1001 1:6"},
    {"column_counts_characters", "s: \"表\"; )", "", "XCE1001 1:9"},
    {"break_outside_loop", "x: 1;\nbreak;", "", "XCE1001 2:1"},
    {"assign_to_call", "f() = 1;", "", "XCE1001 1:5"},
    {"int_too_large", "x: 4294967296;", "", "XCE1001 1:4"},
    {"deep_nesting",
     "x: ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
     "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
     "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1;",
     "", "XCE1001 1:204"}, // the 201st parenthesis
};

// Empty and comment-only sources must compile and run cleanly with no output, which is why the
// empty-name error strings are "" here too.
INSTANTIATE_TEST_SUITE_P(Source, ScriptCase, testing::ValuesIn(sourceCases),
                         caseName);

} // namespace

// finally bodies are copied to each exit of their try; nesting them must not blow up the compile.
TEST(ScriptCompile, NestedFinallyStaysBounded) {
    // Builds one function whose body nests 40 try blocks, each returning its own index and holding
    // the next level inside its finally.
    std::string src = "fun f(){ ";
    // Every level opens a try and a finally but closes neither, so the next level lands inside
    // this finally body.
    for (int i = 0; i < 40; ++i) src += "try { return " + std::to_string(i) + "; } finally { ";
    // Closes the 40 open finally blocks, innermost first.
    for (int i = 0; i < 40; ++i) src += "} ";
    // Closes f and calls it; the call must not run, because the compile is expected to fail.
    src += "} println(f());";
    // Nothing may be printed, since a refused compile runs nothing.
    auto o = runScript(src);
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // "XCE1001 ", the compile-error form runScript builds.
    EXPECT_EQ(o.output, "");
    // Any line and column are accepted; only the kind of error is fixed.
    EXPECT_EQ(o.error.rfind("XCE1001 ", 0), 0u) << o.error;
}

// Left-leaning chains build deep trees without nesting the parser: long ones are refused
// with a compile error instead of exhausting the native stack.
TEST(ScriptCompile, LongChainsAreBounded) {
    // One left-leaning chain form: a head, a link appended many times, and a tail closing the
    // statement.
    struct Chain {
        // Source before the first link, declaring x and anything the links need.
        const char* head;
        // Text appended 900 or 200000 times, each copy extending the chain by one level.
        const char* link;
        // Ends the statement after the last link.
        const char* tail;
    };
    // One row for each left-leaning form: binary +, indexing, ||, ~, :: lookup, member access and
    // call.
    const Chain chains[] = {
        {"x: 1", " + 1", ";"},
        {"x: [1]", "[0]", ";"},
        {"x: null", " || 1", ";"},
        {"x: \"\"", " ~ \"\"", ";"},
        {"class A{} x: A", "::a", ";"},
        {"x: 1.p", ".p", ";"},
        {"fun f(){ return f; } x: f", "()", ";"},
    };
    // Each form is run twice, once at a length that must compile and once at a length that must be
    // refused.
    for (const Chain& c : chains) {
        std::string ok = c.head, bad = c.head;
        // 900 links must compile; the check below allows a run-time error, such as indexing the
        // int that [1][0] gives.
        for (int i = 0; i < 900; ++i) ok += c.link;
        // 200000 links must be refused at compile time.
        for (int i = 0; i < 200000; ++i) bad += c.link;
        ok += c.tail;
        bad += c.tail;
        // Only a compile error counts as a failure here; a run-time error string is accepted.
        auto o = runScript(ok);
        // npos from rfind at position 0 means the error does not begin with XCE1001, so the
        // long-but-allowed chain compiled.
        EXPECT_EQ(o.error.rfind("XCE1001", 0), std::string::npos) << c.link << ": " << o.error;
        // The over-long chain is run through the same runner.
        o = runScript(bad);
        EXPECT_EQ(o.error.rfind("XCE1001 1:", 0), 0u) << c.link << ": " << o.error;
    }
}
