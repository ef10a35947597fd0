/*
 * Keeps a top-down DIB section, a drawing context aimed at its pixels, and a reference-counted
 * CSurfaceInfo that describes the same pixels. CreateSurface builds all three, and Release drops
 * the first two and invalidates the surface. Load and CopyFromDC both go through CreateSurface, so
 * an earlier bitmap is always released before a new one is made.
 */
#include "engine/graphics/DIBPlane.h"

#include "engine/base/File.h"
#include "engine/graphics/GraphicLoader.h"

namespace Tamberlo {

CDIBPlane::CDIBPlane() : m_surface(new CSurfaceInfo) {}

CDIBPlane::~CDIBPlane() {
    Release();
}

void CDIBPlane::InitColorTable(RGBQUAD* colors) {
    for (int i = 0; i < 256; ++i) colors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
}

int CDIBPlane::CreateSurface(LONG width, LONG height, int bitsPerPixel, bool alpha) {
    Release();
    // Release has already run, so every failure from here on leaves the plane empty.
    if (width <= 0 || height <= 0) return 1;
    if (alpha) bitsPerPixel = 32;
    BITMAPINFOHEADER header;
    header.biWidth = width;
    // A negative height makes the rows top-down.
    header.biHeight = -height;
    header.biBitCount = WORD(bitsPerPixel);
    RGBQUAD colors[256];
    if (bitsPerPixel == 8) InitColorTable(colors);
    std::unique_ptr<CDibSection> bitmap =
        CDibSection::Create(header, bitsPerPixel == 8 ? colors : nullptr);
    if (!bitmap) return 1;

    ESurfaceType type;
    switch (bitsPerPixel) {
    case 8:
        type = SURFACE_UNKNOWN;
        break;
    case 15:
    case 16:
        type = SURFACE_RGB555;
        break;
    case 24:
        type = SURFACE_RGB888;
        break;
    case 32:
        type = alpha ? SURFACE_ARGB8888 : SURFACE_XRGB8888;
        break;
    default:
        // An unsupported depth answers 1 after the bitmap was made; the local unique_ptr frees it,
        // so the plane stays empty.
        return 1;
    }
    // Members are set only once the type is known, so a refusal never leaves a half-set plane.
    m_bitmap = std::move(bitmap);
    m_bits = m_bitmap->GetBits();
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_dc = std::make_unique<CDrawContext>();
    m_dc->SetTarget(m_bits, m_bitmap->GetPitch(), width, height, bitsPerPixel);
    GetSurfaceInfo()->Set(m_bits, m_bitmap->GetPitch(), SIZE{width, height}, type);
    return 0;
}

int CDIBPlane::Release() {
    m_dc.reset();
    m_bitmap.reset();
    m_bits = nullptr;
    // The surface holder survives Release and is only invalidated, so a pointer taken from
    // GetSurfaceInfo stays usable across bitmaps.
    if (m_surface) m_surface->Invalidate();
    return 0;
}

int CDIBPlane::GetSize(LONG& width, LONG& height) {
    // The drawing context exists exactly while a bitmap does, so it serves as the test.
    if (!m_dc) return 1;
    width = m_width;
    height = m_height;
    return 0;
}

int CDIBPlane::Clear(const RECT* rect) {
    return GetSurfaceInfo()->Effect(EFFECT_FILL, rect, nullptr);
}

int CDIBPlane::Load(const std::string& fileName, int bitsPerPixel) {
    CFile file;
    file.ReadWithSearchPath(fileName); // an unread file is simply not recognised
    DTL::CRefPtr<IGraphicLoader> loader = CreateGraphicLoader();
    if (loader.IsNull() || loader->Load(&file) != 0) return 1;
    LONG width = 0, height = 0;
    if (loader->GetSize(width, height) != 0) return 2;
    if (CreateSurface(width, height, bitsPerPixel, false) != 0) return 3;
    CSurfaceInfo* info = GetSurfaceInfo();
    // If the lock is refused, nothing is drawn, the answer is 4, and Unlock is skipped.
    const bool locked = info->Lock() == 0;
    const int drawn = locked ? loader->Draw(info) : 1;
    if (locked) info->Unlock();
    return drawn == 0 ? 0 : 4;
}

int CDIBPlane::SaveBitmap(const std::string& fileName, const RECT* rect) {
    return GetSurfaceInfo()->SaveBitmap(fileName, rect);
}

int CDIBPlane::CopyFromDC(HDC dc, const RECT* rect, int bitsPerPixel) {
    if (!rect || !dc) return 1;
    const RECT r = *rect;
    // Computed in long long so that, for example, right = INT_MAX and left = -1 do not overflow.
    const long long width = static_cast<long long>(r.right) - r.left;
    const long long height = static_cast<long long>(r.bottom) - r.top;
    // A side that is zero or negative passes this test; CreateSurface then refuses it, and the
    // answer is still 1.
    if (width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
        Release();
        return 1;
    }
    if (CreateSurface(LONG(width), LONG(height), bitsPerPixel, false) != 0) return 1;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            const COLORREF colour = dc->GetPixel(r.left + x, r.top + y);
            // Pixels that dc reports as CLR_INVALID are skipped, so they keep the new bitmap's
            // initial content.
            if (colour != CLR_INVALID) m_dc->SetPixel(x, y, colour);
        }
    return 0;
}

} // namespace Tamberlo
