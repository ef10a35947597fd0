/*
 * Reversible byte scrambling with a process-wide one-byte key: Encode swaps each byte's halves and
 * then XORs the key, and Decode applies the same steps in reverse.
 */
#include "engine/base/Scramble.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Tamberlo {

namespace {

int KeyFromEnvironment() {
    const char* text = std::getenv("ARCBOLT_SCRAMBLE_KEY");
    if (!text || !*text) return CScramble::DEFAULT_KEY;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex or leading-0 octal, e.g. "0x1F" gives 31; trailing text or a
    // value above 0xFF falls back to the default.
    const unsigned long value = std::strtoul(text, &end, 0);
    if (*end != '\0' || value > 0xFF) return CScramble::DEFAULT_KEY;
    return static_cast<int>(value);
}

std::atomic<int>& Key() {
    // The environment is read once, on first use; SetKey then replaces the key for every thread.
    static std::atomic<int> key{KeyFromEnvironment()};
    return key;
}

BYTE SwapHalves(BYTE b) {
    // e.g. 0x3C: 0x3C0 | 0x3 is 0x3C3, and the cast keeps 0xC3.
    return static_cast<BYTE>((b << 4) | (b >> 4));
}

} // namespace

BYTE CScramble::GetKey() {
    return static_cast<BYTE>(Key().load());
}

void CScramble::SetKey(BYTE key) {
    Key().store(key);
}

bool CScramble::HasMagic(const BYTE* data, std::size_t size) {
    return data && size >= MAGIC_SIZE && std::memcmp(data, MAGIC, MAGIC_SIZE) == 0;
}

void CScramble::Encode(BYTE* data, std::size_t size, BYTE key) {
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<BYTE>(SwapHalves(data[i]) ^ key);
}

void CScramble::Decode(BYTE* data, std::size_t size, BYTE key) {
    for (std::size_t i = 0; i < size; ++i) data[i] = SwapHalves(static_cast<BYTE>(data[i] ^ key));
}

} // namespace Tamberlo
