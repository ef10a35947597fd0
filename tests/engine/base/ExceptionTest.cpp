/*
 * Checks that each exception class, thrown and caught as CException, reports its own text through
 * GetMessage. It also checks that messages are stored as Shift-JIS bytes and that copies keep the
 * message.
 */
#include "engine/base/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Tamberlo::DTL;

namespace {

// One table row: a label for SCOPED_TRACE, a lambda that throws, and the expected message.
struct MessageCase {
    const char* name;
    std::function<void()> thrower;
    std::string expected;
};

TEST(ExceptionTest, EveryClassReportsItsMessageWhenCaughtAsTheBase) {
    // "xyz%s" comes back unchanged, so the text is not used as a format. An empty
    // CRuntimeException message falls back to the default constructor's text.
    const MessageCase cases[] = {
        {"base", [] { throw CException(); }, ""},
        {"null", [] { throw CNullPointerException(); }, "Null pointerからのアクセス"},
        {"index", [] { throw CIndexOutOfBoundsException(); }, "配列範囲外へのメモリへのアクセス"},
        {"syntax", [] { throw CSyntaxException("abc"); }, "abc"},
        {"runtime", [] { throw CRuntimeException("xyz%s"); }, "xyz%s"},
        {"runtime-empty", [] { throw CRuntimeException(""); },
         "実行時例外（範囲外の数値が指定されている)"},
        {"runtime-default", [] { throw CRuntimeException(); },
         "実行時例外（範囲外の数値が指定されている)"},
        {"interrupted", [] { throw CInterruptedException(); }, "InterruptedException例外が発生"},
        {"monitor", [] { throw CIllegalMonitorStateException(); },
         "CIllegalMonitorStateException例外が発生"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.thrower();
            // Reached only if the lambda returned without throwing.
            FAIL() << "no throw";
        } catch (const CException& e) {
            // Catching by base reference shows GetMessage yields each derived class's own text.
            EXPECT_EQ(e.GetMessage(), c.expected);
        }
    }
}

// Offset 12 skips the 12 ASCII bytes of "Null pointer"; the 4 bytes after them are two double-byte
// characters.
TEST(ExceptionTest, MessagesAreShiftJisBytes) {
    // "Null pointer" + "から" in CP932.
    EXPECT_EQ(CNullPointerException().GetMessage().substr(12, 4), "\x82\xA9\x82\xE7");
}

TEST(ExceptionTest, CopiesKeepTheMessage) {
    CRuntimeException original("message");
    CRuntimeException copy(original);
    EXPECT_EQ(copy.GetMessage(), "message");
    CSyntaxException syntax("s");
    CSyntaxException syntaxCopy = syntax;
    EXPECT_EQ(syntaxCopy.GetMessage(), "s");
}

} // namespace
