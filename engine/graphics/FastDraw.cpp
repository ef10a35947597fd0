/*
 * Runs the screen: CFastDraw owns the display device and a primary plane. It also owns a back
 * plane that frames are drawn into and a conversion plane used when the display is palettised. It
 * registers itself as the calling thread's current screen and with the app manager. A display
 * change runs BeginChangeDisplay, one or more TestDisplayMode attempts and EndChangeDisplay under
 * m_changeLock, and the first successful attempt ends the search. OnDraw runs the listeners over
 * the back plane, converts its pixels to XRGB8888 when needed and presents the clipped area.
 */
#include "engine/graphics/FastDraw.h"

#include "engine/base/AppManager.h"
#include "engine/base/Application.h"
#include "engine/base/DebugLog.h"
#include "engine/base/ThreadLocal.h"
#include "engine/base/Window.h"
#include "engine/graphics/BlendTable.h"
#include "engine/graphics/PlaneFactory.h"
#include "platform/DisplayDevice.h"
#include "platform/SystemPalette.h"
#include "platform/Time.h"

#include <algorithm>

namespace Tamberlo {

namespace {

constexpr UINT kPaletteChanged = 0x0311;

// The calling thread's current screen.
CThreadLocal& CurrentScreen() {
    // A function-local static created on first use; the one cell holds a separate pointer for each
    // thread.
    static CThreadLocal cell;
    return cell;
}

} // namespace

CFastDraw* CFastDraw::GetCurrent() {
    return CurrentScreen().GetPtr<CFastDraw>();
}

CFastDraw::CFastDraw()
    : m_device(std::make_unique<Platform::CDisplayDevice>()), m_primary(this),
      m_conversion(this), m_back(this) {
    CurrentScreen().SetPtr(this);
    if (IWindow* window = CAppManager::GetCurrentWindow()) {
        m_width = window->GetSettings().width;
        m_height = window->GetSettings().height;
    }
    m_hwnd = CAppManager::GetCurrentHWnd();
    CAppManager* manager = CAppManager::EnsureInstance();
    // Registration happens only while an app exists, and the destructor checks the same condition
    // before undoing it.
    if (manager && manager->GetCurrentApp()) {
        manager->Add(this);
        CAppManager::Hook(this);
    }
    m_back.SetKeepContents(true);
    m_primary.SetSystemMemory(false);
    InitBlendTables();
}

CFastDraw::~CFastDraw() {
    CAppManager* manager = CAppManager::EnsureInstance();
    if (manager && manager->GetCurrentApp()) {
        CAppManager::Unhook(this);
        manager->DelDraw(this);
    }
    m_back.Release();
    m_conversion.Release();
    m_primary.Release();
    // Planes still listed outlive the screen: they forget it instead of reaching into it.
    std::vector<CFastPlane*> planes;
    // Swapping empties m_planes before the loop, so changes made to it during OnScreenGone cannot
    // disturb the vector being walked.
    planes.swap(m_planes);
    for (CFastPlane* plane : planes) plane->OnScreenGone(this);
    m_back.OnScreenGone(this);
    m_conversion.OnScreenGone(this);
    m_primary.OnScreenGone(this);
    // A factory bound to this screen would make planes of a screen that is gone.
    CThreadLocalRefPtr<IPlaneFactory>& holder = GetPlaneFactoryHolder();
    if (holder.HasEntry()) {
        DTL::CRefPtr<IPlaneFactory> factory = holder.Get();
        auto* bound = dynamic_cast<CFastPlaneFactory*>(factory.GetPointer());
        if (bound && bound->GetFastDraw() == this) holder.Erase();
    }
    if (GetCurrent() == this) CurrentScreen().Erase();
}

LRESULT CFastDraw::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
    // A nonzero wParam means activation; the restore is deferred to the next OnDraw.
    if (message == WM_ACTIVATEAPP && wParam != 0) {
        m_needRestore = true;
    } else if (message == kPaletteChanged) {
        UpdatePaletteTable();
    }
    return 0;
}

void CFastDraw::RemovePlane(CFastPlane* plane) {
    auto it = std::find(m_planes.begin(), m_planes.end(), plane);
    if (it != m_planes.end()) m_planes.erase(it);
}

int CFastDraw::ChangeDisplay(bool fullScreen, LONG width, LONG height, int bitsPerPixel) {
    // A zero width or height keeps the current value and a zero depth becomes 16; the change's
    // result is not passed on, so this always returns 0.
    if (width != 0) m_width = width;
    if (height != 0) m_height = height;
    m_bpp = bitsPerPixel == 0 ? 16 : bitsPerPixel;
    InnerChangeDisplay(fullScreen);
    return 0;
}

int CFastDraw::InnerChangeDisplay(bool fullScreen) {
    if (!m_device || m_device->GetStatus() != 0) return 1;
    BeginChangeDisplay();
    // TestDisplayMode returns at once after a success, so the windowed attempt runs only when the
    // full-screen one failed or was not tried. The method returns 1 when the device is not ready,
    // without taking the lock, and 2 when every attempt failed.
    if (fullScreen) TestDisplayMode(m_width, m_height, true, m_bpp);
    TestDisplayMode(m_width, m_height, false, 0);
    return EndChangeDisplay() == 0 ? 0 : 2;
}

void CFastDraw::BeginChangeDisplay() {
    // The lock stays held until EndChangeDisplay, even on the early return below, so every Begin
    // must be followed by End on the same thread.
    m_changeLock.Enter();
    m_changeFailed = true;
    m_modeChanged = false;
    if (!m_device || m_device->GetStatus() != 0) return;
    m_conversion.Release();
    // The primary and conversion planes are dropped for re-creation, while the back plane is kept
    // and passed to CreateSecondary later.
    m_primary.Release();
    if (m_fullScreen) {
        if (!m_device->SetCooperativeLevel(m_hwnd, false))
            CDebugLog::Print("CFastDraw::BeginChangeDisplayでSetCooperativeLevelに失敗..");
        if (!m_device->RestoreDisplayMode())
            CDebugLog::Print("CFastDraw::BeginChangeDisplayでRestoreDisplayModeに失敗..");
    }
}

void CFastDraw::TestDisplayMode(LONG width, LONG height, bool fullScreen, int bitsPerPixel) {
    // Does nothing unless this thread is inside a change and no earlier attempt has succeeded.
    if (!m_changeLock.IsLockedByThisThread() || !m_changeFailed) return;
    if (!m_device || m_device->GetStatus() != 0) return;
    // Sticky across attempts: it becomes true once any attempt switches mode or starts from full
    // screen, and it later costs a 500 ms wait in EndChangeDisplay.
    m_modeChanged = m_modeChanged || fullScreen != m_fullScreen || m_fullScreen;
    IWindow* window = CAppManager::GetCurrentWindow();
    if (m_modeChanged && window) window->RequestRestyle();
    // Set before the attempt, so a failed attempt still leaves the requested mode recorded.
    m_fullScreen = fullScreen;
    if (!fullScreen) {
        if (!m_device->SetCooperativeLevel(m_hwnd, false)) {
            CDebugLog::Print("CFastDraw::TestDisplayModeのSetCooperativeLevelにDDSC_NORMALで失敗");
            return;
        }
    } else {
        if (!m_device->SetCooperativeLevel(m_hwnd, true)) {
            CDebugLog::Print(
                "CFastDraw::TestDisplayModeのSetCooperativeLevelにDDSC_EXCLUSIVEで失敗");
            return;
        }
        if (!m_device->SetDisplayMode(width, height, bitsPerPixel)) {
            CDebugLog::Print("CFastDraw::TestDisplayModeのSetDisplayModeに失敗");
            return;
        }
    }
    if (m_primary.CreatePrimary(width, height) != 0) {
        CDebugLog::Print("CFastDraw::TestDisplayModeでCreatePrimaryに失敗");
        return;
    }
    // On a palettised primary the back plane is configured before creation, and a conversion plane
    // of the same size is made after it.
    if (m_primary.GetSurfaceType() == SURFACE_PAL8) m_back.SetDibForRgb555(true);
    if (m_back.CreateSecondary(&m_primary) != 0) {
        CDebugLog::Print("CFastDraw::TestDisplayModeでCreateSecondaryに失敗");
        return;
    }
    if (m_primary.GetSurfaceType() == SURFACE_PAL8)
        m_conversion.InnerCreateSurface(width, height, false, true);
    if (window) {
        window->SetFullScreenMode(m_fullScreen);
        window->ChangeWindowStyle();
    }
    // Only a full success records the size and depth; a windowed success stores depth 0 because
    // that attempt passes 0.
    m_width = width;
    m_height = height;
    m_bpp = bitsPerPixel;
    m_changeFailed = false;
}

int CFastDraw::EndChangeDisplay() {
    // Leaves the lock on every return path, and only if this thread holds it.
    struct Leave {
        CCriticalSection& lock;
        ~Leave() {
            if (lock.IsLockedByThisThread()) lock.Leave();
        }
    } leave{m_changeLock};
    if (!m_device || m_device->GetStatus() != 0) return 1;
    if (m_changeFailed) {
        CDebugLog::Print("CFastDraw::BeginChangeDisplay～EndChangeDisplayに失敗");
        return 1;
    }
    if (m_modeChanged) Platform::Sleep(500);
    if (IWindow* window = CAppManager::GetCurrentWindow()) {
        window->ShowCursor(!m_fullScreen);
        window->SetClientSize(m_width, m_height);
        window->SetFullScreenMode(m_fullScreen);
        window->ChangeWindowStyle();
    }
    RestoreAllPlanes();
    UpdatePaletteTable();
    return 0;
}

void CFastDraw::RestoreIfLost() {
    Platform::CDisplaySurface* surface = m_primary.GetSurface();
    if (surface && surface->IsLost()) InnerChangeDisplay(m_fullScreen);
}

void CFastDraw::RestoreAllPlanes() {
    // A restore may add and remove planes (its temporary copy): walk a snapshot and skip
    // planes that left the list meanwhile.
    std::vector<CFastPlane*> snapshot = m_planes;
    for (CFastPlane* plane : snapshot) {
        if (std::find(m_planes.begin(), m_planes.end(), plane) == m_planes.end()) continue;
        plane->Restore();
    }
}

void CFastDraw::ApplyBrightness(int level) {
    // A brightness of 256 means unchanged and skips the fade; other levels are clamped to 0 to 255
    // and applied with a null rectangle.
    if (m_brightness != 256) m_back.FadeEffect(BYTE(std::clamp(level, 0, 255)), nullptr);
}

void CFastDraw::OnDraw(const RECT* rect, bool finishing) {
    IWindow* window = CAppManager::GetCurrentWindow();
    if (window && window->IsMinimized()) return;
    // A pending restore uses up the frame: nothing is presented, and the flag stays set until
    // there is no app or the app's Pump returns true.
    if (m_needRestore) {
        IApplication* app = CAppManager::EnsureInstance()->GetCurrentApp();
        if (!app || app->Pump()) {
            RestoreIfLost();
            m_needRestore = false;
        }
        return;
    }
    if (!m_primary.GetSurface()) return;
    // Listener order is fixed: plane listeners in m_listeners1, then device-context listeners
    // between BeginPaint and EndPaint, then m_listeners2, then the brightness fade on top.
    if (finishing) {
        m_listeners1.Notify(&m_back);
        if (!m_listeners3.IsEmpty()) {
            if (HDC dc = m_back.BeginPaint()) {
                m_listeners3.Notify(dc);
                m_back.EndPaint();
            }
        }
        m_listeners2.Notify(&m_back);
        ApplyBrightness(m_brightness);
    }
    CFastPlane* source = &m_back;
    // A palettised primary is fed from the conversion plane, which receives the back plane's
    // pixels first.
    if (m_primary.GetSurfaceType() == SURFACE_PAL8) {
        m_conversion.BltFrom(&m_back, 0, 0);
        source = &m_conversion;
    }
    if (!source->GetSurface()) return;
    CSurfaceInfo* info = source->GetSurfaceInfo();
    if (!info->IsValid()) return;
    RECT whole{0, 0, info->GetWidth(), info->GetHeight()};
    RECT part = rect ? *rect : RECT{0, 0, m_width, m_height};
    // A null rect means the screen's size; either way the area is cut to the source surface, so an
    // 800 by 600 request on a 640 by 480 surface shrinks to 640 by 480.
    part = RECT{std::max(part.left, whole.left), std::max(part.top, whole.top),
                std::min(part.right, whole.right), std::min(part.bottom, whole.bottom)};
    if (IsRectEmpty(part)) return;

    const BYTE* pixels = info->GetPixels();
    LONG pitch = info->GetPitch();
    if (info->GetSurfaceType() != SURFACE_XRGB8888) {
        // The buffer covers the whole surface at 4 bytes a pixel: 640 by 480 gives 307200 DWORDs
        // and a 2560-byte pitch. It is reallocated and zeroed only when that count changes.
        std::size_t count = std::size_t(whole.right) * std::size_t(whole.bottom);
        if (m_presentPixels.size() != count) m_presentPixels.assign(count, 0);
        m_presentInfo.Set(reinterpret_cast<BYTE*>(m_presentPixels.data()), whole.right * 4,
                          SIZE{whole.right, whole.bottom}, SURFACE_XRGB8888);
        if (info->GetSurfaceType() == SURFACE_PAL8) {
            PALETTEENTRY palette[256] = {};
            GetSystemPaletteEntries(0, 256, palette);
            // Only pixels inside part are converted; the rest keep whatever an earlier frame left
            // there.
            for (LONG y = part.top; y < part.bottom; ++y) {
                const BYTE* row = info->GetRow(y);
                DWORD* out = m_presentPixels.data() + std::size_t(y) * whole.right;
                for (LONG x = part.left; x < part.right; ++x) {
                    const PALETTEENTRY& e = palette[row[x]];
                    out[x] = (DWORD(e.peRed) << 16) | (DWORD(e.peGreen) << 8) | e.peBlue;
                }
            }
        } else {
            POINT at{part.left, part.top};
            BltInfo copy;
            copy.dstPos = &at;
            copy.srcRect = &part;
            // A failed copy skips presenting this frame.
            if (m_presentInfo.Blt(BLT_COPY, info, &copy, nullptr) != 0) return;
        }
        pixels = m_presentInfo.GetPixels();
        pitch = m_presentInfo.GetPitch();
    }
    m_device->Present(m_hwnd, pixels, pitch, whole.right, whole.bottom, &part);
}

} // namespace Tamberlo
