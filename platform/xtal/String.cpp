/*
 * Counts the characters of raw text: a lead byte and the byte after it count once, and a lone lead
 * byte at the end counts alone.
 */
#include "platform/xtal/String.h"

#include <functional>

namespace xtal {


std::size_t characterCount(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i, ++n) {
        if (isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ++i;
    }
    return n;
}

} // namespace xtal
