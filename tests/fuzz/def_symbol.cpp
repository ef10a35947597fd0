// Symbol files: any input reads without harm, symbol numbers are dense, and every clip read
// can be built, played and destroyed.
#include "framework/movie/MovieClip.h"
#include "framework/movie/SymbolDB.h"
#include "framework/tasks/TaskContext.h"
#include "tests/fuzz/DefinitionFuzz.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = DefinitionFuzz::MakeText(data, size);
    Brim::Movie::CSymbolDB db;
    db.ReadSymbolDefText(text, "");
    const auto& names = db.GetNames();
    // This is the same density check as CheckDense, plus the rule that every registered number
    // finds a symbol.
    std::vector<bool> used(names.GetCount(), false);
    for (const auto& [name, index] : names.GetMap()) {
        if (index < 0 || index >= names.GetCount() || used[index] || !db.FindSymbol(index))
            std::abort();
        used[index] = true;
    }
    Brim::Task::CTaskContext context;
    // Every number below the count is built, including numbers that no name maps to; a null result
    // is skipped.
    for (int i = 0; i < names.GetCount(); ++i) {
        std::unique_ptr<Brim::Task::ITaskBase> made(
            db.CreateSymbol(i, Brim::Movie::kSymbolMovieClip));
        if (!made) continue;
        // Each of eight frames runs the clip twice, first with passFlag set and then cleared, so
        // both passes happen every frame. The one context is shared by all clips.
        for (int frame = 0; frame < 8; ++frame) {
            context.passFlag = true;
            made->Run(context);
            context.passFlag = false;
            made->Run(context);
        }
    }
    return 0;
}
