// Shared body of the image-reader fuzzers: the input is loaded as a file with the given
// extension, then sized, decoded and drawn into surfaces of a few pixel types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/GraphicLoader.h"

namespace ImageFuzz {

// Memory data under a chosen extension.
class CNamedMemoryFile : public Tamberlo::CFile {
public:
    explicit CNamedMemoryFile(std::string suffix) : m_suffix(std::move(suffix)) {}
    std::string GetSuffix() const override { return m_suffix; }

private:
    std::string m_suffix;
};

inline void Run(const std::uint8_t* data, std::size_t size, const char* suffix) {
    using namespace Tamberlo;
    // A copy of exactly size bytes, so reads past the end are caught.
    std::vector<BYTE> copy(data, data + size);
    CNamedMemoryFile file(suffix);
    file.ReadFromMemory(copy.empty() ? nullptr : copy.data(), DWORD(size));
    CGraphicLoader loader;
    if (loader.Load(&file) != 0) return;
    PALETTEENTRY palette[256];
    loader.MakePalette(palette);
    LONG w = 0, h = 0;
    if (loader.GetSize(w, h) != 0 || w <= 0 || h <= 0 || std::int64_t(w) * h > (1 << 16)) return;
    for (ESurfaceType type : {SURFACE_ARGB8888, SURFACE_RGB565, SURFACE_RGB888}) {
        // One spare byte after every row, and the last row a pixel short of the picture.
        const int bpp = GetSurfaceBytesPerPixel(type);
        const LONG pitch = w * bpp + 1;
        std::vector<BYTE> pixels(std::size_t(pitch) * h);
        CSurfaceInfo surface;
        surface.Set(pixels.data(), pitch, SIZE{type == SURFACE_RGB888 ? w - 1 : w, h}, type);
        if (loader.Decode(&surface) != 0) loader.Draw(&surface);
    }
}

} // namespace ImageFuzz
