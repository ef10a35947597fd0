/*
 * Turns Shift-JIS bytes into code points by looking up each single byte or lead/trail pair in a
 * table that iconv fills once. Table() builds it as a function-local static, so the first
 * DecodeCp932 call pays for every conversion and later calls only index arrays. Without an iconv
 * CP932 converter, only bytes below 0x80 map to themselves and all else reads as 0xFFFD.
 */
#include "platform/Cp932Decoder.h"

#include <iconv.h>

namespace {

constexpr char32_t kBad = 0xFFFD;

bool IsTrailByte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Code points of every single byte and every lead/trail pair, made once through iconv.
struct Cp932Table {
    char32_t single[256];
    // Lead bytes run 0x81 to 0xFC, so only rows 1 to 124 are filled and row 0 stays unused.
    char32_t pair[128][256]; // indexed by (lead - 0x80) and trail

    Cp932Table() {
        for (auto& c : single) c = kBad;
        for (auto& row : pair)
            for (auto& c : row) c = kBad;
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            for (int i = 0; i < 0x80; ++i) single[i] = char32_t(i);
            return;
        }
        auto convert = [cd](const char* bytes, std::size_t n) -> char32_t {
            // Resets the conversion state so that no earlier byte affects this one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char* in = const_cast<char*>(bytes);
            std::size_t inLeft = n;
            unsigned char outBuf[8];
            char* out = reinterpret_cast<char*>(outBuf);
            std::size_t outLeft = sizeof outBuf;
            // Only a result that uses all the input and yields exactly one 4-byte unit is kept;
            // anything else stays kBad.
            if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
                inLeft != 0 || sizeof outBuf - outLeft != 4)
                return kBad;
            return char32_t(outBuf[0]) | char32_t(outBuf[1]) << 8 | char32_t(outBuf[2]) << 16 |
                   char32_t(outBuf[3]) << 24;
        };
        for (int c = 0; c < 256; ++c) {
            // Lead bytes keep kBad here, since DecodeCp932 never looks them up alone.
            if (IsCp932LeadByte(static_cast<unsigned char>(c))) continue;
            char b = static_cast<char>(c);
            single[c] = convert(&b, 1);
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
                char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                pair[lead - 0x80][trail] = convert(b, 2);
            }
        }
        iconv_close(cd);
    }
};

const Cp932Table& Table() {
    static const Cp932Table table;
    return table;
}

} // namespace

std::vector<Cp932Char> DecodeCp932(const char* text, std::size_t size) {
    const Cp932Table& table = Table();
    std::vector<Cp932Char> out;
    out.reserve(size);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < size;) {
        unsigned char c = p[i];
        if (IsCp932LeadByte(c)) {
            if (i + 1 < size && IsTrailByte(p[i + 1])) {
                out.push_back({table.pair[c - 0x80][p[i + 1]], 2});
                i += 2;
            } else {
                // Only the lead byte is used up, so for 0x82 0x20 the 0x20 is decoded on its own
                // next.
                out.push_back({kBad, 1});
                ++i;
            }
            continue;
        }
        out.push_back({table.single[c], 1});
        ++i;
    }
    return out;
}
