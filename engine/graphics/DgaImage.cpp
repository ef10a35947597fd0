#include "engine/graphics/DgaImage.h"

#include <cstring>

#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

namespace {
DWORD Load(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}
void Store(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
} // namespace

bool DgaImageHeader::Read(const BYTE* data, std::size_t size) {
    if (!data || size < kSize || std::memcmp(data, kMagic, 4) != 0) return false;
    const LONG w = LONG(Load(data + 4)), h = LONG(Load(data + 8));
    if (w <= 0 || h <= 0 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) return false;
    width = w;
    height = h;
    compressed = Load(data + 12);
    dataSize = Load(data + 16);
    storedSize = Load(data + 20);
    return true;
}

void DgaImageHeader::Write(BYTE* out) const {
    std::memcpy(out, kMagic, 4);
    Store(out + 4, DWORD(width));
    Store(out + 8, DWORD(height));
    Store(out + 12, compressed);
    Store(out + 16, dataSize);
    Store(out + 20, storedSize);
}

} // namespace Tamberlo
