// Compiles and runs arbitrary source under a step budget: the VM must finish with a result
// or a script error, never crash.
#include "platform/xtal/Environment.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    xtal::Environment env;
    std::string_view src(reinterpret_cast<const char*>(data), size);
    xtal::Value code = env.compile(src, "fuzz.xtal");
    if (code.isNull()) return 0;
    env.vm().setStepLimit(5000);
    env.run(code);
    // What the script left behind, cycles and suspended fibers included, goes to the collector.
    code = xtal::Value();
    env.collect();
    return 0;
}
