// Binds of the lands: CLandHit, CLandAction and CLand.
#include "game/game/GameContext.h"
#include "game/land/Land.h"
#include "script/ScriptClasses.h"
#include "script/UnknownName.h"

namespace ArcBolt::Script {

using Game::CGameActor;
using Land::CLand;
using Land::CLandAction;
using Land::CLandHit;

namespace {

// These three hand out addresses inside the land. A script can walk from getCurLandActionPtr to
// getHitRectPtr to getBaseRect and edit the land's own rect in place.
PartRef<RECT> BaseRect(CLandHit& h) { return {&h.getBaseRect()}; }
PartRef<CLandHit> HitShape(CLandAction& a) { return {&a.getHitRectPtr()}; }
PartRef<CLandAction> LandAction(CLand& l) { return {&l.getCurLandActionPtr()}; }
void LoadMovieClip(xtal::VM& vm, CLand& l, const ScriptName& name, Game::CGameContext& context) {
    // The clip name is checked against the context's symbol library before the land loads it.
    CheckSymbolName(vm, "loadMovieClip", context.GetSymbolLibrary(), name);
    l.loadMovieClip(name.text, context);
}

void BindLandHit(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&BaseRect>("getBaseRect");
    b.Def<&CLandHit::setBaseRect>("setBaseRect");
    b.Def<&CLandHit::getUp>("getUp");
    b.Def<&CLandHit::setUp>("setUp");
    b.Def<&CLandHit::getDown>("getDown");
    b.Def<&CLandHit::setDown>("setDown");
    b.Def<&CLandHit::getLeftWidth>("getLeftWidth");
    b.Def<&CLandHit::setLeftWidth>("setLeftWidth");
    b.Def<&CLandHit::getLeftHeight>("getLeftHeight");
    b.Def<&CLandHit::setLeftHeight>("setLeftHeight");
    b.Def<&CLandHit::getRightHeight>("getRightHeight");
    b.Def<&CLandHit::setRightHeight>("setRightHeight");
    b.Def<&CLandHit::getRightWidth>("getRightWidth");
    b.Def<&CLandHit::setRightWidth>("setRightWidth");
    b.Def<&CLandHit::getOverlap>("getOverlap");
    b.Def<&CLandHit::setOverlap>("setOverlap");
}

void BindLandAction(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&HitShape>("getHitRectPtr");
}

void BindLand(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    // getID is CGameActor's, the class whose cell CLand's prebind names as base.
    b.Def<&CGameActor::getID>("getID");
    b.Def<&LandAction>("getCurLandActionPtr");
    b.Def<&CLand::hitIgnore>("hitIgnore");
    b.Def<&CLand::setInitX>("setInitX");
    b.Def<&CLand::setInitY>("setInitY");
    b.Def<&LoadMovieClip>("loadMovieClip");
}

} // namespace

const ScriptBinder kCLandHitPrebind{&PrebindAs<CLandHit>};
const ScriptBinder kCLandHitBind{&BindLandHit};
const ScriptBinder kCLandActionPrebind{&PrebindAs<CLandAction>};
const ScriptBinder kCLandActionBind{&BindLandAction};
// CLand's prebind takes CGameActor's class cell as base; CLandHit and CLandAction take none.
const ScriptBinder kCLandPrebind{&PrebindAs<CLand, &g_CGameActorClassSymbolCell>};
const ScriptBinder kCLandBind{&BindLand};

} // namespace ArcBolt::Script
