/*
 * Keeps the process-wide multi-thread flag in an atomic, stored with release and read with acquire
 * ordering.
 */
#include "engine/base/Singleton.h"

namespace Tamberlo {

namespace {
std::atomic<bool> g_multiThread{false};
} // namespace

bool IsMultiThreadFlag() {
    return g_multiThread.load(std::memory_order_acquire);
}

void SetMultiThreadFlag(bool on) {
    g_multiThread.store(on, std::memory_order_release);
}

} // namespace Tamberlo
