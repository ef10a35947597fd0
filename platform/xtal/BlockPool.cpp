#include "platform/xtal/BlockPool.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
#define XTAL_POOL_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XTAL_POOL_BLOCKS 0
#endif
#endif
#ifndef XTAL_POOL_BLOCKS
#define XTAL_POOL_BLOCKS 1
#endif

namespace xtal {

#if XTAL_POOL_BLOCKS
namespace {

std::size_t classOf(std::size_t bytes) {
    return (BlockPool::classBytes(bytes) - BlockPool::classBytes(1)) / BlockPool::Granule;
}

constexpr std::size_t ClassSpan =
    BlockPool::classBytes(BlockPool::MaxPooled) - BlockPool::classBytes(1);
constexpr std::size_t Classes = ClassSpan / BlockPool::Granule + 1;

struct FreeBlock {
    FreeBlock* next;
};

thread_local FreeBlock* lists[Classes];
thread_local std::size_t kept = 0;
// A thread keeps blocks only while armed: from arm() until its end hands them back.
thread_local bool armed = false;

// Hands the thread's free blocks back to the allocator.
void giveBackAll() {
    for (FreeBlock*& list : lists) {
        while (list) {
            FreeBlock* b = list;
            list = b->next;
            std::free(b);
        }
    }
    kept = 0;
}

// At the thread's end: its free blocks go back, and later ones go straight to the allocator.
void drainThread(void*) {
    armed = false;
    giveBackAll();
}

// The key whose end of thread drains the lists (null when none could be made). A key, not a
// thread_local with a destructor: registering one of those aborts when memory ran out.
pthread_key_t* drainKey() {
    static pthread_key_t key;
    static const bool made = pthread_key_create(&key, drainThread) == 0;
    return made ? &key : nullptr;
}

std::new_handler handlerBefore = nullptr;

// operator new's refusals (strings' text, vectors) are answered as fromAllocator's below: it
// asks again after this returns, and gets the handler before ours, or std::bad_alloc, once
// nothing is kept.
void onRefusal() {
    if (kept != 0) {
        giveBackAll();
        return;
    }
    if (handlerBefore) {
        handlerBefore();
        return;
    }
    throw std::bad_alloc();
}

} // namespace
#endif

namespace {

// The allocator's answer to `get`. A refusal may come while the thread keeps free blocks that
// split the allocator's free memory into pieces it does not join (the blocks freed after memory
// ran out lie between them): the thread hands them all back and asks once more.
template <class Get> void* fromAllocator(Get get) {
    void* p = get();
#if XTAL_POOL_BLOCKS
    if (!p && kept != 0) {
        giveBackAll();
        p = get();
    }
#endif
    return p;
}

} // namespace

void* BlockPool::allocate(std::size_t bytes) {
    return fromAllocator([bytes] { return std::malloc(bytes); });
}

void* BlockPool::reallocate(void* p, std::size_t bytes) {
    return fromAllocator([p, bytes] { return std::realloc(p, bytes); });
}

void BlockPool::arm() {
#if XTAL_POOL_BLOCKS
    static const bool handling = [] {
        handlerBefore = std::set_new_handler(onRefusal);
        return true;
    }();
    (void)handling;
    if (armed) return;
    pthread_key_t* key = drainKey();
    if (key && pthread_setspecific(*key, &kept) == 0) armed = true;
#endif
}

void* BlockPool::take(std::size_t bytes) {
#if XTAL_POOL_BLOCKS
    if (bytes <= MaxPooled) {
        std::size_t c = classOf(bytes);
        if (FreeBlock* b = lists[c]) {
            lists[c] = b->next;
            kept -= footprint(bytes);
            return b;
        }
        bytes = classBytes(bytes);
    }
#endif
    void* p = allocate(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void BlockPool::give(void* p, std::size_t bytes) {
    if (!p) return;
#if XTAL_POOL_BLOCKS
    if (bytes <= MaxPooled && armed) {
        std::size_t c = classOf(bytes);
        std::size_t size = footprint(bytes);
        if (kept + size <= MaxKept) {
            FreeBlock* b = static_cast<FreeBlock*>(p);
            b->next = lists[c];
            lists[c] = b;
            kept += size;
            return;
        }
    }
#else
    (void)bytes;
#endif
    std::free(p);
}

void* BlockPool::resize(void* p, std::size_t from, std::size_t to) {
    if (!p) {
        try {
            return take(to);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
#if XTAL_POOL_BLOCKS
    if (from <= MaxPooled || to <= MaxPooled) {
        if (from <= MaxPooled && to <= MaxPooled && classOf(from) == classOf(to)) return p;
        void* q;
        try {
            q = take(to);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        std::memcpy(q, p, from < to ? from : to);
        give(p, from);
        return q;
    }
#else
    (void)from;
#endif
    return reallocate(p, to);
}

} // namespace xtal
