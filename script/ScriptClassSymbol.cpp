/*
 * Registry of script class symbols. Each symbol is a function-local static that is initialised on
 * first access. Initialisation gives it the next index and pushes it onto a singly linked list.
 * RegisterScriptClasses fills in each symbol's prebind, bind and name from the class list.
 * GetScriptClass then uses the symbol's index as the environment's class slot.
 */
#include "script/ScriptClassSymbol.h"

#include "platform/xtal/Environment.h"

#include <cstring>

namespace ArcBolt::Script {

namespace {

std::int32_t g_symbolCount = 0;
ScriptClassSymbol* g_symbolHead = nullptr;

} // namespace

ScriptClassSymbol& InitScriptClassSymbol(ScriptClassSymbol& symbol) {
    // The flag makes repeat calls return the symbol unchanged, so each symbol takes exactly one
    // index.
    if (symbol.initialized) return symbol;
    symbol.initialized = true;
    // Indexes run from 0 to count minus 1 in first-access order.
    symbol.index = g_symbolCount++;
    symbol.prebind = nullptr;
    for (auto& b : symbol.bind) b = nullptr;
    symbol.name = nullptr;
    symbol.nameLength = 0;
    // Newer symbols go in front, so the list runs from the newest symbol to the oldest.
    symbol.next = g_symbolHead;
    g_symbolHead = &symbol;
    return symbol;
}

std::int32_t GetScriptSymbolCount() { return g_symbolCount; }
ScriptClassSymbol* GetScriptSymbolListHead() { return g_symbolHead; }

// Each listed class gets an accessor that initialises its symbol on first call, plus a cell that
// stays null until registration.
#define ARCBOLT_SCRIPT_SYMBOL_DEF(type, qualified)                                                 \
    ScriptClassSymbol& type##ClassSymbol() {                                                       \
        static ScriptClassSymbol symbol{};                                                         \
        return InitScriptClassSymbol(symbol);                                                      \
    }                                                                                              \
    ScriptClassSymbol* g_##type##ClassSymbolCell = nullptr;
ARCBOLT_SCRIPT_CLASSES(ARCBOLT_SCRIPT_SYMBOL_DEF)
#undef ARCBOLT_SCRIPT_SYMBOL_DEF

namespace {

void StorePrebind(ScriptClassSymbol& s, const ScriptBinder& prebind, const char* name) {
    s.prebind = &prebind;
    s.name = name;
    s.nameLength = static_cast<std::int32_t>(std::strlen(name));
}

void StoreBind(ScriptClassSymbol& s, const ScriptBinder& bind, const char* name) {
    // Only the first bind slot is set; the others stay null from initialisation.
    s.bind[0] = &bind;
    s.name = name;
    s.nameLength = static_cast<std::int32_t>(std::strlen(name));
}

} // namespace

void RegisterScriptClasses() {
    static bool done = false;
    // Registration runs once, so a second call cannot overwrite the stored binders.
    if (done) return;
    done = true;
#define ARCBOLT_SCRIPT_REGISTER(type, qualified)                                                   \
    StorePrebind(type##ClassSymbol(), k##type##Prebind, qualified);                                \
    StoreBind(type##ClassSymbol(), k##type##Bind, qualified);                                      \
    g_##type##ClassSymbolCell = &type##ClassSymbol();
    ARCBOLT_SCRIPT_CLASSES(ARCBOLT_SCRIPT_REGISTER)
#undef ARCBOLT_SCRIPT_REGISTER
}

const xtal::Value& GetScriptClass(const xtal::Environment& env, const ScriptClassSymbol& symbol) {
    // This requires the environment to hold a class at every symbol index.
    return env.classAt(static_cast<std::uint32_t>(symbol.index));
}

} // namespace ArcBolt::Script
