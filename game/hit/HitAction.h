// A contact found by the hit check, kept in the receiving action's hit list for one frame.
#pragma once

namespace ArcBolt::Game {
class CGameActor;
}

namespace ArcBolt::Hit {

// What was met.
enum EHitKind {
    HIT_KIND_NONE = 0,
    HIT_KIND_ATK = 1,
    HIT_KIND_ENEMY = 2,
    HIT_KIND_ARCBOLT = 3,
    HIT_KIND_LAND = 4,
    HIT_KIND_LAND_UP = 5,
};

// Which rectangle of an action met it.
enum EHitAction { HIT_ACTION_DEF = 0, HIT_ACTION_MUTEKI = 1, HIT_ACTION_LAND = 2 };

struct SHitActionXtal {
    // The other party's hit group, or HIT_KIND_LAND.
    int kind_ = HIT_KIND_NONE;
    // For a land the side of its body met (0 top, 1 bottom, 2 left, 3 right); 1 for an action.
    int toward_ = 4;
    int hitKindSelf_ = 3;
    int hitKindTarget_ = 3;
    // The other actor, not owned.
    Game::CGameActor* pActor_ = nullptr;
};

} // namespace ArcBolt::Hit
