/*
 * Checks a land's defaults and the argument order of its base rectangle. It also checks how
 * initial positions reach its movie, and that loading a clip frees the one it replaces, counted
 * through CFakeClip::live.
 */
#include "game/land/Land.h"

#include "support/GameWorldFakes.h"

#include <gtest/gtest.h>

using namespace ArcBolt;
using GameWorldFakes::CFakeClip;
using GameWorldFakes::SWorld;

namespace {

TEST(LandTest, NewLandAndBaseRectArgumentOrder) {
    Land::CLand land;
    EXPECT_EQ(land.getClass(), Game::CGameActor::kClassLand);
    EXPECT_EQ(land.getCurLandActionPtr().getSymbolId(), -1);
    EXPECT_FALSE(land.IsHitIgnore());
    Land::CLandHit& hit = land.getCurLandActionPtr().getHitRectPtr();
    // setBaseRect takes top, left, bottom, right: (1, 2, 3, 4) stores left 2, top 1, right 4 and
    // bottom 3.
    hit.setBaseRect(1, 2, 3, 4);
    const RECT& r = hit.getBaseRect();
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 3);
}

TEST(LandTest, SetInitMovesTheMovieAtOnce) {
    Land::CLand land;
    land.setInitX(30);
    land.setInitY(-4);
    // x is kept scaled by 1024 while the draw position stays in whole units; setCurX alone leaves
    // the drawn x at 30.
    EXPECT_EQ(land.x, 30 * 1024);
    EXPECT_EQ(land.getDrawX(), 30);
    EXPECT_EQ(land.getDrawY(), -4);
    land.setCurX(50);
    EXPECT_EQ(land.getDrawX(), 30);
}

TEST(LandTest, LoadingAnotherClipFreesTheOldOne) {
    const int liveBefore = CFakeClip::live;
    {
        Game::CGameContext ctx;
        auto library = std::make_unique<GameWorldFakes::CFakeLibrary>();
        library->names = {{"ROCK", {4, 0, {}}}, {"TREE", {7, 3, {}}}};
        ctx.SetSymbolLibraries(std::move(library), nullptr);
        Land::CLand* land = ctx.createLand(1, "land");
        land->loadMovieClip("ROCK", ctx);
        EXPECT_EQ(land->getCurLandActionPtr().getSymbolId(), 4);
        ASSERT_NE(land->GetMovieHolder().getMovie(), nullptr);
        land->loadMovieClip("TREE", ctx);
        EXPECT_EQ(land->getCurLandActionPtr().getSymbolId(), 7);
        // Loading TREE over ROCK leaves one more live clip than before, so ROCK's clip was freed.
        // An unknown name clears the movie and resets the symbol id to -1.
        EXPECT_EQ(CFakeClip::live, liveBefore + 1);
        land->loadMovieClip("NONE", ctx);
        EXPECT_EQ(land->getCurLandActionPtr().getSymbolId(), -1);
        EXPECT_EQ(land->GetMovieHolder().getMovie(), nullptr);
        EXPECT_EQ(CFakeClip::live, liveBefore);
        land->loadMovieClip("ROCK", ctx);
    }
    // The land took its clip with it.
    EXPECT_EQ(CFakeClip::live, liveBefore);
}

TEST(LandTest, TheMovieIsDrawnAtTheHolder) {
    SWorld world;
    world.library->names = {{"ROCK", {4, 0, {}}}};
    Land::CLand* land = world.ctx.createLand(1, "land");
    land->loadMovieClip("ROCK", world.ctx);
    land->setInitX(12);
    land->setInitY(5);
    Brim::Movie::SMotionParam p;
    // Read with true, the movie reports the init position, even though the clip was loaded before
    // the position was set.
    land->GetMovieHolder().getMovie()->getMotionParam(p, true);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 5);
}

} // namespace
