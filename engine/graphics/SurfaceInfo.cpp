/*
 * Implements the size check, lock bookkeeping, pixel setup, single-pixel reads and rectangle
 * clipping of the surface description. Lock and Unlock first require a valid description, which
 * Set makes. They track a locked flag so that nesting throws, and they call the handler only after
 * SetLockCallback has replaced the default. GetPixel pairs a successful Lock with a guard, so the
 * description is unlocked again on each return after that point.
 */
#include "engine/graphics/SurfaceInfo.h"

#include <algorithm>

#include "engine/base/Exception.h"
#include "engine/graphics/PixelChannel.h"

namespace Tamberlo {

namespace {
[[noreturn]] void ThrowLockError(const char* message) {
    throw DTL::CRuntimeException(message);
}
} // namespace

std::int64_t GetSurfaceByteSize(LONG width, LONG height, int type) {
    const int bpp = GetSurfaceBytesPerPixel(type);
    if (bpp == 0 || width < 0 || height < 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return -1;
    return std::int64_t(width) * height * bpp;
}

CSurfaceInfo::CSurfaceInfo() : m_lock(new CDefaultSurfaceLock) {}

CSurfaceInfo::~CSurfaceInfo() = default;

int CSurfaceInfo::Lock() {
    if (!m_valid) return -1;
    if (m_locked) ThrowLockError("２重Lock(CSurfaceInfo::Lock)");
    // The default handler is skipped. The flag is set only when access is granted, so a refused
    // Lock leaves the description unlocked and needs no Unlock.
    const int r = m_defaultLock ? 0 : m_lock->Lock();
    if (r == 0) m_locked = true;
    return r;
}

int CSurfaceInfo::Unlock() {
    if (!m_valid) return -1;
    if (!m_locked) ThrowLockError("２重UnlockCSurfaceInfo::Unlock");
    // The flag is cleared before the handler is called, so a failing handler still leaves the
    // description unlocked.
    m_locked = false;
    return m_defaultLock ? 0 : m_lock->Unlock();
}

int CSurfaceInfo::Set(BYTE* pixels, LONG pitch, SIZE size, ESurfaceType type) {
    // Only the size is checked; pixels, pitch and type are stored as given.
    if (size.cx < 0 || size.cy < 0 || size.cx > kMaxSurfaceSide || size.cy > kMaxSurfaceSide) {
        m_valid = false;
        return 1;
    }
    m_pixels = pixels;
    m_pitch = pitch;
    m_width = size.cx;
    m_height = size.cy;
    m_type = type;
    m_valid = true;
    return 0;
}

int CSurfaceInfo::GetPixel(LONG x, LONG y, DWORD& colour) {
    bool read = false;
    return GetPixel(x, y, colour, read);
}

int CSurfaceInfo::GetPixel(LONG x, LONG y, DWORD& colour, bool& read) {
    read = false;
    // No access (not valid, or the handler refused): nothing read, and that is no error.
    if (Lock() != 0) return 0;
    // The guard is made only after Lock answered 0, so the -1 for an outside pixel and every later
    // return unlock exactly once.
    CSurfaceLockGuard guard(this);
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return -1;
    const BYTE* p = GetPixelAddress(x, y);
    // The 16-bit word is loaded little-endian, and only by the 16-bit cases.
    auto word = [p] { return PixelDetail::Load16(p); };
    switch (m_type) {
    case SURFACE_PAL8:
        colour = 0;
        break;
    case SURFACE_RGB565:
    case SURFACE_RGB565A4: {
        const Rgb8 c = Expand565(word());
        colour = c.r << 16 | c.g << 8 | c.b;
        // The 0..15 alpha in byte 2 becomes the top byte shifted by four, so 15 gives 0xF0, not
        // 0xFF.
        if (m_type == SURFACE_RGB565A4) colour |= DWORD((p[2] << 4) & 0xFF) << 24;
        break;
    }
    case SURFACE_RGB555:
    case SURFACE_RGB555A4: {
        const Rgb8 c = Expand555(word());
        colour = c.r << 16 | c.g << 8 | c.b;
        if (m_type == SURFACE_RGB555A4) colour |= DWORD((p[2] << 4) & 0xFF) << 24;
        break;
    }
    case SURFACE_RGB888:
    case SURFACE_XRGB8888:
        // Bytes blue, green, red become 0xRRGGBB: bytes 0x10, 0x20, 0x30 give 0x302010. Byte 3 of
        // XRGB8888 is ignored.
        colour = DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0];
        break;
    case SURFACE_BGR888:
    case SURFACE_XBGR8888:
        // The stored order is red first, so bytes 0 and 2 swap places: bytes 0x10, 0x20, 0x30 give
        // 0x102030.
        colour = DWORD(p[0]) << 16 | DWORD(p[1]) << 8 | p[2];
        break;
    case SURFACE_ARGB8888:
        colour = DWORD(p[3]) << 24 | DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0];
        break;
    case SURFACE_ABGR8888:
        colour = DWORD(p[3]) << 24 | DWORD(p[0]) << 16 | DWORD(p[1]) << 8 | p[2];
        break;
    default:
        colour = 0;
        return -2;
    }
    read = true;
    return 0;
}

RECT* CSurfaceInfo::ClipRect(RECT* out, const RECT* rect) const {
    *out = rect ? *rect : RECT{0, 0, m_width, m_height};
    out->left = std::max<LONG>(out->left, 0);
    out->top = std::max<LONG>(out->top, 0);
    out->right = std::min(out->right, m_width);
    out->bottom = std::min(out->bottom, m_height);
    return out;
}

} // namespace Tamberlo
