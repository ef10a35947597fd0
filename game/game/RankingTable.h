// The ranking table kept in the save file: three groups of ten entries of ten ints each.
#pragma once

#include "engine/base/Serializer.h"

#include <array>
#include <cstdint>

namespace ArcBolt::Game {

class CRankingEntry : public Tamberlo::ISerializable {
public:
    static constexpr int kFieldCount = 10;
    // Field 0 holds the clear time in hundredths of a second (the default is 59:59.99, the
    // largest time shown); fields 4 to 6 hold a date (day, month, year).
    static constexpr int kTime = 0;
    static constexpr int kDay = 4;
    static constexpr int kMonth = 5;
    static constexpr int kYear = 6;
    static constexpr std::int32_t kMaxTime = 359999;
    static constexpr std::array<std::int32_t, kFieldCount> kDefaults = {359999, 0,    0, 0, 29,
                                                                        4,      2010, 0, 0, 0};
    // The years a date can have: the clock's first, and the last shown in four digits.
    static constexpr int kFirstYear = 1970;
    static constexpr int kLastYear = 9999;

    CRankingEntry() : fields(kDefaults) {}
    void Serialize(Tamberlo::CSerialStream& stream) override;

    // Whether the game can have written it: a time of 0 to kMaxTime, a real date from
    // kFirstYear to kLastYear, and 0 in the other fields (the defaults are such an entry).
    bool IsWritable() const;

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
    const CRankingEntry& GetEntry(int group, int i) const;

    // Enters a time (hundredths of a second, capped at kMaxTime) and a date into the group's
    // ten, which stay sorted by time: the new entry goes after those of the same or a better
    // time, and the tenth drops. Answers its rank 0..9, or -1 when it is not better than the
    // tenth, the date is no real date of kFirstYear to kLastYear or the group is out of range
    // (nothing changes then).
    int Insert(int group, std::int32_t time, int day, int month, int year);

    // Keeps only what Insert can have made: drops the entries that are not IsWritable and
    // puts each group's others in time order (the same times in their order), default
    // entries after them. Answers how many it dropped.
    int DropUnwritable();

    std::array<CRankingEntry, kEntryCount> entries;
};

} // namespace ArcBolt::Game
