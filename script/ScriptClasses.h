// Which bound class each native type of the game is.
#pragma once

#include "script/ScriptBinding.h"

namespace Brim::Task {
// Only declared here: the specializations below use each type solely as a template argument, which
// needs no definition.
class ITaskBase;
class CTaskContext;
} // namespace Brim::Task
namespace Brim::Movie {
class CMovieClip;
class IMotion;
class CMotion;
} // namespace Brim::Movie
namespace ArcBolt::Game {
class CGameContext;
class CGameActor;
} // namespace ArcBolt::Game
namespace ArcBolt::Action {
class CAction;
class CActionState;
} // namespace ArcBolt::Action
namespace ArcBolt::Land {
class CLandHit;
class CLandAction;
class CLand;
} // namespace ArcBolt::Land
namespace ArcBolt::Title {
class CTitleContext;
class CRankingView;
} // namespace ArcBolt::Title
namespace ArcBolt::GUI {
class CTextWindow;
class CMenuElement;
}

namespace ArcBolt::Script {

// The script-side hit record, bound through the SHitActionXtal record rather than one of its own
// name.
struct SScriptHitRecord;

// Specializes ScriptClassOf for a native type; Cell reads the type's global cell at each call, so
// it answers the type's record only once RegisterScriptClasses has set that cell.
#define ARCBOLT_SCRIPT_CLASS_OF(native, type)                                                      \
    template <> struct ScriptClassOf<native> {                                                     \
        static ScriptClassSymbol* Cell() { return g_##type##ClassSymbolCell; }                     \
    };
// One line per registered type, all eighteen, in the order of ARCBOLT_SCRIPT_CLASSES.
ARCBOLT_SCRIPT_CLASS_OF(RECT, RECT)
ARCBOLT_SCRIPT_CLASS_OF(Brim::Movie::CMovieClip, CMovieClip)
ARCBOLT_SCRIPT_CLASS_OF(ArcBolt::Game::CGameContext, CGameContext)
ARCBOLT_SCRIPT_CLASS_OF(SScriptHitRecord, SHitActionXtal)
ARCBOLT_SCRIPT_CLASS_OF(ArcBolt::Game::CGameActor, CGameActor)
ARCBOLT_SCRIPT_CLASS_OF(ArcBolt::Action::CAction, CAction)
ARCBOLT_SCRIPT_CLASS_OF(ArcBolt::Action::CActionState, CActionState)
ARCBOLT_SCRIPT_CLASS_OF(ArcBolt::Land::CLandHit, CLandHit)
ARCBOLT_SCRIPT_CLASS_OF(ArcBolt::Land::CLandAction, CLandAction)
ARCBOLT_SCRIPT_CLASS_OF(ArcBolt::Land::CLand, CLand)
ARCBOLT_SCRIPT_CLASS_OF(ArcBolt::GUI::CTextWindow, CTextWindow)
ARCBOLT_SCRIPT_CLASS_OF(Brim::Task::CTaskContext, CTaskContext)
ARCBOLT_SCRIPT_CLASS_OF(ArcBolt::Title::CTitleContext, CTitleContext)
ARCBOLT_SCRIPT_CLASS_OF(Brim::Movie::IMotion, IMotion)
ARCBOLT_SCRIPT_CLASS_OF(Brim::Movie::CMotion, CMotion)
ARCBOLT_SCRIPT_CLASS_OF(Brim::Task::ITaskBase, ITaskBase)
ARCBOLT_SCRIPT_CLASS_OF(ArcBolt::GUI::CMenuElement, CMenuElement)
ARCBOLT_SCRIPT_CLASS_OF(ArcBolt::Title::CRankingView, CRankingView)
#undef ARCBOLT_SCRIPT_CLASS_OF

} // namespace ArcBolt::Script
