/*
 * Recognises an image file already held in memory and gets its pixels into surfaces. Load tries,
 * in order, a bitmap header, a "dga" extension with its packed header, a decoder chosen by leading
 * bytes and a decoder chosen by extension, and keeps the first that accepts the file. Each attempt
 * leaves either its own fields set or a failure reason. GetSize, Draw, Decode and MakePalette then
 * branch on which fields are set, and Release clears them all but keeps the reason. Rows reach
 * surfaces through ConvertPixelRow: directly for bitmaps and dga data, and through a row sink for
 * decoders.
 */
#include "engine/graphics/GraphicLoader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/base/DebugLog.h"
#include "engine/base/Lzss.h"
#include "engine/graphics/DgaImage.h"
#include "engine/graphics/PixelConvert.h"

namespace Tamberlo {

using namespace Platform;

namespace {

// Can rows of type from be converted into this surface?
bool CanReceive(const CSurfaceInfo* surface, ESurfaceType from) {
    // A count of 0 makes ConvertPixelRow only check that a row function exists for the pair, so
    // nothing is read or written through the null pointers.
    return surface && surface->IsValid() && surface->GetPixels() &&
           ConvertPixelRow(nullptr, from, nullptr, surface->GetSurfaceType(), 0) == 0;
}

// Writes decoded rows (blue, green, red, alpha) into a surface, clipped to it.
class CSurfaceRowSink : public IImageRowSink {
public:
    CSurfaceRowSink(CSurfaceInfo* surface, LONG width, bool opaque)
        : m_surface(surface), m_count(std::min(width, surface->GetWidth())), m_opaque(opaque) {
        // Only the opaque sink needs a scratch row, and a negative count is held at zero bytes.
        if (opaque) m_row.resize(std::size_t(std::max<LONG>(m_count, 0)) * 4);
    }
    void PutRow(LONG y, const BYTE* pixels) override {
        // Rows above zero or past the surface height are dropped, so a decoder may hand over every
        // row whatever the surface size.
        if (y < 0 || y >= m_surface->GetHeight() || m_count <= 0) return;
        if (m_opaque) {
            std::copy(pixels, pixels + m_row.size(), m_row.begin());
            // Bytes 3, 7, 11 and so on are each pixel's alpha. Setting them to 255 in the copy
            // makes the picture opaque without writing to the decoder's buffer.
            for (std::size_t i = 3; i < m_row.size(); i += 4) m_row[i] = 255;
            pixels = m_row.data();
        }
        ConvertPixelRow(pixels, SURFACE_ARGB8888, m_surface->GetRow(y), m_surface->GetSurfaceType(),
                        m_count);
    }

private:
    CSurfaceInfo* m_surface;
    LONG m_count;
    bool m_opaque;
    std::vector<BYTE> m_row;
};

// Converts rows of a tightly packed block of the given type into the surface, clipped.
void ConvertRows(const BYTE* src, ESurfaceType type, LONG width, LONG height,
                 CSurfaceInfo* surface) {
    // The source stride uses the full picture width while only the clipped count is converted, so
    // rows stay aligned when the surface is narrower.
    const std::size_t rowBytes = std::size_t(width) * GetSurfaceBytesPerPixel(type);
    const LONG count = std::min(width, surface->GetWidth());
    const LONG rows = std::min(height, surface->GetHeight());
    for (LONG y = 0; y < rows; ++y)
        ConvertPixelRow(src + std::size_t(y) * rowBytes, type, surface->GetRow(y),
                        surface->GetSurfaceType(), count);
}

// The reason given for a picture over the size limits.
std::string TooLarge(const char* format, std::int64_t width, std::int64_t height) {
    char text[200];
    // snprintf cuts longer text to 199 characters instead of overrunning the buffer.
    std::snprintf(text, sizeof text,
                  "%s of %lld x %lld pixels is over the limit (%ld on a side, %lld pixels)", format,
                  static_cast<long long>(width), static_cast<long long>(height),
                  static_cast<long>(kMaxImageSide), static_cast<long long>(kMaxImagePixels));
    return text;
}

std::string UnsupportedBitmap(const BitmapHeader& h) {
    // For the run-length compressions 1 and 2 the message adds the bit count. For example,
    // compression 1 at 24 bits gives "unsupported bitmap compression 1 at 24 bits per pixel".
    const bool runLength = h.compression == 1 || h.compression == 2;
    // With compression 0 or 3 the compression is not what is refused, so only the bit count is
    // named.
    if (h.compression == 0 || h.compression == 3)
        return "unsupported bitmap bit count " + std::to_string(h.bitCount);
    return "unsupported bitmap compression " + std::to_string(h.compression) +
           (runLength ? " at " + std::to_string(h.bitCount) + " bits per pixel" : std::string());
}

// The process-wide factory.
DTL::CRefPtr<CGraphicLoaderFactory>& Factory() {
    static DTL::CRefPtr<CGraphicLoaderFactory> factory(new CGraphicLoaderFactory);
    return factory;
}
// Made at start-up, before any thread.
[[maybe_unused]] const bool kFactoryMade = (Factory(), true);

} // namespace

std::string PictureNoMemory(std::int64_t width, std::int64_t height) {
    return "not enough memory for a picture of " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels";
}

CGraphicLoader::~CGraphicLoader() {
    Release();
}

int CGraphicLoader::Load(IFile* file) {
    // Earlier state is dropped and the reason cleared, so one loader can be reused for another
    // file.
    Release();
    m_failure.clear();
    if (!file || !file->GetMemory()) {
        m_failure = "no data";
        return 1;
    }
    m_file = file;
    // The checks run in order and the first to return 0 wins. A file named .dga that fails its
    // checks still falls through to the decoders. Failed checks only note a reason, and the first
    // one noted is kept.
    if (CheckBitmap() == 0 || CheckDga() == 0 || LoadOlePicture() == 0 || LoadPlugInPicture() == 0)
        return 0;
    // Clears any state a refused attempt left half set. m_failure survives because Release never
    // touches it.
    Release();
    // The generic reason is used only when no check recognised enough of the file to say what was
    // wrong.
    if (m_failure.empty()) m_failure = "not a picture format this program reads";
    return 1;
}

void CGraphicLoader::NoteFailure(const std::string& reason) {
    if (m_failure.empty()) m_failure = reason;
}

void CGraphicLoader::NoteRefusal(const char* format, int result, const ImageInfo& info) {
    // An unsupported result that carries no text of its own is reported as damaged headers, like
    // any other unknown result.
    if (result == IMAGE_TOO_LARGE)
        NoteFailure(TooLarge(format, info.width, info.height));
    else if (result == IMAGE_NO_MEMORY)
        NoteFailure("not enough memory to read the " + std::string(format) + " headers");
    else if (result == IMAGE_UNSUPPORTED && info.refusal)
        NoteFailure(info.refusal);
    else
        NoteFailure(std::string("damaged ") + format + " headers");
}

std::string CGraphicLoader::DataFailure(const char* format, int result) const {
    // Uses the size read from the headers, so a memory failure names the picture's dimensions.
    if (result == IMAGE_NO_MEMORY) return PictureNoMemory(m_info.width, m_info.height);
    return std::string("damaged ") + format + " data";
}

int CGraphicLoader::GetSize(LONG& width, LONG& height) {
    // The order matches Load's. PNG plug-in pictures also set m_dga with the same size, so either
    // branch gives the same answer for them.
    if (m_bitmapInfo) {
        width = m_bitmap.width;
        height = m_bitmap.height;
    } else if (m_dga) {
        width = m_dgaWidth;
        height = m_dgaHeight;
    } else if (m_picture || m_plugIn) {
        width = m_info.width;
        height = m_info.height;
    } else {
        return 1;
    }
    return 0;
}

int CGraphicLoader::Draw(CSurfaceInfo* target) {
    // Bitmaps are drawn through the built-in bitmap decoder. A dga image has no decoder, so Draw
    // returns 1 for it.
    const ImageDecoder* decoder = m_bitmapInfo ? &kBmpDecoder : m_picture ? m_picture : m_plugIn;
    // The sink always hands rows to ConvertPixelRow as ARGB8888, so the target must accept that
    // type.
    if (!decoder || !CanReceive(target, SURFACE_ARGB8888)) return 1;
    LONG width = 0, height = 0;
    GetSize(width, height);
    int result;
    try {
        // The sink is opaque, so any alpha the decoder yields becomes 255. A bad_alloc from its
        // scratch row or from the decoder becomes a memory result.
        CSurfaceRowSink sink(target, width, true);
        result = decoder->GetPicture(m_file->GetMemory(), m_file->GetSize(), sink);
    } catch (const std::bad_alloc&) {
        result = IMAGE_NO_MEMORY;
    }
    if (result == 0) return 0;
    m_failure = result == IMAGE_NO_MEMORY ? PictureNoMemory(width, height)
                                          : DataFailure(decoder->name, result);
    // A picture found by extension that fails to draw is let go.
    if (decoder == m_plugIn) Release();
    return 1;
}

int CGraphicLoader::Decode(CSurfaceInfo* surface) {
    if (m_bitmapInfo) return DecodeBitmap(surface);
    // A PNG plug-in picture also sets m_dga, so the m_plugIn test sends it to its decoder rather
    // than the dga reader.
    if (m_dga && !m_plugIn) return DecodeDga(surface);
    if (m_picture) return DecodePicture(m_picture, surface);
    if (m_plugIn) return DecodePicture(m_plugIn, surface);
    return -1;
}

int CGraphicLoader::Release() {
    // m_failure is kept so that a reason noted just before a Release can still be read through
    // GetFailure.
    m_data = nullptr;
    m_bitmapInfo = nullptr;
    m_bitmapBits = nullptr;
    m_bitmap = BitmapHeader();
    m_picture = nullptr;
    m_plugIn = nullptr;
    m_info = ImageInfo();
    m_dga = false;
    m_dgaWidth = 0;
    m_dgaHeight = 0;
    m_file = nullptr;
    return 0;
}

int CGraphicLoader::MakePalette(PALETTEENTRY* entries) {
    if (!m_bitmapInfo || !entries) return 1;
    if (m_bitmap.bitCount > 8) return 2;
    // Colours copied per bit count: 2 at 1 bit, 16 at 4, 236 at 8, and none at other counts. 236
    // fills exactly the entries 10 to 245 between the two reserved runs of ten.
    static constexpr int kTableColours[9] = {0, 2, 4, 0, 16, 0, 0, 0, 236};
    for (int k = 0; k < 256; ++k) entries[k] = PALETTEENTRY{0, 0, 0, 0};
    for (int k = 0; k < 10; ++k) {
        // Both reserved runs carry their own index in the red byte with flag 2; copied colours get
        // flag 5.
        entries[k] = PALETTEENTRY{BYTE(k), 0, 0, 2};
        entries[246 + k] = PALETTEENTRY{BYTE(246 + k), 0, 0, 2};
    }
    // Also capped by the colours the file declares. An 8-bit bitmap with 256 colours copies its
    // first 236; one declaring 20 copies 20 and leaves the rest zero.
    const int n = std::min<int>(kTableColours[m_bitmap.bitCount], int(m_bitmap.colourCount));
    const BYTE* table = m_data + m_bitmap.colourOffset;
    for (int i = 0; i < n; ++i) {
        const BYTE* c = table + std::size_t(m_bitmap.colourSize) * i;
        // Table entries are stored blue, green, red, so bytes 2, 1 and 0 give red, green and blue.
        // colourSize is the step from one entry to the next.
        entries[10 + i] = PALETTEENTRY{c[2], c[1], c[0], 5};
    }
    return 0;
}

int CGraphicLoader::CheckBitmap() {
    const BYTE* data = m_file->GetMemory();
    if (const int parsed = ParseBitmapHeader(data, m_file->GetSize(), m_bitmap); parsed != 0) {
        if (parsed == IMAGE_TOO_LARGE) {
            NoteFailure(TooLarge("bitmap", m_bitmap.width, m_bitmap.height));
        } else if (parsed == IMAGE_UNSUPPORTED) {
            NoteFailure(UnsupportedBitmap(m_bitmap));
        } else if (kBmpDecoder.IsSupported(data, m_file->GetSize())) {
            NoteFailure("damaged bitmap headers or data");
        }
        // Reset so that GetSize and MakePalette see no half-parsed header.
        m_data = nullptr;
        m_bitmap = BitmapHeader();
        return 1;
    }
    m_data = data;
    m_bitmapInfo = data + kBitmapFileHeaderSize;
    m_bitmapBits = data + m_bitmap.pixelOffset;
    return 0;
}

int CGraphicLoader::CheckDga() {
    std::string extension = m_file->GetSuffix();
    // Lower-casing lets "DGA" and "Dga" match as well.
    CFile::ToLower(extension);
    if (extension != "dga") return 1;
    const BYTE* data = m_file->GetMemory();
    const std::size_t size = m_file->GetSize();
    DgaImageHeader header;
    if (!header.Read(data, size)) {
        NoteFailure("damaged dga header");
        return 2;
    }
    if (!IsImageSizeAllowed(header.width, header.height)) {
        NoteFailure(TooLarge("dga", header.width, header.height));
        return 2;
    }
    // What the stored data can fill is known before the picture is made: raw pixels must all
    // be there, and an LZSS stream expands a bounded number of times.
    const std::uint64_t bytes = std::uint64_t(header.width) * std::uint64_t(header.height) * 4;
    const std::size_t stored = size - DgaImageHeader::kSize;
    // For example, a 100 x 50 image needs 20000 bytes. Raw data needs at least that many after the
    // header; compressed data must declare exactly 20000 and pass the codec's bound for the stored
    // length.
    const bool fits = header.compressed == 0
                          ? bytes <= stored
                          : header.dataSize == bytes && CLzssCodec::IsPlausibleSize(bytes, stored);
    if (!fits) {
        NoteFailure("dga pixel data too short for its size");
        return 2;
    }
    // Only the size is kept; DecodeDgaPixels reads the header again.
    m_dgaWidth = header.width;
    m_dgaHeight = header.height;
    m_dga = true;
    return 0;
}

int CGraphicLoader::LoadOlePicture() {
    const ImageDecoder* decoder = FindPictureDecoder(m_file->GetMemory(), m_file->GetSize());
    if (!decoder) return 1;
    ImageInfo info;
    if (const int r = decoder->GetPictureInfo(m_file->GetMemory(), m_file->GetSize(), info);
        r != 0) {
        // Returning 2 still lets Load go on to a decoder chosen by extension.
        NoteRefusal(decoder->name, r, info);
        return 2;
    }
    m_picture = decoder;
    m_info = info;
    return 0;
}

int CGraphicLoader::LoadPlugInPicture() {
    std::string extension = m_file->GetSuffix();
    CFile::ToLower(extension);
    const ImageDecoder* decoder = FindImageDecoder(extension);
    if (!decoder) return 1;
    const BYTE* data = m_file->GetMemory();
    const DWORD size = m_file->GetSize();
    ImageInfo info;
    if (!decoder->IsSupported(data, size)) {
        NoteFailure(std::string("not a ") + decoder->name + " file");
        Release();
        return 1;
    }
    if (const int r = decoder->GetPictureInfo(data, size, info); r != 0) {
        NoteRefusal(decoder->name, r, info);
        Release();
        return 1;
    }
    CDebugLog::Trace("SPI_INFO %s %d %d %d", extension.c_str(), int(info.width), int(info.height),
                     info.bitCount);
    m_plugIn = decoder;
    m_info = info;
    // PNG keeps its alpha, so m_dga marks it for HasAlpha. Decode still sends it to the plug-in
    // decoder.
    if (extension == "png") {
        m_dgaWidth = info.width;
        m_dgaHeight = info.height;
        m_dga = true;
    }
    return 0;
}

int CGraphicLoader::DecodeBitmap(CSurfaceInfo* surface) {
    if (m_bitmap.compression != 0) return 2;
    ESurfaceType type;
    // 16-bit rows are read as RGB555 and 24-bit rows as RGB888; any other bit count returns 3.
    switch (m_bitmap.bitCount) {
    case 16:
        type = SURFACE_RGB555;
        break;
    case 24:
        type = SURFACE_RGB888;
        break;
    default:
        return 3;
    }
    if (!CanReceive(surface, type)) return -1;
    const LONG count = std::min(m_bitmap.width, surface->GetWidth());
    const LONG rows = std::min(m_bitmap.height, surface->GetHeight());
    // RowOffset(y) gives each row's place in the file data. Width and rows are clipped to the
    // surface.
    for (LONG y = 0; y < rows; ++y)
        ConvertPixelRow(m_data + m_bitmap.RowOffset(y), type, surface->GetRow(y),
                        surface->GetSurfaceType(), count);
    return 0;
}

int CGraphicLoader::DecodeDga(CSurfaceInfo* surface) {
    int result;
    try {
        result = DecodeDgaPixels(surface);
        // Only result 3 lets the image go; a -1 from a missing size or an unusable surface keeps
        // it loaded.
        if (result == 3) m_failure = "damaged dga pixel data";
    } catch (const std::bad_alloc&) {
        result = 3;
        m_failure = PictureNoMemory(m_dgaWidth, m_dgaHeight);
    }
    if (result == 3) Release();
    return result;
}

int CGraphicLoader::DecodeDgaPixels(CSurfaceInfo* surface) {
    LONG w = 0, h = 0;
    if (GetSize(w, h) != 0) return -1;
    if (!CanReceive(surface, SURFACE_ARGB8888)) return -1;
    const BYTE* data = m_file->GetMemory();
    const std::size_t size = m_file->GetSize();
    DgaImageHeader header;
    // The header is read again because loading kept only its size.
    if (!header.Read(data, size)) return 3;
    const std::uint64_t bytes = std::uint64_t(w) * std::uint64_t(h) * 4;
    const BYTE* pixels = data + DgaImageHeader::kSize;
    const std::size_t stored = size - DgaImageHeader::kSize;
    if (header.compressed == 0) {
        if (bytes > stored) return 3;
        ConvertRows(pixels, SURFACE_ARGB8888, w, h, surface);
        return 0;
    }
    if (header.dataSize != bytes) return 3;
    auto codec = std::make_unique<CLzssCodec>();
    // When the surface holds ARGB8888 rows exactly w*4 bytes apart (pitch 400 for w = 100), the
    // stream is decoded straight into its pixels with no buffer.
    if (surface->GetSurfaceType() == SURFACE_ARGB8888 && surface->GetPitch() == w * 4 &&
        surface->GetWidth() == w && surface->GetHeight() >= h) {
        BYTE* out = surface->GetPixels();
        return codec->Decode(pixels, DWORD(stored), &out, DWORD(bytes), false) == 0 ? 0 : 3;
    }
    // Otherwise the whole picture is decoded into a w*h*4 buffer and then converted with clipping.
    // A failed allocation throws bad_alloc, which DecodeDga catches.
    std::vector<BYTE> buffer(bytes);
    BYTE* out = buffer.data();
    if (codec->Decode(pixels, DWORD(stored), &out, DWORD(bytes), false) != 0) return 3;
    ConvertRows(buffer.data(), SURFACE_ARGB8888, w, h, surface);
    return 0;
}

int CGraphicLoader::DecodePicture(const ImageDecoder* decoder, CSurfaceInfo* surface) {
    if (!CanReceive(surface, SURFACE_ARGB8888)) return -1;
    int result;
    try {
        // Not opaque, so the decoder's alpha reaches the surface unchanged.
        CSurfaceRowSink sink(surface, m_info.width, false);
        result = decoder->GetPicture(m_file->GetMemory(), m_file->GetSize(), sink);
    } catch (const std::bad_alloc&) {
        result = IMAGE_NO_MEMORY;
    }
    if (result == 0) return 0;
    m_failure = DataFailure(decoder->name, result);
    // After a failure the picture is let go, as DecodeDga does with its result 3.
    Release();
    return 3;
}

DTL::CRefPtr<IGraphicLoader> CreateGraphicLoader() {
    return DTL::CRefPtr<IGraphicLoader>(Factory()->Create());
}

} // namespace Tamberlo
