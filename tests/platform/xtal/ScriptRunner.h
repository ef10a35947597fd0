// Runs a script snippet and reports what it printed, or its error code.
#pragma once

#include "platform/xtal/Environment.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace xtaltest {

struct Outcome {
    std::string output;
    std::string error; // compile: "XCE1001 line:column"; run time: the error code or "throw <text>"
};

inline Outcome runScript(std::string_view src) {
    Outcome o;
    xtal::Environment env;
    env.setOutput([&](std::string_view s) { o.output += s; });
    xtal::Value code = env.compile(src, "test.xtal");
    if (code.isNull()) {
        const auto& e = env.errors().front();
        o.error = "XCE1001 " + std::to_string(e.line) + ":" + std::to_string(e.column);
        return o;
    }
    if (!env.run(code)) {
        std::string c = env.exceptionCode();
        o.error = c.empty() ? "throw " + env.exceptionText() : c;
    }
    return o;
}

// A table row: a snippet, what it prints and its error ("" when it runs to its end).
struct Case {
    const char* name;
    const char* src;
    const char* output;
    const char* error;
};

inline std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

inline std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// Runs each row (the test itself is in ScriptTest.cpp; other files add their tables with
// INSTANTIATE_TEST_SUITE_P(Group, ScriptCase, testing::ValuesIn(rows), caseName)).
class ScriptCase : public testing::TestWithParam<Case> {};

} // namespace xtaltest
