#include "platform/PngDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <png.h>

namespace Platform {

namespace {

bool IsPng(const BYTE* data, std::size_t size) {
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

// The most bytes one chunk other than the pixel data (text, profile, unknown) may hold: a longer
// ancillary chunk is left out of what libpng reads, a longer critical one refuses the file,
// from the chunk lengths before libpng reads it (libpng only warns about a length over its own
// limit, then reads or skips the chunk). At most kMaxCachedChunks text and unknown chunks are
// kept; later ones are dropped.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxCachedChunks = 1000;
// The largest block libpng is given: rows take at most 16384 x 8 bytes, and chunks less than
// kMaxChunkBytes.
constexpr png_alloc_size_t kMaxBlockBytes = 16u << 20;

// Byte ranges of the data [first, second) that libpng does not see.
using SkipList = std::vector<std::pair<std::size_t, std::size_t>>;

// The chunks before IEND other than IDAT that claim more than kMaxChunkBytes, in order (each
// to its end, or the data's); the walk stops where the data ends. False when one of them is
// critical.
bool FindOversizedChunks(const BYTE* data, std::size_t size, SkipList* skip) {
    std::uint64_t pos = 8;
    while (pos + 8 <= size) {
        const png_uint_32 length = png_get_uint_32(data + pos);
        const BYTE* type = data + pos + 4;
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        const std::uint64_t next = pos + std::uint64_t(length) + 12;
        if (std::memcmp(type, "IDAT", 4) != 0 && length > kMaxChunkBytes) {
            if (!(type[0] & 0x20)) return false; // critical: its first letter is upper case
            if (skip)
                skip->emplace_back(std::size_t(pos),
                                   std::size_t(std::min<std::uint64_t>(next, size)));
        }
        pos = next;
    }
    return true;
}

// The allocator's memory pointer is a flag set when a block within the limit could not be
// had: the read then failed for lack of memory, not for damage.
png_voidp LimitedMalloc(png_structp png, png_alloc_size_t size) {
    if (size > kMaxBlockBytes) return nullptr;
    png_voidp p = std::malloc(size);
    if (!p) *static_cast<bool*>(png_get_mem_ptr(png)) = true;
    return p;
}
void LimitedFree(png_structp, png_voidp p) {
    std::free(p);
}

// The size the first chunk (IHDR) declares, read before libpng sees the data: false when the
// data does not start with one.
bool DeclaredSize(const BYTE* data, std::size_t size, std::int64_t& width, std::int64_t& height) {
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    width = png_get_uint_32(data + 16);
    height = png_get_uint_32(data + 20);
    return true;
}

struct MemorySource {
    const BYTE* data;
    std::size_t size;
    std::size_t pos;
    SkipList skip;
};

// Reads on from pos, stepping over the skipped ranges.
void ReadMemory(png_structp png, png_bytep out, png_size_t wanted) {
    auto* src = static_cast<MemorySource*>(png_get_io_ptr(png));
    while (wanted > 0) {
        std::size_t limit = src->size;
        for (const auto& [first, last] : src->skip) {
            if (src->pos == first) src->pos = last;
            if (first > src->pos) {
                limit = first;
                break;
            }
        }
        if (src->pos >= limit) png_error(png, "read past the end of the data");
        const std::size_t n = std::min<std::size_t>(wanted, limit - src->pos);
        std::memcpy(out, src->data + src->pos, n);
        src->pos += n;
        out += n;
        wanted -= n;
    }
}

// libpng's messages are not printed: an error ends the read, a warning is dropped.
[[noreturn]] void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// libpng's reader over memory, destroyed when it leaves scope. Every call into libpng that
// can fail goes through a member that catches the error jump in its own frame, which holds
// nothing to destroy.
class CPngReader {
public:
    CPngReader(const BYTE* data, std::size_t size) : m_source{data, size, 0, {}} {
        if (!IsPng(data, size)) return;
        FindOversizedChunks(data, size, &m_source.skip);
        m_png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning,
                                         &m_noMemory, LimitedMalloc, LimitedFree);
        if (m_png) m_info = png_create_info_struct(m_png);
        if (!m_png || !m_info) m_noMemory = true;
    }
    ~CPngReader() {
        if (m_png) png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
    }
    CPngReader(const CPngReader&) = delete;
    CPngReader& operator=(const CPngReader&) = delete;

    // What a failed step means: damage, or a block within the limit that could not be had.
    int Failure() const { return m_noMemory ? IMAGE_NO_MEMORY : IMAGE_DAMAGED; }

    // Reads the headers; false when libpng refuses them or the size is out of range.
    bool ReadInfo() {
        if (!m_info) return false;
        if (setjmp(png_jmpbuf(m_png))) return false;
        png_set_read_fn(m_png, &m_source, ReadMemory);
        png_set_user_limits(m_png, png_uint_32(kMaxImageSide), png_uint_32(kMaxImageSide));
        png_set_chunk_malloc_max(m_png, kMaxChunkBytes);
        png_set_chunk_cache_max(m_png, kMaxCachedChunks);
        png_read_info(m_png, m_info);
        return IsImageSizeAllowed(Width(), Height());
    }

    // Asks for 8-bit blue, green, red, alpha rows: 16-bit samples keep their high byte (the
    // stored values, not light: no gamma is applied), palettes, grey and transparency colours
    // are expanded, and pictures without alpha get 255. Returns the number of passes, 0 on
    // an error.
    int SetBgra() {
        if (setjmp(png_jmpbuf(m_png))) return 0;
        const int type = png_get_color_type(m_png, m_info);
        png_set_strip_16(m_png);
        if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(m_png);
        if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(m_png, m_info) < 8)
            png_set_expand_gray_1_2_4_to_8(m_png);
        if (png_get_valid(m_png, m_info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(m_png);
        if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(m_png);
        png_set_bgr(m_png);
        png_set_filler(m_png, 0xFF, PNG_FILLER_AFTER);
        const int passes = png_set_interlace_handling(m_png);
        png_read_update_info(m_png, m_info);
        return png_get_rowbytes(m_png, m_info) == std::size_t(Width()) * 4 ? passes : 0;
    }

    // Reads the next row of the current pass into row (combined with what it holds when
    // the picture is interlaced).
    bool ReadRow(BYTE* row) {
        if (setjmp(png_jmpbuf(m_png))) return false;
        png_read_row(m_png, row, nullptr);
        return true;
    }

    bool HasAlpha() const {
        return (png_get_color_type(m_png, m_info) & PNG_COLOR_MASK_ALPHA) ||
               png_get_valid(m_png, m_info, PNG_INFO_tRNS);
    }
    // Bits of a pixel as stored: a palette index takes 8, grey and colour channels 8 or 16
    // each, transparency counting as an alpha channel.
    int StoredPixelBits() const {
        const int type = png_get_color_type(m_png, m_info);
        if (type & PNG_COLOR_MASK_PALETTE) return 8;
        const int channels = (type & PNG_COLOR_MASK_COLOR ? 3 : 1) + (HasAlpha() ? 1 : 0);
        return channels * (png_get_bit_depth(m_png, m_info) == 16 ? 16 : 8);
    }
    LONG Width() const { return LONG(png_get_image_width(m_png, m_info)); }
    bool SkipsChunks() const { return !m_source.skip.empty(); }
    LONG Height() const { return LONG(png_get_image_height(m_png, m_info)); }

private:
    MemorySource m_source;
    bool m_noMemory = false;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// IMAGE_TOO_LARGE, with the size in info, for a picture whose header declares a size over
// the limits; IMAGE_UNSUPPORTED, with the reason in info, for a critical chunk over
// kMaxChunkBytes; else IMAGE_OK.
int CheckDeclared(const BYTE* data, std::size_t size, ImageInfo& info) {
    std::int64_t width = 0, height = 0;
    if (!IsPng(data, size)) return IMAGE_OK;
    if (!FindOversizedChunks(data, size, nullptr)) {
        info.refusal = "a critical png chunk other than the pixel data holds more than 8 MiB";
        return IMAGE_UNSUPPORTED;
    }
    if (!DeclaredSize(data, size, width, height) || IsImageSizeAllowed(width, height) ||
        width == 0 || height == 0)
        return IMAGE_OK;
    info.width = LONG(std::min<std::int64_t>(width, 0x7FFFFFFF));
    info.height = LONG(std::min<std::int64_t>(height, 0x7FFFFFFF));
    return IMAGE_TOO_LARGE;
}

int GetPngInfo(const BYTE* data, std::size_t size, ImageInfo& info) {
    if (const int declared = CheckDeclared(data, size, info); declared != IMAGE_OK) return declared;
    try {
        CPngReader reader(data, size);
        if (!reader.ReadInfo()) return reader.Failure();
        info.width = reader.Width();
        info.height = reader.Height();
        info.alpha = reader.HasAlpha();
        info.bitCount = reader.StoredPixelBits();
        if (reader.SkipsChunks()) info.note = "an ancillary png chunk over 8 MiB was skipped";
        return 0;
    } catch (const std::bad_alloc&) {
        return IMAGE_NO_MEMORY;
    }
}

int Decode(CPngReader& reader, IImageRowSink& sink) {
    if (!reader.ReadInfo()) return reader.Failure();
    const int passes = reader.SetBgra();
    if (passes <= 0) return reader.Failure();
    const std::size_t stride = std::size_t(reader.Width()) * 4;
    const LONG height = reader.Height();
    if (passes == 1) {
        std::vector<BYTE> row(stride);
        for (LONG y = 0; y < height; ++y) {
            if (!reader.ReadRow(row.data())) return reader.Failure();
            sink.PutRow(y, row.data());
        }
        return 0;
    }
    std::vector<BYTE> pixels(stride * std::size_t(height));
    for (int pass = 0; pass < passes; ++pass)
        for (LONG y = 0; y < height; ++y)
            if (!reader.ReadRow(&pixels[std::size_t(y) * stride])) return reader.Failure();
    for (LONG y = 0; y < height; ++y) sink.PutRow(y, &pixels[std::size_t(y) * stride]);
    return 0;
}

// Rows go to the sink as they are read, so a plain picture needs one row of memory and a
// damaged one fails at its first error. Interlaced pictures are gathered whole first.
int GetPng(const BYTE* data, std::size_t size, IImageRowSink& sink) {
    ImageInfo declared;
    if (const int refused = CheckDeclared(data, size, declared); refused != IMAGE_OK)
        return refused;
    try {
        CPngReader reader(data, size);
        return Decode(reader, sink);
    } catch (const std::bad_alloc&) {
        return IMAGE_NO_MEMORY;
    }
}

} // namespace

const ImageDecoder kPngDecoder = {"png", IsPng, GetPngInfo, GetPng};

} // namespace Platform
