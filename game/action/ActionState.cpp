/*
 * Stores one action state: clip ids, layer numbers and hit-rectangle sets for each facing, plus
 * velocity and acceleration in fixed point. The pixel accessors convert through the fixed-point
 * helpers, so a pixel count that fits reads back unchanged, while a value set through a Float
 * setter reads back rounded to whole pixels. Every indexed accessor checks its index with
 * IsValidSet and IsValidRect, and only the reference getter throws.
 */
#include "game/action/ActionState.h"

#include "engine/base/Exception.h"
#include "game/game/FixedPoint.h"
#include "game/game/GameContext.h"

namespace ArcBolt::Action {

using Game::FixedToFloat;
using Game::FloatToFixed;
using Game::PixelToFixed;
using Game::ToPixel;

void CActionState::CopyFrom(const CActionState& source, int flags) {
    if (&source == this) return;
    m_actionId = source.m_actionId;
    // Clip ids, layer numbers and whole hit sets (rectangles, second-rectangle flag and overlap)
    // are copied for both facings whatever the flags.
    for (int i = 0; i < kSetCount; ++i) {
        m_animeId[i] = source.m_animeId[i];
        m_animeLayerNo[i] = source.m_animeLayerNo[i];
        m_hitSets[i] = source.m_hitSets[i];
    }
    // Example: flags RESET_VEL_X | RESET_ACC_Y (9) keep this state's velX and accY and take velY
    // and accX from source.
    if (!(flags & RESET_VEL_X)) velX = source.velX;
    if (!(flags & RESET_VEL_Y)) velY = source.velY;
    if (!(flags & RESET_ACC_X)) accX = source.accX;
    if (!(flags & RESET_ACC_Y)) accY = source.accY;
}

int CActionState::getVelX() const {
    // Halves round away from zero: velX 1536 (1.5 px) gives 2, and -1536 gives -2.
    return ToPixel(velX);
}
void CActionState::setVelX(int pixels) {
    velX = PixelToFixed(pixels);
}
void CActionState::setVelXFloat(float v) {
    // 0.5 becomes 512, which getVelX reads as 1; -0.0009 truncates to 0.
    velX = FloatToFixed(v);
}
int CActionState::getVelY() const {
    return ToPixel(velY);
}
void CActionState::setVelY(int pixels) {
    velY = PixelToFixed(pixels);
}
void CActionState::setVelYFloat(float v) {
    velY = FloatToFixed(v);
}
int CActionState::getAccX() const {
    return ToPixel(accX);
}
void CActionState::setAccX(int pixels) {
    accX = PixelToFixed(pixels);
}
float CActionState::getAccXFloat() const {
    // The only float getter: 512 gives 0.5 with no rounding to pixels.
    return FixedToFloat(accX);
}
void CActionState::setAccXFloat(float v) {
    accX = FloatToFixed(v);
}
int CActionState::getAccY() const {
    return ToPixel(accY);
}
void CActionState::setAccY(int pixels) {
    accY = PixelToFixed(pixels);
}
void CActionState::setAccYFloat(float v) {
    accY = FloatToFixed(v);
}

int CActionState::getAnimeID(int n) const {
    return IsValidSet(n) ? m_animeId[n] : -1;
}

void CActionState::setAnimeID(int n, int id) {
    if (IsValidSet(n)) m_animeId[n] = id;
}

void CActionState::setAnimeIDStr(int n, const std::string& name,
                                 const Game::CGameContext& context) {
    // Only the id the context resolves for the name is stored, not the name itself.
    if (IsValidSet(n)) m_animeId[n] = Game::GetSymbolIdByName(context, name);
}

int CActionState::getAnimeLayerNo(int n) const {
    return IsValidSet(n) ? m_animeLayerNo[n] : -1;
}

void CActionState::setAnimeLayerNo(int n, int layer) {
    if (IsValidSet(n)) m_animeLayerNo[n] = layer;
}

RECT& CActionState::getHitRectStruct(int set, int rect) {
    // Unlike the other accessors, a bad index throws here, because there is no RECT to return a
    // reference to.
    if (!IsValidSet(set) || !IsValidRect(rect)) throw Tamberlo::DTL::CIndexOutOfBoundsException();
    return m_hitSets[set].rect[rect];
}

const RECT& CActionState::getHitRectStruct(int set, int rect) const {
    // Forwards to the non-const overload, so it shares that range check and exception; nothing is
    // modified.
    return const_cast<CActionState*>(this)->getHitRectStruct(set, rect);
}

void CActionState::setHitRect(int set, int rect, int left, int top, int right, int bottom) {
    setHitRectStruct(set, rect, RECT{left, top, right, bottom});
}

void CActionState::setHitRectStruct(int set, int rect, const RECT& r) {
    if (!IsValidSet(set) || !IsValidRect(rect)) return;
    m_hitSets[set].rect[rect] = r;
    // Nothing here clears the flag, so it stays on until the whole set is overwritten, for example
    // by CopyFrom with another state's set.
    if (rect == 1) m_hitSets[set].secondRect = true;
}

int CActionState::getHitRectOverlap(int set) const {
    // An out-of-range set answers 0 (no inset), not -1 like the clip getters.
    return IsValidSet(set) ? m_hitSets[set].overlap : 0;
}

void CActionState::setHitRectOverlap(int set, int overlap) {
    if (IsValidSet(set)) m_hitSets[set].overlap = overlap;
}

} // namespace ArcBolt::Action
