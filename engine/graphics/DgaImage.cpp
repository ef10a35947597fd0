/*
 * Reads and writes the fixed-size image header: four magic bytes, then 32-bit words for width,
 * height, compression, data size and stored size, accessed with Load32 and Store32.
 */
#include "engine/graphics/DgaImage.h"

#include <cstring>

#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

using PixelDetail::Load32;
using PixelDetail::Store32;

bool DgaImageHeader::Read(const BYTE* data, std::size_t size) {
    // On any refusal the fields keep their earlier values. Null, short or wrong-magic input is
    // refused before any field is read.
    if (!data || size < kSize || std::memcmp(data, kMagic, 4) != 0) return false;
    const LONG w = LONG(Load32(data + 4)), h = LONG(Load32(data + 8));
    // Sides must be positive and at most kMaxSurfaceSide.
    if (w <= 0 || h <= 0 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) return false;
    width = w;
    height = h;
    compressed = Load32(data + 12);
    dataSize = Load32(data + 16);
    storedSize = Load32(data + 20);
    return true;
}

void DgaImageHeader::Write(BYTE* out) const {
    std::memcpy(out, kMagic, 4);
    Store32(out + 4, DWORD(width));
    Store32(out + 8, DWORD(height));
    Store32(out + 12, compressed);
    Store32(out + 16, dataSize);
    Store32(out + 20, storedSize);
}

} // namespace Tamberlo
