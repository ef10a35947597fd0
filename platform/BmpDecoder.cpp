#include "platform/BmpDecoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace Platform {

namespace {

DWORD Read32(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

WORD Read16(const BYTE* p) {
    return WORD(p[0] | p[1] << 8);
}

// Plain or bit-field rows of 1, 2, 4, 8, 16, 24 or 32 bits, or run-length coded 8 or 4 bits.
bool IsSupportedCoding(const BitmapHeader& h) {
    switch (h.compression) {
    case 0:
    case 3:
        switch (h.bitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        }
        return false;
    case 1:
        return h.bitCount == 8;
    case 2:
        return h.bitCount == 4;
    }
    return false;
}

bool IsBitmap(const BYTE* data, std::size_t size) {
    return size >= kBitmapFileHeaderSize + kBitmapCoreHeaderSize && data[0] == 'B' &&
           data[1] == 'M';
}

// One channel of a bit-field pixel widened to 8 bits by shifting (no low-bit fill), as the
// row conversion does.
struct ChannelMask {
    DWORD mask = 0;
    int shift = 0;
    int bits = 0;

    explicit ChannelMask(DWORD m) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m >> shift);
    }
    BYTE Take(DWORD pixel) const {
        if (!mask) return 0;
        const DWORD v = (pixel & mask) >> shift;
        return bits >= 8 ? BYTE(v >> (bits - 8)) : BYTE(v << (8 - bits));
    }
};

class CRowWriter {
public:
    CRowWriter(const BYTE* data, const BitmapHeader& h)
        : m_data(data), m_h(h), m_row(h.width * 4u) {}

    // The colour of palette entry i (black outside the table), opaque.
    void PutIndex(LONG x, unsigned i) {
        BYTE* d = &m_row[std::size_t(x) * 4];
        if (i < m_h.colourCount) {
            const BYTE* c = m_data + m_h.colourOffset + std::size_t(i) * m_h.colourSize;
            d[0] = c[0];
            d[1] = c[1];
            d[2] = c[2];
        } else {
            d[0] = d[1] = d[2] = 0;
        }
        d[3] = 255;
    }
    void PutColour(LONG x, BYTE b, BYTE g, BYTE r) {
        BYTE* d = &m_row[std::size_t(x) * 4];
        d[0] = b;
        d[1] = g;
        d[2] = r;
        d[3] = 255;
    }
    BYTE* Row() { return m_row.data(); }

private:
    const BYTE* m_data;
    const BitmapHeader& m_h;
    std::vector<BYTE> m_row;
};

int DecodePlain(const BYTE* data, const BitmapHeader& h, IImageRowSink& sink) {
    CRowWriter out(data, h);
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (h.compression == 3) {
        std::memcpy(masks, h.masks, sizeof masks);
    } else if (h.bitCount == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    const ChannelMask red(masks[0]), green(masks[1]), blue(masks[2]);
    for (LONG y = 0; y < h.height; ++y) {
        const BYTE* src = data + h.RowOffset(y);
        for (LONG x = 0; x < h.width; ++x) {
            switch (h.bitCount) {
            case 1:
                out.PutIndex(x, (src[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 2:
                out.PutIndex(x, (src[x >> 2] >> (6 - 2 * (x & 3))) & 3);
                break;
            case 4:
                out.PutIndex(x, (src[x >> 1] >> (x & 1 ? 0 : 4)) & 15);
                break;
            case 8:
                out.PutIndex(x, src[x]);
                break;
            case 16: {
                const DWORD p = Read16(src + std::size_t(x) * 2);
                out.PutColour(x, blue.Take(p), green.Take(p), red.Take(p));
                break;
            }
            case 24: {
                const BYTE* p = src + std::size_t(x) * 3;
                out.PutColour(x, p[0], p[1], p[2]);
                break;
            }
            case 32: {
                const DWORD p = Read32(src + std::size_t(x) * 4);
                out.PutColour(x, blue.Take(p), green.Take(p), red.Take(p));
                break;
            }
            }
        }
        sink.PutRow(y, out.Row());
    }
    return 0;
}

// Walks a run-length stream of indices (8 or 4 bits), handing each run to put(row, x, count,
// literal, value): count pixels from x of stored row row, taken from the literal bytes when
// literal is set (nibbles for 4 bits), else all of value (alternating nibbles for 4 bits).
// A run reaching past the end of its row is cut there (writers code the row padding too);
// an early end of picture leaves the rest unwritten. 0 at the end; 1 when the stream runs
// off the data before the last row ends, or a delta leaves the picture.
template <class Put>
int WalkRunLength(const BYTE* data, std::size_t size, const BitmapHeader& h, Put put) {
    const bool four = h.compression == 2;
    std::size_t pos = h.pixelOffset;
    LONG x = 0, row = 0; // row counts stored rows, first stored first
    auto run = [&](unsigned count, const BYTE* literal, BYTE value) {
        if (row >= h.height) return false;
        const LONG n = std::min<LONG>(LONG(count), h.width - x);
        if (n > 0) put(row, x, n, literal, value);
        x += std::max<LONG>(n, 0);
        return true;
    };
    for (;;) {
        if (pos + 2 > size) return 1;
        const BYTE count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count) {
            if (!run(count, nullptr, value)) return 1;
        } else if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of picture
            return 0;
        } else if (value == 2) { // delta
            if (pos + 2 > size) return 1;
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
            if (x > h.width || row > h.height) return 1;
        } else { // literal run
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            const std::size_t padded = (bytes + 1) & ~std::size_t(1);
            if (pos + padded > size) return 1;
            if (!run(value, data + pos, 0)) return 1;
            pos += padded;
        }
        if (row >= h.height) return 0;
    }
}

// Run-length coded indices into a picture of indices, then rows. Pixels the stream skips or
// never reaches take index 0.
int DecodeRunLength(const BYTE* data, std::size_t size, const BitmapHeader& h,
                    IImageRowSink& sink) {
    const bool four = h.compression == 2;
    std::vector<BYTE> indices(std::size_t(h.width) * h.height, 0);
    auto put = [&](LONG row, LONG x, LONG n, const BYTE* literal, BYTE value) {
        BYTE* d = &indices[std::size_t(row) * h.width + x];
        for (LONG i = 0; i < n; ++i) {
            const BYTE b = literal ? literal[four ? i / 2 : i] : value;
            d[i] = four ? (i & 1 ? b & 15 : b >> 4) : b;
        }
    };
    if (WalkRunLength(data, size, h, put) != 0) return 1;
    CRowWriter out(data, h);
    for (LONG y = 0; y < h.height; ++y) {
        const LONG stored = h.topDown ? y : h.height - 1 - y;
        const BYTE* src = &indices[std::size_t(stored) * h.width];
        for (LONG i = 0; i < h.width; ++i) out.PutIndex(i, src[i]);
        sink.PutRow(y, out.Row());
    }
    return 0;
}

int GetBitmapInfo(const BYTE* data, std::size_t size, ImageInfo& info) {
    BitmapHeader h;
    const int parsed = ParseBitmapHeader(data, size, h);
    info.width = h.width;
    info.height = h.height;
    if (parsed != 0) return parsed;
    info.bitCount = h.bitCount;
    info.alpha = false;
    return 0;
}

int GetBitmap(const BYTE* data, std::size_t size, IImageRowSink& sink) {
    BitmapHeader h;
    if (const int parsed = ParseBitmapHeader(data, size, h); parsed != 0) return parsed;
    try {
        if (h.compression == 1 || h.compression == 2) return DecodeRunLength(data, size, h, sink);
        return DecodePlain(data, h, sink);
    } catch (const std::bad_alloc&) {
        return IMAGE_NO_MEMORY;
    }
}

} // namespace

int ParseBitmapHeader(const BYTE* data, std::size_t size, BitmapHeader& out) {
    if (!data || !IsBitmap(data, size)) return IMAGE_DAMAGED;
    BitmapHeader h;
    h.pixelOffset = Read32(data + 10);
    h.infoSize = Read32(data + 14);
    const bool core = h.infoSize == kBitmapCoreHeaderSize;
    if ((!core && h.infoSize < 40) || std::uint64_t(kBitmapFileHeaderSize) + h.infoSize > size)
        return IMAGE_DAMAGED;
    // OS/2 sizes are unsigned 16-bit; Windows heights are negative for top-down rows.
    const std::int64_t width = core ? Read16(data + 18) : std::int32_t(Read32(data + 18));
    const std::int64_t height = core ? Read16(data + 20) : std::int32_t(Read32(data + 22));
    if (width <= 0 || height == 0) return IMAGE_DAMAGED;
    const std::int64_t rows = height < 0 ? -height : height;
    if (!IsImageSizeAllowed(width, rows)) {
        out = BitmapHeader();
        out.width = LONG(width);
        out.height = LONG(std::min<std::int64_t>(rows, 0x7FFFFFFF));
        return IMAGE_TOO_LARGE;
    }
    h.width = LONG(width);
    h.height = LONG(rows);
    h.topDown = height < 0;
    h.bitCount = Read16(data + (core ? 24 : 28));
    if (h.bitCount == 0 || h.bitCount > 32) return IMAGE_DAMAGED;
    h.compression = core ? 0 : Read32(data + 30);
    h.colourSize = core ? 3 : 4;
    if (!IsSupportedCoding(h)) {
        out = BitmapHeader();
        out.width = h.width;
        out.height = h.height;
        out.bitCount = h.bitCount;
        out.compression = h.compression;
        return IMAGE_UNSUPPORTED;
    }

    h.colourOffset = DWORD(kBitmapFileHeaderSize + h.infoSize);
    if (h.compression == 3) {
        // The masks follow a 40-byte header, or sit inside a longer one at the same place.
        if (h.infoSize == 40) h.colourOffset += 12;
        if (kBitmapHeadersSize + 12 > size) return IMAGE_DAMAGED;
        for (int i = 0; i < 3; ++i) h.masks[i] = Read32(data + kBitmapHeadersSize + 4 * i);
    }
    if (h.bitCount <= 8) {
        const DWORD full = 1u << h.bitCount;
        const DWORD used = core ? 0 : Read32(data + 46);
        h.colourCount = used == 0 || used > full ? full : used;
        if (core) {
            // The table has no count of its own: it ends where the rows begin.
            const std::uint64_t room =
                h.pixelOffset > h.colourOffset ? (h.pixelOffset - h.colourOffset) / 3 : 0;
            h.colourCount = DWORD(std::min<std::uint64_t>(h.colourCount, room));
        }
        if (std::uint64_t(h.colourOffset) + std::uint64_t(h.colourCount) * h.colourSize > size)
            return IMAGE_DAMAGED;
    }

    if (h.pixelOffset > size) return IMAGE_DAMAGED;
    const std::uint64_t rowSize = (std::uint64_t(h.width) * h.bitCount + 31) / 32 * 4;
    h.rowSize = DWORD(rowSize);
    if (h.compression == 0 || h.compression == 3) {
        if (h.pixelOffset + rowSize * std::uint64_t(h.height) > size) return IMAGE_DAMAGED;
    } else if ((h.compression == 1 && h.bitCount == 8) || (h.compression == 2 && h.bitCount == 4)) {
        // The stream is walked once here, without a picture, so a damaged one is refused
        // before anything of the picture's size is made.
        auto nothing = [](LONG, LONG, LONG, const BYTE*, BYTE) {};
        if (WalkRunLength(data, size, h, nothing) != 0) return IMAGE_DAMAGED;
    }
    out = h;
    return IMAGE_OK;
}

const ImageDecoder kBmpDecoder = {"bmp", IsBitmap, GetBitmapInfo, GetBitmap};

} // namespace Platform
