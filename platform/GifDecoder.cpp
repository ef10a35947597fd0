/*
 * Decodes the first image of a GIF held in memory into rows of blue, green, red and alpha covering
 * the logical screen, with giflib reading from the buffer through a callback. CGifReader opens the
 * decoder, rejects screens of zero or oversized dimensions, and keeps the reason opening failed.
 * GetGifInfo reports the screen from it, while GetGif hands the open file to Decode. Decode skips
 * records up to the first image description, noting any transparent index. It then reads only the
 * frame lines that fall on the screen, in interlaced order when flagged, and sends every screen
 * row to the sink.
 */
#include "platform/GifDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <gif_lib.h>

namespace Platform {

namespace {

struct MemoryReader {
    const BYTE* data;
    std::size_t size;
    std::size_t pos;
};

// giflib's read callback copies up to wanted bytes from the current position, fewer at the end of
// the data, and returns the count; a negative wanted reads nothing. pos only grows by n, so it
// never passes size.
int ReadMemory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(wanted, 0)), r->size - r->pos);
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
    return int(n);
}

// Data shorter than the six-byte signature is never taken for a GIF.
bool IsGif(const BYTE* data, std::size_t size) {
    return size >= 6 &&
           (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

// An open decoder on memory, closed when it leaves scope.
class CGifReader {
public:
    CGifReader(const BYTE* data, std::size_t size) : m_reader{data, size, 0} {
        // Non-GIF data never reaches giflib; m_gif stays null and Result gives IMAGE_DAMAGED.
        if (!IsGif(data, size)) return;
        int error = 0;
        m_gif = DGifOpen(&m_reader, ReadMemory, &error);
        // Only giflib's out-of-memory error counts as lack of memory; every other open failure
        // reads as damage.
        m_noMemory = !m_gif && error == D_GIF_ERR_NOT_ENOUGH_MEM;
        if (!m_gif) return;
        if (m_gif->SWidth <= 0 || m_gif->SHeight <= 0) {
            Close();
        } else if (!IsImageSizeAllowed(m_gif->SWidth, m_gif->SHeight)) {
            // The size outlives Close so GetGifInfo can still report it: a 20000 x 10 screen gives
            // IMAGE_TOO_LARGE with width 20000.
            m_tooLarge = true;
            m_width = m_gif->SWidth;
            m_height = m_gif->SHeight;
            Close();
        }
    }
    ~CGifReader() { Close(); }
    CGifReader(const CGifReader&) = delete;
    CGifReader& operator=(const CGifReader&) = delete;

    GifFileType* Get() const { return m_gif; }
    // The result of opening: the screen's size may be over the limits (then Size tells it).
    int Result() const {
        return m_gif        ? IMAGE_OK
               : m_tooLarge ? IMAGE_TOO_LARGE
               : m_noMemory ? IMAGE_NO_MEMORY
                            : IMAGE_DAMAGED;
    }
    void Size(ImageInfo& info) const {
        info.width = m_width;
        info.height = m_height;
    }

private:
    void Close() {
        int error = 0;
        if (m_gif) DGifCloseFile(m_gif, &error);
        m_gif = nullptr;
    }

    MemoryReader m_reader;
    GifFileType* m_gif = nullptr;
    bool m_tooLarge = false;
    bool m_noMemory = false;
    LONG m_width = 0, m_height = 0;
};

int GetGifInfo(const BYTE* data, std::size_t size, ImageInfo& info) {
    CGifReader reader(data, size);
    // The size is copied before the early return, because a too-large reader is already closed.
    if (reader.Result() == IMAGE_TOO_LARGE) reader.Size(info);
    if (!reader.Get()) return reader.Result();
    info.width = reader.Get()->SWidth;
    info.height = reader.Get()->SHeight;
    // Always reported as 8 index bits, whatever the colour map's size.
    info.bitCount = 8;
    info.alpha = false;
    return 0;
}

// Reads records up to the first image's description; returns its transparent index in
// transparent (-1 none). false at the end of the file or on an error.
bool SeekFirstImage(GifFileType* gif, int& transparent) {
    transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE:
            return DGifGetImageDesc(gif) != GIF_ERROR;
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            // In a graphics control block, block[0] is the data length, bit 0 of block[1] flags
            // transparency and block[4] holds the index. A later block before the image replaces
            // an earlier one. Each extension's sub-blocks are drained until block is null.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1))
                transparent = block[4];
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
            }
            break;
        }
        case TERMINATE_RECORD_TYPE:
            return false;
        default:
            break;
        }
    }
}

// Why giflib failed: lack of memory or damage.
int Failure(const GifFileType* gif) {
    return gif->Error == D_GIF_ERR_NOT_ENOUGH_MEM ? IMAGE_NO_MEMORY : IMAGE_DAMAGED;
}

int Decode(GifFileType* gif, IImageRowSink& sink) {
    int transparent = -1;
    if (!SeekFirstImage(gif, transparent)) return Failure(gif);
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    // Returns IMAGE_DAMAGED when neither a local nor a global colour map exists, or the frame has
    // no area or a negative offset.
    if (!map || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) return 1;

    // Only the part of the frame on the screen is kept: its lines are read one at a time
    // and cut to the screen, and a frame wholly off the screen is not read at all.
    const int width = gif->SWidth;
    // Example: on a screen 100 wide, a frame at Left 90 with Width 20 keeps 10 columns; at Left
    // 120, max(min(20, -20), 0) gives 0.
    int shownWidth = std::max(std::min(desc.Width, width - desc.Left), 0);
    int shownHeight = std::max(std::min(desc.Height, gif->SHeight - desc.Top), 0);
    if (shownWidth == 0 || shownHeight == 0) shownWidth = shownHeight = 0;
    std::vector<GifPixelType> shown(std::size_t(shownWidth) * shownHeight);
    if (shownWidth > 0 && shownHeight > 0) {
        std::vector<GifPixelType> line(std::size_t(desc.Width));
        // Reading stops once every kept line is in, so a plain frame's lines below the screen are
        // never decoded.
        int left = shownHeight; // shown lines still to read
        auto read = [&](int y) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return false;
            if (y < shownHeight) {
                std::copy_n(line.begin(), shownWidth,
                            shown.begin() + std::ptrdiff_t(y) * shownWidth);
                --left;
            }
            return true;
        };
        // The four interlace passes take every 8th line from 0, every 8th from 4, every 4th from 2
        // and every 2nd from 1. Lines past shownHeight are still read here, since the passes mix
        // them with kept ones.
        static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes && left > 0; ++pass)
            for (int y = desc.Interlace ? start[pass] : 0; y < desc.Height && left > 0;
                 y += desc.Interlace ? step[pass] : 1)
                if (!read(y)) return Failure(gif);
    }

    std::vector<BYTE> row(std::size_t(width) * 4);
    for (int y = 0; y < gif->SHeight; ++y) {
        // Each row starts at zero, so uncovered, transparent and out-of-map pixels come out black
        // with alpha 0.
        std::fill(row.begin(), row.end(), BYTE(0));
        const int fy = y - desc.Top;
        if (fy >= 0 && fy < shownHeight) {
            const GifPixelType* src = &shown[std::size_t(fy) * shownWidth];
            for (int fx = 0; fx < shownWidth; ++fx) {
                const int index = src[fx];
                if (index == transparent || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                // desc.Left + fx stays under width because shownWidth is at most width - Left.
                BYTE* d = &row[std::size_t(desc.Left + fx) * 4];
                d[0] = c.Blue;
                d[1] = c.Green;
                d[2] = c.Red;
                d[3] = 255;
            }
        }
        // Every screen row is delivered, top down, including rows the frame does not cover.
        sink.PutRow(y, row.data());
    }
    return 0;
}

int GetGif(const BYTE* data, std::size_t size, IImageRowSink& sink) {
    try {
        CGifReader reader(data, size);
        GifFileType* gif = reader.Get();
        if (!gif) return reader.Result();
        return Decode(gif, sink);
    } catch (const std::bad_alloc&) {
        return IMAGE_NO_MEMORY;
    }
}

} // namespace

const ImageDecoder kGifDecoder = {"gif", IsGif, GetGifInfo, GetGif};

} // namespace Platform
