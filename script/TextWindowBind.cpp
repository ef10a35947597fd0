// Bind of the stage's dialogue window, CTextWindow. A window a script makes has no widget:
// its members then change only its own state.
#include "game/gui/TextWindow.h"
#include "script/ScriptClasses.h"

namespace ArcBolt::Script {

using GUI::CTextWindow;

namespace {

void Visible(CTextWindow& w, bool flag) { w.visible(flag); }

void BindTextWindow(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&Visible>("visible");
    b.Def<&CTextWindow::setTextSize>("setTextSize");
    b.Def<&CTextWindow::setTextWeight>("setTextWeight");
    b.Def<&CTextWindow::setTextHeight>("setTextHeight");
    b.Def<&CTextWindow::changeNameAndText>("changeNameAndText");
    b.Def<&CTextWindow::setShake>("setShake");
    b.Def<&CTextWindow::IsShake>("IsShake");
}

} // namespace

const ScriptBinder kCTextWindowPrebind{&PrebindAs<CTextWindow>};
const ScriptBinder kCTextWindowBind{&BindTextWindow};

} // namespace ArcBolt::Script
