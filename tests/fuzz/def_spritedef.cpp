// Sprite definition files: any input reads without harm, sprite indexes are dense and every
// sprite's plane is registered or -1.
#include "tests/fuzz/DefinitionFuzz.h"
#include "framework/definition/SpriteDB.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = DefinitionFuzz::MakeText(data, size);
    Brim::Movie::CSpriteDB db;
    db.ReadSpriteDefText(text, "");
    const auto& names = db.GetSpriteNames();
    std::vector<bool> used(names.GetCount(), false);
    for (const auto& [name, index] : names.GetMap()) {
        Brim::Movie::SSpriteDef def;
        if (index < 0 || index >= names.GetCount() || used[index] ||
            !db.FindSpriteDef(index, def))
            std::abort();
        used[index] = true;
        if (def.plane < -1 || def.plane >= db.GetPlaneNames().GetCount()) std::abort();
    }
    return 0;
}
