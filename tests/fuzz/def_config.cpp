// Config index files: any input reads without harm, and every id answers a path or nothing.
#include "framework/definition/ConfigTable.h"
#include "tests/fuzz/DefinitionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = DefinitionFuzz::MakeText(data, size);
    Brim::Movie::CConfigTable table;
    table.ReadConfigText(text);
    for (const auto& [id, path] : table.GetEntries())
        if (table.GetConfigSrc(id) != path) std::abort();
    return 0;
}
