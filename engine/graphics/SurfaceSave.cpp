// The image writers of CSurfaceInfo: 24-bit bitmaps and dga images.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/File.h"
#include "engine/base/Lzss.h"
#include "engine/graphics/DgaImage.h"
#include "engine/graphics/PixelConvert.h"
#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

namespace {

using PixelDetail::Store16;
using PixelDetail::Store32;

// Converts one surface row into dstType. ABGR8888, which the row conversion does not read,
// goes through ARGB8888 with red and blue exchanged. false for a type that cannot be read.
bool ConvertSurfaceRow(const BYTE* src, ESurfaceType type, BYTE* dst, ESurfaceType dstType,
                       int count, std::vector<BYTE>& scratch) {
    // ABGR bytes red, green, blue, alpha are reordered to blue, green, red, alpha, so the row
    // conversion sees ARGB8888. The scratch buffer is resized for each call and reused across rows
    // by the caller.
    if (type == SURFACE_ABGR8888) {
        scratch.resize(std::size_t(count) * 4);
        for (int i = 0; i < count; ++i) {
            const BYTE* s = src + 4 * i;
            BYTE* d = &scratch[std::size_t(i) * 4];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
        src = scratch.data();
        type = SURFACE_ARGB8888;
    }
    return ConvertPixelRow(src, type, dst, dstType, count) == 0;
}

// The clipped rectangle to save: 0, -1 when empty, -2 when the type cannot be read.
int SaveRect(const CSurfaceInfo& s, const RECT* rect, RECT& out) {
    // Clipping comes first, so a rectangle outside the surface answers -1 before the type is
    // looked at.
    s.ClipRect(&out, rect);
    if (out.right <= out.left || out.bottom <= out.top) return -1;
    const ESurfaceType t = s.GetSurfaceType();
    // A zero-pixel conversion tests whether the row conversion reads this type. ABGR8888 passes
    // without the test because ConvertSurfaceRow reroutes it.
    if (t != SURFACE_ABGR8888 && ConvertPixelRow(nullptr, t, nullptr, SURFACE_ARGB8888, 0) != 0)
        return -2;
    return 0;
}

} // namespace

int CSurfaceInfo::SaveBitmap(const std::string& name, const RECT* rect) {
    RECT r;
    if (const int result = SaveRect(*this, rect, r)) return result;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, which becomes
    // 16.
    const std::size_t rowSize = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
    // 54 bytes cover the 14-byte file header and the 40-byte info header that precede the pixels.
    const std::size_t fileSize = 54 + rowSize * std::size_t(h);
    std::vector<BYTE> file(fileSize, 0); // row padding stays zero

    BYTE* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    Store32(p + 2, DWORD(fileSize));
    Store32(p + 10, 54);
    Store32(p + 14, 40);
    Store32(p + 18, DWORD(w));
    // A positive height marks a bottom-up bitmap, which matches the loop below that starts at the
    // rectangle's last row.
    Store32(p + 22, DWORD(h));
    Store16(p + 26, 1);
    Store16(p + 28, 24);
    // 3780 pixels per metre is about 96 dots per inch, horizontally and vertically.
    Store32(p + 38, 3780);
    Store32(p + 42, 3780);

    std::vector<BYTE> scratch;
    BYTE* out = p + 54;
    // Rows go from the rectangle's bottom upward, and out advances by the padded row size each
    // time.
    for (LONG y = r.bottom - 1; y >= r.top; --y, out += rowSize)
        if (!ConvertSurfaceRow(GetPixelAddress(r.left, y), m_type, out, SURFACE_RGB888, w, scratch))
            return -2;
    CFile writer;
    return writer.Write(name, file.data(), DWORD(fileSize));
}

int CSurfaceInfo::SaveDga(const std::string& name, const RECT* rect, bool compress) {
    RECT r;
    if (const int result = SaveRect(*this, rect, r)) return result;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    // Four bytes per ARGB8888 pixel: a 100 by 50 rectangle gives 20000 bytes.
    const DWORD bytes = DWORD(w) * DWORD(h) * 4;

    const BYTE* block = m_pixels;
    std::vector<BYTE> converted;
    const bool whole = r.left == 0 && r.top == 0 && w == m_width && h == m_height;
    // The surface memory is used directly only when the whole surface is ARGB8888 with no row
    // padding. Otherwise the rows are converted into one tightly packed buffer.
    if (!(whole && m_type == SURFACE_ARGB8888 && m_pitch == w * 4)) {
        converted.resize(bytes);
        std::vector<BYTE> scratch;
        for (LONG y = 0; y < h; ++y)
            if (!ConvertSurfaceRow(GetPixelAddress(r.left, r.top + y), m_type,
                                   &converted[std::size_t(y) * w * 4], SURFACE_ARGB8888, w,
                                   scratch))
                return -2;
        block = converted.data();
    }

    DgaImageHeader header;
    header.width = w;
    header.height = h;
    header.dataSize = bytes;
    header.storedSize = bytes;
    BYTE* packed = nullptr;
    if (compress) {
        auto codec = std::make_unique<CLzssCodec>();
        DWORD packedSize = 0;
        // When encoding succeeds, the image is marked compressed and the packed size is stored.
        // Otherwise storedSize keeps the raw size.
        if (codec->Encode(block, &packed, bytes, &packedSize, true) == 0) {
            header.compressed = 1;
            header.storedSize = packedSize;
        }
    }
    // The file is the fixed header followed by the stored bytes.
    std::vector<BYTE> file(DgaImageHeader::kSize + header.storedSize);
    header.Write(file.data());
    std::memcpy(&file[DgaImageHeader::kSize], packed ? packed : block, header.storedSize);
    // The packed buffer comes from the codec and is freed here with delete[].
    delete[] packed;
    CFile writer;
    return writer.Write(name, file.data(), DWORD(file.size()));
}

} // namespace Tamberlo
