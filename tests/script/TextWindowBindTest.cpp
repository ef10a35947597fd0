/*
 * Puts a real CTextWindow behind a stage's hooks and checks from scripts that the window's bound
 * members reach it. The fixture installs the hooks on the world's context, so ctx.getTextWindow()
 * answers the stage's window. Each test runs snippets through ScriptWorld's Run or Print and then
 * reads the window's own state from C++. Further cases cover argument codes, a window the script
 * makes itself, a context with no hooks, and a reference kept after its window is destroyed.
 */
#include "ScriptWorld.h"

#include "game/game/StageHooks.h"
#include "game/gui/TextWindow.h"

namespace {

using ArcBolt::GUI::CTextWindow;

// A stage whose text window is a real one (without a widget).
struct TextStage : ArcBolt::Game::IStageHooks {
    CTextWindow window;
    // The layer and draw-list hooks do nothing; only GetTextWindow is used by these tests.
    void AddToActionLayer(Brim::Task::ITaskBase*, int) override {}
    void ReleaseFromActionLayer(Brim::Task::ITaskBase*) override {}
    void AddToDrawList(Brim::Task::ITaskBase*, int, bool) override {}
    void ReleaseFromDrawList(Brim::Task::ITaskBase*) override {}
    void RemoveOwnedFromDrawList(int, bool) override {}
    Brim::Task::ITaskBase* GetTextWindow() override { return &window; }
};

struct TextWindowBind : ScriptWorld {
    TextStage stage;
    // Installing the hooks here means every test starts with getTextWindow answering
    // &stage.window.
    TextWindowBind() { world.ctx.SetStageHooks(&stage); }
};

TEST_F(TextWindowBind, MembersReachTheStagesWindow) {
    // IsShake prints false before setShake(2, 3) and true after it, giving "false\ntrue\n"; the
    // effect of visible(false) is checked on the C++ side below.
    EXPECT_EQ(Print("w: ctx.getTextWindow(); println(w.IsShake()); w.visible(false);"
                    " w.setTextSize(20); w.setTextWeight(700); w.setTextHeight(30);"
                    " w.changeNameAndText(1, \"hello\"); w.setShake(2, 3); println(w.IsShake());"),
              "false\ntrue\n");
    EXPECT_FALSE(stage.window.IsVisible());
    EXPECT_TRUE(stage.window.IsShake());
}

TEST_F(TextWindowBind, ArgumentsAreChecked) {
    // XRE1001 is a wrongly typed argument, including ctx where a number is expected. XRE1006 is a
    // wrong count on a member that takes arguments. XRE1007 is an argument given to IsShake, which
    // takes none.
    const struct {
        const char* src;
        const char* code;
    } cases[] = {
        {"ctx.getTextWindow().visible(1);", "XRE1001"},
        {"ctx.getTextWindow().setTextSize(1.5);", "XRE1001"},
        {"ctx.getTextWindow().setTextWeight(\"b\");", "XRE1001"},
        {"ctx.getTextWindow().setTextHeight();", "XRE1006"},
        {"ctx.getTextWindow().changeNameAndText(\"a\", 1);", "XRE1001"},
        {"ctx.getTextWindow().changeNameAndText(1);", "XRE1006"},
        {"ctx.getTextWindow().setShake(1, 2, 3);", "XRE1006"},
        {"ctx.getTextWindow().IsShake(1);", "XRE1007"},
        {"CTextWindow().setShake(ctx, 1);", "XRE1001"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.src), c.code) << c.src << "\n" << errorText;
    // No refused setShake reached the window, so each check runs before the member does.
    EXPECT_FALSE(stage.window.IsShake());
}

TEST_F(TextWindowBind, AScriptMadeWindowWithoutPartsOnlyKeepsItsOwnState) {
    // A script-made window has no parts, yet its setters succeed and IsShake still follows its own
    // setShake.
    EXPECT_EQ(
        Print("w: CTextWindow(); w.setTextSize(10); w.changeNameAndText(9, \"x\");"
              " w.visible(true); println(w.IsShake()); w.setShake(1, 1); println(w.IsShake());"),
        "false\ntrue\n");
}

TEST_F(TextWindowBind, AStageWithoutAWindowGivesNull) {
    // Without hooks getTextWindow answers null, and any member called on null fails with XRE1004.
    world.ctx.SetStageHooks(nullptr);
    EXPECT_EQ(Print("println(ctx.getTextWindow() === null);"), "true\n");
    EXPECT_EQ(Run("ctx.getTextWindow().IsShake();"), "XRE1004");
}

TEST_F(TextWindowBind, AReferenceToAGoneWindowIsRefused) {
    auto window = std::make_unique<CTextWindow>();
    xtal::Value code = Env().compile("fun f(w){ return w.IsShake(); }", "t.xtal");
    // Running the top level defines f, so findMember can find it below.
    ASSERT_TRUE(Env().run(code));
    // The reference is made while the window lives; after reset() the call must be refused with
    // XRE1015 instead of reaching the destroyed window.
    xtal::Value ref = host.Ref(window.get());
    window.reset();
    EXPECT_FALSE(Env().call(*Env().findMember(code, "f"), &ref, 1));
    EXPECT_EQ(Env().exceptionCode(), "XRE1015");
}

} // namespace
