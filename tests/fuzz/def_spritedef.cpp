// Sprite definition files: any input reads without harm, sprite indexes are dense and every
// sprite's plane is registered or -1.
#include "framework/definition/SpriteDB.h"
#include "tests/fuzz/DefinitionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = DefinitionFuzz::MakeText(data, size);
    Brim::Movie::CSpriteDB db;
    db.ReadSpriteDefText(text, "");
    DefinitionFuzz::CheckDense(db.GetSpriteNames(), [&db](const std::string&, int index) {
        Brim::Movie::SSpriteDef def;
        if (!db.FindSpriteDef(index, def)) std::abort();
        if (def.plane < -1 || def.plane >= db.GetPlaneNames().GetCount()) std::abort();
    });
    DefinitionFuzz::CheckDense(db.GetPlaneNames(), [](const std::string&, int) {});
    return 0;
}
