#include "framework/definition/NameMap.h"

#include "platform/FileSystem.h"

namespace Brim::Movie {

int CNameMap::Register(const std::string& name) {
    return m_names.try_emplace(name, GetCount()).first->second;
}

bool CNameMap::Insert(const std::string& name, int number) {
    return m_names.try_emplace(name, number).second;
}

namespace {

// The name without the blanks at its end; a double-byte character is never split.
std::string_view WithoutEndBlanks(std::string_view name) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (Platform::IsSjisLeadByte(c) && i + 1 < name.size()) {
            const bool fullWidthSpace = c == 0x81 && name[i + 1] == '\x40';
            ++i;
            if (!fullWidthSpace) end = i + 1;
        } else if (c != ' ' && c != '\t') {
            end = i + 1;
        }
    }
    return name.substr(0, end);
}

} // namespace

std::string CNameMap::FindWithOtherEndBlanks(const std::string& name) const {
    const std::string_view bare = WithoutEndBlanks(name);
    for (const auto& entry : m_names)
        if (entry.first != name && WithoutEndBlanks(entry.first) == bare) return entry.first;
    return {};
}

int CNameMap::Find(const std::string& name) const {
    auto it = m_names.find(name);
    return it == m_names.end() ? -1 : it->second;
}

} // namespace Brim::Movie
