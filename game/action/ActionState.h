// One state of an action: how it moves, which clip it shows and where it hits, per facing.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>

namespace ArcBolt::Game {
class CGameContext;
}

namespace ArcBolt::Action {

// Facings: index 0 of every per-facing pair is right, 1 is left.
enum EMuki { MUKI_RIGHT = 0, MUKI_LEFT = 1 };

// Bits of CActionState::CopyFrom: a set bit keeps the destination's value.
enum EResetFlag { RESET_VEL_X = 1, RESET_VEL_Y = 2, RESET_ACC_X = 4, RESET_ACC_Y = 8 };

// The three rectangles of one facing, in whole pixels relative to the action.
struct SHitRectSet {
    static constexpr int kRectCount = 3;
    // 0 the default area (takes damage), 1 a second area (counts while the flag is set), 2 the
    // area that meets lands.
    RECT rect[kRectCount] = {};
    bool secondRect = false;
    // Inset of a land's top and bottom zones when this set meets it.
    std::int32_t overlap = 0;
};

class CActionState {
public:
    static constexpr int kSetCount = 2;

    // Everything always; a velocity or acceleration only when its reset bit is clear.
    void CopyFrom(const CActionState& source, int flags);

    int getActionID() const { return m_actionId; }
    void setActionID(int id) { m_actionId = id; }

    // Whole pixels (rounded) on get, n x 1024 on set; Float setters truncate toward zero.
    int getVelX() const;
    void setVelX(int pixels);
    void setVelXFloat(float v);
    int getVelY() const;
    void setVelY(int pixels);
    void setVelYFloat(float v);
    int getAccX() const;
    void setAccX(int pixels);
    float getAccXFloat() const;
    void setAccXFloat(float v);
    int getAccY() const;
    void setAccY(int pixels);
    void setAccYFloat(float v);

    // Facing index n outside 0 and 1: getters answer -1, setters do nothing.
    int getAnimeID(int n) const;
    void setAnimeID(int n, int id);
    void setAnimeIDStr(int n, const std::string& name, const Game::CGameContext& context);
    int getAnimeLayerNo(int n) const;
    void setAnimeLayerNo(int n, int layer);

    // A set index outside 0..1 or a rectangle index outside 0..2 is refused: the reference
    // getters throw the index exception, the setters do nothing, the overlap getter answers 0.
    RECT& getHitRectStruct(int set, int rect);
    const RECT& getHitRectStruct(int set, int rect) const;
    // Rectangle 1 also turns the set's second-rectangle flag on.
    void setHitRect(int set, int rect, int left, int top, int right, int bottom);
    void setHitRectStruct(int set, int rect, const RECT& r);
    int getHitRectOverlap(int set) const;
    void setHitRectOverlap(int set, int overlap);

    static bool IsValidSet(int set) { return set >= 0 && set < kSetCount; }
    static bool IsValidRect(int rect) { return rect >= 0 && rect < SHitRectSet::kRectCount; }

    // The hit set of a facing; the facing must be 0 or 1.
    const SHitRectSet& HitSet(int muki) const { return m_hitSets[muki]; }
    SHitRectSet& HitSet(int muki) { return m_hitSets[muki]; }

    // Raw values in 1/1024 pixel.
    std::int32_t velX = 0;
    std::int32_t velY = 0;
    std::int32_t accX = 0;
    std::int32_t accY = 0;

private:
    int m_actionId = 0;
    int m_animeId[kSetCount] = {-1, -1};
    int m_animeLayerNo[kSetCount] = {0, 0};
    SHitRectSet m_hitSets[kSetCount];
};

} // namespace ArcBolt::Action
