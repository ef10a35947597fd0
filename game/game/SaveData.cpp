/*
 * Keeps the player's settings and ranking as one serial-stream image. Serialize fixes the field
 * order used both to store and to read. ToBytes stores through it, and FromBytes checks the length
 * and the leading reserved word before reading into a copy. Sanitize forces the settings into the
 * game's ranges and is separate from loading.
 */
#include "game/game/SaveData.h"

#include <algorithm>

namespace ArcBolt::Game {

// The order here is the stored layout in both directions; difficulty is left out, so it is never
// saved.
void CSaveData::Serialize(Tamberlo::CSerialStream& stream) {
    stream.SerializeInt(reserved).SerializeBool(fullScreen);
    stream.SerializeInt(bitsPerPixel).SerializeInt(attackPad).SerializeInt(jumpPad);
    stream.SerializeInt(pausePad).SerializeInt(musicLevel).SerializeInt(seLevel);
    stream.SerializeObject(ranking);
}

std::vector<std::uint8_t> CSaveData::ToBytes() {
    Tamberlo::CSerialStream stream;
    stream.SerializeObject(*this);
    return stream.GetBuffer();
}

bool CSaveData::FromBytes(const std::uint8_t* data, std::size_t size) {
    if (!data || size < static_cast<std::size_t>(kStoredSize)) return false;
    // The reserved word is read little-endian, so bytes 01 00 00 00 give 1.
    const std::int32_t word = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24);
    if (word != kReserved) return false;
    Tamberlo::CSerialStream stream;
    // Only the first kStoredSize bytes go in, so trailing bytes never reach the reader.
    stream.GetBuffer().assign(data, data + kStoredSize);
    stream.SetStoringFlag(false);
    // Read into a copy so a stream failure could never leave half the fields changed.
    CSaveData loaded(*this);
    stream.SerializeObject(loaded);
    if (stream.IsFailed()) return false;
    *this = loaded;
    return true;
}

bool CSaveData::Sanitize(int buttonCount) {
    const CSaveData before(*this);
    if (bitsPerPixel != 16 && bitsPerPixel != 32) bitsPerPixel = kDefaultBitsPerPixel;
    const auto pad = [buttonCount](std::int32_t& code, std::int32_t fallback) {
        // Valid codes run from kFirstButtonCode for buttonCount codes: with 8 buttons that is 4 to
        // 11. A negative count leaves no valid code, so every pad falls back.
        if (code < kFirstButtonCode || code >= kFirstButtonCode + std::max(buttonCount, 0))
            code = fallback;
    };
    pad(attackPad, kDefaultAttackPad);
    pad(jumpPad, kDefaultJumpPad);
    pad(pausePad, kDefaultPausePad);
    musicLevel = std::clamp<std::int32_t>(musicLevel, 0, kMaxLevel);
    seLevel = std::clamp<std::int32_t>(seLevel, 0, kMaxLevel);
    // Only the fields this method can change are compared.
    return before.bitsPerPixel != bitsPerPixel || before.attackPad != attackPad ||
           before.jumpPad != jumpPad || before.pausePad != pausePad ||
           before.musicLevel != musicLevel || before.seLevel != seLevel;
}

} // namespace ArcBolt::Game
