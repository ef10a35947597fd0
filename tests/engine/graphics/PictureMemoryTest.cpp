// The memory hostile pictures make a load take, watched through a replacement of the global
// allocation functions of this test program: while a watch is on, blocks of at least its
// threshold are listed, so a test sees the peak of such blocks held at once.
#include "engine/graphics/FastPlane.h"
#include "engine/graphics/GraphicLoader.h"

#include <gtest/gtest.h>

#include <png.h>

#include "support/TempDir.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// The replacement pairs malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

struct Block {
    void* p;
    std::size_t n;
};

std::atomic<bool> g_watching{false};
std::mutex g_mutex;
std::size_t g_threshold = 0;
std::size_t g_live = 0;
std::size_t g_peak = 0;
std::size_t g_largest = 0;
Block g_blocks[64];

void Note(void* p, std::size_t n) {
    if (!p || !g_watching.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (n < g_threshold) return;
    for (Block& b : g_blocks) {
        if (b.p) continue;
        b = Block{p, n};
        g_live += n;
        if (g_live > g_peak) g_peak = g_live;
        if (n > g_largest) g_largest = n;
        return;
    }
}

void Forget(void* p) {
    if (!p || !g_watching.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Block& b : g_blocks) {
        if (b.p != p) continue;
        g_live -= b.n;
        b = Block{nullptr, 0};
        return;
    }
}

void* Allocate(std::size_t n) noexcept {
    void* p = std::malloc(n ? n : 1);
    Note(p, n);
    return p;
}

void Free(void* p) noexcept {
    Forget(p);
    std::free(p);
}

// Lists blocks of at least threshold bytes while it lives.
class CLargeBlockWatch {
public:
    explicit CLargeBlockWatch(std::size_t threshold) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_threshold = threshold;
        g_live = g_peak = g_largest = 0;
        for (Block& b : g_blocks) b = Block{nullptr, 0};
        g_watching.store(true, std::memory_order_release);
    }
    ~CLargeBlockWatch() { g_watching.store(false, std::memory_order_release); }
    CLargeBlockWatch(const CLargeBlockWatch&) = delete;
    CLargeBlockWatch& operator=(const CLargeBlockWatch&) = delete;

    // The most bytes held at once in listed blocks.
    std::size_t Peak() const {
        std::lock_guard<std::mutex> lock(g_mutex);
        return g_peak;
    }
    std::size_t Largest() const {
        std::lock_guard<std::mutex> lock(g_mutex);
        return g_largest;
    }
};

} // namespace

void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Free(p);
}

using namespace Tamberlo;

namespace {

constexpr std::size_t kMiB = 1 << 20;

// A plain (not interlaced) RGBA PNG of one colour, w x h.
std::string SolidPng(png_uint_32 w, png_uint_32 h) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    const std::vector<png_byte> pixels(std::size_t(w) * h * 4, 0x5A);
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

TEST(PictureMemory, DamagedPngHoldsNoBufferBesideThePlane) {
    // A 2048 x 2048 picture cut in the middle of its pixel data: loading it into a plane
    // fails, having held no full-size buffer beside the plane's own surface, and the
    // decoder is not run a second time to draw it.
    const std::string whole = SolidPng(2048, 2048);
    ASSERT_GT(whole.size(), 1000u);
    CTempDir dir;
    const std::string path = dir.Write("damaged.png", whole.substr(0, whole.size() / 2));
    const std::size_t surface = std::size_t(2048) * 2048 * 4; // ARGB8888: PNG keeps alpha
    CFastPlane plane;
    std::size_t peak = 0, largest = 0;
    int result = 0;
    {
        CLargeBlockWatch watch(kMiB);
        result = plane.LoadPicture(path, SURFACE_XRGB8888);
        peak = watch.Peak();
        largest = watch.Largest();
    }
    EXPECT_EQ(result, -5);
    EXPECT_EQ(largest, surface) << "the watch sees the plane's surface";
    EXPECT_EQ(peak, surface);
}

TEST(PictureMemory, GifFrameOffItsSmallScreenTakesNoMemory) {
    // A 7 x 5 screen holding a frame that claims 14383 x 14392 pixels wholly off it.
    const std::string gif =
        std::string("GIF89a\x07\0\x05\0\x80\0\0\0\0\0\xFF\xFF\xFF", 19) +
        std::string("\x2C\x20\0\x20\0\x2F\x38\x38\x38\0\x02\x04\x84\x8F\xA9\xCB\0\x3B", 18);
    CTempDir dir;
    CFile file;
    ASSERT_EQ(file.Read(dir.Write("offscreen.gif", gif)), 0);
    CGraphicLoader loader;
    ASSERT_EQ(loader.Load(&file), 0);
    LONG w = 0, h = 0;
    ASSERT_EQ(loader.GetSize(w, h), 0);
    ASSERT_EQ(w, 7);
    ASSERT_EQ(h, 5);
    std::vector<BYTE> pixels(7 * 5 * 4, 0xCD);
    CSurfaceInfo surface;
    ASSERT_EQ(surface.Set(pixels.data(), 7 * 4, SIZE{7, 5}, SURFACE_ARGB8888), 0);
    CLargeBlockWatch watch(kMiB);
    EXPECT_EQ(loader.Decode(&surface), 0);
    EXPECT_EQ(watch.Largest(), 0u);
    EXPECT_EQ(pixels, std::vector<BYTE>(7 * 5 * 4, 0)) << "nothing drawn on a clear screen";
}

} // namespace
