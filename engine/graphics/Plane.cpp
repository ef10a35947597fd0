/*
 * Implements the plane. Each IPlane owns one CSurfaceInfo, created with it, and forwards blits,
 * effects, morphs, fills and saves to it through GetSurfaceInfo. The plane also keeps a colour key
 * that is either a fixed colour or sampled from a pixel position, and every change reaches the
 * surface through UpdateColorKey. LoadPicture reads a file with a graphic loader, creates a memory
 * surface of the loader's size and decodes into it under a lock. When decoding fails but the
 * loader still reports a size, it draws into a temporary 24-bit buffer and copies that over.
 * CPlane is a reference holder that gets its IPlane from a plane factory.
 */
#include "engine/graphics/Plane.h"

#include "engine/base/AppStartup.h"
#include "engine/base/DebugLog.h"
#include "engine/base/Exception.h"
#include "engine/base/File.h"
#include "engine/base/UnusableFile.h"
#include "engine/graphics/GraphicLoader.h"
#include "engine/graphics/PlaneFactory.h"

#include <memory>
#include <new>

namespace Tamberlo {

IPlane::IPlane() : m_surface(new CSurfaceInfo) {}

IPlane::~IPlane() = default;

int IPlane::Blt(EBltKind kind, CSurfaceInfo* src, BltInfo* info, BltParam* param) {
    return GetSurfaceInfo()->Blt(kind, src, info, param);
}

int IPlane::Effect(EEffectKind kind, const RECT* rect, const void* param) {
    return GetSurfaceInfo()->Effect(kind, rect, param);
}

// The level is widened into a DWORD, so Effect receives a pointer to a DWORD, as the colour
// wrappers pass.
int IPlane::FadeEffect(BYTE level, const RECT* rect) {
    DWORD value = level;
    return Effect(EFFECT_FADE, rect, &value);
}

int IPlane::AddColorEffect(DWORD colour, const RECT* rect) {
    return Effect(EFFECT_ADD_COLOR, rect, &colour);
}

int IPlane::SubColorEffect(DWORD colour, const RECT* rect) {
    return Effect(EFFECT_SUB_COLOR, rect, &colour);
}

int IPlane::MosaicEffect(LONG blockSize, const RECT* rect) {
    return Effect(EFFECT_MOSAIC, rect, &blockSize);
}

int IPlane::InvertEffect(const RECT* rect) {
    return Effect(EFFECT_INVERT, rect, nullptr);
}

int IPlane::Morph(EBltKind kind, CSurfaceInfo* src, MorphInfo* info, BltParam* param) {
    return GetSurfaceInfo()->Morph(kind, src, info, param);
}

// A fixed colour ends position keying, so UpdateColorKey pushes this colour without sampling a
// pixel.
int IPlane::SetColorKey(DWORD colour) {
    m_keyByPos = false;
    m_keyColor = colour;
    return UpdateColorKey();
}

DWORD IPlane::GetColorKey() {
    return m_keyColor;
}

// The key is sampled now. If the read fails, the previous colour stays in force and the failure
// code is returned.
int IPlane::SetColorKeyPos(LONG x, LONG y) {
    m_keyByPos = true;
    m_keyX = x;
    m_keyY = y;
    return UpdateColorKey();
}

// Each argument keeps its low byte, giving 0x00RRGGBB: (255, 128, 0) gives 0xFF8000, and 256 wraps
// to 0.
int IPlane::SetColorKeyRGB(int r, int g, int b) {
    return SetColorKey((DWORD(r & 0xFF) << 16) | (DWORD(g & 0xFF) << 8) | DWORD(b & 0xFF));
}

ESurfaceType IPlane::GetSurfaceType() {
    return GetSurfaceInfo()->GetSurfaceType();
}

int IPlane::Clear(const RECT* rect) {
    return Effect(EFFECT_FILL, rect, nullptr);
}

void IPlane::SetFillColor(DWORD colour) {
    GetSurfaceInfo()->SetFillColor(colour);
}

DWORD IPlane::GetFillColor() {
    return GetSurfaceInfo()->GetFillColor();
}

// The base plane loads and releases nothing and reports success.
int IPlane::Load(const std::string&) {
    return 0;
}

int IPlane::Release() {
    return 0;
}

namespace {

// What the reasons of a picture refused for want of memory begin with.
constexpr char kNoMemory[] = "not enough memory";

// Names a picture file that could not be used on the failure log, once per run for each file
// (however spelt) and reason. Memory running out is the program's shortage first: a program
// that ends for it says so in its own line.
void ReportPicture(const std::string& fileName, const std::string& reason) {
    // sizeof counts the terminating zero, hence the - 1, so only the prefix is compared. A match
    // also calls OnOutOfMemory before the report is logged.
    if (reason.compare(0, sizeof kNoMemory - 1, kNoMemory) == 0) CAppStartup::OnOutOfMemory();
    const std::string why = reason.empty() ? "unknown reason" : reason;
    ReportOnceForFile("picture", fileName, why,
                      "IPlane::LoadPicture \"" + CFile::ShownName(fileName) +
                          "\" cannot be used: " + why);
}

} // namespace

// Returns 0 on success, -1 when there is no loader or the file cannot be read, -2 when the loader
// refuses the file, -3 on a size or surface failure, -4 when the 24-bit copy cannot be made, and
// -5 for damaged data.
int IPlane::LoadPicture(const std::string& fileName, ESurfaceType type) {
    DTL::CRefPtr<IGraphicLoader> loader = CreateGraphicLoader();
    CFile file;
    if (loader.IsNull()) return -1;
    // Read code 3 is worded as a memory shortage, which ReportPicture then also passes to
    // OnOutOfMemory.
    if (const int read = file.ReadWithSearchPath(fileName); read != 0) {
        ReportPicture(fileName,
                      read == 3 ? "not enough memory to read the file" : "the file cannot be read");
        return -1;
    }
    if (loader->Load(&file) != 0) {
        ReportPicture(fileName, loader->GetFailure());
        return -2;
    }
    // A note is logged once and does not stop the load.
    if (const std::string note = loader->GetNote(); !note.empty())
        ReportOnceForFile("picture", fileName, note,
                          "IPlane::LoadPicture \"" + CFile::ShownName(fileName) + "\": " + note);
    // A picture with alpha widens the requested type: RGB565 becomes RGB565A4 and PAL8 becomes
    // RGB555A4.
    if (loader->HasAlpha()) type = GetAlphaSurfaceType(type);
    LONG width = 0, height = 0;
    if (loader->GetSize(width, height) != 0) return -3;
    if (CreateMemorySurface(width, height, type) != 0) {
        ReportPicture(fileName, PictureNoMemory(width, height));
        return -3;
    }
    CSurfaceInfo* info = GetSurfaceInfo();
    int decoded;
    {
        // A failed lock hands the guard null, so nothing is unlocked later, yet Decode still runs.
        // The guard's scope ends before any fallback Blt.
        bool locked = info->Lock() == 0;
        CSurfaceLockGuard guard(locked ? info : nullptr);
        decoded = loader->Decode(info);
    }
    if (decoded == 0) return 0;
    // A picture whose data proved damaged has been let go: drawing it would only fail again.
    if (loader->GetSize(width, height) != 0) {
        ReportPicture(fileName, loader->GetFailure());
        // The surface is filled over, so no half-decoded picture stays on it.
        Clear(nullptr);
        return -5;
    }
    // The loader cannot write this picture into the surface: draw it into a 24-bit picture
    // and copy that over.
    std::int64_t bytes = GetSurfaceByteSize(width, height, SURFACE_RGB888);
    if (bytes < 0) return -4;
    // nothrow new turns a shortage into a null pointer, which is reported as missing memory
    // instead of throwing.
    std::unique_ptr<BYTE[]> pixels(new (std::nothrow) BYTE[static_cast<std::size_t>(bytes)]);
    if (!pixels) {
        ReportPicture(fileName, PictureNoMemory(width, height));
        Clear(nullptr);
        return -4;
    }
    CSurfaceInfo drawn;
    // A pitch of width * 3 means tightly packed rows, matching the byte count asked of
    // GetSurfaceByteSize.
    if (drawn.Set(pixels.get(), width * 3, SIZE{width, height}, SURFACE_RGB888) != 0) return -4;
    if (loader->Draw(&drawn) != 0) {
        ReportPicture(fileName, loader->GetFailure());
        Clear(nullptr);
        return -5;
    }
    BltInfo whole;
    return Blt(BLT_COPY, &drawn, &whole, nullptr);
}

int IPlane::SaveBitmap(const std::string& fileName, const RECT* rect) {
    return GetSurfaceInfo()->SaveBitmap(fileName, rect);
}

int IPlane::SaveDga(const std::string& fileName, const RECT* rect, bool compress) {
    return GetSurfaceInfo()->SaveDga(fileName, rect, compress);
}

CSurfaceInfo* IPlane::GetSurfaceInfo() {
    return m_surface.Get();
}

const CSurfaceInfo* IPlane::GetConstSurfaceInfo() const {
    return m_surface.Get();
}

// colour starts as the current key, so a failed read leaves the key unchanged. Either way the key
// is pushed to the surface and the read's result is returned.
int IPlane::UpdateColorKey() {
    int result = 0;
    CSurfaceInfo* info = GetSurfaceInfo();
    if (m_keyByPos) {
        DWORD colour = m_keyColor;
        result = info->GetPixel(m_keyX, m_keyY, colour);
        if (result == 0) m_keyColor = colour;
    }
    info->SetColorKey(GetColorKey());
    return result;
}

// Returns to sampling pixel (0, 0) but does not call UpdateColorKey, so the surface's key changes
// only at the next update.
void IPlane::ResetColorKey() {
    m_keyByPos = true;
    m_keyX = 0;
    m_keyY = 0;
    m_keyColor = 0;
}

ESurfaceType IPlane::GetAlphaSurfaceType(ESurfaceType type) {
    switch (type) {
    case SURFACE_PAL8:
    case SURFACE_RGB555:
        return SURFACE_RGB555A4;
    case SURFACE_RGB565:
        return SURFACE_RGB565A4;
    case SURFACE_RGB888:
    case SURFACE_XRGB8888:
        return SURFACE_ARGB8888;
    case SURFACE_BGR888:
    case SURFACE_XBGR8888:
        return SURFACE_ABGR8888;
    default:
        return type;
    }
}

int IPlane::GetBitsPerPixel(ESurfaceType type) {
    switch (type) {
    case SURFACE_PAL8:
        return 8;
    case SURFACE_RGB565:
    case SURFACE_RGB555:
    case SURFACE_RGB565A4:
    case SURFACE_RGB555A4:
        return 16;
    case SURFACE_RGB888:
    case SURFACE_BGR888:
        return 24;
    case SURFACE_XRGB8888:
    case SURFACE_XBGR8888:
    case SURFACE_ARGB8888:
    case SURFACE_ABGR8888:
        return 32;
    default:
        return 0;
    }
}

int IPlane::GetBitsPerPixel() {
    return GetBitsPerPixel(GetSurfaceType());
}

CPlane::CPlane() {
    CreateInstance(GetPlaneFactory());
}

CPlane::CPlane(IPlane* plane) : DTL::CRefPtr<IPlane>(plane) {}

void CPlane::CreateInstance(const DTL::CRefPtr<IPlaneFactory>& factory) {
    // A null factory throws. Otherwise the held plane is replaced by the one the factory creates.
    if (factory.IsNull()) throw DTL::CRuntimeException("CPlane::CreateInstanceでfactoryがNULL");
    IPlane* plane = factory->CreatePlane();
    Reset(plane);
}

} // namespace Tamberlo
