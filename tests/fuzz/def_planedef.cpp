// Plane definition files: any input reads without harm and leaves dense plane indexes.
#include "tests/fuzz/DefinitionFuzz.h"
#include "framework/definition/PlaneDB.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = DefinitionFuzz::MakeText(data, size);
    Brim::Movie::CPlaneDB db;
    db.ReadPlaneDefText(text, "p");
    const auto& names = db.GetPlaneNames();
    std::vector<bool> used(names.GetCount(), false);
    for (const auto& [name, index] : names.GetMap()) {
        if (index < 0 || index >= names.GetCount() || used[index]) std::abort();
        used[index] = true;
        Tamberlo::ResourceEntryPtr entry;
        if (db.FindEntry(index, entry) != 0) std::abort();
    }
    return 0;
}
