#include "framework/definition/IncludeStack.h"

#include "framework/definition/DefinitionPath.h"

#include <algorithm>

namespace Brim::Movie {

CIncludeStack::EEnter CIncludeStack::Enter(const std::string& file) {
    std::string key = CDefinitionPath::MakeKey(file);
    if (std::find(m_files.begin(), m_files.end(), key) != m_files.end()) return kCycle;
    if (GetDepth() >= kMaxDepth) return kTooDeep;
    m_files.push_back(std::move(key));
    return kEntered;
}

void CIncludeStack::Leave() {
    if (!m_files.empty()) m_files.pop_back();
}

} // namespace Brim::Movie
