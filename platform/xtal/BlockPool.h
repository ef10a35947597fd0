// Small blocks for script objects and their item buffers, kept on per-thread free lists by
// size class: a collection frees many objects of a few sizes, and the next script run makes
// as many again. Larger blocks, and every block in an address-sanitized build (so that a use
// after free is still seen), go to the C allocator.
#pragma once

#include <cstddef>

namespace xtal {

class BlockPool {
public:
    // Blocks up to this size are pooled, in classes Granule bytes apart that follow the C
    // allocator's own (glibc's 64-bit chunks: 24 usable bytes in 32, 40 in 48, ...), so a
    // pooled block takes no more memory than one malloc would give for the same request.
    static constexpr std::size_t MaxPooled = 128;
    static constexpr std::size_t Granule = 16;
    static constexpr std::size_t ChunkHeader = sizeof(std::size_t);
    // The bytes a block of `bytes` (1 to MaxPooled) is taken for, and the allocator's memory
    // behind it, header included.
    static constexpr std::size_t classBytes(std::size_t bytes) {
        return bytes <= Granule + ChunkHeader
                   ? Granule + ChunkHeader
                   : (bytes + ChunkHeader + Granule - 1) / Granule * Granule - ChunkHeader;
    }
    static constexpr std::size_t footprint(std::size_t bytes) {
        return classBytes(bytes) + ChunkHeader;
    }
    // The most a thread keeps free on its lists, counted by footprint; blocks past it go back
    // to the allocator.
    static constexpr std::size_t MaxKept = std::size_t(32) << 20;

    // Lets the calling thread keep the blocks it is given back, until it ends (each heap's
    // maker calls it). Other threads hand them to the allocator.
    static void arm();
    // A block of at least `bytes` (not 0); raises std::bad_alloc when none can be had.
    static void* take(std::size_t bytes);
    // Gives back a block taken for `bytes` (null does nothing).
    static void give(void* p, std::size_t bytes);
    // The block p (taken for `from` bytes, or null) grown or shrunk to `to` bytes (not 0),
    // keeping its first min(from, to) bytes; null, with p untouched, when none can be had.
    static void* resize(void* p, std::size_t from, std::size_t to);

    // malloc and realloc, never pooled (std::free frees the block). When the allocator refuses
    // one, this thread's free blocks go back to it and it is asked once more, as for take,
    // resize and (once a thread armed) operator new: memory freed after running out is joined
    // and used again.
    static void* allocate(std::size_t bytes);
    static void* reallocate(void* p, std::size_t bytes);
};

} // namespace xtal
