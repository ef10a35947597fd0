// The engine's plane: a memory surface it allocates itself, or a display surface of its
// screen (heap memory in the display's pixel type that never moves and is never lost).
#pragma once

#include "engine/graphics/Plane.h"

#include <memory>
#include <string>

class CDrawContext;
using HDC = CDrawContext*;

namespace Platform {
class CDisplaySurface;
}

namespace Tamberlo {

class CFastDraw;

class CFastPlane : public IPlane {
public:
    // owner null: the calling thread's current screen is used.
    explicit CFastPlane(CFastDraw* owner = nullptr);
    ~CFastPlane() override;

    int GetSize(LONG& width, LONG& height) override;
    // The same size answers 0 at once; otherwise CreateSurface(width, height, no alpha).
    int Resize(LONG width, LONG height) override;
    // A memory surface of the given type, not cleared (works without a screen).
    int CreateMemorySurface(LONG width, LONG height, ESurfaceType type) override;
    // Release, reset the key, load through InnerLoad and remember the name (also on failure).
    int Load(const std::string& fileName) override;
    // Frees the surface; the key, fill colour, alpha flag and pixel type are kept.
    int Release() override;
    DTL::CRefPtr<IPlane> NewInstance() override;

    // A surface in the display's type (or its alpha twin), cleared to the fill colour; the
    // key is reset to the top-left pixel. 1 for a zero size or no screen.
    virtual int CreateSurface(LONG width, LONG height, bool alpha = false);
    virtual bool IsAlpha() { return m_alpha; }
    // Brings the plane back after a display change: kept as it is when it still fits the
    // display, else carried over (keep-contents), reloaded or recreated cleared.
    virtual int Restore();
    // Called at the end of Restore; a text plane renders its text again.
    virtual int OnRestore() { return 0; }
    virtual int InnerLoad(const std::string& fileName);
    virtual int InnerCreateSurface(LONG width, LONG height, bool alpha, bool palette);

    // BLT_COPY of src onto this plane at (x, y).
    int BltFrom(IPlane* src, LONG x, LONG y, const SIZE* dstSize = nullptr,
                const RECT* srcRect = nullptr, const RECT* dstClip = nullptr,
                LONG basePoint = 0);

    // A drawing context for the plane's pixels; null where the plane has none (display
    // surfaces have no drawing context here). Reports unbalanced use.
    HDC BeginPaint();
    void EndPaint();

    // The display surface, or null for memory surfaces.
    Platform::CDisplaySurface* GetSurface() const { return m_displaySurface.get(); }
    // The owner screen, else the calling thread's current screen, else null.
    CFastDraw* GetFastDraw() const;

    int SetSystemMemory(bool on) {
        m_systemMemory = on;
        return 0;
    }
    // Captures the display surface's pixels, pitch and type into the description: 0, or 1
    // when it has no memory (a primary then refuses every access).
    int UpdateSurfaceInfo();
    // The display's own surface (window); size (width, height), or the display size when
    // either is 0.
    int CreatePrimary(LONG width, LONG height);
    // The back buffer: the primary plane's size, in the display's format.
    int CreateSecondary(CFastPlane* primary);

    const std::string& GetFileName() const { return m_fileName; }
    bool IsKeepContents() const { return m_keepContents; }
    void SetKeepContents(bool on) { m_keepContents = on; }
    bool IsDibForRgb555() const { return m_dibForRgb555; }
    void SetDibForRgb555(bool on) { m_dibForRgb555 = on; }
    bool IsPaletteSubstitute() const { return m_paletteSubstitute; }
    bool IsPaletteSurface() const { return m_paletteSurface; }
    bool IsPrimary() const { return m_primary; }
    bool IsRestoring() const { return m_restoring; }
    bool OwnsMemory() const { return m_ownsMemory; }
    CFastDraw* GetOwner() const { return m_owner; }
    // The screen is going away: forget it (the plane stays usable as a memory plane).
    void OnScreenGone(CFastDraw* screen);

protected:
    // The memory surface steps shared by CreateMemorySurface and the cleared surfaces.
    int InnerCreateMemorySurface(LONG width, LONG height, ESurfaceType type, bool clear);
    // The display type: the screen's primary plane's type, SURFACE_ERROR without a screen.
    ESurfaceType GetDisplayType() const;

private:
    void AddToScreen();
    void RemoveFromScreen();
    // Whether this plane's surface suits display type d (no need to recreate).
    bool FitsDisplay(ESurfaceType d) const;

    std::unique_ptr<Platform::CDisplaySurface> m_displaySurface;
    HDC m_dc = nullptr;
    bool m_paletteSubstitute = false;
    LONG m_width = 0;
    LONG m_height = 0;
    std::string m_fileName;
    bool m_systemMemory = true;
    bool m_alpha = false;
    bool m_keepContents = false;
    bool m_ownsMemory = false;
    bool m_paletteSurface = false;
    bool m_dibForRgb555 = false;
    bool m_primary = false;
    CFastDraw* m_owner = nullptr;
    bool m_restoring = false;
    std::unique_ptr<BYTE[]> m_memory;
    // The screen whose plane list holds this plane, or null.
    CFastDraw* m_listedIn = nullptr;
};

} // namespace Tamberlo
