// The plane interface every image surface implements, and CPlane, the counted handle that
// game code makes planes through (the calling thread's plane factory makes the plane).
#pragma once

#include "engine/graphics/Blt.h"
#include "engine/graphics/SurfaceInfo.h"
#include "engine/base/RefPtr.h"

#include <string>

namespace Tamberlo {

class IPlaneFactory;

class IPlane {
public:
    IPlane();
    virtual ~IPlane();
    IPlane(const IPlane&) = delete;
    IPlane& operator=(const IPlane&) = delete;

    // Blit of src onto this plane (the destination), forwarded to its description.
    virtual int Blt(EBltKind kind, CSurfaceInfo* src, BltInfo* info, BltParam* param);
    // In-place effect on rect (null: whole plane).
    virtual int Effect(EEffectKind kind, const RECT* rect, const void* param);
    virtual int FadeEffect(BYTE level, const RECT* rect);
    virtual int AddColorEffect(DWORD colour, const RECT* rect);
    virtual int SubColorEffect(DWORD colour, const RECT* rect);
    virtual int MosaicEffect(LONG blockSize, const RECT* rect);
    virtual int InvertEffect(const RECT* rect);
    // Quad-mapped blit of src onto this plane.
    virtual int Morph(EBltKind kind, CSurfaceInfo* src, MorphInfo* info, BltParam* param);

    // Key by value (0x00RRGGBB); the description takes it at once.
    virtual int SetColorKey(DWORD colour);
    virtual DWORD GetColorKey();
    // Key by position: the pixel at (x, y) is the key, re-read whenever the pixels change.
    virtual int SetColorKeyPos(LONG x, LONG y);
    virtual int SetColorKeyRGB(int r, int g, int b);

    // The size; 1 when there is no surface.
    virtual int GetSize(LONG& width, LONG& height) = 0;
    virtual int Resize(LONG width, LONG height) = 0;
    virtual ESurfaceType GetSurfaceType();
    virtual int CreateMemorySurface(LONG width, LONG height, ESurfaceType type) = 0;
    // Reads an image through the image loader into a new memory surface of type (or its
    // alpha twin for an image with alpha): 0, or -1 unreadable, -2 not an image, -3 no
    // surface, -4 no temporary picture, -5 not drawable.
    virtual int LoadPicture(const std::string& fileName, ESurfaceType type);
    // Fills rect (null: whole plane) with the fill colour.
    virtual int Clear(const RECT* rect = nullptr);
    virtual void SetFillColor(DWORD colour);
    virtual DWORD GetFillColor();
    virtual int Load(const std::string& fileName);
    virtual int SaveBitmap(const std::string& fileName, const RECT* rect = nullptr);
    virtual int SaveDga(const std::string& fileName, const RECT* rect = nullptr,
                        bool compress = true);
    virtual int Release();
    // Checked access to the description: throws on an empty holder.
    virtual CSurfaceInfo* GetSurfaceInfo();
    virtual const CSurfaceInfo* GetConstSurfaceInfo() const;
    // A new empty plane of the same kind (and screen).
    virtual DTL::CRefPtr<IPlane> NewInstance() = 0;

    // Re-reads a position key, then hands the key to the description; the pixel read's
    // answer (0 when keyed by value).
    int UpdateColorKey();
    // Key by position (0, 0), colour 0.
    void ResetColorKey();
    bool IsColorKeyPos() const { return m_keyByPos; }
    POINT GetColorKeyPos() const { return POINT{m_keyX, m_keyY}; }

    // 2, 4 -> 11; 3 -> 10; 5, 7 -> 12; 6, 8 -> 13; others unchanged.
    static ESurfaceType GetAlphaSurfaceType(ESurfaceType type);
    // Bits per pixel of this plane's type, 0 for a type without a layout.
    int GetBitsPerPixel();
    static int GetBitsPerPixel(ESurfaceType type);

protected:
    DTL::CRefPtr<CSurfaceInfo> m_surface;
    bool m_keyByPos = true;
    LONG m_keyX = 0;
    LONG m_keyY = 0;
    DWORD m_keyColor = 0;
};

using PlanePtr = DTL::CRefPtr<IPlane>;

// A counted handle to a plane; copies share it.
class CPlane : public DTL::CRefPtr<IPlane> {
public:
    // A new plane from the calling thread's plane factory; throws CRuntimeException
    // ("CPlane::CreateInstanceでfactoryがNULL") on a thread without one.
    CPlane();
    // Takes ownership of plane (null: an empty handle).
    explicit CPlane(IPlane* plane);
    CPlane(const DTL::CRefPtr<IPlane>& plane) : DTL::CRefPtr<IPlane>(plane) {}

    // Drops what the handle held and takes a new plane of factory; throws on an empty
    // factory holder.
    void CreateInstance(const DTL::CRefPtr<IPlaneFactory>& factory);
};

} // namespace Tamberlo
