#include "game/game/RankingTable.h"

#include "engine/base/Exception.h"

#include <algorithm>

namespace ArcBolt::Game {

void CRankingEntry::Serialize(Tamberlo::CSerialStream& stream) {
    for (std::int32_t& field : fields) stream.SerializeInt(field);
}

void CRankingTable::Serialize(Tamberlo::CSerialStream& stream) {
    for (CRankingEntry& entry : entries) stream.SerializeObject(entry);
}

CRankingEntry& CRankingTable::GetEntry(int group, int i) {
    if (group < 0 || group >= kGroups || i < 0 || i >= kEntriesPerGroup)
        throw Tamberlo::DTL::CIndexOutOfBoundsException();
    return entries[static_cast<std::size_t>(group * kEntriesPerGroup + i)];
}

const CRankingEntry& CRankingTable::GetEntry(int group, int i) const {
    return const_cast<CRankingTable*>(this)->GetEntry(group, i);
}

int CRankingTable::Insert(int group, std::int32_t time, int day, int month, int year) {
    if (group < 0 || group >= kGroups) return -1;
    time = std::clamp(time, 0, CRankingEntry::kMaxTime);
    int rank = 0;
    while (rank < kEntriesPerGroup && GetEntry(group, rank).fields[CRankingEntry::kTime] <= time)
        ++rank;
    if (rank == kEntriesPerGroup) return -1;
    for (int i = kEntriesPerGroup - 1; i > rank; --i)
        GetEntry(group, i).fields = GetEntry(group, i - 1).fields;
    CRankingEntry entry;
    entry.fields[CRankingEntry::kTime] = time;
    entry.fields[CRankingEntry::kDay] = day;
    entry.fields[CRankingEntry::kMonth] = month;
    entry.fields[CRankingEntry::kYear] = year;
    GetEntry(group, rank).fields = entry.fields;
    return rank;
}

} // namespace ArcBolt::Game
