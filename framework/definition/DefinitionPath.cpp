/*
 * Turns a src value from a definition file into a name relative to the data tree, or gives the
 * reason it cannot. Resolve converts slashes and refuses absolute names. It then walks the parts
 * with a stack, where ".." pops and "." and empty parts vanish, and refuses a result whose first
 * part starts with '!'. MakeKey builds on Resolve for comparing files, and Describe words a
 * refusal for messages.
 */
#include "framework/definition/DefinitionPath.h"

#include "platform/FileSystem.h"

#include <vector>

namespace Brim::Movie {

CDefinitionPath::EResult CDefinitionPath::Resolve(const std::string& src, std::string& out) {
    out.clear();
    const std::string path = Platform::ToSlashes(src);
    if (!path.empty() && path[0] == '/') return kAbsolute;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return kAbsolute;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop runs while start <= size so the last part is split off too; "a/./b/../c" gives
    // parts a, c and out "a/c".
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." with nothing left to take back climbs out: "a/../../x" is refused here, with
            // out still empty.
            if (parts.empty()) return kOutside;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    // "./!x" and "a/../!x" are "!x" once resolved.
    if (!parts.empty() && !parts.front().empty() && parts.front()[0] == '!') return kMemoryBlock;
    std::string joined;
    for (const auto& part : parts) joined += (joined.empty() ? "" : "/") + part;
    out = std::move(joined);
    return kResolved;
}

const char* CDefinitionPath::Describe(EResult result) {
    switch (result) {
    case kAbsolute:
        return "an absolute name";
    case kMemoryBlock:
        return "a name beginning with '!'";
    case kOutside:
        return "a name that climbs out of the data tree";
    default:
        return "a name";
    }
}

std::string CDefinitionPath::MakeKey(const std::string& name) {
    std::string key;
    // A refused name still gets a key, from its slashed form, so "\X" and "/x" share the key "/x".
    if (Resolve(name, key) != kResolved) key = Platform::ToSlashes(name);
    Platform::LowerAscii(key);
    return key;
}

} // namespace Brim::Movie
