// The player's settings and ranking table, stored as the 1229-byte image of Serialize.
#pragma once

#include "engine/base/Serializer.h"
#include "game/game/RankingTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ArcBolt::Game {

class CSaveData : public Tamberlo::ISerializable {
public:
    static constexpr int kStoredSize = 29 + CRankingTable::kStoredSize;
    static constexpr std::int32_t kReserved = 1;
    static constexpr int kDefaultBitsPerPixel = 32;
    static constexpr int kDefaultAttackPad = 4;
    static constexpr int kDefaultJumpPad = 5;
    static constexpr int kDefaultPausePad = 6;
    static constexpr int kDefaultLevel = 80;
    static constexpr int kMaxLevel = 100;
    // Pad codes below this are stick directions; buttons start here.
    static constexpr int kFirstButtonCode = 4;

    void Serialize(Tamberlo::CSerialStream& stream) override;

    // The stored image.
    std::vector<std::uint8_t> ToBytes();
    // Takes the fields from a stored image: false, changing nothing, when it holds fewer
    // than kStoredSize bytes or its reserved word is not 1. Later bytes are ignored.
    bool FromBytes(const std::uint8_t* data, std::size_t size);

    // Puts every field in its valid range: bits per pixel 16 or 32 (else 32), each pad code
    // a button of a joystick with buttonCount buttons (else its default), levels 0 to 100.
    // Answers whether anything changed.
    bool Sanitize(int buttonCount);

    std::int32_t reserved = kReserved;
    bool fullScreen = true;
    std::int32_t bitsPerPixel = kDefaultBitsPerPixel;
    std::int32_t attackPad = kDefaultAttackPad;
    std::int32_t jumpPad = kDefaultJumpPad;
    std::int32_t pausePad = kDefaultPausePad;
    std::int32_t musicLevel = kDefaultLevel;
    std::int32_t seLevel = kDefaultLevel;
    // Chosen on the title; not stored.
    std::int32_t difficulty = 0;
    CRankingTable ranking;
};

} // namespace ArcBolt::Game
