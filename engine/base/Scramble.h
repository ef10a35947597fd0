// The scrambled-file form: the magic "DPK1", then every data byte with its two 4-bit halves
// exchanged and combined by XOR with the scrambling key.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

namespace Tamberlo {

class CScramble {
public:
    static constexpr char MAGIC[4] = {'D', 'P', 'K', '1'};
    static constexpr std::size_t MAGIC_SIZE = 4;
    // The key used unless the environment variable ARCBOLT_SCRAMBLE_KEY gives another
    // (0-255, decimal or 0x-prefixed hexadecimal).
    static constexpr BYTE DEFAULT_KEY = 0x6C;

    static BYTE GetKey();
    static void SetKey(BYTE key);

    // Do the first four of size bytes hold the magic?
    static bool HasMagic(const BYTE* data, std::size_t size);
    // Data bytes to stored bytes and back, in place.
    static void Encode(BYTE* data, std::size_t size, BYTE key);
    static void Decode(BYTE* data, std::size_t size, BYTE key);
};

} // namespace Tamberlo
