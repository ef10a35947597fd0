#pragma once

#include <signal.h>

#include <vector>

namespace TestSupport {

// A fault the faultat library makes in a write, the signal that ends the process for it, and
// that signal's name in the program's line.
struct SFaultCase {
    const char* fault;
    int signal;
    const char* name;
};

// The faults a write is tried with: an abort always; a bad address, and a stack overflow when
// asked, only outside the sanitizers, which take SIGSEGV themselves with their own report.
inline std::vector<SFaultCase> WriteFaults([[maybe_unused]] bool withOverflow) {
    std::vector<SFaultCase> cases = {{"abort", SIGABRT, "SIGABRT"}};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    cases.push_back({"segv", SIGSEGV, "SIGSEGV"});
    if (withOverflow) cases.push_back({"overflow", SIGSEGV, "SIGSEGV"});
#endif
    return cases;
}

} // namespace TestSupport
