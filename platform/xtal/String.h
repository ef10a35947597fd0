// Immutable byte strings (Shift-JIS text is kept as raw bytes).
#pragma once

#include "platform/xtal/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace xtal {

// Number of characters (a lead byte and its trail byte count as one).
std::size_t characterCount(std::string_view s);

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
    bool hashKnown() const { return hashed_; }
    // Same text: the same object, or the same bytes (told apart by their hashes first when
    // both are known).
    bool sameText(const String& o) const {
        if (this == &o) return true;
        if (s_.size() != o.s_.size() || (hashed_ && o.hashed_ && hash_ != o.hash_)) return false;
        return s_ == o.s_;
    }
    // Characters (characterCount), counted on first use and kept.
    bool lengthKnown() const { return length_ != Unknown; }
    std::size_t length() const {
        if (length_ != Unknown) return length_;
        std::size_t n = characterCount(s_);
        if (n < Unknown) length_ = static_cast<std::uint32_t>(n);
        return n;
    }
    // Appends in place. Only for a string nobody else can see (its one reference is the
    // variable being appended to), so it still looks immutable to scripts.
    void appendUnshared(std::string_view more) {
        std::size_t room = s_.capacity();
        admit(growthBytes(s_, more.size()));
        s_ += more;
        hashed_ = false;
        length_ = Unknown;
        if (s_.capacity() != room) recount();
    }
    std::size_t heldBytes() const override {
        return s_.capacity() > 15 ? s_.capacity() + 1 : 0; // short texts live in the object
    }

private:
    std::string s_;
    mutable std::size_t hash_ = 0;
    mutable bool hashed_ = false;
    static constexpr std::uint32_t Unknown = UINT32_MAX;
    mutable std::uint32_t length_ = Unknown;
};

// True when b is a Shift-JIS lead byte (its next byte belongs to the same character).
inline bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace xtal
