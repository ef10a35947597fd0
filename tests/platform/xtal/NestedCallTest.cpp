// Script code run from inside an instruction (a to_s reached through `~`) may grow the VM's
// frame and value stacks; the instruction must still read its operands and frame correctly.
#include "ScriptRunner.h"

#include "platform/xtal/Value.h"

#include <gtest/gtest.h>

namespace {

using xtaltest::Case;
using xtaltest::caseName;
using xtaltest::ScriptCase;

// A to_s that recurses deep enough to move any stack that grows by reallocation.
#define DEEP_TO_S                                                                                  \
    "fun deep(n){ if(n == 0){ return 0; } return deep(n - 1) + 1; } "                              \
    "class A{ _n: 0; initialize(n){ _n = n; } to_s(){ return \"A\" ~ deep(3000) ~ _n; } } "

const Case cases[] = {
    {"cat_left", DEEP_TO_S "x: A(1) ~ \"|\"; println(x);", "A30001|\n", ""},
    {"cat_right", DEEP_TO_S "x: \"|\" ~ A(2); println(x);", "|A30002\n", ""},
    {"cat_both", DEEP_TO_S "x: A(1) ~ A(2); println(x);", "A30001A30002\n", ""},
    {"cat_in_function",
     DEEP_TO_S "fun f(a, b){ t: a ~ b; return t ~ \"!\"; } println(f(\"x\", A(3)));", "xA30003!\n",
     ""},
    {"cat_assign_local",
     DEEP_TO_S "fun f(){ s: \"s\"; s ~= A(4); s ~= 5; return s; } println(f());", "sA300045\n", ""},
    {"cat_assign_local_local",
     DEEP_TO_S "fun f(){ s: \"s\"; a: A(6); s ~= a; a ~= s; return a; } println(f());",
     "A30006sA30006\n", ""},
    {"cat_assign_captured",
     DEEP_TO_S "fun f(){ s: \"c\"; g: fun(){ return s; }; s ~= A(7); return g(); } println(f());",
     "cA30007\n", ""},
    {"cat_nested_to_s",
     DEEP_TO_S "class B{ to_s(){ return \"B\" ~ A(8) ~ A(9); } } println(\"<\" ~ B() ~ \">\");",
     "<BA30008A30009>\n", ""},
    {"println_argument", DEEP_TO_S "println(A(5), \"-\", A(6));", "A30005-A30006\n", ""},
};

INSTANTIATE_TEST_SUITE_P(NestedToS, ScriptCase, testing::ValuesIn(cases), caseName);

TEST(NativeRefValue, CopiesAndDropsWithoutCountingThePointer) {
    // Any class index: the pointer is not a counted object and must never be touched.
    for (std::uint32_t cls : {0u, 1u, 2u, 63u, 1000u}) {
        alignas(16) unsigned char host[16] = {};
        {
            xtal::Value v = xtal::Value::nativeRef(host, cls);
            xtal::Value copy = v;
            xtal::Value assigned;
            assigned = copy;
            EXPECT_TRUE(assigned.isNativeRef());
            EXPECT_FALSE(assigned.isObject());
            EXPECT_EQ(assigned.nativeClassIndex(), cls);
            EXPECT_EQ(assigned.tag(), cls * 64 + 10); // the tag word a binding builds
            EXPECT_EQ(assigned.nativePointer(), static_cast<void*>(host));
        }
        for (unsigned char b : host) EXPECT_EQ(b, 0) << "class " << cls;
    }
}

} // namespace
