// Binds of the plain records: RECT and the hit record.
#include "script/HitRecord.h"
#include "script/ScriptClasses.h"

namespace ArcBolt::Script {

namespace {

xtal::Value GetActor(SScriptHitRecord& r) { return r.pActor_; }
// Only a value that converts to an action handle is accepted, and the stored value is then
// returned to the script.
xtal::Value SetActor(SScriptHitRecord& r, ScriptHandle<Action::CAction> actor) {
    r.pActor_ = std::move(actor.value);
    return r.pActor_;
}

void BindRect(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    // Each field gets a getter under its own name and a setter under set_ followed by that name.
    b.DefIntField<&RECT::left>("left", "set_left");
    b.DefIntField<&RECT::top>("top", "set_top");
    b.DefIntField<&RECT::right>("right", "set_right");
    b.DefIntField<&RECT::bottom>("bottom", "set_bottom");
}

void BindHitRecord(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.DefIntField<&SScriptHitRecord::kind_>("kind_", "set_kind_");
    b.DefIntField<&SScriptHitRecord::toward_>("toward_", "set_toward_");
    b.DefIntField<&SScriptHitRecord::hitKindSelf_>("hitKindSelf_", "set_hitKindSelf_");
    b.DefIntField<&SScriptHitRecord::hitKindTarget_>("hitKindTarget_", "set_hitKindTarget_");
    // pActor_ is a script value, not an int, so its getter and setter are the functions defined
    // above.
    b.Def<&GetActor>("pActor_");
    b.Def<&SetActor>("set_pActor_");
}

// A script's RECT() starts zeroed.
void* NewRect(void*) { return new RECT{}; }

void* NewHitRecord(void* data) {
    auto& env = *static_cast<xtal::Environment*>(data);
    auto* r = new SScriptHitRecord;
    // A fresh record's pActor_ is a CAction reference to null rather than an empty value, the same
    // class HitArray gives an action party.
    r->pActor_ = env.nativeRef(nullptr, ClassValueOf<Action::CAction>(env));
    return r;
}

void PrebindRect(xtal::Environment& env, const xtal::Value& cls) {
    PrebindScriptClass(env, cls, nullptr, &NewRect, &DeleteScriptNative<RECT>);
}
void PrebindHitRecord(xtal::Environment& env, const xtal::Value& cls) {
    // &env is handed in as data, and NewHitRecord casts it back to find the CAction class.
    PrebindScriptClass(env, cls, nullptr, &NewHitRecord, &DeleteScriptNative<SScriptHitRecord>,
                       &env);
}

} // namespace

const ScriptBinder kRECTPrebind{&PrebindRect};
const ScriptBinder kRECTBind{&BindRect};
const ScriptBinder kSHitActionXtalPrebind{&PrebindHitRecord};
const ScriptBinder kSHitActionXtalBind{&BindHitRecord};

} // namespace ArcBolt::Script
