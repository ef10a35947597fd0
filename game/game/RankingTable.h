// The ranking table kept in the save file: three groups of ten entries of ten ints each.
#pragma once

#include "engine/base/Serializer.h"

#include <array>
#include <cstdint>

namespace ArcBolt::Game {

class CRankingEntry : public Tamberlo::ISerializable {
public:
    static constexpr int kFieldCount = 10;
    // Fields 4 to 6 hold a date (day, month, year).
    static constexpr std::array<std::int32_t, kFieldCount> kDefaults = {359999, 0,    0, 0, 29,
                                                                        4,      2010, 0, 0, 0};

    CRankingEntry() : fields(kDefaults) {}
    void Serialize(Tamberlo::CSerialStream& stream) override;

    std::array<std::int32_t, kFieldCount> fields;
};

class CRankingTable : public Tamberlo::ISerializable {
public:
    static constexpr int kGroups = 3;
    static constexpr int kEntriesPerGroup = 10;
    static constexpr int kEntryCount = kGroups * kEntriesPerGroup;
    static constexpr int kStoredSize = kEntryCount * CRankingEntry::kFieldCount * 4;

    void Serialize(Tamberlo::CSerialStream& stream) override;

    // Entry i of group g; out-of-range indexes throw CIndexOutOfBoundsException.
    CRankingEntry& GetEntry(int group, int i);

    std::array<CRankingEntry, kEntryCount> entries;
};

} // namespace ArcBolt::Game
