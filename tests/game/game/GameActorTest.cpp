/*
 * Exercises actor arithmetic on lands and actions: damage and hit points, the whole-pixel getters,
 * and parenting, where a child's position is measured from its parent and link changes take effect
 * during the world's frame update.
 */
#include "game/game/GameActor.h"

#include "support/GameWorldFakes.h"

#include <gtest/gtest.h>

using namespace ArcBolt;
using GameWorldFakes::SWorld;

namespace {

// Damage clamps to 0 below and to 2147483647 above, but the current hit points, HP minus damage,
// may go negative: 10 - 25 = -15.
TEST(GameActorTest, DamageNeverGoesBelowZeroButCurrentHpMay) {
    Land::CLand actor;
    actor.setDamage(3);
    actor.addDamage(-5);
    EXPECT_EQ(actor.getDamage(), 0);
    actor.setHP(10);
    actor.setDamage(25);
    EXPECT_EQ(actor.getCurHP(), -15);
    actor.setDamage(2147483000);
    actor.addDamage(2147483000);
    EXPECT_EQ(actor.getDamage(), 2147483647);
}

// The global getter adds x and parentX before rounding: two maximum values make 4294967294 units,
// 4194303.998 px, which rounds to 4194304.
TEST(GameActorTest, WholePixelGettersRoundLocalAndGlobal) {
    Land::CLand actor;
    const struct {
        int x;
        int pixels;
    } cases[] = {{-512, -1}, {-511, 0}, {511, 0}, {512, 1}};
    for (const auto& c : cases) {
        actor.x = c.x;
        EXPECT_EQ(actor.getCurX(), c.pixels) << c.x;
    }
    actor.x = 2147483647;
    actor.parentX = 2147483647;
    EXPECT_EQ(actor.getCurXGlobal(), 4194304); // summed in 64 bits
}

// The parent's 100.29 px is passed on as 100 whole pixels. Once the parent leaves the list, the
// next frame detaches the child (kind 2, ID -1) and folds the offset into its own position: 50 px
// plus 700 units is 50.68 px, which snaps to 51.
TEST(GameActorTest, ChildFollowsItsParentAndDetachesWhenTheParentLeaves) {
    SWorld world;
    Action::CAction* parent = world.ctx.createAction(1, Action::KIND_ENEMY, "p");
    Action::CAction* child = world.ctx.createAction(2, Action::KIND_EFFECT, "c");
    parent->setCurX(100);
    parent->setCurY(50);
    parent->x += 300; // 100.29 px: the child sees whole pixels
    child->setCurX(5);
    child->y = 700;
    world.ctx.parentActionOnAction(2, 1, false);
    EXPECT_EQ(child->getParentKind(), 0);
    EXPECT_EQ(child->getParentID(), 1);
    world.ctx.addActionToActionList(1, 0, -1);
    world.ctx.addActionToActionList(2, 1, -1);
    world.Frame();
    EXPECT_TRUE(child->IsParentActive());
    EXPECT_EQ(child->parentX, 100 * 1024);
    EXPECT_EQ(child->getCurXGlobal(), 105);

    world.ctx.removeActionFromActionList(1);
    world.Frame();
    EXPECT_FALSE(child->IsParentActive());
    EXPECT_EQ(child->getParentKind(), 2);
    EXPECT_EQ(child->getParentID(), -1);
    EXPECT_EQ(child->parentX, 0);
    EXPECT_EQ(child->x, 105 * 1024); // kept on screen, snapped to whole pixels
    EXPECT_EQ(child->y, 51 * 1024);
}

// removeParent only marks the link. Kind 1, a land, stays until the next frame sets 2 and moves
// the 40 px offset into x.
TEST(GameActorTest, RemoveParentAppliesAtTheNextUpdate) {
    SWorld world;
    world.ctx.createLand(7, "floor")->setInitX(40);
    Action::CAction* child = world.ctx.createAction(7, Action::KIND_EFFECT, "c");
    child->setCurX(3);
    world.ctx.parentActionOnLand(7, 7, false);
    EXPECT_EQ(child->getParentKind(), 1);
    world.ctx.addLandToActionList(7, 0, -1);
    world.ctx.addActionToActionList(7, 1, -1);
    world.Frame();
    EXPECT_EQ(child->getCurXGlobal(), 43);
    child->removeParent();
    EXPECT_EQ(child->getParentKind(), 1);
    world.Frame();
    EXPECT_EQ(child->getParentKind(), 2);
    EXPECT_EQ(child->x, 43 * 1024);
}

TEST(GameActorTest, InvalidActorFreezesItsMovieToo) {
    Land::CLand actor;
    actor.valid(false);
    EXPECT_FALSE(actor.IsValid());
    EXPECT_FALSE(actor.GetMovieHolder().IsValid());
    actor.movieVisible(false);
    EXPECT_FALSE(actor.IsMovieVisible());
    EXPECT_EQ(actor.getDrawPriority(), -1);
}

} // namespace
