// Immutable byte strings (Shift-JIS text is kept as raw bytes).
#pragma once

#include "platform/xtal/Value.h"

#include <string>
#include <string_view>

namespace xtal {

class String : public Object {
public:
    explicit String(std::string s);
    const std::string& str() const { return s_; }
    std::size_t hash() const { return hash_; }

private:
    std::string s_;
    std::size_t hash_;
};

// True when b is a Shift-JIS lead byte (its next byte belongs to the same character).
inline bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Number of characters (a lead byte and its trail byte count as one).
std::size_t characterCount(std::string_view s);

} // namespace xtal
