/*
 * Tests the rectangle-overlap and land-side geometry helpers directly, then runs the hit check
 * task over a test world to see which actions and lands record each other. World tests add bodies
 * and floors through the context's pending lists, apply those list operations, run the check and
 * inspect each action's hit records. Cases cover which kind pairs meet, what a record names,
 * invulnerability, battle end and ignore flags. They also cover shared ids, repeated passes, and
 * how the first land contact sets the land-up flag.
 */
#include "game/hit/HitCheckTask.h"

#include "support/GameWorldFakes.h"

#include <gtest/gtest.h>

using namespace ArcBolt;
using Action::CAction;
using GameWorldFakes::SWorld;
using Hit::LandSideTest;
using Hit::SLandShape;

namespace {

// Builds a land shape from the base rectangle, the zone sizes above, below and at each side, and
// an inset applied to the top and bottom zones.
SLandShape Shape(RECT base, int up, int down, int lw, int lh, int rw, int rh, int overlap) {
    SLandShape s;
    s.base = base;
    s.up = up;
    s.down = down;
    s.leftWidth = lw;
    s.leftHeight = lh;
    s.rightWidth = rw;
    s.rightHeight = rh;
    s.overlap = overlap;
    return s;
}

TEST(HitCheckTaskTest, RectanglesTouchingAtAnEdgeOrCornerOverlap) {
    // Edges are inclusive: a rectangle starting at x 10 touches p's right edge and overlaps, while
    // one starting at 11 does not. Each case is checked in both argument orders.
    const RECT p{0, 0, 10, 10};
    const struct {
        RECT q;
        bool overlap;
    } cases[] = {
        {{10, 0, 20, 10}, true},    {{10, 10, 20, 20}, true}, {{11, 0, 20, 10}, false},
        {{2, 2, 3, 3}, true},       {{-5, -5, 15, 15}, true}, {{0, 11, 10, 20}, false},
        {{-10, -10, -1, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hit::RectsOverlap(p, c.q), c.overlap) << c.q.left << "," << c.q.top;
        EXPECT_EQ(Hit::RectsOverlap(c.q, p), c.overlap);
    }
}

TEST(HitCheckTaskTest, LandSideTest) {
    // Body 100..200 x 100..140, mid (150, 120); zones: 8 up, 6 down, 10 wide at the sides
    // over 20 rows around the middle.
    const SLandShape land = Shape({100, 100, 200, 140}, 8, 6, 10, 20, 10, 20, 0);
    // Side values as the cases use them: 0 top, 1 under, 2 left, 3 right, 4 none. The up zone
    // spans rows 92 to 100, so a bottom at 93 meets it and a bottom at 91 does not. The side zones
    // span x 90 to 100 and 200 to 210, over rows 110 to 130.
    const struct {
        const char* what;
        RECT r;
        int side;
    } cases[] = {
        {"standing on the top", {140, 80, 160, 100}, 0},
        {"in the up zone", {140, 80, 160, 93}, 0},
        {"above the up zone", {140, 80, 160, 91}, 4},
        {"under the body", {140, 141, 160, 150}, 1},
        {"left zone", {85, 115, 95, 125}, 2},
        {"right zone", {205, 115, 215, 125}, 3},
        {"left of the zone", {80, 115, 89, 125}, 4},
        {"top and left at once", {95, 95, 105, 112}, 0},
        {"left zone above its rows", {85, 100, 95, 109}, 4},
        {"far away", {500, 500, 510, 510}, 4},
    };
    // A rectangle that meets both the top zone and the left zone reports the top (0).
    for (const auto& c : cases) EXPECT_EQ(LandSideTest(c.r, land), c.side) << c.what;
}

TEST(HitCheckTaskTest, OverlapInsetsTheTopAndBottomZones) {
    const RECT nearLeftEdge{96, 90, 104, 100};
    // Inset 5: the top zone starts at 105; the rectangle still touches the left zone? Its rows
    // 90..100 lie above the left zone (110..130), so nothing is met.
    EXPECT_EQ(LandSideTest(nearLeftEdge, Shape({100, 100, 200, 140}, 8, 6, 10, 20, 10, 20, 5)), 4);
    EXPECT_EQ(LandSideTest(nearLeftEdge, Shape({100, 100, 200, 140}, 8, 6, 10, 20, 10, 20, 0)), 0);
    // An inset past the middle narrows the zones to the line x = 150.
    const SLandShape narrow = Shape({100, 100, 200, 140}, 8, 6, 0, 0, 0, 0, 60);
    // A right edge of 149 stops short of x = 150, while a right edge of 150 touches it.
    EXPECT_EQ(LandSideTest({140, 95, 149, 100}, narrow), 4);
    EXPECT_EQ(LandSideTest({140, 95, 150, 100}, narrow), 0);
}

TEST(HitCheckTaskTest, HugeZonesDoNotWrapAround) {
    // Sums of these coordinates and sizes exceed the int range; the case expects a left-zone hit
    // (2) rather than a result built from wrapped values.
    const SLandShape land = Shape({2147483000, -2147483000, 2147483600, 2147483600}, 2147483647,
                                  2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 0);
    EXPECT_EQ(LandSideTest({0, 0, 10, 10}, land), 2);
}

// Two actions facing right with a 10 x 10 body at the origin and a land rectangle below it.
CAction* AddBody(SWorld& w, int id, int kind, int x, int y, int layer) {
    CAction* a = w.ctx.createAction(id, kind, "a");
    Action::CActionState& s = a->getCurActionState();
    s.setHitRect(0, 0, 0, 0, 10, 10);
    s.setHitRect(0, 2, 0, 0, 10, 10);
    a->setCurX(x);
    a->setCurY(y);
    // The action joins the given list layer, and the hit check sees it only after
    // ApplyPendingListOps.
    w.ctx.addActionToActionList(id, layer, -1);
    return a;
}

// A floor from x -100 to 100 whose top is at y 10, right under the bodies at y 0.
Land::CLand* AddFloor(SWorld& w, int id) {
    Land::CLand* floor = w.ctx.createLand(id, "floor");
    // The arguments run top, left, bottom, right, as LandTest shows, giving x -100..100 and y
    // 10..40. Bodies at y 0 reach y 10 and so touch the floor's top edge.
    floor->getCurLandActionPtr().getHitRectPtr().setBaseRect(10, -100, 40, 100);
    w.ctx.addLandToActionList(id, 5, -1);
    return floor;
}

TEST(HitCheckTaskTest, PairFilterByKind) {
    using namespace Action;
    const struct {
        int a, b;
        bool met;
    } cases[] = {
        {KIND_PLAYER, KIND_ENEMY, true},         {KIND_PLAYER, KIND_ENEMY_ATK, true},
        {KIND_PLAYER_ATK, KIND_ENEMY, true},     {KIND_ARCBOLT, KIND_ENEMY, true},
        {KIND_ENEMY_ATK, KIND_PLAYER_ATK, true}, {KIND_PLAYER, KIND_PLAYER, false},
        {KIND_PLAYER, KIND_PLAYER_ATK, false},   {KIND_PLAYER, KIND_ARCBOLT, false},
        {KIND_PLAYER_ATK, KIND_ARCBOLT, false},  {KIND_ENEMY, KIND_ENEMY_ATK, false},
        {KIND_ENEMY_ATK, KIND_ENEMY, false},     {KIND_EFFECT, KIND_ENEMY, false},
        {KIND_PLAYER, KIND_EFFECT, false},       {KIND_NOT_SET, KIND_NOT_SET, false},
    };
    for (const auto& c : cases) {
        // Each pair is tried in both creation orders, and it counts as met when either side holds
        // a record; the bodies at (0, 0) and (5, 5) overlap.
        for (bool swap : {false, true}) {
            SWorld w;
            CAction* a = AddBody(w, 1, swap ? c.b : c.a, 0, 0, 0);
            CAction* b = AddBody(w, 2, swap ? c.a : c.b, 5, 5, 1);
            w.ctx.ApplyPendingListOps();
            w.hitCheck.Run(w.ctx);
            const bool met = !a->GetHitList().empty() || !b->GetHitList().empty();
            EXPECT_EQ(met, c.met) << c.a << " vs " << c.b << (swap ? " swapped" : "");
        }
    }
}

TEST(HitCheckTaskTest, RecordsNameTheGroupAndBothAreas) {
    SWorld w;
    CAction* player = AddBody(w, 1, Action::KIND_PLAYER, 0, 0, 0);
    CAction* shot = AddBody(w, 2, Action::KIND_ENEMY_ATK, 20, 0, 1);
    // The shot's second rectangle reaches the player's body.
    shot->getCurActionState().setHitRect(0, 1, -15, 0, -5, 10);
    w.ctx.ApplyPendingListOps();
    w.hitCheck.Run(w.ctx);
    // The player gets one record naming its own area 0 and the shot's area 1, even though its area
    // 2 holds the same box. IsHitKind and getHitArray filter by that own area.
    ASSERT_EQ(player->GetHitList().size(), 1u);
    const Hit::SHitActionXtal& onPlayer = player->GetHitList()[0];
    EXPECT_EQ(onPlayer.kind_, Hit::HIT_KIND_ATK);
    EXPECT_EQ(onPlayer.toward_, 1);
    EXPECT_EQ(onPlayer.hitKindSelf_, 0);
    EXPECT_EQ(onPlayer.hitKindTarget_, 1);
    EXPECT_EQ(onPlayer.pActor_, shot);
    EXPECT_TRUE(player->IsHitKind(Hit::HIT_KIND_ATK, 0));
    EXPECT_FALSE(player->IsHitKind(Hit::HIT_KIND_ATK, 1));
    EXPECT_FALSE(player->IsHitKind(Hit::HIT_KIND_ATK, 2));
    ASSERT_EQ(shot->GetHitList().size(), 1u);
    EXPECT_EQ(shot->GetHitList()[0].kind_, Hit::HIT_KIND_ENEMY);
    EXPECT_EQ(shot->GetHitList()[0].hitKindSelf_, 1);
    EXPECT_TRUE(shot->IsHitKind(Hit::HIT_KIND_ENEMY, 1));
    EXPECT_EQ(player->getHitArray(Hit::HIT_KIND_ATK, 0).size(), 1u);
    EXPECT_TRUE(player->getHitArray(Hit::HIT_KIND_ATK, 1).empty());
}

TEST(HitCheckTaskTest, UnsetKindReceivesButGivesNoRecords) {
    SWorld w;
    CAction* loose = AddBody(w, 1, Action::KIND_NOT_SET, 0, 0, 0);
    CAction* enemy = AddBody(w, 2, Action::KIND_ENEMY, 3, 3, 1);
    w.ctx.ApplyPendingListOps();
    w.hitCheck.Run(w.ctx);
    // An action of unset kind is recorded as hit by the enemy, while the enemy records nothing
    // from it.
    EXPECT_EQ(loose->GetHitList().size(), 1u);
    EXPECT_TRUE(enemy->GetHitList().empty());
}

TEST(HitCheckTaskTest, InvulnerableActionsMeetOnlyLands) {
    for (bool invulnerableFirst : {true, false}) {
        SWorld w;
        AddFloor(w, 9);
        CAction* a = AddBody(w, 1, Action::KIND_PLAYER, 0, 0, 0);
        CAction* b = AddBody(w, 2, Action::KIND_ENEMY, 2, 0, 1);
        (invulnerableFirst ? a : b)->setMutekiCount(3);
        w.ctx.ApplyPendingListOps();
        w.hitCheck.Run(w.ctx);
        EXPECT_FALSE(a->IsHitKind(Hit::HIT_KIND_ENEMY)) << invulnerableFirst;
        EXPECT_FALSE(b->IsHitKind(Hit::HIT_KIND_ENEMY)) << invulnerableFirst;
        EXPECT_TRUE(a->IsHitKind(Hit::HIT_KIND_LAND));
        EXPECT_TRUE(b->IsHitKind(Hit::HIT_KIND_LAND_UP));
    }
}

TEST(HitCheckTaskTest, BattleEndLandIgnoreEffectsAndInactiveActors) {
    SWorld w;
    Land::CLand* floor = AddFloor(w, 9);
    CAction* a = AddBody(w, 1, Action::KIND_PLAYER, 0, 0, 0);
    CAction* b = AddBody(w, 2, Action::KIND_ENEMY, 2, 0, 1);
    CAction* effect = AddBody(w, 3, Action::KIND_EFFECT, 2, 0, 2);
    CAction* away = w.ctx.createAction(4, Action::KIND_ENEMY, "off stage");
    away->getCurActionState().setHitRect(0, 0, 0, 0, 10, 10);
    w.ctx.ApplyPendingListOps();
    a->valid(false); // frozen but on the stage: still tested

    w.ctx.battleEnd(true);
    // During battle end, a still meets the floor but not b. b's land-ignore flag leaves it with no
    // records, and the effect records nothing in either run.
    b->hitLandIgnore(true);
    w.hitCheck.Run(w.ctx);
    EXPECT_TRUE(a->IsHitKind(Hit::HIT_KIND_LAND));
    EXPECT_FALSE(a->IsHitKind(Hit::HIT_KIND_ENEMY));
    EXPECT_TRUE(b->GetHitList().empty());
    EXPECT_TRUE(effect->GetHitList().empty());

    a->ClearHits();
    // With battle end cleared, a meets b again and b still skips the floor. away was created but
    // never added to the list, so it appears in no record.
    w.ctx.battleEnd(false);
    w.hitCheck.Run(w.ctx);
    EXPECT_TRUE(a->IsHitKind(Hit::HIT_KIND_ENEMY));
    EXPECT_FALSE(b->IsHitKind(Hit::HIT_KIND_LAND));
    EXPECT_TRUE(effect->GetHitList().empty());
    EXPECT_TRUE(away->GetHitList().empty());
    for (const auto& hit : a->GetHitList()) EXPECT_NE(hit.pActor_, away);

    // Setting the floor's own ignore flag drops it from a's records as well.
    floor->hitIgnore(true);
    a->ClearHits();
    w.hitCheck.Run(w.ctx);
    EXPECT_FALSE(a->IsHitKind(Hit::HIT_KIND_LAND));
}

TEST(HitCheckTaskTest, ALandAndAnActionSharingAnIdStayTwoRecords) {
    SWorld w;
    Land::CLand* floor = AddFloor(w, 1);
    CAction* enemy = AddBody(w, 1, Action::KIND_ENEMY, 0, 0, 0);
    CAction* shot = AddBody(w, 2, Action::KIND_PLAYER_ATK, 2, 2, 1);
    w.ctx.ApplyPendingListOps();
    w.hitCheck.Run(w.ctx);
    // The shot meets the enemy (id 1, as the earlier action) and then the land (id 1).
    ASSERT_EQ(shot->GetHitList().size(), 2u);
    EXPECT_EQ(shot->GetHitList()[0].pActor_, enemy);
    EXPECT_EQ(shot->GetHitList()[1].pActor_, floor);
    EXPECT_TRUE(shot->IsHitKind(Hit::HIT_KIND_LAND_UP));
    EXPECT_TRUE(shot->IsHitKind(Hit::HIT_KIND_ENEMY));
    // A second pass in the same frame adds nothing new.
    w.hitCheck.Run(w.ctx);
    EXPECT_EQ(shot->GetHitList().size(), 2u);
}

TEST(HitCheckTaskTest, FirstLandContactDecidesTheLandUpFlag) {
    CAction a;
    Land::CLand wall, floor;
    // The second brace value decides the flag. A first LAND record with 2 leaves LAND_UP false
    // even though the next record has 0, while the reverse order sets it.
    a.AddHitRecord({Hit::HIT_KIND_LAND, 2, 2, 2, &wall});
    a.AddHitRecord({Hit::HIT_KIND_LAND, 0, 2, 2, &floor});
    EXPECT_TRUE(a.IsHitKind(Hit::HIT_KIND_LAND));
    EXPECT_FALSE(a.IsHitKind(Hit::HIT_KIND_LAND_UP));
    a.ClearHits();
    a.AddHitRecord({Hit::HIT_KIND_LAND, 0, 2, 2, &floor});
    a.AddHitRecord({Hit::HIT_KIND_LAND, 2, 2, 2, &wall});
    EXPECT_TRUE(a.IsHitKind(Hit::HIT_KIND_LAND_UP));
}

} // namespace
