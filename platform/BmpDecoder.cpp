#include "platform/BmpDecoder.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Platform {

namespace {

DWORD Read32(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

WORD Read16(const BYTE* p) {
    return WORD(p[0] | p[1] << 8);
}

bool IsBitmap(const BYTE* data, std::size_t size) {
    return size >= kBitmapHeadersSize && data[0] == 'B' && data[1] == 'M';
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
            const BYTE* c = m_data + m_h.colourOffset + std::size_t(i) * 4;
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

// Run-length coded indices (8 or 4 bits) into a picture of indices, then rows. Pixels the
// stream skips or never reaches take index 0. A run that reaches past the end of its row is
// cut there (writers code the row padding too); a stream that runs off the data before the
// last row ends, or a delta off the picture, fails.
int DecodeRunLength(const BYTE* data, std::size_t size, const BitmapHeader& h,
                    IImageRowSink& sink) {
    const bool four = h.compression == 2;
    std::vector<BYTE> indices(std::size_t(h.width) * h.height, 0);
    std::size_t pos = h.pixelOffset;
    LONG x = 0, row = 0; // row counts stored rows, first stored first
    auto put = [&](unsigned index) {
        if (row >= h.height) return false;
        if (x < h.width) indices[std::size_t(row) * h.width + x++] = BYTE(index);
        return true;
    };
    bool ended = false;
    while (!ended) {
        if (pos + 2 > size) return 1;
        const BYTE count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count) {
            for (unsigned i = 0; i < count; ++i) {
                const unsigned index = four ? (i & 1 ? value & 15 : value >> 4) : value;
                if (!put(index)) return 1;
            }
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++row;
            break;
        case 1: // end of picture
            ended = true;
            break;
        case 2: // delta
            if (pos + 2 > size) return 1;
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
            if (x > h.width || row > h.height) return 1;
            break;
        default: { // literal run
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            const std::size_t padded = (bytes + 1) & ~std::size_t(1);
            if (pos + padded > size) return 1;
            for (unsigned i = 0; i < value; ++i) {
                const BYTE b = data[pos + (four ? i / 2 : i)];
                if (!put(four ? (i & 1 ? b & 15 : b >> 4) : b)) return 1;
            }
            pos += padded;
            break;
        }
        }
        if (row >= h.height) ended = true;
    }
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
    if (ParseBitmapHeader(data, size, h) != 0) return 1;
    info.width = h.width;
    info.height = h.height;
    info.bitCount = h.bitCount;
    info.alpha = false;
    return 0;
}

int GetBitmap(const BYTE* data, std::size_t size, IImageRowSink& sink) {
    BitmapHeader h;
    if (ParseBitmapHeader(data, size, h) != 0) return 1;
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
            return DecodePlain(data, h, sink);
        }
        return 1;
    case 1:
        return h.bitCount == 8 ? DecodeRunLength(data, size, h, sink) : 1;
    case 2:
        return h.bitCount == 4 ? DecodeRunLength(data, size, h, sink) : 1;
    }
    return 1;
}

} // namespace

int ParseBitmapHeader(const BYTE* data, std::size_t size, BitmapHeader& out) {
    if (!data || !IsBitmap(data, size)) return 1;
    BitmapHeader h;
    h.pixelOffset = Read32(data + 10);
    h.infoSize = Read32(data + 14);
    if (h.infoSize < 40 || std::uint64_t(kBitmapFileHeaderSize) + h.infoSize > size) return 1;
    const std::int64_t width = std::int32_t(Read32(data + 18));
    const std::int64_t height = std::int32_t(Read32(data + 22));
    if (width <= 0 || width > kMaxImageSide || height == 0 || height > kMaxImageSide ||
        height < -kMaxImageSide)
        return 1;
    h.width = LONG(width);
    h.height = LONG(height < 0 ? -height : height);
    h.topDown = height < 0;
    h.bitCount = Read16(data + 28);
    if (h.bitCount == 0 || h.bitCount > 32) return 1;
    h.compression = Read32(data + 30);

    h.colourOffset = DWORD(kBitmapFileHeaderSize + h.infoSize);
    if (h.compression == 3) {
        // The masks follow a 40-byte header, or sit inside a longer one at the same place.
        if (h.infoSize == 40) h.colourOffset += 12;
        if (kBitmapHeadersSize + 12 > size) return 1;
        for (int i = 0; i < 3; ++i) h.masks[i] = Read32(data + kBitmapHeadersSize + 4 * i);
    }
    if (h.bitCount <= 8) {
        const DWORD full = 1u << h.bitCount;
        const DWORD used = Read32(data + 46);
        h.colourCount = used == 0 || used > full ? full : used;
        if (std::uint64_t(h.colourOffset) + std::uint64_t(h.colourCount) * 4 > size) return 1;
    }

    if (h.pixelOffset > size) return 1;
    const std::uint64_t rowSize = (std::uint64_t(h.width) * h.bitCount + 31) / 32 * 4;
    if (h.compression == 0 || h.compression == 3) {
        if (h.pixelOffset + rowSize * std::uint64_t(h.height) > size) return 1;
    }
    h.rowSize = DWORD(rowSize);
    out = h;
    return 0;
}

const ImageDecoder kBmpDecoder = {"bmp", IsBitmap, GetBitmapInfo, GetBitmap};

} // namespace Platform
