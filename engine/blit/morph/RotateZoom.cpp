// The rotation and zoom set-up of CSurfaceInfo: four source corners and four turned
// destination points for a rectangle drawn at a position, zoomed and turned about a centre.
#include <algorithm>
#include <cstdint>

#include "engine/base/Exception.h"
#include "engine/base/SinTable.h"
#include "engine/blit/morph/MorphInfo.h"

namespace Tamberlo {

namespace {

// Destination points beyond this magnitude are not drawn.
constexpr std::int64_t kPointLimit = std::int64_t(1) << 30;

// The rectangle to draw, cut to the source: srcRect, or the whole source written into
// rectBuffer (or kept locally when there is no buffer).
RECT ChooseRect(const CSurfaceInfo* source, const RECT* srcRect, RECT* rectBuffer) {
    const LONG sw = source->GetWidth(), sh = source->GetHeight();
    RECT r;
    if (srcRect) {
        r = *srcRect;
    } else {
        r = RECT{0, 0, sw, sh};
        if (rectBuffer) *rectBuffer = r;
    }
    r.left = std::clamp<LONG>(r.left, 0, sw);
    r.right = std::clamp<LONG>(r.right, 0, sw);
    r.top = std::clamp<LONG>(r.top, 0, sh);
    r.bottom = std::clamp<LONG>(r.bottom, 0, sh);
    return r;
}

// size * zoom in 16.16, rounded toward minus infinity.
std::int64_t Zoomed(std::int64_t size, LONG zoom) {
    return std::int64_t(std::int32_t((size * zoom) >> 16));
}

// Nearest whole value of a 16.16 value, halves away from zero.
std::int64_t Round16(std::int64_t v) {
    if (v < 0) v -= 1;
    return (v + 32768) >> 16;
}

// Turns the zoomed rectangle (x, y, W, H) about (cx, cy) and fills the caller's storage.
int Fill(MorphInfo* info, const RECT& r, std::int64_t x, std::int64_t y, std::int64_t W,
         std::int64_t H, std::int64_t cx, std::int64_t cy, LONG angle, const RECT* clip,
         POINT* srcCorners, POINT* dstPoints) {
    const std::int32_t* table = CSinTable::Instance().CosineTable();
    const std::int64_t cosA = table[DWORD(angle) & 511];
    const std::int64_t sinA = table[(DWORD(angle) - 128u) & 511];
    const std::int64_t px[4] = {x, x + W, x + W, x};
    const std::int64_t py[4] = {y, y, y + H, y + H};
    POINT turned[4];
    for (int i = 0; i < 4; ++i) {
        const std::int64_t dx = px[i] - cx, dy = py[i] - cy;
        const std::int64_t tx = cx + Round16(dx * cosA - dy * sinA);
        const std::int64_t ty = cy + Round16(dx * sinA + dy * cosA);
        if (tx < -kPointLimit || tx > kPointLimit || ty < -kPointLimit || ty > kPointLimit)
            return -1;
        turned[i] = POINT{LONG(tx), LONG(ty)};
    }
    srcCorners[0] = POINT{r.left, r.top};
    srcCorners[1] = POINT{r.right - 1, r.top};
    srcCorners[2] = POINT{r.right - 1, r.bottom - 1};
    srcCorners[3] = POINT{r.left, r.bottom - 1};
    for (int i = 0; i < 4; ++i) dstPoints[i] = turned[i];
    info->srcPoints = srcCorners;
    info->dstPoints = dstPoints;
    info->dstClip = clip;
    info->exclusiveEnd = 0;
    info->pointCount = 4;
    return 0;
}

} // namespace

int CSurfaceInfo::CalcRotateZoomPoints(MorphInfo* info, const CSurfaceInfo* source, LONG x, LONG y,
                                       LONG angle, LONG zoom, LONG centreKind, const RECT* srcRect,
                                       const RECT* clip, RECT* rectBuffer, POINT* srcCorners,
                                       POINT* dstPoints) {
    if (!source || !info || !srcCorners || !dstPoints) return -1;
    const RECT r = ChooseRect(source, srcRect, rectBuffer);
    if (zoom == 0) return -1;
    const std::int64_t W = Zoomed(std::int64_t(r.right) - r.left, zoom);
    const std::int64_t H = Zoomed(std::int64_t(r.bottom) - r.top, zoom);
    if (W == 0 || H == 0) return -1;
    std::int64_t cx = x, cy = y;
    switch (centreKind) {
    case 0:
        break;
    case 1:
        cx += W;
        break;
    case 2:
        cy += H;
        break;
    case 3:
        cx += W;
        cy += H;
        break;
    case 4:
        cx += W >> 1;
        cy += H >> 1;
        break;
    default:
        throw DTL::CRuntimeException("回転中心の指定が範囲外");
    }
    return Fill(info, r, x, y, W, H, cx, cy, angle, clip, srcCorners, dstPoints);
}

int CSurfaceInfo::CalcRotateZoomXYPoints(MorphInfo* info, const CSurfaceInfo* source, LONG x,
                                         LONG y, LONG angle, LONG zoomX, LONG zoomY, LONG centreX,
                                         LONG centreY, const RECT* srcRect, const RECT* clip,
                                         RECT* rectBuffer, POINT* srcCorners, POINT* dstPoints) {
    if (!source || !info || !srcCorners || !dstPoints) return -1;
    const RECT r = ChooseRect(source, srcRect, rectBuffer);
    if (zoomX == 0 || zoomY == 0) return -1;
    const std::int64_t W = Zoomed(std::int64_t(r.right) - r.left, zoomX);
    const std::int64_t H = Zoomed(std::int64_t(r.bottom) - r.top, zoomY);
    if (W == 0 || H == 0) return -1;
    const std::int64_t cx = x + ((std::int64_t(centreX) * zoomX) >> 16);
    const std::int64_t cy = y + ((std::int64_t(centreY) * zoomY) >> 16);
    return Fill(info, r, x, y, W, H, cx, cy, angle, clip, srcCorners, dstPoints);
}

} // namespace Tamberlo
