/*
 * Tests of the game context against a fake world (SWorld): lookups of actors and lands by id, list
 * operations that wait in a queue until ApplyPendingListOps, symbol files and adv symbols in the
 * draw list, key input and its guard, sound requests and the game-valid switch. Each test builds
 * its own SWorld, calls the context and checks the effects through the fake layers, loader,
 * library, key source and services. The last key test also drives a context with no world at all,
 * which still answers every call with a default.
 */
#include "game/game/GameContext.h"

#include "support/GameWorldFakes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ArcBolt;
using Action::CAction;
using GameWorldFakes::CFakeClip;
using GameWorldFakes::SWorld;

namespace {

// Compares pointers, so membership is by identity: true only when this very task is a direct child
// of the list.
bool InList(Brim::Task::CTaskList& list, const Brim::Task::ITaskBase* task) {
    const auto& c = list.getChildren();
    return std::find(c.begin(), c.end(), task) != c.end();
}

TEST(GameContextTest, LookupsReachTheFirstActorWithAnId) {
    SWorld w;
    // Two actors share id 5; the lookups below must return the one created first.
    CAction* first = w.ctx.createAction(5, Action::KIND_ENEMY, "a");
    CAction* second = w.ctx.createAction(5, Action::KIND_PLAYER, "b");
    EXPECT_EQ(first->getActionKind(), Action::KIND_ENEMY);
    EXPECT_EQ(w.ctx.getAction(5), first);
    EXPECT_EQ(w.ctx.getAction(6), nullptr);
    // An actor's id does not name a land: getLand with the same id finds nothing.
    EXPECT_EQ(w.ctx.getLand(5), nullptr);
    EXPECT_FALSE(w.ctx.IsActionActive(5));
    // The add is only queued: neither actor changes until ApplyPendingListOps runs it, and then
    // only the first actor with id 5 joins.
    w.ctx.addActionToActionList(5, 0, 0);
    w.ctx.ApplyPendingListOps();
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(second->IsActive());
    EXPECT_TRUE(w.ctx.IsActionActive(5));
    w.ctx.parentActionOnAction(5, 99, false); // no parent 99: nothing
    EXPECT_EQ(first->getParentKind(), 2);
}

TEST(GameContextTest, QueuedOperationsRunInRequestOrder) {
    SWorld w;
    // An add followed by a remove, both still pending, must run in that order, so the actor ends
    // up outside both lists.
    CAction* a = w.ctx.createAction(7, Action::KIND_ENEMY, "a");
    w.ctx.addActionToActionList(7, 3, 4);
    w.ctx.removeActionFromActionList(7);
    EXPECT_FALSE(a->IsActive());
    w.ctx.ApplyPendingListOps();
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(InList(w.layers.GetActionLayer(), a));
    EXPECT_FALSE(InList(w.layers.GetDrawList(), &a->GetMovieHolder()));
    // Applying the operations empties the queue.
    EXPECT_TRUE(w.ctx.GetPendingListOps().empty());

    w.ctx.addActionToActionList(7, 3, 4);
    w.ctx.ApplyPendingListOps();
    EXPECT_TRUE(InList(w.layers.GetActionLayer(), a));
    // The two numbers given to the add become the task priority (3) and the draw priority (4).
    EXPECT_EQ(a->getTaskPriority(), 3);
    EXPECT_EQ(a->getDrawPriority(), 4);
    EXPECT_TRUE(InList(w.layers.GetDrawList(), &a->GetMovieHolder()));

    // Remove, then cancel it: only the first pending remove goes.
    w.ctx.removeActionFromActionList(7);
    w.ctx.removeActionFromActionList(7);
    w.ctx.removeCancelActionFromActionList(7);
    // Id 8 has no pending remove, so cancelling it changes nothing.
    w.ctx.removeCancelActionFromActionList(8);
    // Two removes were queued and one cancel dropped one of them: 2 - 1 = 1.
    EXPECT_EQ(w.ctx.GetPendingListOps().size(), 1u);
    w.ctx.removeActionFromActionList(7);
    w.ctx.removeCancelActionFromActionList(7);
    w.ctx.removeCancelActionFromActionList(7);
    // The third remove brings the queue back to 2, and the two cancels take it to 0.
    EXPECT_TRUE(w.ctx.GetPendingListOps().empty());
    w.ctx.ApplyPendingListOps();
    // Every remove was cancelled, so the actor is still active after the apply.
    EXPECT_TRUE(a->IsActive());
}

TEST(GameContextTest, AddingAnActiveActionChangesNothing) {
    SWorld w;
    CAction* a = w.ctx.createAction(1, Action::KIND_ENEMY, "a");
    a->OnInit("a.xtal", w.ctx);
    // The loader fake keeps the script that OnInit just loaded, so its calls can be counted.
    auto* script = w.loader.last;
    w.ctx.addActionToActionList(1, 0, 2);
    // Both adds run in the same apply. The second finds the actor already active, so its
    // priorities 5 and 6 are ignored and the script is not reset a second time.
    w.ctx.addActionToActionList(1, 5, 6);
    w.ctx.ApplyPendingListOps();
    EXPECT_EQ(a->getTaskPriority(), 0);
    EXPECT_EQ(a->getDrawPriority(), 2);
    EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "OnReset"), 1);
    EXPECT_EQ(w.layers.GetActionLayer().getChildren().size(), 1u);
}

TEST(GameContextTest, TwoActorsOnOneLayerLeaveByIdentity) {
    SWorld w;
    CAction* a = w.ctx.createAction(1, Action::KIND_ENEMY, "a");
    CAction* b = w.ctx.createAction(2, Action::KIND_ENEMY, "b");
    Land::CLand* land = w.ctx.createLand(3, "l");
    // Lands are added at once rather than queued, at the same task priority 4 as the two actors.
    w.ctx.addLandToActionList(3, 4, 1); // no movie: not drawn
    EXPECT_FALSE(land->GetMovieHolder().IsInDrawList());
    w.ctx.addActionToActionList(1, 4, 1);
    w.ctx.addActionToActionList(2, 4, 1);
    w.ctx.ApplyPendingListOps();
    // Removing b must leave a and the land in place, even though all three share one priority:
    // removal goes by identity.
    w.ctx.removeActionFromActionList(2);
    w.ctx.ApplyPendingListOps();
    EXPECT_TRUE(InList(w.layers.GetActionLayer(), a));
    EXPECT_FALSE(InList(w.layers.GetActionLayer(), b));
    EXPECT_TRUE(InList(w.layers.GetActionLayer(), land));
    EXPECT_TRUE(InList(w.layers.GetDrawList(), &a->GetMovieHolder()));
    EXPECT_FALSE(InList(w.layers.GetDrawList(), &b->GetMovieHolder()));
    // The land's removal also takes effect at once, without an apply, and leaves actor a both
    // listed and drawn.
    w.ctx.removeLandFromActionList(3);
    EXPECT_FALSE(land->IsActive());
    EXPECT_TRUE(InList(w.layers.GetActionLayer(), a));
    EXPECT_TRUE(InList(w.layers.GetDrawList(), &a->GetMovieHolder()));
}

TEST(GameContextTest, LandsWithAMovieAreDrawn) {
    SWorld w;
    w.library->names["ROCK"] = {1, 0, {}};
    Land::CLand* land = w.ctx.createLand(3, "l");
    // The land has a movie now, so the add below also puts its holder in the draw list.
    land->loadMovieClip("ROCK", w.ctx);
    w.ctx.addLandToActionList(3, 0, 7);
    EXPECT_TRUE(land->IsActive());
    EXPECT_EQ(land->getDrawPriority(), 7);
    EXPECT_TRUE(InList(w.layers.GetDrawList(), &land->GetMovieHolder()));
    w.ctx.addLandToActionList(3, 2, 8); // already active
    EXPECT_EQ(land->getDrawPriority(), 7);
    w.ctx.removeLandFromActionList(3);
    EXPECT_FALSE(InList(w.layers.GetDrawList(), &land->GetMovieHolder()));
    EXPECT_FALSE(InList(w.layers.GetActionLayer(), land));
}

// CFakeClip::live counts the fake clips alive, so the test can check that none outlive the world.
TEST(GameContextTest, SymbolFilesLoadOnceAndAdvSymbolsBelongToTheDrawList) {
    const int liveBefore = CFakeClip::live;
    {
        SWorld w;
        w.ctx.initSymbolDB("a.xml");
        // A file that is already loaded is not loaded again: the library sees a.xml once and b.xml
        // once.
        w.ctx.initSymbolDB("a.xml");
        w.ctx.initSymbolDB("b.xml");
        EXPECT_EQ(w.library->loads, (std::vector<std::string>{"a.xml", "b.xml"}));
        EXPECT_EQ(w.ctx.GetLoadedSymbolFiles().size(), 2u);

        w.advLibrary->files["adv.xml"] = {{"STAR", {3, 3, {}}}};
        w.ctx.initSymbolAdvDB("adv.xml");
        // A name that is not in the adv library yields no clip.
        EXPECT_EQ(w.ctx.addAdvSymbol("NONE", 5), nullptr);
        auto* star = dynamic_cast<CFakeClip*>(w.ctx.addAdvSymbol("STAR", 5));
        ASSERT_NE(star, nullptr);
        EXPECT_EQ(star->resets, 1);
        EXPECT_TRUE(InList(w.layers.GetDrawList(), star));
        w.ctx.addAdvSymbol("STAR", 6);
        // Three STAR clips now sit at draw priorities 5, 6 and 7.
        w.ctx.addAdvSymbol("STAR", 7);

        // An actor's holder at the same priority is never taken as a symbol.
        CAction* a = w.ctx.createAction(1, Action::KIND_ENEMY, "a");
        w.ctx.addActionToActionList(1, 0, 5);
        w.ctx.ApplyPendingListOps();
        // The first call destroys the STAR clip at priority 5. The second finds no symbol there
        // and leaves the actor's holder alone.
        w.ctx.removeAdvSymbol(5, true);
        w.ctx.removeAdvSymbol(5, true);
        EXPECT_TRUE(InList(w.layers.GetDrawList(), &a->GetMovieHolder()));
        // Three clips were made and one was destroyed: 3 - 1 = 2 are still alive.
        EXPECT_EQ(CFakeClip::live, liveBefore + 2);
        w.ctx.removeAdvSymbol(6, false);
        // Left in the draw list are the actor's holder and the STAR clip at priority 7.
        EXPECT_EQ(w.layers.GetDrawList().getChildren().size(), 2u);
    }
    // Once the world is gone, the count is back to where it started.
    EXPECT_EQ(CFakeClip::live, liveBefore);
}

TEST(GameContextTest, KeysReadTheKeySourceAndAreGuardedWithoutOne) {
    SWorld w;
    // Read below as 1 pushed, 2 pressed and 3 released. A pushed key does not count as pressed.
    w.keys.states[4] = 1;
    w.keys.states[2] = 2;
    w.keys.states[5] = 3;
    EXPECT_TRUE(w.ctx.IsKeyPush(4));
    EXPECT_FALSE(w.ctx.IsKeyPress(4));
    EXPECT_TRUE(w.ctx.IsKeyPress(2));
    EXPECT_TRUE(w.ctx.IsKeyRelease(5));
    // Guarding resets the key source once and hides every key from the reads.
    w.ctx.keyGuard(true);
    EXPECT_TRUE(w.ctx.IsKeyGuard());
    EXPECT_FALSE(w.ctx.IsKeyPress(2));
    EXPECT_EQ(w.keys.resets, 1);
    w.ctx.keyGuard(false);
    EXPECT_FALSE(w.ctx.IsKeyPush(4)); // the guard cleared the states

    // A context without a world reports the guard as on, reads no key and ignores the sound and
    // state calls.
    Game::CGameContext bare;
    EXPECT_TRUE(bare.IsKeyGuard());
    EXPECT_FALSE(bare.IsKeyPush(0));
    bare.keyReset();
    bare.keyGuard(false);
    bare.sePlay("X", false, false);
    bare.bgmStop(0);
    bare.gameValid(false);
    EXPECT_EQ(bare.getNanido(), 0);
    EXPECT_EQ(bare.getMaku(0), nullptr);
}

TEST(GameContextTest, SoundRequestsAndSettings) {
    SWorld w;
    // The services fake records each call as a string. Flags (false, true) give "PlaySe A even"
    // and (true, false) give "PlaySe B loop".
    w.ctx.sePlay("A", false, true);
    w.ctx.sePlay("B", true, false);
    w.ctx.seStop("A");
    w.ctx.seStopAll();
    // A fade of 0 opens and plays at once, while a fade of 30 opens and fades in.
    w.ctx.bgmPlay("M1", 0);
    w.ctx.bgmPlay("M2", 30);
    w.ctx.bgmStop(30); // not playing: nothing
    // Once the fake reports playing, a stop with a fade of 20 fades out and a stop with 0 stops
    // outright.
    w.services.bgmState = 1;
    w.ctx.bgmStop(20);
    w.ctx.bgmStop(0);
    w.ctx.setFps(30);
    EXPECT_EQ(w.services.calls,
              (std::vector<std::string>{"PlaySe A even", "PlaySe B loop", "StopSe A", "StopAllSe",
                                        "BgmOpen M1", "BgmPlay", "BgmOpen M2", "BgmFadeIn 30",
                                        "BgmFadeOut 20", "BgmStop", "SetFps 30"}));
    EXPECT_TRUE(w.ctx.IsSePlay("PLAYING"));
    EXPECT_EQ(w.ctx.getNanido(), 2);
    w.ctx.setGameState(3);
    w.ctx.arcbolt(true);
    EXPECT_EQ(w.ctx.getGameState(), 3);
    EXPECT_TRUE(w.ctx.IsArcBolt());
}

TEST(GameContextTest, GameValidFreezesTheWorldButStillDraws) {
    SWorld w;
    w.library->names["RUN"] = {1, 3, {}};
    CAction* a = w.ctx.createAction(1, Action::KIND_PLAYER, "a");
    a->initSymbolDB("a.xml", w.ctx);
    a->getCurActionState().setAnimeID(0, 1);
    a->setCurVelX(1);
    w.ctx.addActionToActionList(1, 0, 0);
    // The first frame applies the queued add, so the actor is in the world before its movie is
    // loaded.
    w.Frame();
    a->loadCurActionStateMovie(w.ctx);
    auto* clip = dynamic_cast<CFakeClip*>(a->GetMovieHolder().getMovie());
    ASSERT_NE(clip, nullptr);
    w.ctx.gameValid(false);
    const int x = a->getCurX();
    w.Frame();
    // While the game is not valid, the frame neither moves the actor nor advances its clip.
    EXPECT_EQ(a->getCurX(), x);
    EXPECT_EQ(clip->frame, 0);
    w.ctx.gameValid(true);
    w.Frame();
    // Valid again: one frame at velocity 1 moves x by 1 and takes the clip to frame 1.
    EXPECT_EQ(a->getCurX(), x + 1);
    EXPECT_EQ(clip->frame, 1);
}

} // namespace
