/*
 * Tests load action scripts written into a temporary directory, through the action loader, and
 * check that their callbacks reach the action and the context, both from host calls and from a
 * script; odd results and a missing file are covered too.
 */
#include "ScriptWorld.h"

#include "script/ActionScriptLoader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using ArcBolt::Action::CAction;
using ArcBolt::Action::CActionState;

struct ActionScripts : ScriptWorld {
    CTempDir dir;
    ArcBolt::Script::CScriptActionLoader loader{host};

    ActionScripts() {
        // Hands the context this loader, so the actions it creates load their scripts through it.
        world.ctx.SetScriptLoader(&loader);
        dir.Write("act.xtal",
                  "fun OnInit(a, c){ a.setHP(42 + KIND_ARCBOLT); c.setGameState(7); }\r\n"
                  "fun OnReset(c){ c.keyGuard(true); }\r\n"
                  "fun OnAction(c){ c.setGameState(c.getGameState() + 1); }\r\n"
                  "fun OnArcBolt(b, c){ c.arcbolt(b); }\r\n"
                  "fun getPastAction(n){ s: CActionState(); s.setActionID(12 + n); return s; }\r\n"
                  "fun getPastMuki(n){ return MUKI_LEFT; }\r\n"
                  "fun changeActionState(a, b){ println(a * 10 + b); }");
        // These callbacks answer a number and a String where a state and a facing are expected.
        dir.Write("odd.xtal",
                  "fun getPastAction(n){ return 5; } fun getPastMuki(n){ return \"x\"; }");
    }
};

TEST_F(ActionScripts, CallbacksReachTheActionAndTheContext) {
    CAction* a = world.ctx.createAction(1, 0, "");
    a->OnInit(dir.Path("act.xtal"), world.ctx);
    // 42 + KIND_ARCBOLT must come to 47, so KIND_ARCBOLT is 5 here.
    EXPECT_EQ(a->getHP(), 47);
    EXPECT_EQ(world.ctx.getGameState(), 7);
    a->OnReset(world.ctx);
    EXPECT_TRUE(world.keys.guard);
    a->OnArcBolt(true, world.ctx);
    EXPECT_TRUE(world.ctx.IsArcBolt());
    a->changeActionState(3, 4);
    // changeActionState(3, 4) prints 3 * 10 + 4, giving 34.
    EXPECT_EQ(out, "34\n");
}

TEST_F(ActionScripts, PastStateAndFacing) {
    CAction owner;
    auto script = loader.Load(dir.Path("act.xtal"), owner);
    ASSERT_NE(script, nullptr);
    CActionState past;
    EXPECT_TRUE(script->GetPastAction(past));
    // getPastAction(n) sets 12 + n, so 13 shows the loader passes n = 1.
    EXPECT_EQ(past.getActionID(), 13);
    EXPECT_EQ(script->GetPastMuki(), 1);
    auto odd = loader.Load(dir.Path("odd.xtal"), owner);
    ASSERT_NE(odd, nullptr);
    // A result that is not a state answers false, and a facing that is not a number answers -1.
    EXPECT_FALSE(odd->GetPastAction(past));
    EXPECT_EQ(odd->GetPastMuki(), -1);
}

TEST_F(ActionScripts, AMissingFileLeavesTheActionWithoutAScript) {
    TestSupport::CLogCapture log;
    CAction* a = world.ctx.createAction(1, 0, "");
    // The missing file prints nothing, leaves no script, and is logged.
    EXPECT_EQ(Run("ctx.getAction(1).OnInit(\"" + dir.Path("none.xtal") + "\", ctx);"), "");
    EXPECT_FALSE(a->HasScript());
    EXPECT_FALSE(log.Messages().empty());
    // From a script, with the file there.
    EXPECT_EQ(Run("ctx.getAction(1).OnInit(\"" + dir.Path("act.xtal") + "\", ctx);"), "");
    EXPECT_TRUE(a->HasScript());
    EXPECT_EQ(a->getHP(), 47);
}

} // namespace
