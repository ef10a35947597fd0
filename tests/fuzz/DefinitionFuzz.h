// Shared set-up of the definition reader fuzzers: file names in the input lead nowhere, and
// the input becomes a definition text.
#pragma once

#include "engine/base/File.h"
#include "framework/definition/DefinitionText.h"
#include "framework/definition/NameMap.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace DefinitionFuzz {

inline Brim::Movie::CDefinitionText MakeText(const uint8_t* data, size_t size) {
    static const bool once = [] {
        Tamberlo::CFile::SetLaunchDir("/nonexistent-arcbolt-fuzz-root/");
        return true;
    }();
    (void)once;
    Brim::Movie::CDefinitionText text;
    text.Assign("fuzz.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    int line = 0, column = 0;
    text.Locate(text.GetText().size(), line, column);
    if (line < 1 || column < 1) std::abort();
    return text;
}

// Every number of the map is below its count and no two names share one; check(name, number)
// may look further.
template <class CheckT> void CheckDense(const Brim::Movie::CNameMap& names, const CheckT& check) {
    std::vector<bool> used(names.GetCount(), false);
    for (const auto& [name, number] : names.GetMap()) {
        if (number < 0 || number >= names.GetCount() || used[number]) std::abort();
        used[number] = true;
        check(name, number);
    }
}

} // namespace DefinitionFuzz
