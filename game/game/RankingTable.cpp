/*
 * Keeps three groups of ten ranking entries in one flat array, sorted by clear time within each
 * group. Insert places a new time and date by shifting the slower entries down. DropUnwritable
 * clears the entries the game could not have written and re-sorts the rest. Both depend on the
 * date check. Serialize reads or writes each entry's ten ints in array order.
 */
#include "game/game/RankingTable.h"

#include "engine/base/Exception.h"

#include <algorithm>

namespace ArcBolt::Game {

namespace {

bool IsRealDate(int day, int month, int year) {
    if (year < CRankingEntry::kFirstYear || year > CRankingEntry::kLastYear) return false;
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2000 is a leap year, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February 29 passes in 2012 (28 + 1) and fails in 2010.
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

} // namespace

void CRankingEntry::Serialize(Tamberlo::CSerialStream& stream) {
    for (std::int32_t& field : fields) stream.SerializeInt(field);
}

bool CRankingEntry::IsWritable() const {
    for (int i = 0; i < kFieldCount; ++i) {
        // Time and date are checked below; every other field must be 0.
        if (i == kTime || i == kDay || i == kMonth || i == kYear) continue;
        if (fields[static_cast<std::size_t>(i)] != 0) return false;
    }
    return fields[kTime] >= 0 && fields[kTime] <= kMaxTime &&
           IsRealDate(fields[kDay], fields[kMonth], fields[kYear]);
}

void CRankingTable::Serialize(Tamberlo::CSerialStream& stream) {
    for (CRankingEntry& entry : entries) stream.SerializeObject(entry);
}

CRankingEntry& CRankingTable::GetEntry(int group, int i) {
    if (group < 0 || group >= kGroups || i < 0 || i >= kEntriesPerGroup)
        throw Tamberlo::DTL::CIndexOutOfBoundsException();
    // Group 2, entry 3 is index 2 * 10 + 3 = 23.
    return entries[static_cast<std::size_t>(group * kEntriesPerGroup + i)];
}

const CRankingEntry& CRankingTable::GetEntry(int group, int i) const {
    // Shares the non-const overload's range check and index arithmetic.
    return const_cast<CRankingTable*>(this)->GetEntry(group, i);
}

int CRankingTable::Insert(int group, std::int32_t time, int day, int month, int year) {
    if (group < 0 || group >= kGroups || !IsRealDate(day, month, year)) return -1;
    time = std::clamp(time, 0, CRankingEntry::kMaxTime);
    int rank = 0;
    // Stops at the first strictly slower entry, so equal times keep the older entry ahead: 5000
    // into 4000, 5000, 6000 gets rank 2.
    while (rank < kEntriesPerGroup && GetEntry(group, rank).fields[CRankingEntry::kTime] <= time)
        ++rank;
    // With ten default entries, a time of kMaxTime reaches rank 10 and returns -1, since the
    // defaults already hold kMaxTime.
    if (rank == kEntriesPerGroup) return -1;
    // Copies from the bottom up so each source is read before it is overwritten; the tenth entry
    // is lost.
    for (int i = kEntriesPerGroup - 1; i > rank; --i)
        GetEntry(group, i).fields = GetEntry(group, i - 1).fields;
    // Starting from the defaults leaves the six other fields at 0, so the new entry passes
    // IsWritable.
    CRankingEntry entry;
    entry.fields[CRankingEntry::kTime] = time;
    entry.fields[CRankingEntry::kDay] = day;
    entry.fields[CRankingEntry::kMonth] = month;
    entry.fields[CRankingEntry::kYear] = year;
    GetEntry(group, rank).fields = entry.fields;
    return rank;
}

int CRankingTable::DropUnwritable() {
    int dropped = 0;
    for (int group = 0; group < kGroups; ++group) {
        const auto first = entries.begin() + group * kEntriesPerGroup;
        const auto last = first + kEntriesPerGroup;
        // The stable partition keeps the writable entries at the front in their present order.
        const auto kept = std::stable_partition(
            first, last, [](const CRankingEntry& entry) { return entry.IsWritable(); });
        dropped += static_cast<int>(last - kept);
        // Cleared slots become default entries and are left out of the sort, so they stay after
        // the kept ones.
        std::fill(kept, last, CRankingEntry());
        // The stable sort keeps equal times in their present order, which matches where Insert
        // puts a tie.
        std::stable_sort(first, kept, [](const CRankingEntry& a, const CRankingEntry& b) {
            return a.fields[CRankingEntry::kTime] < b.fields[CRankingEntry::kTime];
        });
    }
    return dropped;
}

} // namespace ArcBolt::Game
