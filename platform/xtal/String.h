// Immutable byte strings (Shift-JIS text is kept as raw bytes).
#pragma once

#include "platform/xtal/Value.h"

#include <string>
#include <string_view>

namespace xtal {

class String : public Object {
public:
    explicit String(std::string s) : Object(ObjType::String), s_(std::move(s)) {}
    const std::string& str() const { return s_; }
    // Computed on first use: strings built by appending are rarely hashed.
    std::size_t hash() const {
        if (!hashed_) {
            hash_ = std::hash<std::string>()(s_);
            hashed_ = true;
        }
        return hash_;
    }
    // Appends in place. Only for a string nobody else can see (its one reference is the
    // variable being appended to), so it still looks immutable to scripts.
    void appendUnshared(std::string_view more) {
        std::size_t room = s_.capacity();
        admit(growthBytes(s_, more.size()));
        s_ += more;
        hashed_ = false;
        if (s_.capacity() != room) recount();
    }
    std::size_t heldBytes() const override {
        return s_.capacity() > 15 ? s_.capacity() + 1 : 0; // short texts live in the object
    }

private:
    std::string s_;
    mutable std::size_t hash_ = 0;
    mutable bool hashed_ = false;
};

// True when b is a Shift-JIS lead byte (its next byte belongs to the same character).
inline bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Number of characters (a lead byte and its trail byte count as one).
std::size_t characterCount(std::string_view s);

} // namespace xtal
