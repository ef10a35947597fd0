// A device-independent bitmap with a drawing context on it, described by a CSurfaceInfo so
// that the software blitter can read and write it.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/graphics/SurfaceInfo.h"
#include "platform/DibSection.h"
#include "platform/DrawContext.h"

#include <memory>
#include <string>

namespace Tamberlo {

class IDIBPlane {
public:
    virtual int Load(const std::string& fileName, int bitsPerPixel) = 0;
    virtual int CopyFromDC(HDC dc, const RECT* rect, int bitsPerPixel) = 0;
    virtual int SaveBitmap(const std::string& fileName, const RECT* rect = nullptr) = 0;
    virtual int CreateSurface(LONG width, LONG height, int bitsPerPixel, bool alpha = false) = 0;
    virtual int Clear(const RECT* rect = nullptr) = 0;
    virtual int Release() = 0;
    virtual HDC GetDC() = 0;
    virtual HBITMAP GetBitmap() = 0;
    virtual int GetSize(LONG& width, LONG& height) = 0;
    virtual BYTE* GetBits() = 0;
    virtual CSurfaceInfo* GetSurfaceInfo() = 0;
    virtual ~IDIBPlane() = default;
};

class CDIBPlane : public IDIBPlane {
public:
    CDIBPlane();
    ~CDIBPlane() override;
    CDIBPlane(const CDIBPlane&) = delete;
    CDIBPlane& operator=(const CDIBPlane&) = delete;

    // Reads an image into a new bitmap of its size (no alpha): 0 loaded; 1 not an image (also
    // an unreadable file); 2 no size; 3 the bitmap cannot be made; 4 the image cannot be drawn.
    int Load(const std::string& fileName, int bitsPerPixel) override;
    // The surface's answer: 0 written as a 24-bit bitmap file.
    int SaveBitmap(const std::string& fileName, const RECT* rect = nullptr) override;
    // 1 when rect is null or the bitmap cannot be made; else copies rect of dc pixel by pixel
    // into a new bitmap of its size (no alpha) and answers 0.
    int CopyFromDC(HDC dc, const RECT* rect, int bitsPerPixel) override;
    // Replaces the bitmap by a top-down one: 8 bits (pixel type unknown), 15 or 16 (RGB555),
    // 24 (RGB888), 32 (XRGB8888, or ARGB8888 with alpha, which also forces 32). 1 when the
    // size is 0 or less or the bitmap cannot be made (the plane is then empty), else 0.
    int CreateSurface(LONG width, LONG height, int bitsPerPixel, bool alpha = false) override;
    // Fills rect (null: everything) with the surface's fill colour.
    int Clear(const RECT* rect = nullptr) override;
    // Frees the bitmap and its drawing context; the surface becomes not valid. Answers 0.
    int Release() override;
    HDC GetDC() override { return m_dc.get(); }
    HBITMAP GetBitmap() override { return m_bitmap.get(); }
    // 0, or 1 (sizes untouched) when there is no bitmap.
    int GetSize(LONG& width, LONG& height) override;
    BYTE* GetBits() override { return m_bits; }
    // Throws CNullPointerException when the surface holder is null.
    CSurfaceInfo* GetSurfaceInfo() override { return m_surface.Get(); }

    // The 256 entries of an 8-bit bitmap's colour table: the grey ramp.
    static void InitColorTable(RGBQUAD* colors);

private:
    BYTE* m_bits = nullptr;
    LONG m_width = 0;
    LONG m_height = 0;
    int m_bitsPerPixel = 0;
    std::unique_ptr<CDibSection> m_bitmap;
    std::unique_ptr<CDrawContext> m_dc;
    DTL::CRefPtr<CSurfaceInfo> m_surface;
};

} // namespace Tamberlo
