// A stage without scripts or pictures: actors fall, land, fight and take damage through the
// frame order of the stage's update.
#include "support/GameWorldFakes.h"

#include <gtest/gtest.h>

using namespace ArcBolt;
using Action::CAction;
using GameWorldFakes::SWorld;

namespace {

// A 20 x 40 body whose land rectangle is the same; feet at y + 40.
CAction* AddFighter(SWorld& w, int id, int kind, int x, int y, int layer) {
    CAction* a = w.ctx.createAction(id, kind, "fighter");
    for (int set = 0; set < 2; ++set) {
        a->getCurActionState().setHitRect(set, 0, 0, 0, 20, 40);
        a->getCurActionState().setHitRect(set, 2, 0, 0, 20, 40);
    }
    a->setCurX(x);
    a->setCurY(y);
    a->setHP(100);
    w.ctx.addActionToActionList(id, layer, -1);
    return a;
}

Land::CLand* AddFloor(SWorld& w, int id, int top, int layer) {
    Land::CLand* land = w.ctx.createLand(id, "floor");
    land->getCurLandActionPtr().getHitRectPtr().setBaseRect(0, -1000, 50, 1000);
    land->getCurLandActionPtr().getHitRectPtr().setUp(4);
    land->setInitY(top);
    w.ctx.addLandToActionList(id, layer, -1);
    return land;
}

TEST(GameWorldTest, AFallingActionComesToRestOnTheLandAndStaysThere) {
    SWorld w;
    AddFloor(w, 1, 300, 10);
    CAction* hero = AddFighter(w, 1, Action::KIND_PLAYER, 100, 200, 0);
    hero->setCurVelY(3);
    bool landed = false;
    for (int frame = 0; frame < 120; ++frame) {
        w.Frame();
        if (hero->getCurY() + 40 >= 300) {
            landed = true;
            break;
        }
    }
    ASSERT_TRUE(landed);
    // What a script does on LAND_UP: stop falling. Each frame the hit check finds the top
    // again and the intake keeps the feet on it.
    hero->setCurVelY(0);
    int upFrames = 0;
    for (int frame = 0; frame < 10; ++frame) {
        w.ctx.passFlag = true;
        w.ctx.ApplyPendingListOps();
        w.hitCheck.Run(w.ctx);
        if (hero->IsHitKind(Hit::HIT_KIND_LAND_UP)) ++upFrames;
        w.layers.GetActionLayer().Run(w.ctx);
        EXPECT_EQ(hero->getCurY() + 40, 300) << frame;
    }
    EXPECT_EQ(upFrames, 10);
    EXPECT_EQ(hero->y % 1024, 0);
}

TEST(GameWorldTest, StandingOnTwoLandsRestsOnTheLowerTop) {
    SWorld w;
    AddFloor(w, 1, 300, 10);
    AddFloor(w, 2, 302, 11);
    CAction* hero = AddFighter(w, 1, Action::KIND_PLAYER, 100, 261, 0);
    w.Frame();
    EXPECT_EQ(hero->getCurY() + 40, 302);
}

TEST(GameWorldTest, AnAttackDamagesItsTargetByTheNearestAttacker) {
    SWorld w;
    CAction* enemy = AddFighter(w, 1, Action::KIND_ENEMY, 100, 100, 0);
    CAction* farShot = AddFighter(w, 2, Action::KIND_PLAYER_ATK, 115, 100, 1);
    CAction* nearShot = AddFighter(w, 3, Action::KIND_PLAYER_ATK, 95, 100, 2);
    CAction* bystander = AddFighter(w, 4, Action::KIND_ENEMY, 400, 100, 3);
    farShot->setAtk(30);
    nearShot->setAtk(7);
    w.Frame();
    EXPECT_EQ(enemy->getFrameDamage(), 7);
    EXPECT_EQ(enemy->getDamage(), 7);
    EXPECT_EQ(enemy->getCurHP(), 93);
    // The movement step emptied this frame's contacts.
    EXPECT_TRUE(enemy->getHitArray(Hit::HIT_KIND_ATK, 0).empty());
    EXPECT_FALSE(enemy->IsHitKind(Hit::HIT_KIND_ATK));
    EXPECT_EQ(bystander->getDamage(), 0);
    // The shots meet an enemy body: a record, but attacks take no damage of bodies' atk 0.
    EXPECT_EQ(farShot->getDamage(), 0);
    w.Frame();
    EXPECT_EQ(enemy->getDamage(), 14);
}

TEST(GameWorldTest, EqualDistancesGoToTheFirstRecord) {
    SWorld w;
    CAction* enemy = AddFighter(w, 1, Action::KIND_ENEMY, 100, 100, 0);
    CAction* left = AddFighter(w, 2, Action::KIND_PLAYER_ATK, 90, 100, 1);
    CAction* right = AddFighter(w, 3, Action::KIND_PLAYER_ATK, 110, 100, 2);
    left->setAtk(5);
    right->setAtk(9);
    w.Frame();
    EXPECT_EQ(enemy->getFrameDamage(), 5);
}

TEST(GameWorldTest, SecondAreaAndInvulnerableTargetsTakeNoDamage) {
    SWorld w;
    CAction* enemy = AddFighter(w, 1, Action::KIND_ENEMY, 100, 100, 0);
    enemy->getCurActionState().setHitRect(0, 0, 0, 0, 1, 1);
    enemy->getCurActionState().setHitRect(0, 1, 0, 0, 20, 40); // the shot meets area 1 only
    CAction* shot = AddFighter(w, 2, Action::KIND_PLAYER_ATK, 110, 100, 1);
    shot->setAtk(8);
    w.Frame();
    EXPECT_EQ(enemy->getDamage(), 0);

    enemy->getCurActionState().setHitRect(0, 0, 0, 0, 20, 40);
    enemy->setMutekiCount(2);
    w.Frame();
    EXPECT_EQ(enemy->getDamage(), 0);
    w.Frame(); // the count ran out at the end of the last update
    w.Frame();
    EXPECT_EQ(enemy->getDamage(), 8);
}

} // namespace
