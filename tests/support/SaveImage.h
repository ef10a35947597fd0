// The save file's bytes built from its documented layout, independently of the game's code.
#pragma once

#include <cstdint>
#include <string>

namespace TestSupport {

inline void PutInt32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

struct SSaveFields {
    std::int32_t reserved = 1;
    std::uint8_t fullScreen = 1;
    std::int32_t bpp = 32, attack = 4, jump = 5, pause = 6, music = 80, se = 80;
};

// Header fields, then 30 ranking entries of ten ints; entry i's first field is firstField(i).
inline std::string SaveImage(const SSaveFields& f = {}, std::int32_t (*firstField)(int) = nullptr) {
    std::string out;
    PutInt32(out, f.reserved);
    out.push_back(static_cast<char>(f.fullScreen));
    for (std::int32_t v : {f.bpp, f.attack, f.jump, f.pause, f.music, f.se}) PutInt32(out, v);
    for (int e = 0; e < 30; ++e) {
        const std::int32_t entry[10] = {
            firstField ? firstField(e) : 359999, 0, 0, 0, 29, 4, 2010, 0, 0, 0};
        for (std::int32_t v : entry) PutInt32(out, v);
    }
    return out;
}

} // namespace TestSupport
