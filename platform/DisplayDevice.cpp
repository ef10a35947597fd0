#include "platform/DisplayDevice.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace Platform {

namespace {
std::atomic<int> g_fakeType{0};
std::atomic<bool> g_refuseFullScreen{false};
std::atomic<bool> g_refuseDevice{false};
constexpr int kXrgb8888 = 7;
constexpr LONG kMaxSide = 16384;
} // namespace

int GetDisplayPixelType() {
    int fake = g_fakeType.load();
    return fake != 0 ? fake : kXrgb8888;
}

void SetFakeDisplayPixelType(int type) {
    g_fakeType.store(type);
}

int GetDisplayBitsPerPixel(int type) {
    switch (type) {
    case 2:
        return 8;
    case 3:
    case 4:
        return 16;
    case 5:
    case 6:
        return 24;
    case 7:
    case 8:
        return 32;
    default:
        return 0;
    }
}

void SetRefuseFullScreenMode(bool refuse) {
    g_refuseFullScreen.store(refuse);
}

void SetRefuseDevice(bool refuse) {
    g_refuseDevice.store(refuse);
}

CDisplaySurface::CDisplaySurface(LONG width, LONG height, int type, bool primary)
    : m_width(width), m_height(height), m_type(type), m_primary(primary) {
    int bytes = GetDisplayBitsPerPixel(type) / 8;
    if (primary || bytes == 0 || width <= 0 || height <= 0 || width > kMaxSide ||
        height > kMaxSide)
        return;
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
    auto surface = std::make_unique<CDisplaySurface>(width, height, GetDisplayPixelType(), false);
    if (!surface->IsValid()) return nullptr;
    return surface;
}

std::unique_ptr<CDisplaySurface> CDisplayDevice::CreatePrimary(LONG width, LONG height) {
    if (m_status != 0 || width <= 0 || height <= 0) return nullptr;
    return std::make_unique<CDisplaySurface>(width, height, GetDisplayPixelType(), true);
}

bool CDisplayDevice::Present(HWND hwnd, const void* pixels, LONG pitch, LONG width, LONG height,
                             const RECT* update) {
    if (m_status != 0) return false;
    return PresentPicture(hwnd, pixels, width, height, pitch, update);
}

} // namespace Platform
