/*
 * Creates, releases and restores the single surface a plane holds: either heap memory the plane
 * allocates itself, or a display surface made by its screen's device. The screen is the owner
 * given at construction, else the calling thread's current screen, and the display type is read
 * from that screen's primary plane. Creating a surface adds the plane to the screen's plane list
 * and Release takes it off, except while Restore runs: m_restoring then leaves the list alone, so
 * the plane keeps its place. After a display change, Restore leaves a plane that is not lost and
 * still fits the display as it is. Otherwise it carries the pixels over, reloads them from the
 * file name or recreates the surface cleared.
 */
#include "engine/graphics/FastPlane.h"

#include "engine/base/DebugLog.h"
#include "engine/graphics/DirectDrawSurfaceManager.h"
#include "engine/graphics/FastDraw.h"
#include "platform/DisplayDevice.h"

#include <new>

namespace Tamberlo {

CFastPlane::CFastPlane(CFastDraw* owner) : m_owner(owner) {
    ResetColorKey();
}

CFastPlane::~CFastPlane() {
    // Takes the plane off its screen's list, so that list never keeps a pointer to a destroyed
    // plane.
    CFastPlane::Release();
}

CFastDraw* CFastPlane::GetFastDraw() const {
    return m_owner ? m_owner : CFastDraw::GetCurrent();
}

ESurfaceType CFastPlane::GetDisplayType() const {
    CFastDraw* screen = GetFastDraw();
    if (!screen) return SURFACE_ERROR;
    // The display type is whatever pixel type the primary plane's surface description reports.
    return screen->GetPrimary()->GetConstSurfaceInfo()->GetSurfaceType();
}

void CFastPlane::AddToScreen() {
    // m_listedIn keeps a plane from being listed twice; during Restore the plane stays exactly
    // where it already is in the list.
    if (m_restoring || m_listedIn) return;
    if (CFastDraw* screen = GetFastDraw()) {
        screen->AddPlane(this);
        m_listedIn = screen;
    }
}

void CFastPlane::RemoveFromScreen() {
    if (m_restoring || !m_listedIn) return;
    m_listedIn->RemovePlane(this);
    m_listedIn = nullptr;
}

void CFastPlane::OnScreenGone(CFastDraw* screen) {
    // Each pointer is cleared only if it names the departing screen, so a later Release never
    // calls into it and GetFastDraw falls back to the current screen.
    if (m_listedIn == screen) m_listedIn = nullptr;
    if (m_owner == screen) m_owner = nullptr;
}

int CFastPlane::GetSize(LONG& width, LONG& height) {
    width = m_width;
    height = m_height;
    // The stored size is returned even when the description is invalid, for example 0 by 0 after
    // Release, together with 1.
    return GetSurfaceInfo()->IsValid() ? 0 : 1;
}

int CFastPlane::Resize(LONG width, LONG height) {
    // After Release the size is 0 by 0, so Resize(0, 0) answers 0 without creating anything.
    if (width == m_width && height == m_height) return 0;
    return CreateSurface(width, height, false);
}

int CFastPlane::CreateMemorySurface(LONG width, LONG height, ESurfaceType type) {
    return InnerCreateMemorySurface(width, height, type, false);
}

int CFastPlane::InnerCreateMemorySurface(LONG width, LONG height, ESurfaceType type,
                                         bool clear) {
    // A plane holds one surface: a second one would be listed twice with its screen.
    if (m_ownsMemory || m_displaySurface) {
        // Release clears the file name. Putting it back keeps the name that Restore reloads from.
        std::string name = m_fileName;
        Release();
        m_fileName = name;
    }
    m_width = width;
    m_height = height;
    int bpp = type == SURFACE_PAL8 ? 0 : GetSurfaceBytesPerPixel(type);
    std::int64_t bytes = GetSurfaceByteSize(width, height, type);
    // PAL8 is forced to 0 bytes per pixel here, so a palette memory surface is always refused. So
    // is any type of unknown size, or one whose byte size comes back negative.
    if (bpp == 0 || bytes < 0) return 1;
    // A zero-byte surface still gets one byte, so the pointer is not null. The () zero-fills the
    // memory.
    std::unique_ptr<BYTE[]> memory(new (std::nothrow) BYTE[bytes > 0 ? bytes : 1]());
    if (!memory) return 1;
    CSurfaceInfo* info = GetSurfaceInfo();
    // The pitch is width times bytes per pixel, for example 100 pixels at 4 bytes give 400. The
    // memory is only handed to m_memory once Set accepts it; on failure the unique_ptr frees it.
    if (info->Set(memory.get(), width * bpp, SIZE{width, height}, type) != 0) return 1;
    m_memory = std::move(memory);
    // Relies on the enum order: every type from SURFACE_RGB565A4 on counts as carrying alpha.
    m_alpha = type >= SURFACE_RGB565A4;
    m_ownsMemory = true;
    if (clear) Clear(nullptr);
    AddToScreen();
    return 0;
}

int CFastPlane::CreateSurface(LONG width, LONG height, bool alpha) {
    // The key is reset before creating and applied after, once the new pixels exist to take it
    // from.
    ResetColorKey();
    int r = InnerCreateSurface(width, height, alpha, false);
    if (r != 0) return r;
    UpdateColorKey();
    return 0;
}

int CFastPlane::InnerCreateSurface(LONG width, LONG height, bool alpha, bool palette) {
    // Releasing first means that every failure below leaves the plane empty.
    Release();
    if (width <= 0 || height <= 0) return 1;
    CFastDraw* screen = GetFastDraw();
    if (!screen) return 1;
    ESurfaceType d = GetDisplayType();
    // Display types in the enum range PAL8 to XBGR8888 get a cleared memory surface of their alpha
    // twin type.
    if (alpha) {
        if (d >= SURFACE_PAL8 && d <= SURFACE_XBGR8888)
            return InnerCreateMemorySurface(width, height, GetAlphaSurfaceType(d), true);
        // For any other display type no surface is made: the empty plane is cleared, marked alpha
        // and listed, and 0 is returned.
        Clear(nullptr);
        m_alpha = true;
        AddToScreen();
        return 0;
    }
    // On an 8-bit display, a plane not asked for a palette becomes an RGB555 memory surface.
    if (d == SURFACE_PAL8 && !palette)
        return InnerCreateMemorySurface(width, height, SURFACE_RGB555, true);
    if (palette) m_paletteSurface = true;
    LONG displayWidth, displayHeight;
    screen->GetDisplaySize(displayWidth, displayHeight);
    // Larger than the display, for example 1024 by 768 on a 640 by 480 display, gives a memory
    // surface in the display's type instead.
    if (width > displayWidth || height > displayHeight)
        return InnerCreateMemorySurface(width, height, d, true);

    m_width = width;
    m_height = height;
    Platform::CDisplayDevice* device = screen->GetDevice();
    if (!device || device->GetStatus() != 0) return 1;
    LONG askWidth = width;
    // 24-bit surfaces are asked one pixel wider for odd widths, so 101 asks 102. m_width stays
    // 101, and that is the size the description uses.
    if (GetBitsPerPixel(d) == 24 && (width & 1)) ++askWidth;
    m_displaySurface = device->CreateSurface(askWidth, height);
    if (!m_displaySurface) {
        CDebugLog::Print("CFastPlane::InnerCreateSurfaceのCreateSurfaceに失敗");
        return 2;
    }
    UpdateSurfaceInfo();
    Clear(nullptr);
    // Always false here, because every alpha request has already returned above.
    m_alpha = alpha;
    AddToScreen();
    return 0;
}

int CFastPlane::UpdateSurfaceInfo() {
    CSurfaceInfo* info = GetSurfaceInfo();
    if (!m_displaySurface) {
        info->Invalidate();
        return 1;
    }
    auto type = static_cast<ESurfaceType>(
        CDirectDrawSurfaceManager::GetSurfaceType(m_displaySurface.get()));
    if (m_displaySurface->GetPixels()) {
        info->Set(m_displaySurface->GetPixels(), m_displaySurface->GetPitch(),
                  SIZE{m_width, m_height}, type);
        return 0;
    }
    // A primary window surface without memory keeps a description with its size and type, which
    // GetDisplayType reads for every plane, but its lock callback refuses every access.
    if (m_primary) {
        // The window has no memory to draw into: keep size and type, refuse every access.
        info->Set(nullptr, 0, SIZE{m_width, m_height}, type);
        info->SetLockCallback(SurfaceLockPtr(new CRefusingSurfaceLock));
    } else {
        info->Invalidate();
    }
    return 1;
}

int CFastPlane::CreatePrimary(LONG width, LONG height) {
    // Set before Release, which keeps it, so that UpdateSurfaceInfo takes the primary branch.
    m_primary = true;
    Release();
    ResetColorKey();
    CFastDraw* screen = GetFastDraw();
    Platform::CDisplayDevice* device = screen ? screen->GetDevice() : nullptr;
    if (!device || device->GetStatus() != 0) return 1;
    // One zero side replaces both, so (800, 0) takes the full display size.
    if (width == 0 || height == 0) screen->GetDisplaySize(width, height);
    m_displaySurface = device->CreatePrimary(width, height);
    if (!m_displaySurface) {
        CDebugLog::Print("CFastPlane::CreatePrimaryに失敗");
        return 1;
    }
    m_width = width;
    m_height = height;
    UpdateSurfaceInfo();
    // Marking a palette primary lets FitsDisplay(SURFACE_PAL8) accept it.
    if (GetSurfaceInfo()->GetSurfaceType() == SURFACE_PAL8) m_paletteSurface = true;
    return 0;
}

int CFastPlane::CreateSecondary(CFastPlane* primary) {
    LONG width = 0, height = 0;
    primary->GetSize(width, height);
    CFastDraw* screen = GetFastDraw();
    Platform::CDisplayDevice* device = screen ? screen->GetDevice() : nullptr;
    // A back buffer that keeps its contents and already has the size carries its pixels
    // over (converted when the display's type changed) instead of starting cleared.
    if (m_keepContents && device && device->GetStatus() == 0 && GetSurfaceInfo()->IsValid() &&
        m_width == width && m_height == height) {
        // The key settings are saved around Restore and put back before UpdateColorKey applies
        // them to the carried-over pixels.
        DWORD key = m_keyColor;
        bool keyByPos = m_keyByPos;
        LONG keyX = m_keyX, keyY = m_keyY;
        if (Restore() == 0 && GetSurfaceInfo()->IsValid()) {
            m_keyByPos = keyByPos;
            m_keyX = keyX;
            m_keyY = keyY;
            m_keyColor = key;
            UpdateColorKey();
            return 0;
        }
    }
    // The fallback is a fresh surface of the primary's size, cleared, with the key reset.
    Release();
    ResetColorKey();
    if (!device || device->GetStatus() != 0) return 1;
    if (InnerCreateSurface(width, height, false, false) != 0) {
        CDebugLog::Print("CFastPlane::CreateSecondaryに失敗");
        return 1;
    }
    UpdateColorKey();
    return 0;
}

int CFastPlane::Load(const std::string& fileName) {
    Release();
    ResetColorKey();
    int r = InnerLoad(fileName);
    // The name is stored even when loading fails, so a later Restore tries the file again.
    m_fileName = fileName;
    return r;
}

int CFastPlane::InnerLoad(const std::string& fileName) {
    // Restore passes m_fileName itself, so fileName refers to the member that Release clears.
    // Saving and restoring the name keeps fileName readable below; the key settings are kept
    // across the Release in the same way.
    std::string name = m_fileName;
    bool keyByPos = m_keyByPos;
    LONG keyX = m_keyX, keyY = m_keyY;
    DWORD key = m_keyColor;
    Release();
    m_fileName = name;
    m_keyByPos = keyByPos;
    m_keyX = keyX;
    m_keyY = keyY;
    m_keyColor = key;
    // The placeholder name leaves the plane empty and answers 0.
    if (fileName == "#notdefined#") return 0;
    ESurfaceType type = GetDisplayType();
    m_paletteSubstitute = false;
    // An 8-bit display loads the picture as RGB555 and flags it as a substitute. FitsDisplay then
    // rejects it on an RGB555 display, so the file is loaded again.
    if (type == SURFACE_PAL8) {
        type = SURFACE_RGB555;
        m_paletteSubstitute = true;
    }
    int r = LoadPicture(fileName, type);
    if (r != 0) return r;
    UpdateColorKey();
    return 0;
}

int CFastPlane::Release() {
    if (m_ownsMemory) {
        ESurfaceType type = GetSurfaceInfo()->GetSurfaceType();
        // Only a warning is logged; the release goes ahead anyway.
        if (GetSurfaceBytesPerPixel(type) == 0 || type == SURFACE_PAL8)
            CDebugLog::Print("CFastPlane::Releaseで不明サーフェースのリリース");
        m_ownsMemory = false;
    }
    m_memory.reset();
    m_displaySurface.reset();
    m_dc = nullptr;
    m_fileName.clear();
    m_width = 0;
    m_height = 0;
    m_paletteSubstitute = false;
    GetSurfaceInfo()->Invalidate();
    // Unlisting comes last and is skipped during Restore.
    RemoveFromScreen();
    return 0;
}

DTL::CRefPtr<IPlane> CFastPlane::NewInstance() {
    // A new instance shares this plane's screen, or the current one when there is no owner.
    CFastDraw* screen = m_owner ? m_owner : CFastDraw::GetCurrent();
    return DTL::CRefPtr<IPlane>(new CFastPlane(screen));
}

bool CFastPlane::FitsDisplay(ESurfaceType d) const {
    ESurfaceType t = GetConstSurfaceInfo()->GetSurfaceType();
    switch (d) {
    case SURFACE_PAL8:
        // A palette display accepts true palette surfaces and RGB555 surfaces, with or without
        // alpha.
        return (t == SURFACE_PAL8 && m_paletteSurface) || t == SURFACE_RGB555 ||
               t == SURFACE_RGB555A4;
    case SURFACE_RGB565:
        return t == SURFACE_RGB565 || t == SURFACE_RGB565A4;
    case SURFACE_RGB555:
        // A palette-substitute picture loaded from a file is rejected, so it is reloaded in the
        // real type.
        if (m_paletteSubstitute && !m_fileName.empty()) return false;
        return t == SURFACE_RGB555 || t == SURFACE_RGB555A4;
    case SURFACE_RGB888:
    case SURFACE_BGR888:
    case SURFACE_XRGB8888:
    case SURFACE_XBGR8888:
        return t == d || t == SURFACE_ARGB8888;
    default:
        // Any other display type, SURFACE_ERROR included, leaves the plane as it is.
        return true;
    }
}

int CFastPlane::Restore() {
    m_restoring = true;
    // The guard clears m_restoring on every return path.
    struct Flag {
        bool& flag;
        ~Flag() { flag = false; }
    } clearFlag{m_restoring};

    if (GetSurfaceInfo()->GetSurfaceType() == SURFACE_ERROR) return 0;
    bool lost = m_displaySurface && m_displaySurface->IsLost();
    if (!lost && FitsDisplay(GetDisplayType())) return 0;

    LONG width = m_width, height = m_height;
    // Keep-contents copies the pixels into a temporary plane in the display's current type,
    // recreates this surface, and copies them back.
    if (m_keepContents) {
        if (width == 0 || height == 0) {
            UpdateColorKey();
            return 0;
        }
        bool copied = false;
        {
            CFastPlane temp(GetFastDraw());
            if (temp.CreateSurface(width, height, IsAlpha()) == 0 &&
                temp.BltFrom(this, 0, 0) == 0) {
                // InnerCreateSurface releases first, which clears the name; the name is put back
                // afterwards.
                std::string name = m_fileName;
                if (InnerCreateSurface(width, height, m_alpha, m_paletteSurface) == 0) {
                    m_fileName = name;
                    copied = BltFrom(&temp, 0, 0) == 0;
                }
            }
        }
        // If either copy failed, control falls through to reloading or recreating cleared.
        if (copied) {
            UpdateColorKey();
            return 0;
        }
    }
    int r = 0;
    if (!m_fileName.empty()) {
        r = InnerLoad(m_fileName);
    } else if (width != 0 && height != 0) {
        InnerCreateSurface(width, height, m_alpha, m_paletteSurface);
    }
    UpdateColorKey();
    // OnRestore runs last, on the new surface; its result is OR-ed into the load result.
    r |= OnRestore();
    return r;
}

int CFastPlane::BltFrom(IPlane* src, LONG x, LONG y, const SIZE* dstSize, const RECT* srcRect,
                        const RECT* dstClip, LONG basePoint) {
    if (!src) return 1;
    // pos is a local, so it outlives the Blt call that reads it through info.
    POINT pos{x, y};
    BltInfo info;
    info.dstPos = &pos;
    info.dstSize = dstSize;
    info.srcRect = srcRect;
    info.dstClip = dstClip;
    info.basePoint = basePoint;
    return Blt(BLT_COPY, src->GetSurfaceInfo(), &info, nullptr);
}

HDC CFastPlane::BeginPaint() {
    // A stored drawing context means EndPaint is still owed.
    if (m_dc) {
        CDebugLog::Print("CFastPlane::EndPaintが呼び出されていないのにBeginPaintが呼び出された");
        return nullptr;
    }
    // Neither memory nor display surfaces have a drawing context on this platform.
    return nullptr;
}

void CFastPlane::EndPaint() {
    if (!m_dc) {
        CDebugLog::Print("CFastPlane::BeginPaintが呼び出されていないのにEndPaintが呼び出された");
        return;
    }
    // Clearing the context lets the next BeginPaint pass its balance check.
    m_dc = nullptr;
}

} // namespace Tamberlo
