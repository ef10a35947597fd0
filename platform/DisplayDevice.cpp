/*
 * Keeps the display's pixel format and the test hooks as process-wide state, and builds the
 * surfaces and the device on it. Each surface reads the format under the lock when it is made, so
 * a faked format reaches only surfaces made after it. The device reads the device refusal once,
 * when it is constructed; the full-screen refusal is read on each SetDisplayMode. A device made
 * while refused keeps status 1 and fails every later call. Present hands the picture to
 * PresentPicture.
 */
#include "platform/DisplayDevice.h"

#include <atomic>
#include <mutex>
#include <cstdint>
#include <new>

namespace Platform {

namespace {
std::mutex g_formatLock;
// False until a test sets a format, and again after a type outside 1..8. GetDisplayPixelFormat
// then answers the default-constructed format, 32-bit XRGB.
bool g_faked = false;
DisplayPixelFormat g_fakeFormat;
std::atomic<bool> g_refuseFullScreen{false};
std::atomic<bool> g_refuseDevice{false};
constexpr LONG kMaxSide = 16384;
} // namespace

DisplayPixelFormat GetDisplayPixelFormat() {
    std::lock_guard guard(g_formatLock);
    return g_faked ? g_fakeFormat : DisplayPixelFormat{};
}

void SetFakeDisplayPixelFormat(const DisplayPixelFormat& format) {
    std::lock_guard guard(g_formatLock);
    g_faked = true;
    g_fakeFormat = format;
}

void SetFakeDisplayPixelType(int type) {
    static const DisplayPixelFormat formats[] = {
        {8, 0, 0, 0},                      // 2 PAL8
        {16, 0xF800, 0x07E0, 0x001F},      // 3 RGB565
        {16, 0x7C00, 0x03E0, 0x001F},      // 4 RGB555
        {24, 0xFF0000, 0x00FF00, 0x0000FF}, // 5 RGB888
        {24, 0x0000FF, 0x00FF00, 0xFF0000}, // 6 BGR888
        {32, 0xFF0000, 0x00FF00, 0x0000FF}, // 7 XRGB8888
        {32, 0x0000FF, 0x00FF00, 0xFF0000}, // 8 XBGR8888
    };
    if (type >= 2 && type <= 8) {
        SetFakeDisplayPixelFormat(formats[type - 2]);
    } else if (type == 1) {
        // Type 1 takes a 16-bit format of its own, outside the table; any number outside 1..8
        // drops the fake.
        SetFakeDisplayPixelFormat(DisplayPixelFormat{16, 0x00F0, 0x0F00, 0xF000});
    } else {
        std::lock_guard guard(g_formatLock);
        g_faked = false;
    }
}

void SetRefuseFullScreenMode(bool refuse) {
    g_refuseFullScreen.store(refuse);
}

void SetRefuseDevice(bool refuse) {
    g_refuseDevice.store(refuse);
}

CDisplaySurface::CDisplaySurface(LONG width, LONG height, const DisplayPixelFormat& format,
                                 bool primary)
    : m_width(width), m_height(height), m_format(format), m_primary(primary) {
    // Bytes per pixel rounded up: 15 bits give 2, 24 give 3. A primary surface, or a size out of
    // range, returns with no memory; IsValid then holds only for the primary.
    int bytes = (format.bitCount + 7) / 8;
    if (primary || bytes <= 0 || bytes > 4 || width <= 0 || height <= 0 || width > kMaxSide ||
        height > kMaxSide)
        return;
    // Rows are packed with no padding: 100 pixels of 24 bits give a pitch of 300.
    m_pitch = width * bytes;
    // Zero-filled: the unused byte of 32-bit pixels stays 0.
    m_pixels.reset(new (std::nothrow) BYTE[std::size_t(m_pitch) * std::size_t(height)]());
    if (!m_pixels) m_pitch = 0;
}

CDisplayDevice::CDisplayDevice() : m_status(g_refuseDevice.load() ? 1 : 0) {}

bool CDisplayDevice::SetCooperativeLevel(HWND, bool) {
    return m_status == 0;
}

bool CDisplayDevice::SetDisplayMode(LONG width, LONG height, int) {
    return m_status == 0 && width > 0 && height > 0 && !g_refuseFullScreen.load();
}

bool CDisplayDevice::RestoreDisplayMode() {
    return m_status == 0;
}

std::unique_ptr<CDisplaySurface> CDisplayDevice::CreateSurface(LONG width, LONG height) {
    if (m_status != 0) return nullptr;
    auto surface =
        std::make_unique<CDisplaySurface>(width, height, GetDisplayPixelFormat(), false);
    // A bad size or a failed allocation shows as an invalid surface, which is turned into null
    // here.
    if (!surface->IsValid()) return nullptr;
    return surface;
}

std::unique_ptr<CDisplaySurface> CDisplayDevice::CreatePrimary(LONG width, LONG height) {
    if (m_status != 0 || width <= 0 || height <= 0) return nullptr;
    return std::make_unique<CDisplaySurface>(width, height, GetDisplayPixelFormat(), true);
}

bool CDisplayDevice::Present(HWND hwnd, const void* pixels, LONG pitch, LONG width, LONG height,
                             const RECT* update) {
    if (m_status != 0) return false;
    return PresentPicture(hwnd, pixels, width, height, pitch, update);
}

} // namespace Platform
