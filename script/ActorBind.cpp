// Binds of the actors: CGameActor, CAction and CActionState.
#include "game/action/Action.h"
#include "game/action/ActionState.h"
#include "game/game/GameActor.h"
#include "game/game/GameContext.h"
#include "game/land/Land.h"
#include "platform/xtal/Array.h"
#include "platform/xtal/Native.h"
#include "script/HitRecord.h"
#include "script/ScriptClasses.h"
#include "script/UnknownName.h"

#include <memory>

namespace ArcBolt::Script {

using Action::CAction;
using Action::CActionState;
using Brim::Task::ITaskBase;
using Game::CGameActor;
using Game::CGameContext;

namespace {

void BindGameActor(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    // The ITaskBase members take CGameActor as a second template argument, while CGameActor's own
    // members need none.
    b.Def<&ITaskBase::getTaskPriority, CGameActor>("getTaskPriority");
    b.Def<&CGameActor::getDrawPriority>("getDrawPriority");
    b.Def<&ITaskBase::IsValid, CGameActor>("IsValid");
    b.Def<&ITaskBase::valid, CGameActor>("valid");
    b.Def<&CGameActor::getID>("getID");
    b.Def<&CGameActor::getHP>("getHP");
    b.Def<&CGameActor::setHP>("setHP");
    b.Def<&CGameActor::getCurHP>("getCurHP");
    b.Def<&CGameActor::getDamage>("getDamage");
    b.Def<&CGameActor::setDamage>("setDamage");
    b.Def<&CGameActor::addDamage>("addDamage");
    b.Def<&CGameActor::getAtk>("getAtk");
    b.Def<&CGameActor::setAtk>("setAtk");
    b.Def<&CGameActor::getFrameDamage>("getFrameDamage");
    b.Def<&CGameActor::setFrameDamage>("setFrameDamage");
    b.Def<&CGameActor::IsActive>("IsActive");
    b.Def<&CGameActor::IsParentActive>("IsParentActive");
    b.Def<&CGameActor::getParentID>("getParentID");
    b.Def<&CGameActor::removeParent>("removeParent");
    b.Def<&CGameActor::getCurX>("getCurX");
    b.Def<&CGameActor::getCurXGlobal>("getCurXGlobal");
    b.Def<&CGameActor::setCurX>("setCurX");
    b.Def<&CGameActor::getCurY>("getCurY");
    b.Def<&CGameActor::getCurYGlobal>("getCurYGlobal");
    b.Def<&CGameActor::setCurY>("setCurY");
    b.Def<&CGameActor::getDrawX>("getDrawX");
    b.Def<&CGameActor::getDrawY>("getDrawY");
    b.Def<&CGameActor::IsMovieVisible>("IsMovieVisible");
    b.Def<&CGameActor::movieVisible>("movieVisible");
    b.Def<&CGameActor::setMovieAngle>("setMovieAngle");
    b.Def<&CGameActor::getDebugName>("getDebugName");
    b.Def<&CGameActor::setDebugName>("setDebugName");
}

// Free function bound as OnReset in place of the member; it takes the action and one context.
void ActionOnReset(CAction& a, CGameContext& context) {
    a.OnReset(context);
}
// Holds the address of the action's current state rather than a copy, so a script's edits change
// that state in place.
PartRef<CActionState> ActionState(CAction& a) {
    return {&a.getCurActionState()};
}

// The other party of a contact as scripts see it: an action, or a land as a CLand.
xtal::Value PartyRef(xtal::Environment& env, CGameActor* actor) {
    // A land is told apart only by its class tag. Every other actor, and a null pointer too, takes
    // the CAction branch.
    if (actor && actor->getClass() == CGameActor::kClassLand)
        return MakeGameRef<Land::CLand>(env, static_cast<Land::CLand*>(actor));
    return MakeGameRef<CAction>(env, static_cast<CAction*>(actor));
}

xtal::Value HitArray(xtal::Environment& env, const std::vector<Hit::SHitActionXtal>& hits) {
    // One new Array, filled in hit order; an empty hit list gives an empty array.
    xtal::Value out = xtal::Value::object(env.heap().make<xtal::Array>());
    const xtal::Value& cls = ClassValueOf<SScriptHitRecord>(env);
    for (const Hit::SHitActionXtal& h : hits) {
        // The record stays in a unique_ptr until its NativeObject exists, so if make throws, the
        // record is freed rather than lost.
        auto r = std::make_unique<SScriptHitRecord>();
        r->kind_ = h.kind_;
        r->toward_ = h.toward_;
        r->hitKindSelf_ = h.hitKindSelf_;
        r->hitKindTarget_ = h.hitKindTarget_;
        // The other party becomes a script value through PartyRef, so a hit on a land carries a
        // CLand reference.
        r->pActor_ = PartyRef(env, h.pActor_);
        xtal::Value record = xtal::Value::object(env.heap().make<xtal::NativeObject>(
            cls, r.get(), &DeleteScriptNative<SScriptHitRecord>, nullptr));
        r.release(); // the record owns it now
        out.as<xtal::Array>()->push(std::move(record));
    }
    return out;
}

// Written by hand: the result is a new Array of new script-owned records.
xtal::Value GetHitArray(xtal::VM& vm, const xtal::Value& self, const xtal::Value* args, int,
                        void*) {
    // self is bound on CAction, so its native object is read as an action.
    auto& a = *static_cast<CAction*>(vm.env().nativeObject(self));
    // Both arguments are read as ints, as the two int parameters given at registration require.
    const std::vector<Hit::SHitActionXtal> hits = a.getHitArray(args[0].asInt(), args[1].asInt());
    // The array and a record for each hit, paid for before they are made.
    vm.charge((1 + hits.size()) * xtal::VM::ObjectSteps);
    return HitArray(vm.env(), hits);
}

void BindAction(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&CAction::OnInit>("OnInit");
    b.Def<&ActionOnReset>("OnReset");
    b.Def<&CAction::OnArcBolt>("OnArcBolt");
    b.Def<&CAction::getActionKind>("getActionKind");
    b.Def<&CAction::setActionKind>("setActionKind");
    b.Def<&CAction::getMuki>("getMuki");
    b.Def<&CAction::setMuki>("setMuki");
    b.Def<&CAction::getMutekiCount>("getMutekiCount");
    b.Def<&CAction::setMutekiCount>("setMutekiCount");
    b.Def<&CAction::IsMuteki>("IsMuteki");
    b.Def<&CAction::getCurActionID>("getCurActionID");
    b.Def<&ActionState>("getCurActionState");
    b.Def<&CAction::setCurActionState>("setCurActionState");
    b.Def<&CAction::changeActionState>("changeActionState");
    b.Def<&CAction::changeState>("changeState");
    b.Def<&CAction::getEffectFlag>("getEffectFlag");
    b.Def<&CAction::setEffectFlag>("setEffectFlag");
    b.Def<&CAction::keyFrameKeep>("keyFrameKeep");
    b.Def<&CAction::movieForceReset>("movieForceReset");
    // Actions expose the actor's setCurX and setCurY under the names setInitX and setInitY.
    b.Def<&CGameActor::setCurX>("setInitX");
    b.Def<&CGameActor::setCurY>("setInitY");
    b.Def<&CAction::getCurVelX>("getCurVelX");
    b.Def<&CAction::setCurVelX>("setCurVelX");
    b.Def<&CAction::setCurVelXFloat>("setCurVelXFloat");
    b.Def<&CAction::getCurVelY>("getCurVelY");
    b.Def<&CAction::setCurVelY>("setCurVelY");
    b.Def<&CAction::setCurVelYFloat>("setCurVelYFloat");
    b.Def<&CAction::getCurAccX>("getCurAccX");
    b.Def<&CAction::getCurAccXFloat>("getCurAccXFloat");
    b.Def<&CAction::setCurAccX>("setCurAccX");
    b.Def<&CAction::setCurAccXFloat>("setCurAccXFloat");
    b.Def<&CAction::getCurAccY>("getCurAccY");
    b.Def<&CAction::setCurAccY>("setCurAccY");
    b.Def<&CAction::setCurAccYFloat>("setCurAccYFloat");
    b.Def<&CAction::setMaxVel>("setMaxVel");
    b.Def<&CAction::setMinVel>("setMinVel");
    b.Def<&CAction::getDefHitRect>("getDefHitRect");
    // Registered raw with two int parameters, because the result is built from new script objects
    // rather than returned by a plain member.
    b.DefineRaw("getHitArray", &GetHitArray, cls,
                {env.param("", env.classInt), env.param("", env.classInt)});
    // A script may leave out nArea, which then defaults to 0.
    b.DefNamed<&CAction::IsHitKind>("IsHitKind", {{"nArea", xtal::Value::integer(0)}});
    b.Def<&CAction::IsHitLandIgnore>("IsHitLandIgnore");
    b.Def<&CAction::hitLandIgnore>("hitLandIgnore");
    b.Def<&CAction::initSymbolDB>("initSymbolDB");
    b.Def<&CAction::loadCurActionStateMovie>("loadCurActionStateMovie");
}

// Hands out the address of the rect at (set, rect) inside the state, so edits through it change
// the state itself; both getHitRectStruct and getHitRectStructPtr map here.
PartRef<RECT> HitRectOf(CActionState& s, int set, int rect) {
    return {&s.getHitRectStruct(set, rect)};
}

void SetAnimeIDStr(xtal::VM& vm, CActionState& s, int n, const ScriptName& name,
                   const CGameContext& context) {
    // The name is checked against the context's symbol library before the state is touched.
    CheckSymbolName(vm, "setAnimeIDStr", context.GetSymbolLibrary(), name);
    s.setAnimeIDStr(n, name.text, context);
}

void BindActionState(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&CActionState::getActionID>("getActionID");
    b.Def<&CActionState::setActionID>("setActionID");
    b.Def<&CActionState::getVelX>("getVelX");
    b.Def<&CActionState::setVelX>("setVelX");
    b.Def<&CActionState::setVelXFloat>("setVelXFloat");
    b.Def<&CActionState::getVelY>("getVelY");
    b.Def<&CActionState::setVelY>("setVelY");
    b.Def<&CActionState::setVelYFloat>("setVelYFloat");
    b.Def<&CActionState::getAccX>("getAccX");
    b.Def<&CActionState::setAccX>("setAccX");
    b.Def<&CActionState::getAccXFloat>("getAccXFloat");
    b.Def<&CActionState::setAccXFloat>("setAccXFloat");
    b.Def<&CActionState::getAccY>("getAccY");
    b.Def<&CActionState::setAccY>("setAccY");
    b.Def<&CActionState::setAccYFloat>("setAccYFloat");
    b.Def<&CActionState::getAnimeID>("getAnimeID");
    b.Def<&CActionState::setAnimeID>("setAnimeID");
    b.Def<&SetAnimeIDStr>("setAnimeIDStr");
    b.Def<&CActionState::getAnimeLayerNo>("getAnimeLayerNo");
    b.Def<&CActionState::setAnimeLayerNo>("setAnimeLayerNo");
    b.Def<&HitRectOf>("getHitRectStruct");
    b.Def<&HitRectOf>("getHitRectStructPtr");
    b.Def<&CActionState::setHitRect>("setHitRect");
    b.Def<&CActionState::setHitRectStruct>("setHitRectStruct");
    b.Def<&CActionState::getHitRectOverlap>("getHitRectOverlap");
    b.Def<&CActionState::setHitRectOverlap>("setHitRectOverlap");
}

} // namespace

// Each class has a prebind and a bind. CAction's prebind passes CGameActor's class cell as its
// base, while CGameActor and CActionState pass none.
const ScriptBinder kCGameActorPrebind{&PrebindAs<CGameActor>};
const ScriptBinder kCGameActorBind{&BindGameActor};
const ScriptBinder kCActionPrebind{&PrebindAs<CAction, &g_CGameActorClassSymbolCell>};
const ScriptBinder kCActionBind{&BindAction};
const ScriptBinder kCActionStatePrebind{&PrebindAs<CActionState>};
const ScriptBinder kCActionStateBind{&BindActionState};

} // namespace ArcBolt::Script
