// The most the heap has held above a starting point, counted at every allocation and release:
// a peak that lasts only between two looks (a block copied into a larger one) counts too.
// Bytes are counted as asked for. A sanitizer's build counts through its allocator's hooks
// (every allocation); the other builds through the test program's own global operator
// new and delete.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define SOUND_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOUND_TEST_ASAN 1
#endif
#endif
// A sanitizer's allocator (address or thread) counts through its hooks: the thread
// sanitizer's build of the sound tests crashes in FluidSynth when it replaces operator new.
#if defined(SOUND_TEST_ASAN) || defined(__SANITIZE_THREAD__)
#define SOUND_TEST_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SOUND_TEST_SANITIZER_HEAP 1
#endif
#endif

#include <cstdint>

namespace SoundTest {

class CHeapPeak {
public:
    // Counts anew from what the heap holds now.
    static void Start();
    // The most held above the start since then.
    static std::uint64_t Most();
};

} // namespace SoundTest
