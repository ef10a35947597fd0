// The process's address space, read from /proc, and a cap on it for a child process that tests
// running out of memory.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace TestSupport {

// The process's address space now, or another field of /proc/self/status in bytes (VmRSS:,
// VmHWM:); 0 when it cannot be read.
inline std::size_t AddressSpaceNow(const char* field = "VmSize:") {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == field) {
            std::size_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    return 0;
}

// Caps the address space of this (child) process at what it uses now plus extra bytes.
inline bool CapAddressSpace(std::size_t extra) {
    const std::size_t now = AddressSpaceNow();
    rlimit cap{now + extra, now + extra};
    return now != 0 && ::setrlimit(RLIMIT_AS, &cap) == 0;
}

} // namespace TestSupport
