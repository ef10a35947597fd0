/*
 * Groups of script cases, one table per language form, each instantiated into ScriptCase under its
 * own prefix: accessor prefixes on instance variables, switch, trailing blocks, variadic
 * parameters, Exception subclasses, defining and assigning several names at once, built-in String,
 * Array and Map methods, and string append. Each case gives a name, the source, the expected
 * output, and an expected error that is either empty, a code, or a code with a line:column.
 */
#include "ScriptRunner.h"

#include <gtest/gtest.h>

namespace {

using xtaltest::Case;
using xtaltest::caseName;
using xtaltest::runScript;
using xtaltest::ScriptCase;


// A "+" before an instance variable gives both a getter and a set_ setter, and "#" gives accessors
// that a subclass can use through this. With "-" no getter exists, so reading A().n fails with
// XRE1004. The "@" spelling of the variable takes the same prefixes.
const Case accessorCases[] = {
    {"plus_gives_getter_and_setter",
     "class A{ + _hp: 3; } a: A(); println(a.hp); a.hp = 7; println(a.hp); a.set_hp(9); "
     "println(a.hp);",
     "3\n7\n9\n", ""},
    {"hash_gives_accessors", "class A{ # _n: 1; } class B(A){ twice(){ return this.n * 2; } } "
                             "println(B().twice());",
     "2\n", ""},
    {"minus_gives_none", "class A{ - _n: 1; } A().n;", "", "XRE1004"},
    {"at_form", "class A{ + @speed: 4; } println(A().speed);", "4\n", ""},
};
INSTANTIATE_TEST_SUITE_P(Accessors, ScriptCase, testing::ValuesIn(accessorCases),
                         caseName);

// Cases are tested in order and a case may list several values, so s(3) gives "few". With no
// default and no match the switch does nothing. The subject is evaluated once: next() returns 1,
// so case(1) runs and n stays 1. Equal values match across types, as with 2 and 2.0. A second
// default is a compile error reported at 1:22, the column where that second default starts.
const Case switchCases[] = {
    {"first_matching_case",
     "fun s(x){ switch(x){ case(1){ return \"one\"; } case(2, 3){ return \"few\"; } "
     "default{ return \"many\"; } } } println(s(1), s(3), s(9));",
     "onefewmany\n", ""},
    {"no_default_no_match", "switch(5){ case(1){ println(1); } } println(\"after\");",
     "after\n", ""},
    {"subject_evaluated_once",
     "n: 0; fun next(){ n += 1; return n; } switch(next()){ case(2){ println(\"two\"); } "
     "case(1){ println(\"one\"); } } println(n);",
     "one\n1\n", ""},
    {"strings_and_floats", "switch(\"b\"){ case(\"a\"){ println(1); } case(\"b\"){ println(2); } } "
                           "switch(2){ case(2.0){ println(\"eq\"); } }",
     "2\neq\n", ""},
    {"nested_and_in_loop",
     "r: \"\"; for(i: 0; i < 4; ++i){ switch(i % 2){ case(0){ switch(i){ case(0){ r ~= \"z\"; } "
     "default{ r ~= \"e\"; } } } default{ r ~= \"o\"; } } } println(r);",
     "zoeo\n", ""},
    {"two_defaults", "switch(1){ default{} default{} }", "", "XCE1001 1:22"},
};
INSTANTIATE_TEST_SUITE_P(Switch, ScriptCase, testing::ValuesIn(switchCases),
                         caseName);

// A block after an iterable runs once per element; a map gives key and value, and a fiber gives
// each yield but not its final return value. In break_and_continue, 2 is skipped and 4 stops the
// loop, so only "13" is printed. A return inside a block returns from the enclosing function.
// Parameters with nothing to fill them are undefined, and a block after a number fails with
// XRE1009.
const Case blockCases[] = {
    {"array_each", "s: 0; [1, 2, 3].each{ |v| s += v; } println(s);", "6\n", ""},
    {"array_directly", "[\"a\", \"b\"]{ |v| print(v); } println();", "ab\n", ""},
    {"map_each_key_value",
     "m: [\"a\": 1, \"b\": 2]; m.each{ |k, v| print(k, v, \";\"); } println();", "a1;b2;\n", ""},
    {"fiber_values_until_it_ends",
     "fiber g(){ yield 1; yield 2; return 99; } g{ |v| print(v); } println();", "12\n", ""},
    {"break_and_continue",
     "[1, 2, 3, 4, 5].each{ |v| if(v == 2){ continue; } if(v == 4){ break; } print(v); } "
     "println();",
     "13\n", ""},
    {"no_params", "n: 0; [7, 7].each{ n++; } println(n);", "2\n", ""},
    {"extra_params_undefined", "[1].each{ |a, b| println(a, b); }", "1undefined\n", ""},
    {"closures_capture_each_round",
     "fs: []; [1, 2].each{ |v| fs.push_back(fun(){ return v; }); } println(fs[0]() ~ fs[1]());",
     "12\n", ""},
    {"yield_inside_block_in_fiber",
     "fiber f(){ [10, 20].each{ |v| yield v; } } println(f()); println(f()); println(f());",
     "10\n20\nundefined\n", ""},
    {"return_from_inside",
     "fun find(a){ a.each{ |v| if(v > 1){ return v; } } } println(find([1, 5, 9]));", "5\n", ""},
    {"not_iterable", "5{ |v| }", "", "XRE1009"},
};
INSTANTIATE_TEST_SUITE_P(Blocks, ScriptCase, testing::ValuesIn(blockCases),
                         caseName);

// A trailing "..." collects the remaining arguments into an array, and "....size" is that array's
// size. So f(1, 2, 3) binds a=1 and rest=[2, 3], which prints "1:2[2, 3]". A closure can still
// read the rest array after the call returns. Putting a parameter after "..." is a compile error
// at 1:10, the comma that follows it.
const Case variadicCases[] = {
    {"rest_as_array", "fun f(a, ...){ return a ~ \":\" ~ ....size ~ ...; } println(f(1, 2, 3));",
     "1:2[2, 3]\n", ""},
    {"empty_rest", "fun f(...){ return ....size; } println(f());", "0\n", ""},
    {"captured_rest", "fun f(...){ return fun(){ return ...[0]; }; } println(f(\"x\")());", "x\n",
     ""},
    {"ellipsis_must_be_last", "fun f(..., a){}", "", "XCE1001 1:10"},
};
INSTANTIATE_TEST_SUITE_P(Variadic, ScriptCase, testing::ValuesIn(variadicCases),
                         caseName);

// Any Exception subclass reports code XRE1000, whether it is caught or left uncaught. An
// initialize that calls Exception::initialize sets message from its argument; with no argument the
// message is empty. A subclass with no initialize of its own accepts any number of arguments and
// takes the first as its message. Calling Exception::initialize from a class that is not an
// Exception fails with XRE1001.
const Case exceptionCases[] = {
    {"subclass_thrown_and_caught",
     "class E(Exception){} try{ throw E(\"bad\"); } catch(e){ println(e.message, \" \", "
     "e.class === E, \" \", e.code); }",
     "bad true XRE1000\n", ""},
    {"subclass_with_members",
     "class E(Exception){ _n: 0; initialize(m, n){ _n = n; } n(){ return _n; } } "
     "try{ throw E(\"m\", 4); } catch(e){ println(e.message, e.n); }",
     "m4\n", ""},
    {"subclass_uncaught_reports_place", "class E(Exception){}\nthrow E(\"x\");", "", "XRE1000"},
    {"subclass_initialize_sets_message",
     "class E(Exception){ initialize(m){ Exception::initialize(\"E: \" ~ m); } } "
     "println(E(\"x\").message); try{ throw E(\"bad\"); } catch(e){ println(e.message, \" \", "
     "e.code, \" \", e.class === E); }",
     "E: x\nE: bad XRE1000 true\n", ""},
    {"subclass_initialize_with_members",
     "class E(Exception){ _n: 0; initialize(m, n){ Exception::initialize(m ~ n); _n = n; } "
     "n(){ return _n; } } e: E(\"m\", 4); println(e.message, \" \", e.n);",
     "m4 4\n", ""},
    {"subclass_initialize_without_message",
     "class E(Exception){ initialize(m){ Exception::initialize(); } } "
     "println(E(\"x\").message.size);",
     "0\n", ""},
    {"subclass_without_initialize_takes_any_count",
     "class E(Exception){} println(E(\"a\", 1, 2).message); println(E().message.size);", "a\n0\n",
     ""},
    // One text for an exception whose class has its own to_s, however it is asked for.
    {"subclass_to_s_is_its_text",
     "class E(Exception){ to_s(){ return \"E!\"; } } e: E(\"m\"); println(e); println(\"\" ~ e); "
     "println(e.to_s()); println([e]); s: \"<\"; s ~= e; println(s); e.p();",
     "E!\nE!\nE!\n[E!]\n<E!\nE!\n", ""},
    {"exception_initialize_needs_exception",
     "class A{ initialize(){ Exception::initialize(\"m\"); } } A();", "", "XRE1001"},
};
INSTANTIATE_TEST_SUITE_P(Exceptions, ScriptCase, testing::ValuesIn(exceptionCases),
                         caseName);

// With fewer values than names, the extra names are undefined. Extra values are still evaluated:
// g() raises n to 10, so a + b + n is 1 + 2 + 10 = 13. Only plain names can be defined, so "a.b,
// c:" fails at 1:7, the colon.
const Case multiCases[] = {
    {"define_two", "a, b: 1, 2; println(a, b);", "12\n", ""},
    {"define_local", "fun f(){ x, y: \"p\", \"q\"; return y ~ x; } println(f());", "qp\n", ""},
    {"swap", "a: 1; b: 2; a, b = b, a; println(a, b);", "21\n", ""},
    {"fewer_values", "fun f(){ a, b: 1; return b; } println(f());", "undefined\n", ""},
    {"more_values_evaluated",
     "n: 0; fun g(){ n += 10; return n; } fun f(){ a, b: 1, 2, g(); return a + b + n; } "
     "println(f());",
     "13\n", ""},
    {"ivars", "class A{ _x: 0; _y: 0; set(a, b){ _x, _y = a, b; return _x - _y; } } "
              "println(A().set(5, 2));",
     "3\n", ""},
    {"define_needs_names", "a.b, c: 1, 2;", "", "XCE1001 1:7"},
};
INSTANTIATE_TEST_SUITE_P(Multiple, ScriptCase, testing::ValuesIn(multiCases),
                         caseName);

// split keeps empty fields between adjacent separators. slice takes a start and a count, so
// slice(1, 2) on [1, 2, 3, 4] gives [2, 3]. A negative start counts from the end, and index_of
// gives -1 for a value that is absent. Slicing past the end fails with XRE1010. A cloned map takes
// inserts without changing the original, so the sizes print as 1 and 2.
const Case methodCases[] = {
    {"string_split", "println(\"a,b,,c\".split(\",\"));", "[\"a\", \"b\", \"\", \"c\"]\n", ""},
    {"string_split_keeps_sjis_pairs", "println(\"\x83\x5c,x\".split(\"\\\\\").size);", "1\n", ""},
    {"string_each_and_cat",
     "\"ab\".each{ |c| print(c, \".\"); } println(\"x\".cat(1), \"\".empty);", "a.b.x1true\n", ""},
    {"array_slice_resize_index",
     "a: [1, 2, 3, 4]; println(a.slice(1, 2), a.slice(-1), a.index_of(3), a.index_of(9)); "
     "a.resize(2); println(a);",
     "[2, 3][4]2-1\n[1, 2]\n", ""},
    {"array_slice_out_of_range", "[1].slice(0, 2);", "", "XRE1010"},
    {"map_each_key_value_clone",
     "m: [1: 2]; c: m.clone(); c.insert(3, 4); print(m.size, c.size); m.each_key{ |k| print(k); } "
     "c.each_value{ |v| print(v); } println();",
     "12124\n", ""},
};
INSTANTIATE_TEST_SUITE_P(Methods, ScriptCase, testing::ValuesIn(methodCases),
                         caseName);

// Appending to a variable may reuse its string; nobody else holding it may see a change.
const Case appendCases[] = {
    {"other_variable_keeps_its_text", "a: \"x\"; b: a; a ~= \"y\"; println(a, b);", "xyx\n", ""},
    {"map_key_keeps_its_text",
     "fun f(){ s: \"k\" ~ 1; m: [:]; m[s] = 1; s ~= \"z\"; return m.keys[0] ~ s ~ m[\"k1\"]; } "
     "println(f());",
     "k1k1z1\n", ""},
    {"literal_unchanged", "fun f(){ s: \"lit\"; s ~= 1; return s; } f(); println(f());", "lit1\n",
     ""},
    {"captured_shares_the_variable",
     "fun f(){ s: \"a\" ~ \"\"; g: fun(){ return s; }; s ~= \"b\"; s ~= 2.5; return g(); } "
     "println(f());",
     "ab2.5\n", ""},
    {"array_element_keeps_its_text",
     "fun f(){ s: \"p\" ~ \"\"; a: [s]; s ~= \"q\"; return a[0] ~ s; } println(f());", "ppq\n",
     ""},
};
// Each case checks that another holder (a second variable, a map key, a literal, or an array
// element) keeps its old text, while a closure sees the appended value because it shares the
// variable.
INSTANTIATE_TEST_SUITE_P(Append, ScriptCase, testing::ValuesIn(appendCases),
                         caseName);

} // namespace
