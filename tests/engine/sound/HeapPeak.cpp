/*
 * Tracks how many bytes the heap holds and the highest total reached since CHeapPeak::Start,
 * updating a running count on every allocation and release. Under a sanitizer, allocator hooks
 * installed on the first Start feed sizes into the count; otherwise replacement global operator
 * new and delete keep each requested size in a header in front of the block. Start sets both the
 * baseline and the peak to the current total, and Most reports the peak minus the baseline.
 */
#include "tests/engine/sound/HeapPeak.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> g_held{0};
std::atomic<std::int64_t> g_most{0};
std::atomic<std::int64_t> g_start{0};

void Count(std::int64_t bytes) {
    // The new total is fetch_add's old value plus bytes; releases pass a negative count.
    const std::int64_t now = g_held.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::int64_t most = g_most.load(std::memory_order_relaxed);
    // A failed exchange reloads most, so the loop ends once a concurrent thread has stored a peak
    // at least as large; e.g. most 100, now 150 stores 150.
    while (now > most && !g_most.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
    }
}

} // namespace

#ifdef SOUND_TEST_SANITIZER_HEAP

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

void OnMalloc(const volatile void*, std::size_t bytes) {
    Count(std::int64_t(bytes));
}

// Called before the block is released, while its size can still be asked.
void OnFree(const volatile void* p) {
    if (p) Count(-std::int64_t(__sanitizer_get_allocated_size(p)));
}

void Install() {
    // The static local runs the install only on the first call.
    static const int installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    (void)installed;
}

} // namespace

#else

namespace {

// Each block carries the size asked for in front of it, aligned as operator new aligns.
constexpr std::size_t kHead = alignof(std::max_align_t);

void Install() {}

} // namespace

void* operator new(std::size_t bytes) {
    // Keeps bytes + kHead from wrapping past the largest size_t.
    if (bytes > std::size_t(-1) - kHead) throw std::bad_alloc();
    for (;;) {
        if (void* p = std::malloc(bytes + kHead)) {
            *static_cast<std::size_t*>(p) = bytes;
            Count(std::int64_t(bytes));
            return static_cast<char*>(p) + kHead;
        }
        // Calls the new handler and retries until malloc succeeds, throwing when no handler is
        // set.
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void operator delete(void* p) noexcept {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHead;
    Count(-std::int64_t(*static_cast<std::size_t*>(block)));
    std::free(block);
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

#endif

namespace SoundTest {

void CHeapPeak::Start() {
    Install();
    const std::int64_t now = g_held.load(std::memory_order_relaxed);
    g_start.store(now, std::memory_order_relaxed);
    g_most.store(now, std::memory_order_relaxed);
}

std::uint64_t CHeapPeak::Most() {
    const std::int64_t most =
        g_most.load(std::memory_order_relaxed) - g_start.load(std::memory_order_relaxed);
    return most > 0 ? std::uint64_t(most) : 0;
}

} // namespace SoundTest
