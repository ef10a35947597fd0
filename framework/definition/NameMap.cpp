#include "framework/definition/NameMap.h"

namespace Brim::Movie {

int CNameMap::Register(const std::string& name) {
    return m_names.try_emplace(name, GetCount()).first->second;
}

bool CNameMap::Insert(const std::string& name, int number) {
    return m_names.try_emplace(name, number).second;
}

int CNameMap::Find(const std::string& name) const {
    auto it = m_names.find(name);
    return it == m_names.end() ? -1 : it->second;
}

} // namespace Brim::Movie
