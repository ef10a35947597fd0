/*
 * Connects an action to its script. CScriptActionLoader::Load compiles the named file and binds
 * the game names into it. It then checks the callbacks the file defines against a fixed table and
 * wraps the code in a CScriptAction. Each CScriptAction hook turns its native arguments into
 * script values and calls the matching callback by name through m_callbacks: game objects become
 * host references, flags and numbers become plain values. Only the two getters read a result back,
 * turning what the script returned into a CActionState copy or an int, with a fallback when the
 * result has the wrong kind.
 */
#include "script/ActionScriptLoader.h"

#include "game/action/Action.h"
#include "game/game/GameContext.h"
#include "platform/xtal/Class.h"
#include "script/ScriptClasses.h"
#include "script/ScriptHost.h"

namespace ArcBolt::Script {

void CScriptAction::OnInit(Action::CAction& action, Game::CGameContext& context) {
    // Game objects reach the script as references made by m_host.Ref, with the action first and
    // the context second.
    ScriptValue args[] = {m_host.Ref(&action), m_host.Ref(&context)};
    m_callbacks.Callback("OnInit", args, 2);
}

void CScriptAction::OnReset(Game::CGameContext& context) {
    ScriptValue args[] = {m_host.Ref(&context)};
    m_callbacks.Callback("OnReset", args, 1);
}

void CScriptAction::OnAction(Game::CGameContext& context) {
    ScriptValue args[] = {m_host.Ref(&context)};
    m_callbacks.Callback("OnAction", args, 1);
}

void CScriptAction::OnArcBolt(bool flag, Game::CGameContext& context) {
    ScriptValue args[] = {ScriptValue::boolean(flag), m_host.Ref(&context)};
    m_callbacks.Callback("OnArcBolt", args, 2);
}

void CScriptAction::ChangeActionState(int a, int b) {
    ScriptValue args[] = {ScriptValue::integer(a), ScriptValue::integer(b)};
    m_callbacks.Callback("changeActionState", args, 2);
}

bool CScriptAction::GetPastAction(Action::CActionState& out) {
    // The argument 1 is fixed, as in GetPastMuki, and the returned value is checked below before
    // it is used.
    ScriptValue args[] = {ScriptValue::integer(1)};
    ScriptValue past = m_callbacks.Callback("getPastAction", args, 1);
    xtal::Environment& env = m_host.Env();
    auto* want = ClassValueOf<Action::CActionState>(env).as<xtal::Class>();
    // A result whose class does not derive from CActionState, such as null or a number, returns
    // false and leaves out as it was.
    if (!env.kindClass(past)->derivesFrom(want)) return false;
    try {
        out.CopyFrom(*static_cast<Action::CActionState*>(env.nativeObject(past)), 0);
    } catch (const xtal::ScriptError&) {
        return false; // a reference to no state, or a stale one
    }
    return true;
}

int CScriptAction::GetPastMuki() {
    ScriptValue args[] = {ScriptValue::integer(1)};
    ScriptValue muki = m_callbacks.Callback("getPastMuki", args, 1);
    // Any result that is not an integer, including none, reads as -1.
    return muki.isInt() ? muki.asInt() : -1;
}

std::unique_ptr<Action::IActionScript> CScriptActionLoader::Load(const std::string& file,
                                                                 Action::CAction&) {
    ScriptValue code = m_host.CompileWithCFile(file, false);
    // A failed compile gives no script, so the action gets none.
    if (code.isNull()) return nullptr;
    m_host.GameBind(code, true);
    // Each entry pairs a callback name with the argument count the matching method above passes;
    // for example, OnArcBolt gets the flag and the context, so it has 2. The table is built once
    // and shared by every load.
    static const SCallbackSet kActorCallbacks{"an actor script",
                                              {{"OnInit", 2},
                                               {"OnReset", 1},
                                               {"OnAction", 1},
                                               {"changeActionState", 2},
                                               {"getPastAction", 1},
                                               {"getPastMuki", 1},
                                               {"OnArcBolt", 2}},
                                              {"OnInit", "OnReset", "OnAction"},
                                              "the actor does nothing"};
    CheckCallbacks(m_host, code, kActorCallbacks);
    return std::make_unique<CScriptAction>(m_host, std::move(code));
}

} // namespace ArcBolt::Script
