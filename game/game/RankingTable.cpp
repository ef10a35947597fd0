#include "game/game/RankingTable.h"

#include "engine/base/Exception.h"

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

} // namespace ArcBolt::Game
