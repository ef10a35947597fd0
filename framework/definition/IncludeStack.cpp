/*
 * Tracks the chain of files being read and guards against endless recursion. Enter checks a file's
 * key against the stack and the depth limit. Read wraps reading and parsing in a CScope, so the
 * key is popped however parse returns.
 */
#include "framework/definition/IncludeStack.h"

#include "framework/definition/DefinitionParser.h"
#include "framework/definition/DefinitionPath.h"
#include "framework/definition/DefinitionText.h"

#include <algorithm>

namespace Brim::Movie {

CIncludeStack::EEnter CIncludeStack::Enter(const std::string& file) {
    std::string key = CDefinitionPath::MakeKey(file);
    // The cycle test comes first, so a file leading back to itself is reported as a cycle even at
    // the depth limit.
    if (std::find(m_files.begin(), m_files.end(), key) != m_files.end()) return kCycle;
    if (GetDepth() >= kMaxDepth) return kTooDeep;
    m_files.push_back(std::move(key));
    return kEntered;
}

void CIncludeStack::Leave() {
    if (!m_files.empty()) m_files.pop_back();
}

int CIncludeStack::Read(const std::string& file,
                        const std::function<int(const CDefinitionText&)>& parse) {
    CScope scope(*this, file);
    if (scope.GetResult() == kCycle) return kLoadCycle;
    if (scope.GetResult() == kTooDeep) return kLoadTooDeep;
    CDefinitionText text;
    if (text.Read(file) != 0) return kLoadUnreadable;
    // The file is still on the stack during parse, so includes that parse triggers see it.
    return parse(text);
}

} // namespace Brim::Movie
