/*
 * Finds each frame's contacts among actions and lands and records them on the actions. OnMove
 * first builds a pass holding world hit sets for every active non-effect action, indexed like the
 * action list, and world shapes for the active lands that take hits. Each tested action that does
 * not ignore lands is checked against every land shape. Unless the battle has ended, it is then
 * checked against the tested actions after it in the list. Each contact becomes a hit record on
 * the action that received it.
 */
#include "game/hit/HitCheckTask.h"

#include "game/action/Action.h"
#include "game/game/FixedPoint.h"
#include "game/game/GameContext.h"
#include "game/land/Land.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ArcBolt::Hit {

using Action::CAction;
using Action::SHitRectSet;
using Game::SaturateToInt;

namespace {

// A rectangle in 64 bits: the zones around a land may reach past the int range.
struct SBox {
    std::int64_t left, top, right, bottom;
};

SBox ToBox(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

bool Within(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return v >= lo && v <= hi;
}

// Edges are closed, so touching counts: [0,10] and [10,20] overlap.
bool IntervalsOverlap(std::int64_t p0, std::int64_t p1, std::int64_t q0, std::int64_t q1) {
    return Within(q0, p0, p1) || Within(q1, p0, p1) || Within(p0, q0, q1) || Within(p1, q0, q1);
}

bool BoxesOverlap(const SBox& p, const SBox& q) {
    return IntervalsOverlap(p.left, p.right, q.left, q.right) &&
           IntervalsOverlap(p.top, p.bottom, q.top, q.bottom);
}

// Rounds toward zero: 20.5 gives 20, and -2.5 gives -2.
std::int64_t Trunc(double v) {
    return static_cast<std::int64_t>(std::trunc(v));
}

bool IsPairFiltered(int a, int b) {
    using namespace Action;
    // Equal kinds never hit each other, and neither do the listed pairs, in either order.
    if (a == b) return true;
    const auto pair = [a, b](int p, int q) { return (a == p && b == q) || (a == q && b == p); };
    return pair(KIND_PLAYER, KIND_PLAYER_ATK) || pair(KIND_PLAYER, KIND_ARCBOLT) ||
           pair(KIND_PLAYER_ATK, KIND_ARCBOLT) || pair(KIND_ENEMY, KIND_ENEMY_ATK);
}

// What one pass works on: the world hit sets of the actions and the world shapes of the
// lands that take part, built once since nothing moves during the pass.
struct SPass {
    std::vector<SHitRectSet> sets;  // by action index; empty sets for those left out
    std::vector<bool> tested;       // active and not an effect
    std::vector<SLandShape> shapes; // of the lands that take part
    std::vector<Land::CLand*> lands;
};

void LandTest(CAction& action, const SHitRectSet& set, const SPass& pass) {
    for (std::size_t i = 0; i < pass.lands.size(); ++i) {
        SLandShape shape = pass.shapes[i];
        // The action's own overlap can widen the land's inset for this test only; the copy leaves
        // the pass unchanged.
        shape.overlap = std::max(shape.overlap, set.overlap);
        const int side = LandSideTest(set.rect[HIT_ACTION_LAND], shape);
        if (side != SIDE_NONE)
            action.AddHitRecord(
                {HIT_KIND_LAND, side, HIT_ACTION_LAND, HIT_ACTION_LAND, pass.lands[i]});
    }
}

void ActionTest(std::size_t indexA, const SPass& pass, const Game::CGameContext& context) {
    const auto& actions = context.GetActions();
    CAction& a = *actions[indexA];
    // An action with a muteki count above zero gets no records from this loop, and neither do the
    // later actions paired with it.
    if (a.getMutekiCount() > 0) return;
    const SHitRectSet& setA = pass.sets[indexA];
    const int kindA = a.getActionKind();
    // Starting after indexA tests each pair once, and both parties get their record from that one
    // test.
    for (std::size_t j = indexA + 1; j < actions.size(); ++j) {
        CAction& b = *actions[j];
        if (!pass.tested[j] || b.getMutekiCount() > 0) continue;
        const int kindB = b.getActionKind();
        if (IsPairFiltered(kindA, kindB)) continue;
        const SHitRectSet& setB = pass.sets[j];
        int d = 0;
        // The first match wins, in this order: both first rectangles (d 1), A's second (2), B's
        // second (3), both second (4).
        if (RectsOverlap(setB.rect[0], setA.rect[0])) {
            d = 1;
        } else if (setA.secondRect && RectsOverlap(setB.rect[0], setA.rect[1])) {
            d = 2;
        } else if (setB.secondRect && RectsOverlap(setB.rect[1], setA.rect[0])) {
            d = 3;
        } else if (setA.secondRect && setB.secondRect && RectsOverlap(setB.rect[1], setA.rect[1])) {
            d = 4;
        }
        if (d == 0) continue;
        // areaA and areaB are the rectangle index used on each side: d 3 gives A 0 and B 1.
        const int areaA = (d == 2 || d == 4) ? 1 : 0;
        const int areaB = (d == 3 || d == 4) ? 1 : 0;
        const int groupA = Action::HitGroupOf(kindA);
        const int groupB = Action::HitGroupOf(kindB);
        // Each side records the other's hit group; a party whose group is HIT_KIND_NONE leaves no
        // record on the other.
        if (groupB != HIT_KIND_NONE) a.AddHitRecord({groupB, 1, areaA, areaB, &b});
        if (groupA != HIT_KIND_NONE) b.AddHitRecord({groupA, 1, areaB, areaA, &a});
    }
}

} // namespace

bool RectsOverlap(const RECT& p, const RECT& q) {
    return BoxesOverlap(ToBox(p), ToBox(q));
}

SLandShape WorldLandShape(const Land::CLand& land) {
    const Land::CLandHit& hit = land.getCurLandActionPtr().getHitRectPtr();
    SLandShape shape;
    shape.base = land.WorldBaseRect();
    shape.up = hit.getUp();
    shape.down = hit.getDown();
    shape.leftWidth = hit.getLeftWidth();
    shape.leftHeight = hit.getLeftHeight();
    shape.rightWidth = hit.getRightWidth();
    shape.rightHeight = hit.getRightHeight();
    shape.overlap = hit.getOverlap();
    return shape;
}

int LandSideTest(const RECT& rect, const SLandShape& s) {
    const std::int64_t L = s.base.left, T = s.base.top, Rt = s.base.right, B = s.base.bottom;
    // Example: base 0,0,100,40, up 10, down 5, left and right widths 8, left height 20, right
    // height 30 and overlap 4 give midY 20, midX 50, a left band of 10..30 and a right band of
    // 5..35.
    const std::int64_t midY = Trunc(T + (B - T) * 0.5);
    const std::int64_t midX = Trunc(L + (Rt - L) * 0.5);
    const std::int64_t leftTop = Trunc(midY - s.leftHeight * 0.5);
    const std::int64_t leftBottom = Trunc(midY + s.leftHeight * 0.5);
    const std::int64_t rightTop = Trunc(midY - s.rightHeight * 0.5);
    const std::int64_t rightBottom = Trunc(midY + s.rightHeight * 0.5);
    const SBox r = ToBox(rect);

    // For that example the outer zone runs from -8,-10 to 108,45; a rectangle outside it meets no
    // side.
    const SBox outer{L - s.leftWidth, std::min({T - s.up, leftTop, rightTop}), Rt + s.rightWidth,
                     std::max({B + s.down, leftBottom, rightBottom})};
    if (!BoxesOverlap(r, outer)) return SIDE_NONE;

    std::int64_t innerLeft = L + s.overlap;
    std::int64_t innerRight = Rt - s.overlap;
    // An overlap wider than half the base shrinks the top and bottom zones to a zero-width strip
    // at midX.
    if (innerLeft > innerRight) innerLeft = innerRight = midX;
    const SBox sides[4] = {
        {innerLeft, T - s.up, innerRight, midY},
        {innerLeft, midY, innerRight, B + s.down},
        {L - s.leftWidth, leftTop, midX, leftBottom},
        {midX, rightTop, Rt + s.rightWidth, rightBottom},
    };
    // Zones are tried top, bottom, left, right, and the first overlap wins. Since edges are
    // closed, in the example a rectangle that only touches y 20 counts as top.
    for (int side = SIDE_TOP; side <= SIDE_RIGHT; ++side)
        if (BoxesOverlap(r, sides[side])) return side;
    return SIDE_NONE;
}

void CHitCheckTask::OnMove(Brim::Task::CTaskContext&) {
    if (!m_context) return;
    const auto& actions = m_context->GetActions();
    SPass pass;
    // sets and tested are sized to the action list, so index i means the same action in both.
    pass.sets.resize(actions.size());
    pass.tested.resize(actions.size(), false);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const CAction& a = *actions[i];
        // Inactive actions and effects are neither tested nor tested against.
        if (!a.IsActive() || a.getActionKind() == Action::KIND_EFFECT) continue;
        pass.tested[i] = true;
        pass.sets[i] = a.WorldHitSet();
    }
    for (const auto& land : m_context->GetLands()) {
        // Lands marked to ignore hits take no part this frame.
        if (!land->IsActive() || land->IsHitIgnore()) continue;
        pass.shapes.push_back(WorldLandShape(*land));
        pass.lands.push_back(land.get());
    }
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (!pass.tested[i]) continue;
        CAction& a = *actions[i];
        if (!a.IsHitLandIgnore()) LandTest(a, pass.sets[i], pass);
        if (!m_context->IsBattleEnd()) ActionTest(i, pass, *m_context);
    }
}

} // namespace ArcBolt::Hit
