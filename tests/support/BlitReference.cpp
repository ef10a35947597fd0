#include "BlitReference.h"

#include <algorithm>
#include <vector>

namespace BlitReference {

namespace {

// Type numbers as the pixel-type table gives them.
enum {
    PAL8 = 2,
    RGB565 = 3,
    RGB555 = 4,
    RGB888 = 5,
    BGR888 = 6,
    XRGB8888 = 7,
    XBGR8888 = 8,
    RGB565A4 = 10,
    RGB555A4 = 11,
    ARGB8888 = 12,
    ABGR8888 = 13,
};

struct Colour {
    int r, g, b;
    int alphaBits; // 0 none, 4 or 8
    int a;
};

// Field (shift, width) of each channel within a 16-bit word.
struct Fields16 {
    int rShift, rBits, gShift, gBits, bShift, bBits;
};
constexpr Fields16 k565{11, 5, 5, 6, 0, 5};
constexpr Fields16 k555{10, 5, 5, 5, 0, 5};

// Byte positions of red, green, blue and the fourth byte (-1: none).
struct Bytes {
    int r, g, b, fourth;
};

bool Is16(int t) {
    return t == RGB565 || t == RGB555 || t == RGB565A4 || t == RGB555A4;
}
const Fields16& FieldsOf(int t) {
    return (t == RGB565 || t == RGB565A4) ? k565 : k555;
}
Bytes BytesOf(int t) {
    switch (t) {
    case RGB888:
        return {2, 1, 0, -1};
    case BGR888:
        return {0, 1, 2, -1};
    case XRGB8888:
    case ARGB8888:
        return {2, 1, 0, 3};
    default:
        return {0, 1, 2, 3}; // XBGR8888, ABGR8888
    }
}

// A field of `bits` bits moved into the top of a byte, low bits zero.
int Widen(int v, int bits) {
    return (v << (8 - bits)) & 0xFF;
}
int Narrow(int v, int bits) {
    return v >> (8 - bits);
}

Colour Decode(int t, const std::uint8_t* p) {
    Colour c{};
    if (Is16(t)) {
        const int w = p[0] | p[1] << 8;
        const Fields16& f = FieldsOf(t);
        c.r = Widen((w >> f.rShift) & ((1 << f.rBits) - 1), f.rBits);
        c.g = Widen((w >> f.gShift) & ((1 << f.gBits) - 1), f.gBits);
        c.b = Widen((w >> f.bShift) & ((1 << f.bBits) - 1), f.bBits);
        if (t == RGB565A4 || t == RGB555A4) c.alphaBits = 4, c.a = p[2];
        return c;
    }
    const Bytes b = BytesOf(t);
    c.r = p[b.r];
    c.g = p[b.g];
    c.b = p[b.b];
    if (t == ARGB8888 || t == ABGR8888) c.alphaBits = 8, c.a = p[3];
    return c;
}

void Encode(const Colour& c, int t, std::uint8_t* p) {
    if (Is16(t)) {
        const Fields16& f = FieldsOf(t);
        const int w = Narrow(c.r, f.rBits) << f.rShift | Narrow(c.g, f.gBits) << f.gShift |
                      Narrow(c.b, f.bBits) << f.bShift;
        p[0] = std::uint8_t(w);
        p[1] = std::uint8_t(w >> 8);
        if (t == RGB565A4 || t == RGB555A4) {
            // 4-bit alpha: opaque 15, from 4 bits its low nibble, from 8 bits its top nibble.
            p[2] = std::uint8_t(c.alphaBits == 0 ? 15 : c.alphaBits == 4 ? c.a % 16 : c.a / 16);
        }
        return;
    }
    const Bytes b = BytesOf(t);
    p[b.r] = std::uint8_t(c.r);
    p[b.g] = std::uint8_t(c.g);
    p[b.b] = std::uint8_t(c.b);
    if (t == XRGB8888 || t == XBGR8888) p[3] = 0;
    if (t == ARGB8888 || t == ABGR8888)
        p[3] = std::uint8_t(c.alphaBits == 0 ? 255 : c.alphaBits == 4 ? (c.a * 16) % 256 : c.a);
}

long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The source offset that each destination offset of an unclipped stretch from s to d reads:
// the stepper run literally. The error starts at -d - 1; per destination pixel it grows by
// s mod d, and when it reaches 0 the source advances one more and the error drops by d; the
// pixel is read, then the source advances by s div d.
std::vector<long long> StepperColumns(long long s, long long d) {
    std::vector<long long> out(std::size_t(d > 0 ? d : 0));
    long long error = -d - 1, at = 0;
    for (long long k = 0; k < d; ++k) {
        error += s % d;
        if (error >= 0) {
            ++at;
            error -= d;
        }
        out[std::size_t(k)] = at;
        at += s / d;
    }
    return out;
}

} // namespace

int Surface::BytesPerPixel(int type) {
    switch (type) {
    case PAL8:
        return 1;
    case RGB565:
    case RGB555:
        return 2;
    case RGB888:
    case BGR888:
        return 3;
    case XRGB8888:
    case XBGR8888:
    case RGB565A4:
    case RGB555A4:
    case ARGB8888:
    case ABGR8888:
        return 4;
    default:
        return 0;
    }
}

void CopyPixel(int st, const std::uint8_t* s, int dt, std::uint8_t* d, const PaletteMap& palette) {
    if (dt == PAL8) {
        *d = palette((s[0] | s[1] << 8) & 0x7FFF);
        return;
    }
    if (st == dt) {
        // Same type: the pixel moves unchanged; the spare byte of the 4-bit alpha types stays.
        const int n = (st == RGB565A4 || st == RGB555A4) ? 3 : Surface::BytesPerPixel(st);
        std::copy(s, s + n, d);
        return;
    }
    if ((st == RGB565 && dt == RGB565A4) || (st == RGB555 && dt == RGB555A4)) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = 15;
        return;
    }
    Encode(Decode(st, s), dt, d);
}

std::uint32_t PackKey(std::uint32_t key, int st, int dt) {
    const std::uint8_t a = key >> 24, r = key >> 16, g = key >> 8, b = key;
    std::uint8_t px[4] = {0, 0, 0, 0};
    Colour c{r, g, b, 0, 0};
    switch (st) {
    case RGB565A4:
    case RGB555A4:
        Encode(c, st == RGB565A4 ? RGB565 : RGB555, px);
        px[2] = a >> 4;
        break;
    case ARGB8888:
    case ABGR8888:
        Encode(c, st == ARGB8888 ? XRGB8888 : XBGR8888, px);
        px[3] = dt == st ? 0xFF : a;
        break;
    default:
        Encode(c, st, px);
        break;
    }
    return px[0] | px[1] << 8 | px[2] << 16 | std::uint32_t(px[3]) << 24;
}

bool IsKey(int st, const std::uint8_t* s, std::uint32_t k) {
    const std::uint8_t kb[4] = {std::uint8_t(k), std::uint8_t(k >> 8), std::uint8_t(k >> 16),
                                std::uint8_t(k >> 24)};
    int n = 3; // colour bytes of the 24-bit types and of ARGB8888 and ABGR8888
    if (Is16(st)) n = 2;
    if (st == XRGB8888 || st == XBGR8888) n = 4;
    return std::equal(s, s + n, kb);
}

void Blit(const Surface& src, Surface& dst, const Request& req,
          const std::function<void(const std::uint8_t*, std::uint8_t*)>& op) {
    long long sl = 0, st = 0, sr = src.width, sb = src.height;
    if (req.srcRect) {
        sl = std::max<long long>(req.srcRect->left, 0);
        st = std::max<long long>(req.srcRect->top, 0);
        sr = std::min<long long>(req.srcRect->right, src.width);
        sb = std::min<long long>(req.srcRect->bottom, src.height);
    }
    if (sl >= sr || st >= sb) return;
    const long long sw = sr - sl, sh = sb - st;
    const long long w = req.dstSize ? req.dstSize->cx : sw;
    const long long h = req.dstSize ? req.dstSize->cy : sh;
    if (w <= 0 || h <= 0) return;
    long long x = req.dstPos ? req.dstPos->x : 0, y = req.dstPos ? req.dstPos->y : 0;
    const int bp = (req.basePoint >= 0 && req.basePoint <= 8) ? req.basePoint : 0;
    const int col = bp % 3, row = bp / 3; // 0 left/top, 1 middle, 2 right/bottom
    x -= col == 0 ? 0 : col == 1 ? FloorDiv(w, 2) : w;
    y -= row == 0 ? 0 : row == 1 ? FloorDiv(h, 2) : h;
    long long cl = 0, ct = 0, cr = dst.width, cb = dst.height;
    if (req.dstClip) {
        cl = std::max<long long>(req.dstClip->left, 0);
        ct = std::max<long long>(req.dstClip->top, 0);
        cr = std::min<long long>(req.dstClip->right, dst.width);
        cb = std::min<long long>(req.dstClip->bottom, dst.height);
    }
    const std::vector<long long> columns = StepperColumns(sw, w), rows = StepperColumns(sh, h);
    for (long long dy = std::max(y, ct); dy < std::min(y + h, cb); ++dy) {
        const long long sy = st + rows[std::size_t(dy - y)];
        for (long long dx = std::max(x, cl); dx < std::min(x + w, cr); ++dx) {
            const long long sx = sl + columns[std::size_t(dx - x)];
            op(src.Pixel(int(sx), int(sy)), dst.Pixel(int(dx), int(dy)));
        }
    }
}

namespace {

// The colour of a pixel at its own channel widths (5, 6 or 8 bits), its alpha (-1: none) and
// the bits outside colour and alpha that a write may have to keep.
struct Channels {
    int c[3]; // red, green, blue
    int alpha;
};

int Top(int type, int channel) {
    if (!Is16(type)) return 255;
    return channel == 1 && (type == RGB565 || type == RGB565A4) ? 63 : 31;
}

Channels ReadChannels(int t, const std::uint8_t* p) {
    Channels ch{};
    ch.alpha = -1;
    if (Is16(t)) {
        const int w = p[0] | p[1] << 8;
        const Fields16& f = FieldsOf(t);
        ch.c[0] = (w >> f.rShift) & ((1 << f.rBits) - 1);
        ch.c[1] = (w >> f.gShift) & ((1 << f.gBits) - 1);
        ch.c[2] = (w >> f.bShift) & ((1 << f.bBits) - 1);
        if (t == RGB565A4 || t == RGB555A4) ch.alpha = p[2];
        return ch;
    }
    const Bytes b = BytesOf(t);
    ch.c[0] = p[b.r];
    ch.c[1] = p[b.g];
    ch.c[2] = p[b.b];
    if (t == ARGB8888 || t == ABGR8888) ch.alpha = p[3];
    return ch;
}

bool HasAlpha(int t) {
    return t == RGB565A4 || t == RGB555A4 || t == ARGB8888 || t == ABGR8888;
}

} // namespace

void SaturatePixel(int kind, int st, const std::uint8_t* s, int dt, std::uint8_t* d, int rate) {
    const bool add = kind % 2 == 0;
    const bool byRate = kind >= 6;
    rate &= 0xFF;
    Channels src = ReadChannels(st, s);
    const bool a4 = st == RGB565A4 || st == RGB555A4;
    // The factor every source channel is scaled by: fifteenths (a level) for 16-bit sources,
    // 255ths for byte channels; 15 and 255 leave it whole.
    int factor = Is16(st) ? 15 : 255;
    if (byRate) {
        if (a4)
            factor = (rate * 16 * (src.alpha & 15) / 255) >> 4;
        else if (Is16(st))
            factor = rate >> 4;
        else if (src.alpha >= 0)
            factor = rate * src.alpha / 255;
        else
            factor = rate;
    } else if (HasAlpha(st) && !HasAlpha(dt)) {
        factor = a4 ? (src.alpha & 15) : src.alpha;
    }
    for (int& v : src.c) v = v * factor / (Is16(st) ? 15 : 255);

    Channels dst = ReadChannels(dt, d);
    for (int i = 0; i < 3; ++i) {
        const int v = add ? dst.c[i] + src.c[i] : dst.c[i] - src.c[i];
        dst.c[i] = std::clamp(v, 0, Top(dt, i));
    }
    if (Is16(dt)) {
        const Fields16& f = FieldsOf(dt);
        int w = dst.c[0] << f.rShift | dst.c[1] << f.gShift | dst.c[2] << f.bShift;
        // An RGB555 destination keeps its bit 15 (the source's is ignored); the colour word of
        // an RGB555A4 pixel is written packed, bit 15 clear.
        if (dt == RGB555) w |= d[1] & 0x80 ? 0x8000 : 0;
        d[0] = std::uint8_t(w);
        d[1] = std::uint8_t(w >> 8);
        return;
    }
    const Bytes b = BytesOf(dt);
    d[b.r] = std::uint8_t(dst.c[0]);
    d[b.g] = std::uint8_t(dst.c[1]);
    d[b.b] = std::uint8_t(dst.c[2]);
    if (dt == ARGB8888 || dt == ABGR8888) d[3] = 255;
    // Unscaled kinds on two surfaces of one X type combine the X bytes too, modulo 256.
    if ((dt == XRGB8888 || dt == XBGR8888) && st == dt && !byRate)
        d[3] = std::uint8_t(add ? d[3] + s[3] : d[3] - s[3]);
}

} // namespace BlitReference
