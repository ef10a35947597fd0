// Runs a script snippet and reports what it printed, or its error code.
#pragma once

#include "platform/xtal/Environment.h"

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

} // namespace xtaltest
