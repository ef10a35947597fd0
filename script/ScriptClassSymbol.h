// The static record of a native type that has a class in the script environment, the binders
// its class runs, and the getters and cells through which the bindings reach the records.
#pragma once

#include "platform/xtal/Value.h"

#include <cstdint>
#include <string_view>

namespace xtal {
class Environment;
}

namespace ArcBolt::Script {

// One function that fills in a class object of the environment.
struct ScriptBinder {
    void (*fn)(xtal::Environment& env, const xtal::Value& cls);
};

struct ScriptClassSymbol {
    static constexpr int kBindSlots = 3;

    std::int32_t index;
    const ScriptBinder* prebind;
    const ScriptBinder* bind[kBindSlots];
    const char* name;
    std::int32_t nameLength;
    ScriptClassSymbol* next;
    bool initialized;

    std::string_view Name() const {
        return name ? std::string_view(name, static_cast<std::size_t>(nameLength))
                    : std::string_view();
    }
};

// Gives a record its index from the symbol counter and puts it at the head of the list, the
// first time only; answers the record.
ScriptClassSymbol& InitScriptClassSymbol(ScriptClassSymbol& symbol);
// How many records have an index (the next index), and the newest of them.
std::int32_t GetScriptSymbolCount();
ScriptClassSymbol* GetScriptSymbolListHead();

// The registered types, in registration order: getter name, qualified name.
#define ARCBOLT_SCRIPT_CLASSES(X)                                                                  \
    X(RECT, "RECT")                                                                                \
    X(CMovieClip, "Brim::Movie::CMovieClip")                                                       \
    X(CGameContext, "ArcBolt::Game::CGameContext")                                                 \
    X(SHitActionXtal, "ArcBolt::Hit::SHitActionXtal")                                              \
    X(CGameActor, "ArcBolt::Game::CGameActor")                                                     \
    X(CAction, "ArcBolt::Action::CAction")                                                         \
    X(CActionState, "ArcBolt::Action::CActionState")                                               \
    X(CLandHit, "ArcBolt::Land::CLandHit")                                                         \
    X(CLandAction, "ArcBolt::Land::CLandAction")                                                   \
    X(CLand, "ArcBolt::Land::CLand")                                                               \
    X(CTextWindow, "ArcBolt::GUI::CTextWindow")                                                    \
    X(CTaskContext, "Brim::Task::CTaskContext")                                                    \
    X(CTitleContext, "ArcBolt::Title::CTitleContext")                                              \
    X(IMotion, "Brim::Movie::IMotion")                                                             \
    X(CMotion, "Brim::Movie::CMotion")                                                             \
    X(ITaskBase, "Brim::Task::ITaskBase")                                                          \
    X(CMenuElement, "ArcBolt::GUI::CMenuElement")                                                  \
    X(CRankingView, "ArcBolt::Title::CRankingView")

#define ARCBOLT_SCRIPT_SYMBOL_DECL(type, qualified)                                                \
    ScriptClassSymbol& type##ClassSymbol();                                                        \
    extern ScriptClassSymbol* g_##type##ClassSymbolCell;                                           \
    extern const ScriptBinder k##type##Prebind;                                                    \
    extern const ScriptBinder k##type##Bind;
ARCBOLT_SCRIPT_CLASSES(ARCBOLT_SCRIPT_SYMBOL_DECL)
#undef ARCBOLT_SCRIPT_SYMBOL_DECL

constexpr int kScriptClassCount = 18;

// Fills every record with its binders and name and sets every cell, in registration order.
// Runs once; later calls do nothing.
void RegisterScriptClasses();

// The class object of a registered type: the environment's class table at the symbol's index.
const xtal::Value& GetScriptClass(const xtal::Environment& env, const ScriptClassSymbol& symbol);

} // namespace ArcBolt::Script
