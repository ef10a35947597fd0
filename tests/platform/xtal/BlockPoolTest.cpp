#include "platform/xtal/BlockPool.h"
#include "support/AddressSpace.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using xtal::BlockPool;

void fill(void* p, std::size_t n, std::uint8_t seed) {
    auto* b = static_cast<std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
}

bool holds(const void* p, std::size_t n, std::uint8_t seed) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != static_cast<std::uint8_t>(seed + i * 7)) return false;
    return true;
}

// Growing and shrinking within a size class, across classes, into and out of the pooled
// sizes and beyond them: the block has room for the new size and keeps what fits of the old,
// also when it is one given back before (the lists are primed with blocks of each size).
TEST(BlockPool, ResizeKeepsTheBytesAndGivesRoom) {
    BlockPool::arm();
    struct Case {
        std::size_t from, to;
    };
    const Case cases[] = {{1, 16},    {16, 16},   {16, 17},   {17, 16},   {8, 100},
                          {100, 8},   {48, 32},   {120, 128}, {128, 129}, {129, 128},
                          {64, 4096}, {4096, 64}, {200, 400}, {400, 200}};
    for (int primed = 0; primed < 2; ++primed) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
            void* p = BlockPool::take(c.from);
            ASSERT_GE(malloc_usable_size(p), c.from);
            fill(p, c.from, 3);
            void* q = BlockPool::resize(p, c.from, c.to);
            ASSERT_NE(q, nullptr);
            EXPECT_GE(malloc_usable_size(q), c.to);
            EXPECT_TRUE(holds(q, c.from < c.to ? c.from : c.to, 3));
            fill(q, c.to, 9);
            EXPECT_TRUE(holds(q, c.to, 9));
            BlockPool::give(q, c.to);
        }
        // Blocks of every size given back, to be taken again on the second pass.
        std::vector<std::pair<void*, std::size_t>> given;
        for (std::size_t n = 1; n <= 2 * BlockPool::MaxPooled; n += 5) {
            void* p = BlockPool::take(n);
            fill(p, n, 1);
            given.push_back({p, n});
        }
        for (auto& [p, n] : given) BlockPool::give(p, n);
    }
}

// The address sanitizer's builds pool nothing (every block comes from its allocator as asked).
#if !defined(__SANITIZE_ADDRESS__)

// A pooled block is what malloc itself gives for the request: its class has no byte the
// allocator's rounding would not have given anyway.
TEST(BlockPool, BlocksAreTheAllocatorsOwnSize) {
    std::thread([] {
        BlockPool::arm();
        for (std::size_t n = 1; n <= BlockPool::MaxPooled; ++n) {
            void* p = BlockPool::take(n);
            void* q = std::malloc(n);
            EXPECT_EQ(malloc_usable_size(p), BlockPool::classBytes(n)) << n;
            EXPECT_EQ(malloc_usable_size(p), malloc_usable_size(q)) << n;
            std::free(q);
            BlockPool::give(p, n);
        }
    }).join();
}

// Blocks given back are kept up to MaxKept of the allocator's memory (headers included), the
// rest freed: of what the allocator counts in use for them, at most that stays.
TEST(BlockPool, KeepsAtMostMaxKeptOfTheAllocatorsMemory) {
    // Sizes of different classes: a thread's arena may be the one an earlier thread freed into.
    for (std::size_t n :
         {std::size_t(16), std::size_t(40), std::size_t(100), BlockPool::MaxPooled}) {
        // A thread of its own starts with empty lists and hands them back as it ends.
        std::size_t kept = 0;
        std::thread([n, &kept] {
            BlockPool::arm();
            std::vector<void*> blocks(2 * BlockPool::MaxKept / BlockPool::footprint(n));
            for (void*& p : blocks) p = BlockPool::take(n);
            const std::size_t taken = mallinfo2().uordblks;
            for (void* p : blocks) BlockPool::give(p, n);
            const std::size_t freed = taken - mallinfo2().uordblks;
            kept = blocks.size() * BlockPool::footprint(n) - freed;
        }).join();
        // glibc's per-thread cache holds up to 7 freed chunks of a size, counted in use.
        EXPECT_LE(kept, BlockPool::MaxKept + 7 * BlockPool::footprint(n)) << n;
        EXPECT_GT(kept, BlockPool::MaxKept - BlockPool::footprint(n)) << n;
    }
}

// Once a thread armed, operator new's refusal is answered by the pool: the handler it finds
// hands the thread's free blocks back to the allocator (glibc does not always need them: it
// joins most freed memory by itself, so a capped fill cannot show this), and with none kept
// it raises std::bad_alloc, as operator new would have without it.
TEST(BlockPool, OperatorNewsRefusalGetsTheKeptBlocksBack) {
    std::thread([] {
        BlockPool::arm();
        const std::new_handler handler = std::get_new_handler();
        ASSERT_NE(handler, nullptr);
        std::vector<void*> blocks(4096);
        for (void*& p : blocks) p = BlockPool::take(BlockPool::MaxPooled);
        for (void* p : blocks) BlockPool::give(p, BlockPool::MaxPooled);
        const std::size_t kept = mallinfo2().uordblks;
        handler();
        EXPECT_GE(kept - mallinfo2().uordblks,
                  (blocks.size() - 7) * BlockPool::footprint(BlockPool::MaxPooled));
        EXPECT_THROW(handler(), std::bad_alloc);
    }).join();
}

#endif

// RLIMIT_AS does not hold under the sanitizers (their shadow memory takes the address space).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// In a child whose address space is capped at 24 MiB more than it uses: pooled blocks fill
// the memory left, then all are given back, which the thread keeps (less than MaxKept). The
// allocator then has no free memory at all, and a request of another size is served only
// once the thread hands its blocks back, by every way it can come (operator new through the
// handler arm installs, the others through the allocator's refusal). A fill the thread keeps
// only in part would leave the allocator free memory of its own, which glibc mostly joins
// into room for the request without the pool's help.
void askAfterFillingWithBlocks(void* (*ask)()) {
    std::vector<void*> blocks;
    blocks.reserve(BlockPool::MaxKept / BlockPool::footprint(64));
    if (!TestSupport::CapAddressSpace(std::size_t(24) << 20)) std::_Exit(3);
    BlockPool::arm();
    try {
        while (blocks.size() < blocks.capacity()) blocks.push_back(BlockPool::take(64));
    } catch (const std::bad_alloc&) {
    }
    const bool filled = blocks.size() > 10000 && blocks.size() < blocks.capacity();
    for (void* p : blocks) BlockPool::give(p, 64);
    void* p = nullptr;
    try {
        p = ask();
    } catch (const std::bad_alloc&) {
    }
    std::fprintf(stderr, "filled=%d served=%d\n", filled ? 1 : 0, p ? 1 : 0);
    std::_Exit(0);
}

TEST(BlockPoolDeathTest, MemoryFreedAfterRunningOutServesEveryWayOfAsking) {
    // Each way in a process of its own, started afresh: a child forked from this one inherits
    // what earlier children's reports left in its heap.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        void* (*ask)();
    } ways[] = {
        {"operator new", [] { return static_cast<void*>(new std::string(300, 'x')); }},
        {"reallocate", [] { return BlockPool::reallocate(nullptr, 300); }},
        {"take", [] { return BlockPool::take(300); }},
        {"allocate", [] { return BlockPool::allocate(300); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        EXPECT_EXIT(askAfterFillingWithBlocks(way.ask), testing::ExitedWithCode(0),
                    "filled=1 served=1");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

#endif

} // namespace
