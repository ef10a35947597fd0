// Feeds arbitrary bytes to the script compiler: it must answer code or a compile error,
// never crash.
#include "platform/xtal/Environment.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    xtal::Environment env;
    std::string_view src(reinterpret_cast<const char*>(data), size);
    xtal::Value code = env.compile(src, "fuzz.xtal");
    if (code.isNull() && env.errors().empty()) __builtin_trap();
    return 0;
}
