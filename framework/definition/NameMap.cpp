/*
 * Keeps a name-to-number map and helps messages when a lookup misses. Register numbers names in
 * arrival order, Insert stores a given number only once, and Find looks up exactly. FindAlike and
 * MissHint fold names (end blanks dropped, ASCII lowered) to find a stored near match and say how
 * it differs.
 */
#include "framework/definition/NameMap.h"

#include "engine/base/ListFile.h"
#include "platform/FileSystem.h"

namespace Brim::Movie {

int CNameMap::Register(const std::string& name) {
    // try_emplace leaves an existing entry alone, so a repeated name keeps its first number; new
    // names get 0, 1, 2 and so on.
    return m_names.try_emplace(name, GetCount()).first->second;
}

bool CNameMap::Insert(const std::string& name, int number) {
    return m_names.try_emplace(name, number).second;
}

namespace {

// The name without the blanks at its end; a double-byte character is never split.
std::string_view WithoutEndBlanks(std::string_view name) {
    // end stays one past the last byte or pair that is not blank; an all-blank name gives an empty
    // view.
    std::size_t end = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (Platform::IsSjisLeadByte(c) && i + 1 < name.size()) {
            // The pair 0x81 0x40 is the full-width space and does not move end; any other pair
            // does, and both bytes are skipped together.
            const bool fullWidthSpace = c == 0x81 && name[i + 1] == '\x40';
            ++i;
            if (!fullWidthSpace) end = i + 1;
        } else if (c != ' ' && c != '\t') {
            end = i + 1;
        }
    }
    return name.substr(0, end);
}

// The name as FindAlike compares it: without its end blanks, ASCII letters lowered.
std::string Folded(std::string_view name) {
    std::string folded(WithoutEndBlanks(name));
    Platform::LowerAscii(folded);
    return folded;
}

} // namespace

std::string CNameMap::FindAlike(const std::string& name) const {
    const std::string folded = Folded(name);
    for (const auto& entry : m_names)
        if (entry.first != name && Folded(entry.first) == folded) return entry.first;
    return {};
}

std::string CNameMap::MissHint(const std::string& name) const {
    const std::string stored = FindAlike(name);
    if (stored.empty()) return {};
    const std::string_view storedBare = WithoutEndBlanks(stored);
    const std::string_view nameBare = WithoutEndBlanks(name);
    std::string why;
    // Folding made the two equal, so bare parts that differ can only differ in case.
    if (storedBare != nameBare) why = "names are case-sensitive";
    // The tails after the bare parts are the end blanks: stored "ROLL " against name "ROLL" gives
    // only the blanks reason.
    if (stored.substr(storedBare.size()) != name.substr(nameBare.size()))
        why +=
            std::string(why.empty() ? "" : ", and ") + "blanks at the end of a name are part of it";
    return "; the list has " + Tamberlo::CListFile::Quote(stored) + " (" + why + ")";
}

int CNameMap::Find(const std::string& name) const {
    auto it = m_names.find(name);
    return it == m_names.end() ? -1 : it->second;
}

} // namespace Brim::Movie
