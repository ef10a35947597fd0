#include "platform/DebugOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <sys/uio.h>
#include <unistd.h>
#include <string_view>

namespace {

// The bytes around an AsIs part: neither ever stands in CP932 text, as a lead byte or a trail
// byte.
constexpr char kAsIsOpen = '\xFD';
constexpr char kAsIsClose = '\xFE';

std::string ConvertPlain(const std::string& text) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return text;
    std::string out;
    out.reserve(text.size() * 3 / 2 + 8);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof(buffer);
        size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // An invalid or cut sequence: replace one byte and go on.
            out.push_back('?');
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string ConvertCp932ToUtf8(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find(kAsIsOpen, at);
        out += ConvertPlain(text.substr(at, open == std::string::npos ? open : open - at));
        if (open == std::string::npos) break;
        // A message cut short may have lost the closing mark.
        std::size_t close = text.find(kAsIsClose, open + 1);
        if (close == std::string::npos) close = text.size();
        const std::string part = text.substr(open + 1, close - open - 1);
        out += Platform::IsUtf8(part) ? part : ConvertPlain(part);
        at = close + 1;
    }
    return out;
}

bool Platform::IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        char32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (text.size() - i - 1 < extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            code = (code << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string Platform::AsIs(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += kAsIsOpen;
    for (char c : text) out += c == kAsIsOpen || c == kAsIsClose ? '?' : c;
    out += kAsIsClose;
    return out;
}

void OutputDebugStringA(const char* text) {
    if (!text) return;
    // ASCII needs no conversion, nor any memory: a line about memory running out gets out.
    std::size_t length = 0;
    while (text[length] != '\0' && static_cast<unsigned char>(text[length]) < 0x80) ++length;
    if (text[length] == '\0') {
        const char newline = '\n';
        iovec parts[] = {
            {const_cast<char*>(text), length},
            {const_cast<char*>(&newline), length > 0 && text[length - 1] == '\n' ? 0u : 1u}};
        std::fflush(stderr);
        const ssize_t written = writev(STDERR_FILENO, parts, 2);
        (void)written;
        return;
    }
    std::string line = ConvertCp932ToUtf8(text);
    if (line.empty() || line.back() != '\n') line.push_back('\n');
    // One write per message, so that concurrent messages do not interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

namespace {

// Text in UTF-16 of the byte order whose high byte comes second (little) or first, without a
// byte-order mark and whatever its characters: Shift-JIS and UTF-8 text holds no NUL byte, nor
// a 0x0A byte but its line feeds, while the line ends of UTF-16 text are units 0x000A and
// 0x000D. So: no unit is 0x0000 (NUL padding), at least two NUL bytes (one alone may be a stray
// byte in Shift-JIS text), and line-end units not outnumbered by the other 0x0A bytes (the line
// feeds of Shift-JIS text beside no NUL byte, or characters such as U+4E0A). A lone last byte
// is no unit.
bool ReadsAsUnits(std::string_view text, bool little) {
    std::size_t nuls = 0;
    std::size_t lineEnds = 0;
    std::size_t otherLineFeeds = 0;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const auto first = static_cast<unsigned char>(text[i]);
        const auto second = static_cast<unsigned char>(text[i + 1]);
        const unsigned high = little ? second : first;
        const unsigned low = little ? first : second;
        if (high == 0 && low == 0) return false;
        nuls += (high == 0 ? 1 : 0) + (low == 0 ? 1 : 0);
        if (high == 0 && (low == 0x0A || low == 0x0D))
            ++lineEnds;
        else
            otherLineFeeds += (high == 0x0A ? 1 : 0) + (low == 0x0A ? 1 : 0);
    }
    return nuls >= 2 && lineEnds > 0 && lineEnds >= otherLineFeeds;
}

} // namespace

bool Platform::IsUtf16(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() >= 2 &&
        ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)))
        return true;
    const std::size_t pairs = std::min<std::size_t>(text.size() / 2, 256);
    std::size_t first = 0;
    std::size_t second = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        const bool low = byte(2 * i) == 0;
        const bool high = byte(2 * i + 1) == 0;
        first += low && !high ? 1 : 0;
        second += high && !low ? 1 : 0;
    }
    if (pairs > 0 && std::max(first, second) * 4 >= pairs) return true;
    return ReadsAsUnits(text, true) || ReadsAsUnits(text, false);
}
