// Binds of the title's classes: CTitleContext, CMenuElement and CRankingView.
#include "framework/widgets/Menu.h"
#include "game/title/RankingView.h"
#include "game/title/TitleContext.h"
#include "script/ScriptClasses.h"
#include "script/UnknownName.h"

namespace ArcBolt::Script {

using Brim::Task::ITaskBase;
using Title::CRankingView;
using Title::CTitleContext;

namespace {

using TaskRef = GameRef<ITaskBase>;

// Each getter wraps the pointer the context returns in a GameRef<ITaskBase>, so scripts receive
// these objects as task-base references.
TaskRef GetTitleIntro(CTitleContext& c) {
    return {c.getTitleIntro()};
}
TaskRef GetTitleEnd(CTitleContext& c) {
    return {c.getTitleEnd()};
}
TaskRef GetBackWhite(CTitleContext& c) {
    return {c.getBackWhite()};
}
TaskRef GetKirune(CTitleContext& c) {
    return {c.getKirune()};
}
TaskRef GetLogo(CTitleContext& c) {
    return {c.getLogo()};
}
TaskRef GetBaseMenu(CTitleContext& c) {
    return {c.getBaseMenu()};
}
TaskRef GetNanidoMenu(CTitleContext& c) {
    return {c.getNanidoMenu()};
}
TaskRef GetOptionMenu(CTitleContext& c) {
    return {c.getOptionMenu()};
}
// The ranking view keeps its own type, so the members BindRankingView defines (getTable, build and
// the rest) reach it.
GameRef<CRankingView> GetRankingView(CTitleContext& c) {
    return {c.getRankingView()};
}


// The four sound members go through the Checked wrappers. These report an effect or music name
// missing from its name list at the script line that wrote it, then make the request anyway.
void BindTitleContext(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&GetTitleIntro>("getTitleIntro");
    b.Def<&GetTitleEnd>("getTitleEnd");
    b.Def<&GetBackWhite>("getBackWhite");
    b.Def<&GetKirune>("getKirune");
    b.Def<&GetLogo>("getLogo");
    b.Def<&GetBaseMenu>("getBaseMenu");
    b.Def<&GetNanidoMenu>("getNanidoMenu");
    b.Def<&GetOptionMenu>("getOptionMenu");
    b.Def<&GetRankingView>("getRankingView");
    b.Def<&CTitleContext::IsKeyPress>("IsKeyPress");
    b.Def<&CTitleContext::IsKeyPush>("IsKeyPush");
    b.Def<&CTitleContext::IsKeyGuard>("IsKeyGuard");
    b.Def<&CTitleContext::keyGuard>("keyGuard");
    b.Def<&CTitleContext::keyReset>("keyReset");
    // The music name is checked against the BGM_ID list before bgmPlay runs; frames is passed on
    // unchanged.
    b.Def<&CheckedBgmPlay<CTitleContext>>("bgmPlay");
    b.Def<&CTitleContext::bgmStop>("bgmStop");
    b.Def<&CheckedSePlay<CTitleContext>>("sePlay");
    b.Def<&CheckedIsSePlay<CTitleContext>>("IsSePlay");
    b.Def<&CheckedSeStop<CTitleContext>>("seStop");
    b.Def<&CTitleContext::getSceneState>("getSceneState");
    b.Def<&CTitleContext::setSceneState>("setSceneState");
    b.Def<&CTitleContext::setNanido>("setNanido");
}

// A menu element exposes only its id, which scripts compare against in their menu handler.
void BindMenuElement(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&GUI::CMenuElement::getID>("getID");
}

// These getters wrap the view's pieces as task references, as the title context's getters do.
TaskRef GetWindow(CRankingView& v) {
    return {v.getWindow()};
}
// A table outside 0..2 is a reference to no object, as an empty one is.
TaskRef GetTable(CRankingView& v, int n) {
    return {v.getTable(n)};
}
TaskRef GetLeftArrow(CRankingView& v) {
    return {v.getLeftArrow()};
}
TaskRef GetRightArrow(CRankingView& v) {
    return {v.getRightArrow()};
}
TaskRef GetKantan(CRankingView& v) {
    return {v.getKantan()};
}
TaskRef GetFutsu(CRankingView& v) {
    return {v.getFutsu()};
}
TaskRef GetMuzui(CRankingView& v) {
    return {v.getMuzui()};
}
// The view's widgets from the title's definitions and the saved ranking; the title runs it.
void Build(CRankingView& v, CTitleContext& c) {
    v.Build(c);
}

// Eight members are exposed, and "build" takes the title context as its argument.
void BindRankingView(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&GetWindow>("getWindow");
    b.Def<&GetTable>("getTable");
    b.Def<&GetLeftArrow>("getLeftArrow");
    b.Def<&GetRightArrow>("getRightArrow");
    b.Def<&GetKantan>("getKantan");
    b.Def<&GetFutsu>("getFutsu");
    b.Def<&GetMuzui>("getMuzui");
    b.Def<&Build>("build");
}

} // namespace

// CTitleContext is prebound with CTaskContext's class symbol cell. CMenuElement and CRankingView
// are prebound with ITaskBase's.
const ScriptBinder kCTitleContextPrebind{&PrebindAs<CTitleContext, &g_CTaskContextClassSymbolCell>};
const ScriptBinder kCTitleContextBind{&BindTitleContext};
const ScriptBinder kCMenuElementPrebind{
    &PrebindAs<GUI::CMenuElement, &g_ITaskBaseClassSymbolCell>};
const ScriptBinder kCMenuElementBind{&BindMenuElement};
const ScriptBinder kCRankingViewPrebind{&PrebindAs<CRankingView, &g_ITaskBaseClassSymbolCell>};
const ScriptBinder kCRankingViewBind{&BindRankingView};

} // namespace ArcBolt::Script
