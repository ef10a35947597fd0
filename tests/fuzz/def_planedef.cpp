// Plane definition files: any input reads without harm and leaves dense plane indexes.
#include "framework/definition/PlaneDB.h"
#include "tests/fuzz/DefinitionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = DefinitionFuzz::MakeText(data, size);
    Brim::Movie::CPlaneDB db;
    db.ReadPlaneDefText(text, "p");
    DefinitionFuzz::CheckDense(db.GetPlaneNames(), [&db](const std::string&, int index) {
        Tamberlo::ResourceEntryPtr entry;
        if (db.FindEntry(index, entry) != 0) std::abort();
    });
    return 0;
}
