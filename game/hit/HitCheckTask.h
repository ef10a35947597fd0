// Once per update pass: every active action against the lands and against the actions that
// can hurt it; each contact becomes a hit record and raises the action's area flags.
#pragma once

#include "framework/tasks/TaskBase.h"
#include "platform/WinTypes.h"

#include <cstdint>

namespace ArcBolt::Game {
class CGameContext;
}
namespace ArcBolt::Land {
class CLand;
class CLandHit;
} // namespace ArcBolt::Land

namespace ArcBolt::Hit {

// A land's hit shape placed on the stage: the base rectangle moved, the rest as it is.
struct SLandShape {
    RECT base = {};
    int up = 0;
    int down = 0;
    int leftWidth = 0;
    int leftHeight = 0;
    int rightWidth = 0;
    int rightHeight = 0;
    int overlap = 0;
};

// Side of a land a rectangle meets: 0 top, 1 bottom, 2 left, 3 right, 4 none.
enum ELandSide { SIDE_TOP = 0, SIDE_BOTTOM = 1, SIDE_LEFT = 2, SIDE_RIGHT = 3, SIDE_NONE = 4 };

// Closed intervals on both axes: touching edges overlap.
bool RectsOverlap(const RECT& p, const RECT& q);
SLandShape WorldLandShape(const Land::CLand& land);
int LandSideTest(const RECT& r, const SLandShape& shape);

class CHitCheckTask : public Brim::Task::ITaskBase {
public:
    void SetContext(Game::CGameContext* context) { m_context = context; }
    Game::CGameContext* GetContext() const { return m_context; }

    void OnMove(Brim::Task::CTaskContext& context) override;

private:
    Game::CGameContext* m_context = nullptr;
};

} // namespace ArcBolt::Hit
