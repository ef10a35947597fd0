// The surface description the software blitter works on, the pixel types and their byte
// layouts, the lock handlers and the two 16-bit pixel packers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/RefPtr.h"
#include "platform/WinTypes.h"

namespace Tamberlo {

// Pixel types. Byte 0 is the byte at the lowest address of a pixel; words are little-endian.
enum ESurfaceType : std::int32_t {
    SURFACE_ERROR = 0,
    SURFACE_UNKNOWN = 1,
    SURFACE_PAL8 = 2,
    SURFACE_RGB565 = 3,
    SURFACE_RGB555 = 4,
    SURFACE_RGB888 = 5,    // bytes blue, green, red
    SURFACE_BGR888 = 6,    // bytes red, green, blue
    SURFACE_XRGB8888 = 7,  // bytes blue, green, red, unused
    SURFACE_XBGR8888 = 8,  // bytes red, green, blue, unused
    SURFACE_RGB565A4 = 10, // RGB565 word, alpha 0..15, spare byte
    SURFACE_RGB555A4 = 11, // RGB555 word, alpha 0..15, spare byte
    SURFACE_ARGB8888 = 12, // bytes blue, green, red, alpha
    SURFACE_ABGR8888 = 13, // bytes red, green, blue, alpha
};

// Blit kinds (11 to 13 are refused).
enum EBltKind : std::int32_t {
    BLT_COPY = 0,
    BLT_COPY_KEY = 1,
    BLT_ADD = 2,
    BLT_SUB = 3,
    BLT_ADD_KEY = 4,
    BLT_SUB_KEY = 5,
    BLT_ADD_RATE = 6,
    BLT_SUB_RATE = 7,
    BLT_ADD_RATE_KEY = 8,
    BLT_SUB_RATE_KEY = 9,
    BLT_ALPHA = 10,
    BLT_BLEND = 14,
    BLT_BLEND_KEY = 15,
    BLT_MIX = 16,
    BLT_MIX_KEY = 17,
};

// In-place effects.
enum EEffectKind : std::int32_t {
    EFFECT_FILL = 0,
    EFFECT_FADE = 1,
    EFFECT_ADD_COLOR = 2,
    EFFECT_SUB_COLOR = 3,
    EFFECT_INVERT = 4,
    EFFECT_MOSAIC = 5,
};

// Bytes per pixel of a type: 1, 2, 3 or 4; 0 for types without a layout (0, 1, 9, unknown).
constexpr int GetSurfaceBytesPerPixel(int type) {
    switch (type) {
    case SURFACE_PAL8:
        return 1;
    case SURFACE_RGB565:
    case SURFACE_RGB555:
        return 2;
    case SURFACE_RGB888:
    case SURFACE_BGR888:
        return 3;
    case SURFACE_XRGB8888:
    case SURFACE_XBGR8888:
    case SURFACE_RGB565A4:
    case SURFACE_RGB555A4:
    case SURFACE_ARGB8888:
    case SURFACE_ABGR8888:
        return 4;
    default:
        return 0;
    }
}

// The largest width or height a surface may have.
constexpr LONG kMaxSurfaceSide = 16384;

// Bytes a tightly packed surface of this size and type takes, computed in 64 bits; -1 for a
// negative size, a side over kMaxSurfaceSide or a type without a layout.
std::int64_t GetSurfaceByteSize(LONG width, LONG height, int type);

// ---------------------------------------------------------------------------------------------
// Pixel layouts. Every layout is a byte record with alignment 1, so a pixel may be addressed
// at any byte (24-bit rows, odd pitches); the word and value accessors load and store
// little-endian.

namespace PixelDetail {
inline WORD Load16(const BYTE* p) {
    WORD v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(BYTE* p, WORD v) {
    std::memcpy(p, &v, 2);
}
inline DWORD Load32(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(BYTE* p, DWORD v) {
    std::memcpy(p, &v, 4);
}
} // namespace PixelDetail

// One palette index.
struct Pixel_PAL8 {
    BYTE index;
};

// One word: red bits 15-11, green 10-5, blue 4-0.
struct Pixel_RGB565 {
    BYTE bytes[2];
    WORD Word() const { return PixelDetail::Load16(bytes); }
    void SetWord(WORD w) { PixelDetail::Store16(bytes, w); }
};

// One word: bit 15 unused, red bits 14-10, green 9-5, blue 4-0.
struct Pixel_RGB555 {
    BYTE bytes[2];
    WORD Word() const { return PixelDetail::Load16(bytes); }
    void SetWord(WORD w) { PixelDetail::Store16(bytes, w); }
};

// Bytes 0-1 an RGB565 word, byte 2 the alpha 0..15 (15 opaque), byte 3 spare.
struct Pixel_RGB565A4 {
    BYTE bytes[2];
    BYTE a;
    BYTE spare;
    WORD Word() const { return PixelDetail::Load16(bytes); }
    void SetWord(WORD w) { PixelDetail::Store16(bytes, w); }
};

// Bytes 0-1 an RGB555 word, byte 2 the alpha 0..15, byte 3 spare.
struct Pixel_RGB555A4 {
    BYTE bytes[2];
    BYTE a;
    BYTE spare;
    WORD Word() const { return PixelDetail::Load16(bytes); }
    void SetWord(WORD w) { PixelDetail::Store16(bytes, w); }
};

// Bytes blue, green, red: the 24-bit value 0xRRGGBB.
struct Pixel_RGB888 {
    BYTE b, g, r;
    // The three stored bytes as the low 24 bits of a value, byte 0 lowest.
    DWORD Value24() const { return b | (DWORD(g) << 8) | (DWORD(r) << 16); }
    void SetValue24(DWORD v) {
        b = BYTE(v);
        g = BYTE(v >> 8);
        r = BYTE(v >> 16);
    }
};

// Bytes red, green, blue.
struct Pixel_BGR888 {
    BYTE r, g, b;
    DWORD Value24() const { return r | (DWORD(g) << 8) | (DWORD(b) << 16); }
    void SetValue24(DWORD v) {
        r = BYTE(v);
        g = BYTE(v >> 8);
        b = BYTE(v >> 16);
    }
};

// Bytes blue, green, red, unused (the value 0xXXRRGGBB).
struct Pixel_XRGB8888 {
    BYTE b, g, r, x;
    DWORD Value() const { return PixelDetail::Load32(&b); }
    void SetValue(DWORD v) { PixelDetail::Store32(&b, v); }
    DWORD Value24() const { return Value() & 0xFFFFFF; }
};

// Bytes red, green, blue, unused (the value 0xXXBBGGRR).
struct Pixel_XBGR8888 {
    BYTE r, g, b, x;
    DWORD Value() const { return PixelDetail::Load32(&r); }
    void SetValue(DWORD v) { PixelDetail::Store32(&r, v); }
    DWORD Value24() const { return Value() & 0xFFFFFF; }
};

// Bytes blue, green, red, alpha (the value 0xAARRGGBB).
struct Pixel_ARGB8888 {
    BYTE b, g, r, a;
    DWORD Value() const { return PixelDetail::Load32(&b); }
    void SetValue(DWORD v) { PixelDetail::Store32(&b, v); }
    DWORD Value24() const { return Value() & 0xFFFFFF; }
};

// Bytes red, green, blue, alpha (the value 0xAABBGGRR).
struct Pixel_ABGR8888 {
    BYTE r, g, b, a;
    DWORD Value() const { return PixelDetail::Load32(&r); }
    void SetValue(DWORD v) { PixelDetail::Store32(&r, v); }
    DWORD Value24() const { return Value() & 0xFFFFFF; }
};

static_assert(sizeof(Pixel_PAL8) == 1 && alignof(Pixel_PAL8) == 1);
static_assert(sizeof(Pixel_RGB565) == 2 && alignof(Pixel_RGB565) == 1);
static_assert(sizeof(Pixel_RGB555) == 2 && alignof(Pixel_RGB555) == 1);
static_assert(sizeof(Pixel_RGB565A4) == 4 && alignof(Pixel_RGB565A4) == 1);
static_assert(sizeof(Pixel_RGB555A4) == 4 && alignof(Pixel_RGB555A4) == 1);
static_assert(sizeof(Pixel_RGB888) == 3 && alignof(Pixel_RGB888) == 1);
static_assert(sizeof(Pixel_BGR888) == 3 && alignof(Pixel_BGR888) == 1);
static_assert(sizeof(Pixel_XRGB8888) == 4 && alignof(Pixel_XRGB8888) == 1);
static_assert(sizeof(Pixel_XBGR8888) == 4 && alignof(Pixel_XBGR8888) == 1);
static_assert(sizeof(Pixel_ARGB8888) == 4 && alignof(Pixel_ARGB8888) == 1);
static_assert(sizeof(Pixel_ABGR8888) == 4 && alignof(Pixel_ABGR8888) == 1);

// The layout record of a pixel type: PixelOf<SURFACE_RGB565> is Pixel_RGB565.
template <ESurfaceType T> struct PixelTypeOf;
template <> struct PixelTypeOf<SURFACE_PAL8> { using type = Pixel_PAL8; };
template <> struct PixelTypeOf<SURFACE_RGB565> { using type = Pixel_RGB565; };
template <> struct PixelTypeOf<SURFACE_RGB555> { using type = Pixel_RGB555; };
template <> struct PixelTypeOf<SURFACE_RGB888> { using type = Pixel_RGB888; };
template <> struct PixelTypeOf<SURFACE_BGR888> { using type = Pixel_BGR888; };
template <> struct PixelTypeOf<SURFACE_XRGB8888> { using type = Pixel_XRGB8888; };
template <> struct PixelTypeOf<SURFACE_XBGR8888> { using type = Pixel_XBGR8888; };
template <> struct PixelTypeOf<SURFACE_RGB565A4> { using type = Pixel_RGB565A4; };
template <> struct PixelTypeOf<SURFACE_RGB555A4> { using type = Pixel_RGB555A4; };
template <> struct PixelTypeOf<SURFACE_ARGB8888> { using type = Pixel_ARGB8888; };
template <> struct PixelTypeOf<SURFACE_ABGR8888> { using type = Pixel_ABGR8888; };
template <ESurfaceType T> using PixelOf = typename PixelTypeOf<T>::type;

// ---------------------------------------------------------------------------------------------
// The two 16-bit packers that turn 8-bit channels into a pixel word.

struct Pixel565 {
    WORD pixel = 0;
    void SetRGB(BYTE r, BYTE g, BYTE b) {
        pixel = WORD(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
    }
};

struct Pixel555 {
    WORD pixel = 0;
    void SetRGB(BYTE r, BYTE g, BYTE b) {
        pixel = WORD(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
    }
};

// ---------------------------------------------------------------------------------------------
// Access to a surface's memory.

class ISurfaceLock {
public:
    virtual int Lock() = 0; // 0: access granted
    virtual int Unlock() = 0;
    virtual ~ISurfaceLock() = default;
};

// Memory that stays addressable: Lock and Unlock do nothing and answer 0.
class CDefaultSurfaceLock : public ISurfaceLock {
public:
    int Lock() override { return 0; }
    int Unlock() override { return 0; }
};

// Memory that cannot be reached: every Lock and Unlock answers 1.
class CRefusingSurfaceLock : public ISurfaceLock {
public:
    int Lock() override { return 1; }
    int Unlock() override { return 1; }
};

using SurfaceLockPtr = DTL::CRefPtr<ISurfaceLock>;

struct BltInfo;
struct MorphInfo;
// The rate ints a blit reads (the low byte of each is a rate).
using BltParam = LONG;

class CSurfaceInfo : public ISurfaceLock {
public:
    CSurfaceInfo();
    ~CSurfaceInfo() override;

    // -1 when not valid; throws CRuntimeException on a second Lock; otherwise the handler's
    // answer, the description locked only on 0.
    int Lock() override;
    // -1 when not valid; throws CRuntimeException when not locked; else the handler's answer.
    int Unlock() override;

    // Stores pixels, pitch, size and type and marks the description valid. A negative size,
    // or one over kMaxSurfaceSide on a side, is refused: the description becomes not valid
    // and 1 is returned. 0 otherwise.
    int Set(BYTE* pixels, LONG pitch, SIZE size, ESurfaceType type);

    // Reads one pixel as 0xAARRGGBB: 0 read, -1 outside, -2 type without a layout. A lock
    // that is refused (or a description that is not valid) answers 0 too, with the colour
    // left as it was.
    int GetPixel(LONG x, LONG y, DWORD& colour);
    // The same answer; read tells whether colour now holds the pixel (false also for the
    // refused lock that answers 0).
    int GetPixel(LONG x, LONG y, DWORD& colour, bool& read);

    // Copies rect (or the whole surface when null) into out, clamped to the surface; not
    // ordered: a rectangle outside comes back empty (left >= right or top >= bottom).
    RECT* ClipRect(RECT* out, const RECT* rect) const;

    int GetBytesPerPixel() const { return GetSurfaceBytesPerPixel(m_type); }

    SurfaceLockPtr GetLockCallback() const { return m_lock; }
    // Installs another lock handler (a plane installs CRefusingSurfaceLock when its memory
    // cannot be reached).
    void SetLockCallback(SurfaceLockPtr lock) {
        m_lock = std::move(lock);
        m_defaultLock = false;
    }

    // The blit entry: this description is the destination.
    int Blt(EBltKind kind, CSurfaceInfo* src, BltInfo* info, BltParam* param);
    // Quad-mapped blit of src onto this description.
    int Morph(EBltKind kind, CSurfaceInfo* src, MorphInfo* info, BltParam* param);
    // Fill info with the corners of a rectangle of source (srcRect, or the whole source written
    // into rectBuffer) zoomed (16.16) at (x, y) and turned by angle (512 steps per turn) about
    // the centre of centreKind 0..4 (corners TL, TR, BL, BR, middle) or (centreX, centreY)
    // source pixels from the rectangle's corner. 0 filled, -1 nothing to draw; a centreKind
    // outside 0..4 throws CRuntimeException. info then points at srcCorners and dstPoints.
    static int CalcRotateZoomPoints(MorphInfo* info, const CSurfaceInfo* source, LONG x, LONG y,
                                    LONG angle, LONG zoom, LONG centreKind, const RECT* srcRect,
                                    const RECT* clip, RECT* rectBuffer, POINT* srcCorners,
                                    POINT* dstPoints);
    static int CalcRotateZoomXYPoints(MorphInfo* info, const CSurfaceInfo* source, LONG x,
                                      LONG y, LONG angle, LONG zoomX, LONG zoomY, LONG centreX,
                                      LONG centreY, const RECT* srcRect, const RECT* clip,
                                      RECT* rectBuffer, POINT* srcCorners, POINT* dstPoints);
    // In-place effect on rect (null: the whole surface); 1 for an unknown kind, a refused
    // lock or a missing parameter.
    int Effect(EEffectKind kind, const RECT* rect, const void* param);

    // Saves rect (null: the whole surface), clipped, as a 24-bit bottom-up bitmap file: the
    // file layer's answer (0 written), -1 for an empty rectangle, -2 for a type that cannot
    // be saved (PAL8 and types without a layout).
    int SaveBitmap(const std::string& name, const RECT* rect);
    // Saves rect (null: the whole surface), clipped, as a dga image, LZSS-compressed when
    // compress is set and the stream shrinks: answers as SaveBitmap.
    int SaveDga(const std::string& name, const RECT* rect, bool compress);

    bool IsValid() const { return m_valid; }
    bool IsLocked() const { return m_locked; }
    BYTE* GetPixels() const { return m_pixels; }
    LONG GetPitch() const { return m_pitch; }
    LONG GetWidth() const { return m_width; }
    LONG GetHeight() const { return m_height; }
    ESurfaceType GetSurfaceType() const { return m_type; }
    DWORD GetColorKey() const { return m_colorKey; }
    void SetColorKey(DWORD key) { m_colorKey = key; }
    DWORD GetFillColor() const { return m_fillColor; }
    void SetFillColor(DWORD colour) { m_fillColor = colour; }
    // Marks the description as no longer holding a surface (its plane let the memory go).
    void Invalidate() { m_valid = false; }

    // The start of row y.
    BYTE* GetRow(LONG y) const { return m_pixels + std::ptrdiff_t(y) * m_pitch; }
    // The first byte of pixel (x, y).
    BYTE* GetPixelAddress(LONG x, LONG y) const {
        return GetRow(y) + std::ptrdiff_t(x) * GetBytesPerPixel();
    }

    bool m_valid = false;
    BYTE* m_pixels = nullptr;
    LONG m_pitch = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    bool m_locked = false;
    ESurfaceType m_type = SURFACE_ERROR;
    DWORD m_colorKey = 0;
    DWORD m_fillColor = 0;
    SurfaceLockPtr m_lock;
    // m_lock is the CDefaultSurfaceLock made by the constructor, whose Lock and Unlock do
    // nothing: Lock and Unlock skip the call.
    bool m_defaultLock = true;
};

// Unlocks a description when it leaves scope.
class CSurfaceLockGuard {
public:
    explicit CSurfaceLockGuard(CSurfaceInfo* info) : m_info(info) {}
    ~CSurfaceLockGuard() {
        if (m_info) m_info->Unlock();
    }
    // Gives up the duty to unlock.
    void Release() { m_info = nullptr; }
    CSurfaceLockGuard(const CSurfaceLockGuard&) = delete;
    CSurfaceLockGuard& operator=(const CSurfaceLockGuard&) = delete;

private:
    CSurfaceInfo* m_info;
};

} // namespace Tamberlo
