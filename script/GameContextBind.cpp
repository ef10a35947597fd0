// Bind of the stage's world context, CGameContext.
#include "framework/movie/MovieClip.h"
#include "game/action/Action.h"
#include "game/game/GameContext.h"
#include "game/gui/TextWindow.h"
#include "game/land/Land.h"
#include "script/ScriptClasses.h"
#include "script/UnknownName.h"

namespace ArcBolt::Script {

using Brim::Movie::CMovieClip;
using Brim::Task::ITaskBase;
using Game::CGameContext;

namespace {

// A task handed out as a clip only when it is one.
GameRef<CMovieClip> AsClip(ITaskBase* task) { return {dynamic_cast<CMovieClip*>(task)}; }

GameRef<Action::CAction> CreateAction(xtal::VM& vm, CGameContext& c, int id, int kind,
                                      const std::string& name) {
    // CheckNewId is told whether FindAction already finds an action with this id, and this happens
    // before createAction runs. CreateLand follows the same pattern with FindLand.
    CheckNewId(vm, "createAction", "an actor", c.FindAction(id) != nullptr, id);
    return {c.createAction(id, kind, name)};
}
// Looks up by id only and wraps whatever getAction returns.
GameRef<Action::CAction> GetAction(CGameContext& c, int id) { return {c.getAction(id)}; }
GameRef<Land::CLand> CreateLand(xtal::VM& vm, CGameContext& c, int id, const std::string& name) {
    CheckNewId(vm, "createLand", "a land", c.FindLand(id) != nullptr, id);
    return {c.createLand(id, name)};
}
GameRef<Land::CLand> GetLand(CGameContext& c, int id) { return {c.getLand(id)}; }
GameRef<CMovieClip> AddAdvSymbol(xtal::VM& vm, CGameContext& c, const ScriptName& name,
                                 int priority) {
    // Checked against GetAdvSymbolLibrary, not the GetSymbolLibrary that setAnimeIDStr and
    // loadMovieClip use.
    CheckSymbolName(vm, "addAdvSymbol", c.GetAdvSymbolLibrary(), name);
    // A task that is not a movie clip becomes a null reference through AsClip.
    return AsClip(c.addAdvSymbol(name.text, priority));
}
// The stage's text window; none when the stage has another kind of task there.
GameRef<GUI::CTextWindow> GetTextWindow(CGameContext& c) {
    return {dynamic_cast<GUI::CTextWindow*>(c.getTextWindow())};
}
// getReadyFight and getMaku also go through AsClip, so scripts see these tasks only as movie clips
// or as null.
GameRef<CMovieClip> GetReadyFight(CGameContext& c) { return AsClip(c.getReadyFight()); }
void RemoveMaku(CGameContext& c, int) { c.removeMaku(); }
// n selects which one getMaku returns; how that index is read is left to CGameContext.
GameRef<CMovieClip> GetMaku(CGameContext& c, int n) { return AsClip(c.getMaku(n)); }

// Members that need an id check, a name check or a type test go through the wrappers above; the
// rest are bound straight to CGameContext.
void BindGameContext(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&CreateAction>("createAction");
    b.Def<&GetAction>("getAction");
    b.Def<&CGameContext::IsActionActive>("IsActionActive");
    b.Def<&CGameContext::addActionToActionList>("addActionToActionList");
    b.Def<&CGameContext::removeActionFromActionList>("removeActionFromActionList");
    b.Def<&CGameContext::removeCancelActionFromActionList>("removeCancelActionFromActionList");
    b.Def<&CGameContext::parentActionOnAction>("parentActionOnAction");
    b.Def<&CreateLand>("createLand");
    b.Def<&GetLand>("getLand");
    b.Def<&CGameContext::IsLandActive>("IsLandActive");
    b.Def<&CGameContext::addLandToActionList>("addLandToActionList");
    b.Def<&CGameContext::removeLandFromActionList>("removeLandFromActionList");
    b.Def<&CGameContext::parentActionOnLand>("parentActionOnLand");
    b.Def<&CGameContext::initSymbolDB>("initSymbolDB");
    b.Def<&CGameContext::initSymbolAdvDB>("initSymbolAdvDB");
    b.Def<&AddAdvSymbol>("addAdvSymbol");
    b.Def<&CGameContext::removeAdvSymbol>("removeAdvSymbol");
    b.Def<&CGameContext::gameValid>("gameValid");
    b.Def<&CGameContext::setActionToHpGage>("setActionToHpGage");
    b.Def<&CGameContext::validHpGage>("validHpGage");
    b.Def<&CGameContext::visibleHpGage>("visibleHpGage");
    b.Def<&GetTextWindow>("getTextWindow");
    b.Def<&CGameContext::addReadyFight>("addReadyFight");
    b.Def<&CGameContext::removeReadyFight>("removeReadyFight");
    b.Def<&GetReadyFight>("getReadyFight");
    b.Def<&CGameContext::addMaku>("addMaku");
    b.Def<&RemoveMaku>("removeMaku");
    b.Def<&GetMaku>("getMaku");
    b.Def<&CGameContext::IsKeyPress>("IsKeyPress");
    b.Def<&CGameContext::IsKeyPush>("IsKeyPush");
    b.Def<&CGameContext::IsKeyRelease>("IsKeyRelease");
    b.Def<&CGameContext::keyReset>("keyReset");
    b.Def<&CGameContext::IsKeyGuard>("IsKeyGuard");
    b.Def<&CGameContext::keyGuard>("keyGuard");
    // The sound calls are bound through the Checked templates instantiated for CGameContext, not
    // straight to the members.
    b.Def<&CheckedSePlay<CGameContext>>("sePlay");
    b.Def<&CheckedIsSePlay<CGameContext>>("IsSePlay");
    b.Def<&CheckedSeStop<CGameContext>>("seStop");
    b.Def<&CGameContext::seStopAll>("seStopAll");
    b.Def<&CheckedBgmPlay<CGameContext>>("bgmPlay");
    b.Def<&CGameContext::bgmStop>("bgmStop");
    b.Def<&CGameContext::getGameState>("getGameState");
    b.Def<&CGameContext::setGameState>("setGameState");
    b.Def<&CGameContext::IsArcBolt>("IsArcBolt");
    b.Def<&CGameContext::arcbolt>("arcbolt");
    b.Def<&CGameContext::IsBattleEnd>("IsBattleEnd");
    b.Def<&CGameContext::battleEnd>("battleEnd");
    b.Def<&CGameContext::getNanido>("getNanido");
    b.Def<&CGameContext::setFps>("setFps");
}

} // namespace

const ScriptBinder kCGameContextPrebind{&PrebindAs<CGameContext>};
const ScriptBinder kCGameContextBind{&BindGameContext};

} // namespace ArcBolt::Script
