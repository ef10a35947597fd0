// What the parser holds and pays for a long string literal.
#include "platform/xtal/CompileCost.h"
#include "platform/xtal/Environment.h"
#include "platform/xtal/Parser.h"
#include "support/AddressSpace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// "x: "aaa...";" with n bytes in the literal.
std::string LongLiteral(std::size_t n) {
    std::string src = "x: \"";
    src.append(n, 'a');
    src += "\";\n";
    return src;
}

// A long string literal is held once as it is read and once more as its compiled constant,
// however many routines of the parser lie between its statement and the literal: the peak of
// resident memory grows by less than three copies of it (two, with the shadow a sanitizer
// keeps of them and what else the compile makes, stay under two and a half). In a process of
// its own, its peak reset after the source is made.
TEST(Parser, ALongLiteralIsHeldAtMostTwiceWhileItCompiles) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::size_t n = (std::size_t(16) << 20) - 64;
            const std::string src = LongLiteral(n);
            xtal::Environment env;
            std::ofstream("/proc/self/clear_refs") << "5";
            const std::size_t before = TestSupport::AddressSpaceNow("VmRSS:");
            const bool compiled = !env.compile(src, "long.xtal").isNull();
            const std::size_t grown = TestSupport::AddressSpaceNow("VmHWM:") - before;
            std::fprintf(stderr, "%zu bytes, %.2f copies\n", grown, double(grown) / double(n));
            std::_Exit(compiled && before > 0 && grown < 2 * n + n / 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Reading a literal pays for its text as it is made, beside the token's steps.
TEST(Parser, ALiteralsTextIsPaidForByItsLength) {
    const std::size_t n = std::size_t(1) << 20;
    std::size_t paid = 0;
    xtal::CompileCost cost([&paid](std::size_t steps) { paid += steps; });
    const std::string src = LongLiteral(n);
    xtal::Parser parser(src, &cost);
    parser.parseProgram();
    cost.settle();
    EXPECT_GE(paid, xtal::VM::textSteps(n));
}

} // namespace
