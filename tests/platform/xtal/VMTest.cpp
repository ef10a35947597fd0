// The VM's in-line paths against what the language gives: operators on numbers in every
// instruction form, throws caught inside the running dispatch or across a native frame, and
// member caches that hold several classes.
#include "ScriptRunner.h"
#include "platform/xtal/Array.h"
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
    {"instance_mul_fails", "A()", "*", "2", "XRE1009"},
    {"float_by_instance_fails", "1.5", "/", "A()", "XRE1009"},
    {"negative_zero_times_float", "-0.0", "*", "2.5", "-0.0"},
    {"float_rounds_as_float", "9.8", "*", "0.016", "0.1568"},
    {"float_sub_of_negative_literal", "0.25", "-", "-1.5", "1.75"},
    {"int_mul_by_float", "3", "*", "-0.5", "-1.5"},
    {"mod_negative_float_literal", "7", "%", "-2.5", "2.0"},
};

class Operator : public testing::TestWithParam<OperatorCase> {};

// Each form, with a class A and the tail after it, prints the result or raises the error.
template <std::size_t N>
void expectEveryForm(const std::string (&forms)[N], const std::string& tail,
                     const std::string& want) {
    const bool error = want.rfind("XRE", 0) == 0;
    for (const std::string& form : forms) {
        const std::string src = "class A{ } " + form + tail;
        xtaltest::Outcome o = runScript(src);
        if (error) {
            EXPECT_EQ(o.error, want) << src;
        } else {
            EXPECT_EQ(o.error, "") << src;
            EXPECT_EQ(o.output, want + "\n") << src;
        }
    }
}

// Each form compiles to its own instruction: two values on the stack, a local and a local, a
// local and a value on the stack, a value or a local and a constant (pushed or stored to a
// local, the local captured or not), x = x op e taken as x op= e, and both operands literals
// (folded when they give a number).
TEST_P(Operator, EveryFormGivesTheSameResult) {
    const OperatorCase& c = GetParam();
    std::string op = c.op;
    const std::string a = c.a, b = std::string("(") + c.b + ")";
    const std::string ab = "(" + a + ", " + c.b + ")";
    std::string forms[] = {
        "fun f(a, b){ return a " + op + " b; } println(f(" + c.a + ", " + c.b + "));",
        "fun f(a, b){ a " + op + "= b; return a; } println(f(" + c.a + ", " + c.b + "));",
        "fun id(v){ return v; } fun f(a, b){ a " + op + "= id(b); return a; } println(f(" + c.a +
            ", " + c.b + "));",
        "fun f(a){ return a " + op + " (" + c.b + "); } println(f(" + c.a + "));",
        "fun f(a){ x: a; x " + op + "= (" + c.b + "); return x; } println(f(" + c.a + "));",
        "fun id(v){ return v; } fun f(a){ return id(a) " + op + " " + b + "; } println(f(" + a +
            "));",
        "fun f(a){ x: 0; x = a " + op + " " + b + "; return x; } println(f(" + a + "));",
        "fun id(v){ return v; } fun f(a){ x: 0; x = id(a) " + op + " " + b +
            "; return x; } "
            "println(f(" +
            a + "));",
        "fun f(a){ a = a " + op + " " + b + "; return a; } println(f(" + a + "));",
        "fun f(a, b){ a = a " + op + " b; return a; } println(f" + ab + ");",
        "fun f(a, b){ a = a " + op + " b * 1; return a; } println(f" + ab + ");",
        // Captured after the fused instruction was made, and before it.
        "fun f(a){ x: 0; x = a " + op + " " + b +
            "; g: fun(){ return x; }; return x; } "
            "println(f(" +
            a + "));",
        "fun f(a){ x: 0; x = a " + op + " " + b +
            "; g: fun(){ return [x, a]; }; return x; } "
            "println(f(" +
            a + "));",
        "fun f(a){ g: fun(){ return a; }; x: 0; x = a " + op + " " + b +
            " * 1; return x; } "
            "println(f(" +
            a + "));",
        "fun f(a){ y: a " + op + " " + b + "; g: fun(){ return a; }; return y; } println(f(" + a +
            "));",
        "fun f(a, b){ a = a " + op + " b; g: fun(){ return b; }; return a; } println(f" + ab + ");",
        "fun f(a, b){ a = a " + op + " b * 1; g: fun(){ return a; }; return a; } println(f" + ab +
            ");",
        "fun f(a){ a = a " + op + " " + b + "; g: fun(){ return a; }; return a; } println(f(" + a +
            "));",
        "fun f(){ return (" + a + ") " + op + " " + b + "; } println(f());",
        // Two locals stored to a local, the store captured, the operands captured before.
        "fun f(a, b){ x: a " + op + " b; return x; } println(f" + ab + ");",
        "fun f(a, b){ x: 0; x = a " + op + " b; g: fun(){ return x; }; return x; } println(f" +
            ab + ");",
        "fun f(a, b){ g: fun(){ return [a, b]; }; return a " + op + " b; } println(f" + ab + ");",
    };
    expectEveryForm(forms, "", c.result);
}

INSTANTIATE_TEST_SUITE_P(Numbers, Operator, testing::ValuesIn(operatorCases),
                         [](const testing::TestParamInfo<OperatorCase>& i) {
                             return std::string(i.param.name);
                         });

// A local compared with a constant, in each form of the comparison.
const OperatorCase comparisonCases[] = {
    {"float_lt", "-1.5", "<", "0.0", "true"},
    {"float_lt_same_value", "0.0", "<", "0.0", "false"},
    {"float_ge", "2.5", ">=", "-2.5", "true"},
    {"float_gt", "0.5", ">", "0.75", "false"},
    {"negative_zero_eq", "-0.0", "==", "0.0", "true"},
    {"negative_zero_le", "0.0", "<=", "-0.0", "true"},
    {"nan_lt", "\"nan\".to_f", "<", "1.5", "false"},
    {"nan_ge", "\"nan\".to_f", ">=", "1.5", "false"},
    {"nan_eq", "\"nan\".to_f", "==", "1.5", "false"},
    {"nan_ne", "\"nan\".to_f", "!=", "1.5", "true"},
    {"int_gt_float", "2", ">", "1.5", "true"},
    {"int_eq_float", "3", "==", "3.0", "true"},
    {"int_past_24_bits_eq_float", "16777217", "==", "16777216.0", "true"},
    {"negative_literal", "-2.0", "<", "-1.5", "true"},
    {"folded_float", "0.75", "==", "0.5 + 0.25", "true"},
    {"folded_int", "6", "==", "2 * 3", "true"},
    {"text_eq_literal", "\"jump\"", "==", "\"jump\"", "true"},
    {"text_eq_made", "\"ju\" ~ \"mp\"", "==", "\"jump\"", "true"},
    {"text_ne_literal", "\"jump\"", "!=", "\"jump\"", "false"},
    {"text_ne_made", "\"ju\" ~ \"mp\"", "!=", "\"jump\"", "false"},
    {"text_ne_other", "\"fall\"", "!=", "\"jump\"", "true"},
    {"text_lt", "\"abc\"", "<", "\"abd\"", "true"},
    {"text_ge", "\"abc\"", ">=", "\"abd\"", "false"},
    {"text_eq_number", "\"1.5\"", "==", "1.5", "false"},
    {"null_eq_text", "null", "==", "\"\"", "false"},
    {"bool_ne_float", "true", "!=", "1.0", "true"},
    {"instance_eq_float", "A()", "==", "0.5", "false"},
    {"text_lt_float_fails", "\"a\"", "<", "1.5", "XRE1009"},
    {"float_lt_text_fails", "1.5", "<", "\"a\"", "XRE1009"},
    {"instance_lt_fails", "A()", "<", "0.5", "XRE1009"},
};

class Comparison : public testing::TestWithParam<OperatorCase> {};

// A condition on a local and a constant is one instruction (the local captured or not, also
// when captured after it was made), and so is a local compared with an int as a value; a value
// on the stack is not.
TEST_P(Comparison, EveryFormGivesTheSameResult) {
    const OperatorCase& c = GetParam();
    const std::string op = c.op, k = c.b, cmp = "a " + op + " " + k;
    std::string forms[] = {
        "fun f(a){ if(" + cmp + "){ return true; } return false; }",
        "fun f(a){ while(" + cmp + "){ return true; } return false; }",
        "fun id(v){ return v; } fun f(a){ if(id(a) " + op + " " + k +
            "){ return true; } return false; }",
        "fun f(a){ return " + cmp + "; }",
        "fun f(a){ g: fun(){ return a; }; if(" + cmp + "){ return true; } return false; }",
        "fun f(a){ if(" + cmp + "){ g: fun(){ return a; }; return true; } return false; }",
        "fun f(a){ g: fun(){ return a; }; return " + cmp + "; }",
        "fun f(a){ x: " + cmp + "; g: fun(){ return a; }; return x; }",
    };
    expectEveryForm(forms, " println(f(" + std::string(c.a) + "));", c.result);
}

INSTANTIATE_TEST_SUITE_P(Constants, Comparison, testing::ValuesIn(comparisonCases),
                         [](const testing::TestParamInfo<OperatorCase>& i) {
                             return std::string(i.param.name);
                         });

// Two operands compared: ints in the instruction, numbers as floats, the rest as the general
// comparison makes it.
const OperatorCase twoOperandCases[] = {
    {"int_lt", "-3", "<", "2", "true"},
    {"int_lt_equal", "7", "<", "7", "false"},
    {"int_le_equal", "7", "<=", "7", "true"},
    {"int_gt", "-2147483647 - 1", ">", "2147483647", "false"},
    {"int_ge", "2147483647", ">=", "-2147483647 - 1", "true"},
    {"int_eq", "5", "==", "5", "true"},
    {"int_ne", "5", "!=", "6", "true"},
    {"int_ne_equal", "-1", "!=", "-1", "false"},
    {"int_lt_float", "1", "<", "1.5", "true"},
    {"float_ge_int", "2.0", ">=", "2", "true"},
    {"int_eq_float", "3", "==", "3.0", "true"},
    {"int_past_24_bits_eq_float", "16777217", "==", "16777216.0", "true"},
    {"ints_past_24_bits_ne", "16777217", "!=", "16777216", "true"},
    {"float_lt", "0.25", "<", "0.5", "true"},
    {"float_gt", "-0.5", ">", "-0.75", "true"},
    {"negative_zero_eq", "-0.0", "==", "0.0", "true"},
    {"negative_zero_lt", "-0.0", "<", "0.0", "false"},
    {"nan_lt", "\"nan\".to_f", "<", "1", "false"},
    {"nan_ge", "1.5", ">=", "\"nan\".to_f", "false"},
    {"nan_eq_itself", "\"nan\".to_f", "==", "\"nan\".to_f", "false"},
    {"nan_ne", "\"nan\".to_f", "!=", "2", "true"},
    {"text_lt", "\"abc\"", "<", "\"abd\"", "true"},
    {"text_ge", "\"b\"", ">=", "\"abc\"", "true"},
    {"text_eq_made", "\"ju\" ~ \"mp\"", "==", "\"jump\"", "true"},
    {"text_ne_number", "\"1\"", "!=", "1", "true"},
    {"null_eq_null", "null", "==", "null", "true"},
    {"null_eq_zero", "null", "==", "0", "false"},
    {"bool_eq", "true", "==", "true", "true"},
    {"instance_ne_instance", "A()", "!=", "A()", "true"},
    {"text_lt_int_fails", "\"a\"", "<", "1", "XRE1009"},
    {"int_gt_text_fails", "1", ">", "\"a\"", "XRE1009"},
    {"null_le_int_fails", "null", "<=", "0", "XRE1009"},
    {"bool_lt_fails", "true", "<", "false", "XRE1009"},
    {"instance_ge_fails", "A()", ">=", "1.5", "XRE1009"},
};

class TwoOperandComparison : public testing::TestWithParam<OperatorCase> {};

// A condition on two locals is one instruction (either captured, before or after it was made),
// as is a comparison of two locals as a value; two values on the stack are compared by others.
TEST_P(TwoOperandComparison, EveryFormGivesTheSameResult) {
    const OperatorCase& c = GetParam();
    const std::string op = c.op, cmp = "a " + op + " b";
    const std::string then = "{ return true; } return false; }";
    std::string forms[] = {
        "fun f(a, b){ if(" + cmp + ")" + then,
        "fun f(a, b){ if(!(" + cmp + ")){ return false; } return true; }",
        "fun f(a, b){ while(" + cmp + ")" + then,
        "fun f(a, b){ for(n: 0; " + cmp + "; ++n)" + then,
        "fun f(a, b){ return " + cmp + "; }",
        "fun f(a, b){ x: " + cmp + "; return x; }",
        "fun id(v){ return v; } fun f(a, b){ if(id(a) " + op + " id(b))" + then,
        "fun id(v){ return v; } fun f(a, b){ return id(a) " + op + " id(b); }",
        "fun f(a, b){ g: fun(){ return [a, b]; }; if(" + cmp + ")" + then,
        "fun f(a, b){ g: fun(){ return a; }; while(" + cmp + ")" + then,
        "fun f(a, b){ if(" + cmp + "){ g: fun(){ return b; }; return true; } return false; }",
        "fun f(a, b){ while(" + cmp + "){ g: fun(){ return [a, b]; }; return true; } "
        "return false; }",
        "fun f(a, b){ g: fun(){ return b; }; return " + cmp + "; }",
        "fun f(a, b){ x: " + cmp + "; g: fun(){ return [a, b]; }; return x; }",
    };
    expectEveryForm(forms, " println(f(" + std::string(c.a) + ", " + c.b + "));", c.result);
}

INSTANTIATE_TEST_SUITE_P(Locals, TwoOperandComparison, testing::ValuesIn(twoOperandCases),
                         [](const testing::TestParamInfo<OperatorCase>& i) {
                             return std::string(i.param.name);
                         });

// Ints compared by every kind, less, equal and greater (the ends of the range too), in each
// form that compares ints in line: a local with an int, two locals, two values on the stack,
// and a loop's step with its test (which wraps past the largest int).
TEST(IntComparison, EveryKindInEveryFormAnswersAsCpp) {
    const char* const ops[] = {"<", "<=", ">", ">=", "==", "!="};
    const std::pair<std::int32_t, std::int32_t> pairs[] = {
        {-3, 2}, {7, 7}, {2, -3}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, {-1, 0}};
    auto lit = [](std::int32_t v) {
        return v == INT32_MIN ? std::string("(-2147483647 - 1)") : std::to_string(v);
    };
    for (int kind = 0; kind < 6; ++kind) {
        auto holds = [kind](std::int32_t x, std::int32_t y) {
            return kind == 0 ? x < y : kind == 1 ? x <= y : kind == 2 ? x > y
                 : kind == 3 ? x >= y : kind == 4 ? x == y : x != y;
        };
        const std::string op = ops[kind];
        for (const auto& [a, b] : pairs) {
            const std::string A = lit(a), B = lit(b);
            const std::string src =
                "fun id(v){ return v; }\n"
                "fun k(a){ if(a " + op + " " + B + "){ return true; } return false; }\n"
                "fun kv(a){ return a " + op + " " + B + "; }\n"
                "fun l(a, b){ if(a " + op + " b){ return true; } return false; }\n"
                "fun lv(a, b){ return a " + op + " b; }\n"
                "fun s(a, b){ return id(a) " + op + " id(b); }\n"
                // Counted in a text, so that the loop ends whatever ints compare as.
                "fun loop(){ n: \"\"; for(i: " + A + "; i " + op + " " + B +
                "; ++i){ n ~= \"x\"; if(n == \"xxx\"){ return n.size; } } return n.size; }\n"
                "println(k(" + A + ")); println(kv(" + A + ")); println(l(" + A + ", " + B +
                ")); println(lv(" + A + ", " + B + ")); println(s(" + A + ", " + B +
                ")); println(loop());";
            const std::string t = holds(a, b) ? "true\n" : "false\n";
            int n = 0;
            for (std::int32_t i = a; n < 3 && holds(i, b);
                 i = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) + 1u))
                ++n;
            xtaltest::Outcome o = runScript(src);
            EXPECT_EQ(o.error, "") << src;
            EXPECT_EQ(o.output, t + t + t + t + t + std::to_string(n) + "\n") << src;
        }
    }
}

// A local compared with itself, and a loop whose condition compares two locals.
const Case sameLocalCases[] = {
    {"local_against_itself",
     "fun f(a){ n: 0; if(a < a){ n += 1; } if(a <= a){ n += 10; } if(a == a){ n += 100; } "
     "return n; } println(f(3)); println(f(0.5)); println(f(\"nan\".to_f)); println(f(\"s\"));",
     "110\n110\n0\n110\n", ""},
    {"loop_on_two_locals",
     "fun f(n){ i: 0; s: 0; while(i < n){ s += i; ++i; } return s; } println(f(10)); "
     "println(f(2.5)); println(f(-1));",
     "45\n3\n0\n", ""},
    {"loop_on_two_locals_captured",
     "fun f(n){ i: 0; g: fun(){ i += 2; }; while(i < n){ g(); } return i; } println(f(7));",
     "8\n", ""},
};

INSTANTIATE_TEST_SUITE_P(SameLocal, ScriptCase, testing::ValuesIn(sameLocalCases), caseName);

// An element stored into an array: the array as it is after, or the error.
struct StoreCase {
    const char* name;
    const char* array;
    const char* key;
    const char* value;
    const char* result;
};

std::ostream& operator<<(std::ostream& os, const StoreCase& c) {
    return os << c.name;
}

const StoreCase storeCases[] = {
    {"first", "[1, 2, 3]", "0", "\"x\"", "[\"x\", 2, 3]"},
    {"last", "[1, 2, 3]", "2", "0.5", "[1, 2, 0.5]"},
    {"from_the_back", "[1, 2, 3]", "-1", "9", "[1, 2, 9]"},
    {"first_from_the_back", "[1, 2, 3]", "-3", "9", "[9, 2, 3]"},
    {"before_the_front", "[1, 2, 3]", "-4", "9", "XRE1010"},
    {"one_past_the_end", "[1, 2, 3]", "3", "9", "XRE1010"},
    {"empty", "[]", "0", "9", "XRE1010"},
    {"largest_int", "[1]", "2147483647", "9", "XRE1010"},
    {"smallest_int", "[1]", "-2147483647 - 1", "9", "XRE1010"},
    {"float_key", "[1, 2]", "1.0", "9", "XRE1001"},
    {"text_key", "[1, 2]", "\"1\"", "9", "XRE1001"},
    {"null_key", "[1, 2]", "null", "9", "XRE1001"},
    {"object_replaced", "[[1], [2]]", "0", "[3]", "[[3], [2]]"},
    {"object_by_null", "[[1], 2]", "0", "null", "[null, 2]"},
    {"map", "[1: 2]", "1", "\"x\"", "[1: \"x\"]"},
    {"map_new_key", "[1: 2]", "-1", "3", "[1: 2, -1: 3]"},
    {"map_key_stays_in_place", "[1: 2, 3: 4]", "1", "5", "[1: 5, 3: 4]"},
    {"map_made_text_key", "[\"ab\": 1, 2: 3]", "\"a\" ~ \"b\"", "4", "[\"ab\": 4, 2: 3]"},
    {"map_float_equal_to_an_int", "[2: 1]", "2.0", "5", "[2: 5]"},
    {"map_float_twin_of_a_wide_int", "[16777217: 1]", "16777216.0", "5", "[16777217: 5]"},
    {"map_nan_key_is_always_new", "[\"nan\".to_f: 1]", "\"nan\".to_f", "2", "[nan: 1, nan: 2]"},
    {"int_refuses", "5", "0", "1", "XRE1009"},
    {"text_refuses", "\"abc\"", "0", "\"z\"", "XRE1009"},
    {"instance_refuses", "A()", "0", "1", "XRE1009"},
};

class ArrayStore : public testing::TestWithParam<StoreCase> {};

// Each form of obj[key] = value: a local's value into two locals (the store done by the load
// where it can, any of the three captured), a value of several instructions into two locals
// (either captured, before or after), the object or the key made on the stack, and top-level
// names.
TEST_P(ArrayStore, EveryFormGivesTheSameResult) {
    const StoreCase& c = GetParam();
    const std::string call = std::string(" println(f(") + c.array + ", " + c.key + ", " + c.value +
                             "));";
    std::string forms[] = {
        "fun f(a, k, v){ a[k] = v; return a; }" + call,
        "fun f(a, k, v){ w: [v]; a[k] = w[0]; return a; }" + call,
        "fun f(a, k, v){ w: [v]; i: 0; a[k] = w[i]; return a; }" + call,
        "fun id(x){ return x; } fun f(a, k, v){ id(a)[k] = v; return a; }" + call,
        "fun id(x){ return x; } fun f(a, k, v){ a[id(k)] = v; return a; }" + call,
        "fun f(a, k, v){ g: fun(){ return a; }; a[k] = v; return a; }" + call,
        "fun f(a, k, v){ g: fun(){ return [a, k]; }; w: [v]; a[k] = w[0]; return a; }" + call,
        "fun f(a, k, v){ w: [v]; a[k] = w[0]; g: fun(){ return k; }; return a; }" + call,
        "fun f(a, k, v){ w: [v]; a[k] = w[0]; g: fun(){ return a; }; return a; }" + call,
        "fun f(a, k, v){ a[k] = v; g: fun(){ return v; }; return a; }" + call,
        "fun f(a, k, v){ g: fun(){ return k; }; a[k] = v; return a; }" + call,
        std::string("ga: ") + c.array + "; ga[" + c.key + "] = " + c.value + "; println(ga);",
    };
    expectEveryForm(forms, "", c.result);
}

INSTANTIATE_TEST_SUITE_P(Elements, ArrayStore, testing::ValuesIn(storeCases),
                         [](const testing::TestParamInfo<StoreCase>& i) {
                             return std::string(i.param.name);
                         });

// A value that reads the stored-to array, and one whose index raises before the store.
const Case storeOrderCases[] = {
    {"value_reads_the_same_element",
     "fun f(){ a: [1.5, 2.5]; i: 1; for(n: 0; n < 3; ++n){ a[i] = a[i] * 2.0 - a[0]; } "
     "return a; } println(f());",
     "[1.5, 9.5]\n", ""},
    {"value_raises_first",
     "fun f(){ a: [1, 2]; b: [3]; i: 0; j: 5; a[i] = b[j] + 1; } println(\"x\"); f();", "x\n",
     "XRE1010"},
    {"value_refuses_text_before_the_store",
     "fun f(){ a: [1, 2]; i: 9; s: \"t\"; a[i] = -s; } f();", "", "XRE1009"},
};

INSTANTIATE_TEST_SUITE_P(StoreOrder, ScriptCase, testing::ValuesIn(storeOrderCases), caseName);

// x = obj[key]: obj and key, and what x is after, or the error.
struct ElementReadCase {
    const char* name;
    const char* obj;
    const char* key;
    const char* result;
};

std::ostream& operator<<(std::ostream& os, const ElementReadCase& c) {
    return os << c.name;
}

const ElementReadCase elementReadCases[] = {
    {"map_int", "[1: 5, 2: 6]", "2", "6"},
    {"map_absent_key", "[1: 5]", "2", "undefined"},
    {"map_made_text_key", "[\"ab\": 3]", "\"a\" ~ \"b\"", "3"},
    {"map_float_key_finds_int", "[2: 3]", "2.0", "3"},
    {"map_twin_of_a_wide_int", "[16777217: 1]", "16777216.0", "1"},
    {"map_nan_key_never_found", "[\"nan\".to_f: 1]", "\"nan\".to_f", "undefined"},
    {"map_object_value", "[1: [2, 3]]", "1", "[2, 3]"},
    {"array", "[4, 5]", "1", "5"},
    {"array_from_the_back", "[4, 5]", "-2", "4"},
    {"array_past_the_end", "[4, 5]", "2", "XRE1010"},
    {"array_float_key", "[4, 5]", "1.0", "XRE1001"},
    {"int_has_no_index", "5", "0", "XRE1009"},
    {"instance_has_no_index", "A()", "0", "XRE1009"},
};

class ElementRead : public testing::TestWithParam<ElementReadCase> {};

// x = obj[key] on three locals reads straight into x where it can; each form (a new local or
// one assigned, x, obj or key captured before or after, the key's or the object's own local
// taking the element, the object made on the stack, top-level names) gives the same result or
// error.
TEST_P(ElementRead, EveryFormGivesTheSameResult) {
    const ElementReadCase& c = GetParam();
    const std::string call = std::string(" println(f(") + c.obj + ", " + c.key + "));";
    std::string forms[] = {
        "fun f(a, k){ x: a[k]; return x; }" + call,
        "fun f(a, k){ x: 0; for(n: 0; n < 1; ++n){ x = a[k]; } return x; }" + call,
        "fun f(a, k){ x: 0; x = a[k]; g: fun(){ return x; }; return x; }" + call,
        "fun f(a, k){ x: 0; g: fun(){ return x; }; x = a[k]; return x; }" + call,
        "fun f(a, k){ g: fun(){ return a; }; x: a[k]; return x; }" + call,
        "fun f(a, k){ g: fun(){ return k; }; x: a[k]; return x; }" + call,
        "fun f(a, k){ k = a[k]; return k; }" + call,
        "fun f(a, k){ a = a[k]; return a; }" + call,
        "fun id(v){ return v; } fun f(a, k){ x: id(a)[k]; return x; }" + call,
        std::string("ga: ") + c.obj + "; gk: " + c.key + "; gx: ga[gk]; println(gx);",
    };
    expectEveryForm(forms, "", c.result);
}

INSTANTIATE_TEST_SUITE_P(Elements, ElementRead, testing::ValuesIn(elementReadCases),
                         [](const testing::TestParamInfo<ElementReadCase>& i) {
                             return std::string(i.param.name);
                         });

// A local map or key that holds the only reference to what it is read from takes the element.
const Case readIntoSourceCases[] = {
    {"map_replaced_by_its_element",
     "fun f(){ m: [1: [2: [3]]]; k: 1; m = m[k]; k = 2; m = m[k]; return m; } println(f());",
     "[3]\n", ""},
    {"key_replaced_by_its_value",
     "fun f(){ next: [\"a\" ~ \"\": \"b\" ~ \"\", \"b\": \"a\"]; s: \"a\"; "
     "for(i: 0; i < 3; ++i){ s = next[s]; } return s; } println(f());",
     "b\n", ""},
};

INSTANTIATE_TEST_SUITE_P(ReadIntoSource, ScriptCase, testing::ValuesIn(readIntoSourceCases),
                         caseName);

// s op= obj[key]: obj, key and s (its value before) and what s is after, or the error.
struct ElementOperatorCase {
    const char* name;
    const char* obj;
    const char* key;
    const char* s;
    const char* op;
    const char* result;
};

std::ostream& operator<<(std::ostream& os, const ElementOperatorCase& c) {
    return os << c.name;
}

const ElementOperatorCase elementOperatorCases[] = {
    {"map_int", "[1: 5, 2: 6]", "2", "10", "+=", "16"},
    {"map_int_wraps", "[1: 1]", "1", "2147483647", "+=", "-2147483648"},
    {"map_sub", "[1: 5]", "1", "2", "-=", "-3"},
    {"map_float_value", "[1: 0.5]", "1", "3", "*=", "1.5"},
    {"map_float_local", "[1: 2]", "1", "0.5", "+=", "2.5"},
    {"map_mod", "[1: -2.5]", "1", "7", "%=", "2.0"},
    {"map_bits", "[1: 6]", "1", "3", "&=", "2"},
    {"map_shift", "[1: 33]", "1", "1", "<<=", "2"},
    {"map_made_text_key", "[\"ab\": 3]", "\"a\" ~ \"b\"", "4", "-=", "1"},
    {"map_float_key_finds_int", "[2: 3]", "2.0", "4", "+=", "7"},
    {"map_twin_of_a_wide_int", "[16777217: 1]", "16777216.0", "1", "+=", "2"},
    {"map_absent_key", "[1: 5]", "2", "10", "+=", "XRE1009"},
    {"map_nan_key_never_found", "[\"nan\".to_f: 1]", "\"nan\".to_f", "1", "+=", "XRE1009"},
    {"map_null_value", "[1: null]", "1", "1", "+=", "XRE1009"},
    {"map_text_value_appends", "[1: \"b\"]", "1", "\"a\"", "~=", "ab"},
    {"map_text_local_refuses", "[1: 2]", "1", "\"a\"", "+=", "XRE1009"},
    {"map_zero_divisor", "[1: 0]", "1", "7", "/=", "XRE1002"},
    {"map_min_by_minus_one", "[1: -1]", "1", "-2147483647 - 1", "/=", "XRE1011"},
    {"map_float_zero_divisor", "[1: 0.0]", "1", "1.5", "%=", "XRE1002"},
    {"array", "[4, 5]", "1", "1", "+=", "6"},
    {"array_float", "[4, 0.25]", "1", "1", "-=", "0.75"},
    {"array_from_the_back", "[4, 5]", "-2", "1", "+=", "5"},
    {"array_past_the_end", "[4, 5]", "2", "1", "+=", "XRE1010"},
    {"array_float_key", "[4, 5]", "1.0", "1", "+=", "XRE1001"},
    {"array_null_element", "[4, null]", "1", "1", "*=", "XRE1009"},
    {"int_has_no_index", "5", "0", "1", "+=", "XRE1009"},
    {"instance_has_no_index", "A()", "0", "1", "+=", "XRE1009"},
};

class ElementOperator : public testing::TestWithParam<ElementOperatorCase> {};

// s op= obj[key] on three locals reads and operates at once where it can; each form (obj, key
// or s captured, before or after, the object made on the stack, top-level names, and s = s op
// obj[key]) gives the same result or error.
TEST_P(ElementOperator, EveryFormGivesTheSameResult) {
    const ElementOperatorCase& c = GetParam();
    const std::string op = c.op, step = "s " + op + " a[k];";
    const std::string call = std::string(" println(f(") + c.obj + ", " + c.key + ", " + c.s + "));";
    std::string forms[] = {
        "fun f(a, k, s){ " + step + " return s; }" + call,
        "fun f(a, k, s){ for(n: 0; n < 1; ++n){ " + step + " } return s; }" + call,
        "fun f(a, k, s){ g: fun(){ return a; }; " + step + " return s; }" + call,
        "fun f(a, k, s){ g: fun(){ return k; }; " + step + " return s; }" + call,
        "fun f(a, k, s){ " + step + " g: fun(){ return s; }; return s; }" + call,
        "fun id(x){ return x; } fun f(a, k, s){ s " + op + " id(a)[k]; return s; }" + call,
        "fun f(a, k, s){ s = s " + op.substr(0, op.size() - 1) + " a[k]; return s; }" + call,
        std::string("ga: ") + c.obj + "; gk: " + c.key + "; gs: " + c.s + "; gs " + op +
            " ga[gk]; println(gs);",
    };
    expectEveryForm(forms, "", c.result);
}

INSTANTIATE_TEST_SUITE_P(Elements, ElementOperator, testing::ValuesIn(elementOperatorCases),
                         [](const testing::TestParamInfo<ElementOperatorCase>& i) {
                             return std::string(i.param.name);
                         });

// A built-in name read again and again is the global until a name of the code hides it, and
// what the host sets it to after.
TEST(VMGlobalName, ReadAgainSeesHidingAndChanges) {
    xtal::Environment env;
    std::string out;
    env.setOutput([&](std::string_view s) { out += s; });
    Value code = env.compile("fun kinds(){ s: \"\"; for(i: 0; i < 3; ++i){ "
                             "s ~= (i.class() == Int) ~ \",\"; } return s ~ Marker; } "
                             "println(kinds()); Int: 5; println(kinds());",
                             "globals.xtal");
    ASSERT_FALSE(code.isNull());
    env.defineGlobal("Marker", Value::integer(1));
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    EXPECT_EQ(out, "true,true,true,1\nfalse,false,false,1\n");
    env.defineGlobal("Marker", Value::integer(2));
    Value r;
    ASSERT_TRUE(env.call(*env.findMember(code, "kinds"), nullptr, 0, &r));
    EXPECT_EQ(xtal::Environment::bytes(r), "false,false,false,2");
    env.defineMember(code, "Marker", Value::integer(3));
    ASSERT_TRUE(env.call(*env.findMember(code, "kinds"), nullptr, 0, &r));
    EXPECT_EQ(xtal::Environment::bytes(r), "false,false,false,3");
}

// A local holding the very constant it is compared with (one function's literals are one
// object).
const Case sameTextCases[] = {
    {"literal_against_itself",
     "fun f(){ s: \"jump\"; n: 0; if(s == \"jump\"){ n += 1; } if(s != \"jump\"){ n += 10; } "
     "if(s <= \"jump\"){ n += 100; } if(s > \"jump\"){ n += 1000; } return n; } println(f());",
     "101\n", ""},
    {"literal_in_a_loop",
     "fun f(){ next: [\"a\": \"b\", \"b\": \"a\"]; s: \"a\"; n: 0; for(i: 0; i < 5; ++i){ "
     "s = next[s]; if(s == \"b\"){ n += 1; } if(s != \"b\"){ n += 10; } } return n; } "
     "println(f());",
     "23\n", ""},
};

INSTANTIATE_TEST_SUITE_P(SameText, ScriptCase, testing::ValuesIn(sameTextCases), caseName);

// Arithmetic on literals: what it gives at run time, errors left to run time; x = x + e where
// e changes x is not x += e.
const Case foldCases[] = {
    {"negative_zero_beside_zero",
     "x: 0.0; y: 1.0 * -0.0; z: -0.0; println(x); println(y); "
     "println(z);",
     "0.0\n-0.0\n-0.0\n", ""},
    {"int_wraps", "println(2147483647 + 1); println(-(-2147483647 - 1));",
     "-2147483648\n-2147483648\n", ""},
    {"float_steps", "a: 16777216.0; println(16777216.0 + 1.0 + 1.0 == a + 1.0 + 1.0);", "true\n",
     ""},
    {"shifts", "println(1 << 33); println(-1 >>> 28); println(-8 >> -1);", "2\n15\n-1\n", ""},
    {"division_by_zero_at_run_time", "fun f(){ return 1 / 0; } println(\"compiled\"); f();",
     "compiled\n", "XRE1002"},
    {"min_by_minus_one_at_run_time", "println(\"compiled\"); x: (-2147483647 - 1) / -1;",
     "compiled\n", "XRE1011"},
    {"float_mod_zero_at_run_time", "println(\"compiled\"); x: 1.5 % (2.0 - 2.0);", "compiled\n",
     "XRE1002"},
    {"text_operand_at_run_time", "println(\"compiled\"); x: 1 + 2 * \"a\";", "compiled\n",
     "XRE1009"},
    {"value_changes_the_target",
     "fun f(){ x: 1; h: fun(){ x = 10; return 1; }; x = x + h(); return x; } println(f());", "2\n",
     ""},
    {"long_chain",
     "println(1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + "
     "1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 0.5);",
     "30.5\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Folding, ScriptCase, testing::ValuesIn(foldCases), caseName);

// An error in a fused form is raised at the line of the operator, as with the separate
// instructions.
TEST(VMFused, ErrorsKeepTheirLines) {
    const struct {
        const char* src;
        const char* start; // of the exception's text
    } rows[] = {
        {"fun f(a){\n return a * 2.0;\n} f(\"s\");", "t.xtal:2: XRE1009"},
        {"fun f(a){ x: 0;\n x = a * 2;\n return x; } f(null);", "t.xtal:2: XRE1009"},
        {"fun id(v){ return v; } fun f(a){ x: 0;\n x = id(a) / 0;\n } f(1);", "t.xtal:2: XRE1002"},
        {"fun f(a, b){\n a = a + b * 2;\n } f(\"s\", 1);", "t.xtal:2: XRE1009"},
        {"fun f(a, b){\n a = a\n + b;\n } f(\"s\", 1);", "t.xtal:3: XRE1009"},
        {"fun f(a, b){\n a = a -\n b;\n } f(\"s\", 1);", "t.xtal:2: XRE1009"},
        {"fun f(a){ x: 1;\n x = x %\n a;\n } f(0);", "t.xtal:2: XRE1002"},
        {"fun f(a){\n if(a < 1.5){ }\n } f(\"s\");", "t.xtal:2: XRE1009"},
        {"fun f(a){\n a = a +\n 1.5; } f(null);", "t.xtal:2: XRE1009"},
        {"fun f(a, b){\n return a -\n b;\n } f(1, null);", "t.xtal:2: XRE1009"},
        {"fun f(a, b){ x: 0;\n x = a\n / b;\n } f(1, 0);", "t.xtal:3: XRE1002"},
    };
    for (const auto& row : rows) {
        xtal::Environment env;
        Value code = env.compile(row.src, "t.xtal");
        ASSERT_FALSE(code.isNull()) << row.src;
        EXPECT_FALSE(env.run(code)) << row.src;
        EXPECT_EQ(env.exceptionText().rfind(row.start, 0), 0u) << row.src << "\n"
                                                               << env.exceptionText();
    }
}

// A fused form pays the steps of the instructions it stands for, and a comparison of long
// texts the steps of their bytes: a loop of it runs as many rounds under a budget as the same
// loop on top-level names, which compile to those instructions one by one.
TEST(VMFused, FusedFormsPayTheStepsOfTheSeparateInstructions) {
    const std::string text(100, 'a'), other = "\"" + std::string(100, 'b') + "\"";
    const struct {
        std::string fused; // on locals x and y
        std::string plain; // on top-level names gx and gy
        std::string y = "1.0";
    } rows[] = {
        {"x = x + 1;", "gx = gx + 1;"},
        {"x = y * 2.0;", "gx = gy * 2.0;"},
        {"x = y * 2.0 + 1.0;", "gx = gy * 2.0 + 1.0;"},
        {"x = x + y;", "gx = gx + gy;"},
        {"x = x + y * 2.0;", "gx = gx + gy * 2.0;"},
        {"x += 1.5;", "x += gy;"},
        {"if(y < 0.5){ }", "if(gy < 0.5){ }"},
        {"if(y == \"a\"){ }", "if(gy == \"a\"){ }"},
        {"z: y * 0.5;", "z: gy * 0.5;"},
        {"if(y == \"" + text + "\"){ }", "if(gy == \"" + text + "\"){ }", other},
        {"if(y != \"" + text + "\"){ }", "if(gy != \"" + text + "\"){ }", other},
        {"if(x < y){ }", "if(gx < gy){ }"},
        {"while(x >= y){ }", "while(gx >= gy){ }"},
        {"z: x < y;", "z: gx < gy;"},
        {"z: i != 1;", "z: gi != 1;"},
        {"a[i] = y * 2.0;", "ga[gi] = gy * 2.0;"},
        {"a[i] = -x;", "ga[gi] = -gx;"},
        {"z: y[\"k\"];", "z: gy[\"k\"];", "[\"k\": 1.0]"},
        {"z: x + y;", "z: gx + gy;"},
        {"z: x * y; z = y;", "z: gx * gy; z = gy;"},
        {"z: y[\"" + text + "\"];", "z: gy[\"" + text + "\"];", "[\"" + text + "\": 1.0]"},
    };
    auto rounds = [](const std::string& piece, const std::string& y) {
        std::string body;
        for (int i = 0; i < 20; ++i) body += piece + " ";
        xtal::Environment env;
        Value code = env.compile("done: 0; gx: 0.0; gy: " + y + "; ga: [0.0]; gi: 0; "
                                 "fun run(){ x: 0.0; y: " + y + "; a: [0.0]; i: 0; "
                                 "while(true){ " + body + "done = done + 1; } }",
                                 "steps.xtal");
        EXPECT_FALSE(code.isNull()) << piece;
        if (code.isNull()) return -1;
        EXPECT_TRUE(env.run(code));
        env.vm().setStepLimit(100000);
        EXPECT_FALSE(env.call(*env.findMember(code, "run"), nullptr, 0));
        EXPECT_EQ(env.exceptionCode(), "XRE1014");
        return env.findMember(code, "done")->asInt();
    };
    for (const auto& row : rows) {
        int fused = rounds(row.fused, row.y);
        EXPECT_GT(fused, 0) << row.fused;
        EXPECT_EQ(fused, rounds(row.plain, row.y)) << row.fused;
    }
}

// A loop's step and test in one instruction pays for its jump back as the two apart do (its
// counter captured by a closure keeps them apart; the other loop's closure captures another
// local), for loops of several lengths.
TEST(VMFused, LoopStepPaysTheJumpBackOfTheTestApart) {
    for (int length = 0; length < 9; ++length) {
        std::string body;
        for (int i = 0; i < length; ++i) body += "x = x + 1; ";
        auto rounds = [&](bool captured) {
            xtal::Environment env;
            Value code = env.compile(
                "done: 0; fun run(){ x: 0; y: 0; while(true){ for(i: 0; i < 1000; ++i){ " + body +
                    (captured ? "g: fun(){ return i; }; " : "g: fun(){ return y; }; ") +
                    "} done = done + 1; } }",
                "loop.xtal");
            EXPECT_FALSE(code.isNull()) << body;
            if (code.isNull()) return -1;
            EXPECT_TRUE(env.run(code));
            env.vm().setStepLimit(200000);
            EXPECT_FALSE(env.call(*env.findMember(code, "run"), nullptr, 0));
            EXPECT_EQ(env.exceptionCode(), "XRE1014");
            return env.findMember(code, "done")->asInt();
        };
        int fused = rounds(false);
        EXPECT_GT(fused, 0) << length;
        EXPECT_EQ(fused, rounds(true)) << length;
    }
}

// A paired form (a local's load with the store after it, an element read with the operator
// or the store to a local after it) stands in its two instructions' slots: a loop of it under
// a budget and a heap limit runs as many rounds as the same loop with unpaired instructions of
// the same count and charges (a literal's load, a store to a captured local), and stops with
// the same error at the same line (the store's, the read's).
TEST(VMPaired, PairedFormsPayAndRaiseAsTheSeparateInstructions) {
    const std::string key = "\"" + std::string(200, 'k') + "\"";
    const struct {
        const char* paired; // on locals m (a map), a (an array), k, i, x and y
        const char* plain;  // z is captured
    } rows[] = {
        {"m[k] =\n y;", "m[k] =\n 1.0;"}, {"x +=\n m[k];", "z =\n m[k];"},
        {"x =\n m[k];", "z =\n m[k];"},   {"m[i] =\n y; ++i;", "m[i] =\n 1.0; ++i;"},
        {"a[i] =\n y;", "a[i] =\n 1.0;"}, {"x +=\n a[i];", "z =\n a[i];"},
        {"x =\n a[i];", "z =\n a[i];"},
    };
    auto run = [&](const std::string& piece, std::string& error) {
        std::string body;
        for (int n = 0; n < 20; ++n) body += piece + " ";
        xtal::Environment env;
        Value code = env.compile("done: 0; fun run(){ k: " + key +
                                     "; m: [k: 1.0]; a: [1.0]; "
                                     "i: 0; x: 0.0; y: 1.0; z: 0.0; g: fun(){ return z; }; "
                                     "while(true){ " +
                                     body + "done = done + 1; } }",
                                 "paired.xtal");
        EXPECT_FALSE(code.isNull()) << piece;
        if (code.isNull()) return -1;
        EXPECT_TRUE(env.run(code));
        env.setMemoryLimit(std::size_t(4) << 20);
        env.vm().setStepLimit(100000);
        EXPECT_FALSE(env.call(*env.findMember(code, "run"), nullptr, 0));
        error = env.exceptionText();
        return env.findMember(code, "done")->asInt();
    };
    for (const auto& row : rows) {
        std::string pairedError, plainError;
        int paired = run(row.paired, pairedError);
        EXPECT_GT(paired, 0) << row.paired;
        EXPECT_EQ(paired, run(row.plain, plainError)) << row.paired;
        EXPECT_EQ(pairedError, plainError) << row.paired;
    }
}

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
    // A local read by a literal key: one instruction, with the general path's results.
    {"local_map_found_and_absent",
     "fun f(){ m: [\"a\": 1, \"b\": [2]]; return m[\"a\"] ~ m[\"b\"][0] ~ m[\"c\"]; } "
     "println(f());",
     "12undefined\n", ""},
    {"local_map_made_key",
     "fun f(){ m: [:]; m[\"a\" ~ \"b\"] = 3; return m[\"ab\"]; } println(f());", "3\n", ""},
    {"local_array_refuses_text_key", "fun f(){ a: [1]; return a[\"k\"]; } f();", "", "XRE1001"},
    {"local_int_has_no_index", "fun f(o){ return o[\"k\"]; } f(5);", "", "XRE1009"},
    {"local_instance_has_no_index", "class A{ } fun f(){ a: A(); return a[\"k\"]; } f();", "",
     "XRE1009"},
    {"local_holds_the_only_reference",
     "fun f(){ m: [\"k\": [\"v\": 4]]; m = m[\"k\"]; return m[\"v\"]; } println(f());", "4\n", ""},
    {"captured_before_and_after",
     "fun f(){ m: [\"k\": 1]; x: m[\"k\"]; g: fun(){ m = [\"k\": 5]; }; y: m[\"k\"]; g(); "
     "return x ~ y ~ m[\"k\"]; } println(f());",
     "115\n", ""},
    {"parameter_map", "fun f(m){ return m[\"k\"]; } println(f([\"k\": 7]));", "7\n", ""},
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

// local = local in one dispatch: the store may become a cell's after, or be a jump's target.
const Case localCopyCases[] = {
    {"target_captured_after",
     "fun f(a){ x: a; g: fun(){ return x; }; x = a + 1; return g(); } println(f(1));", "2\n", ""},
    {"source_captured_before",
     "fun f(a){ g: fun(){ return a; }; x: 0; x = a; a = 5; return x ~ g(); } println(f(1));",
     "15\n", ""},
    {"to_itself", "fun f(a){ a = a; b: a; b = b; return b; } println(f(\"s\"));", "s\n", ""},
    {"store_reached_by_a_jump",
     "fun f(a, b){ x: a || b; return x; } println(f(null, 5) ~ f(3, 5));", "53\n", ""},
};

INSTANTIATE_TEST_SUITE_P(LocalCopy, ScriptCase, testing::ValuesIn(localCopyCases), caseName);

// An array's size, push_back and pop_back and a map's erase, which run in line where a call
// finds the built-ins.
const Case arrayMethodCases[] = {
    {"size_push_back_pop_back",
     "a: []; b: a.push_back(1).push_back(\"s\"); "
     "println(a.size() ~ b.length() ~ a.pop_back() ~ a.pop_back() ~ a.size());",
     "22s10\n", ""},
    {"pop_back_of_an_empty_array", "a: [1]; a.pop_back(); a.pop_back();", "", "XRE1010"},
    {"arguments_counted", "a: []; a.push_back();", "", "XRE1006"},
    {"map_erase_by_an_expression",
     "m: [1: 1, 2: 2, 3: 3]; k: 1; r: m.erase(k + 1); m.erase(7 - 4); "
     "println(m.size() ~ (r === m) ~ m.has(1));",
     "1truetrue\n", ""},
    {"map_erase_arguments_counted", "m: [:]; m.erase(1, 2);", "", "XRE1006"},
    {"shrinks_after_pops",
     "a: []; for(i: 0; i < 1000; ++i){ a.push_back([i]); } s: 0; "
     "while(a.size() > 1){ s += a.pop_back()[0]; } println(s ~ \" \" ~ a[0][0]);",
     "499500 0\n", ""},
};

INSTANTIATE_TEST_SUITE_P(ArrayMethods, ScriptCase, testing::ValuesIn(arrayMethodCases), caseName);

// The in-line array methods and map erase are the built-ins only: a replaced member is called,
// and a push past the heap limit is refused as the native's is (fill's million items take
// several times the limit: a push let through ends the loop, and the call succeeds).
TEST(VMArrayMethods, ReplacedMemberIsCalledAndTheHeapLimitHolds) {
    xtal::Environment env;
    std::string out;
    env.setOutput([&](std::string_view s) { out += s; });
    Value code = env.compile("fun run(a){ a.push_back(1); a.push_back(2); m: [1: 0]; "
                             "return a.size() ~ a.pop_back() ~ a.size() ~ m.erase(0 + 1); } "
                             "fun fill(){ a: []; for(i: 0; i < 1048576; ++i){ a.push_back(1); } }",
                             "array.xtal");
    ASSERT_FALSE(code.isNull());
    ASSERT_TRUE(env.run(code));
    auto runOnce = [&] {
        Value a = Value::object(env.heap().make<xtal::Array>());
        Value r;
        EXPECT_TRUE(env.call(*env.findMember(code, "run"), &a, 1, &r)) << env.exceptionText();
        return r.isString() ? xtal::Environment::bytes(r) : std::string("?");
    };
    EXPECT_EQ(runOnce(), "221[:]");
    env.setMemoryLimit(std::size_t(1) << 20);
    EXPECT_FALSE(env.call(*env.findMember(code, "fill"), nullptr, 0));
    EXPECT_EQ(env.exceptionCode(), "XRE1011");
    env.setMemoryLimit(0);
    // Other built-ins under their names: the front's push and pop, and empty for size.
    auto* array = env.classArray.as<xtal::Class>();
    auto builtIn = [&](const char* name) { return *array->find(env.intern(name)); };
    const Value pushFront = builtIn("push_front"), popFront = builtIn("pop_front"),
                empty = builtIn("empty");
    array->define(env.intern("push_back"), pushFront);
    array->define(env.intern("pop_back"), popFront);
    array->define(env.intern("size"), empty);
    auto* map = env.classMap.as<xtal::Class>();
    map->define(env.intern("erase"), *map->find(env.intern("has")));
    EXPECT_EQ(runOnce(), "false2falsetrue");
}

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
