// The one resolver of file names written in definition files ("src" values).
#pragma once

#include <string>

namespace Brim::Movie {

class CDefinitionPath {
public:
    enum EResult {
        kResolved = 0,
        kAbsolute,    // begins with '/' or '\', or a drive letter and ':'
        kMemoryBlock, // begins with '!', the file layer's in-memory form
        kOutside,     // ".." climbs out of the data tree
    };

    // '\' becomes '/', "." parts go and ".." parts are taken back inside the name. Refused
    // names leave out empty.
    static EResult Resolve(const std::string& src, std::string& out);
    // Why a name was refused, for messages.
    static const char* Describe(EResult result);
    // The key under which a file counts as the same file: resolved (as given when refused)
    // with ASCII letters lower-cased, as the file layer matches names.
    static std::string MakeKey(const std::string& name);
};

} // namespace Brim::Movie
