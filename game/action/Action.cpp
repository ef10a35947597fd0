/*
 * Runs one stage actor per frame. OnMove takes in the hits gathered since the last Move, lets the
 * script act, applies a requested state switch, then moves in fixed point, blinks and counts
 * invulnerability down. Hit records come in through AddHitRecord, which raises per-kind flags, and
 * Move clears both, so the flags and the list last from one Move to the next OnMove. velX runs
 * along the facing, and ToPixel turns the fixed-point values into whole pixels. Clips are created
 * per action from the symbol library and shown one at a time through the holder.
 */
#include "game/action/Action.h"

#include "framework/movie/MovieClip.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/FixedPoint.h"
#include "game/game/GameContext.h"
#include "game/game/SymbolLibrary.h"
#include "game/land/Land.h"

#include <algorithm>

namespace ArcBolt::Action {

using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;
using Game::CGameContext;
using Game::FloatToFixed;
using Game::PixelToFixed;
using Game::SaturateToInt;
using Game::ToPixel;
using Hit::SHitActionXtal;

namespace {

// Area flag index of a hit kind 1-3 and an own area 0-1.
int AreaFlagIndex(int kind, int area) {
    // Kinds 1-3 and areas 0-1 fill flags 0-5: kind 3 with area 1 gives (3-1)*2+1 = 5, which leaves
    // 6 and 7 for land.
    return (kind - 1) * 2 + area;
}

// Each edge is moved in 64 bits and saturated back to int, so an offset near the int range clamps
// instead of wrapping.
RECT OffsetRect(const RECT& r, std::int64_t dx, std::int64_t dy) {
    return RECT{SaturateToInt(r.left + dx), SaturateToInt(r.top + dy), SaturateToInt(r.right + dx),
                SaturateToInt(r.bottom + dy)};
}

// The speed limit m applied to v: max when isMax, else min. Counts when m rounds to >= 0.
std::int32_t Limit(std::int32_t v, std::int32_t m, bool isMax) {
    // A limit that is negative in pixels turns the check off; this is how the default fields and
    // negative setMaxVel or setMinVel values act.
    const std::int64_t limit = ToPixel(m);
    if (limit < 0) return v;
    const std::int64_t pixels = ToPixel(v);
    const std::int64_t magnitude = pixels < 0 ? -pixels : pixels;
    // Magnitudes are compared in whole pixels. When one is out of range, the speed becomes the
    // limit with v's sign and loses its fraction: with a min limit of 2, a speed of -1 pixel
    // becomes -2, and a speed of 0 pixels counts as non-negative and becomes +2.
    if (isMax ? magnitude > limit : magnitude < limit)
        return SaturateToInt(pixels < 0 ? -limit * Game::kFixedOne : limit * Game::kFixedOne);
    return v;
}

} // namespace

int HitGroupOf(int kind) {
    switch (kind) {
    case KIND_PLAYER:
    case KIND_ENEMY:
        return Hit::HIT_KIND_ENEMY;
    case KIND_PLAYER_ATK:
    case KIND_ENEMY_ATK:
        return Hit::HIT_KIND_ATK;
    case KIND_ARCBOLT:
        return Hit::HIT_KIND_ARCBOLT;
    default:
        return Hit::HIT_KIND_NONE;
    }
}

CAction::CAction() : CGameActor(kClassAction) {}

CAction::~CAction() {
    m_script.reset();
    // The clips belong to the map; the holder only points at one.
    m_holder.setMovie(nullptr);
    m_movies.clear();
    m_hits.clear();
}

void CAction::OnReset(CTaskContext& context) {
    // A reset from a plain task context reaches the script only when that context is a game
    // context; otherwise it does nothing.
    if (auto* game = dynamic_cast<CGameContext*>(&context)) OnReset(*game);
}

void CAction::OnInit(const std::string& file, CGameContext& context) {
    // The old script is released before loading, so a missing loader or a failed load leaves the
    // action with no script.
    m_script.reset();
    if (auto* loader = context.GetScriptLoader()) m_script = loader->Load(file, *this);
    if (m_script) m_script->OnInit(*this, context);
}

void CAction::OnReset(CGameContext& context) {
    if (m_script) m_script->OnReset(context);
}

void CAction::OnArcBolt(bool flag, CGameContext& context) {
    if (m_script) m_script->OnArcBolt(flag, context);
}

void CAction::changeActionState(int a, int b) {
    if (m_script) m_script->ChangeActionState(a, b);
}

void CAction::setMuki(int muki) {
    if (muki == MUKI_RIGHT || muki == MUKI_LEFT) m_muki = muki;
}

void CAction::setMutekiCount(int n) {
    m_muteki = n;
    // A zero or negative count only stores the value and does not stop a blink that is already
    // running.
    if (n > 0) {
        m_effect = EFFECT_BLINK;
        m_effectCounter = 0;
    }
}

void CAction::setEffectFlag(int effect) {
    m_effect = effect;
    m_effectCounter = 0;
}

int CAction::getCurVelX() const {
    const int v = ToPixel(m_state.velX);
    // Negating through 64 bits and saturating stops the negation of INT_MIN from overflowing.
    return m_muki == MUKI_RIGHT ? v : SaturateToInt(-std::int64_t{v});
}
void CAction::setCurVelX(int pixels) {
    m_state.velX = PixelToFixed(pixels);
}
void CAction::setCurVelXFloat(float v) {
    m_state.velX = FloatToFixed(v);
}
int CAction::getCurVelY() const {
    return ToPixel(m_state.velY);
}
void CAction::setCurVelY(int pixels) {
    m_state.velY = PixelToFixed(pixels);
}
void CAction::setCurVelYFloat(float v) {
    m_state.velY = FloatToFixed(v);
}

int CAction::getCurAccX() const {
    const int a = ToPixel(m_state.accX);
    return m_muki == MUKI_RIGHT ? a : SaturateToInt(-std::int64_t{a});
}
float CAction::getCurAccXFloat() const {
    const float a = Game::FixedToFloat(m_state.accX);
    return m_muki == MUKI_RIGHT ? a : -a;
}
void CAction::setCurAccX(int pixels) {
    m_state.accX = PixelToFixed(pixels);
}
void CAction::setCurAccXFloat(float v) {
    m_state.accX = FloatToFixed(v);
}
int CAction::getCurAccY() const {
    return ToPixel(m_state.accY);
}
void CAction::setCurAccY(int pixels) {
    m_state.accY = PixelToFixed(pixels);
}
void CAction::setCurAccYFloat(float v) {
    m_state.accY = FloatToFixed(v);
}

void CAction::setMaxVel(int x, int y) {
    m_maxVelX = PixelToFixed(x);
    m_maxVelY = PixelToFixed(y);
}

void CAction::setMinVel(int x, int y) {
    m_minVelX = PixelToFixed(x);
    m_minVelY = PixelToFixed(y);
}

// The facing's hit rects, in local pixels, are offset by the global position rounded to pixels,
// and each edge is saturated.
SHitRectSet CAction::WorldHitSet() const {
    SHitRectSet set = m_state.HitSet(m_muki);
    const std::int64_t dx = ToPixel(GlobalX());
    const std::int64_t dy = ToPixel(GlobalY());
    for (RECT& r : set.rect) r = OffsetRect(r, dx, dy);
    return set;
}

void CAction::getDefHitRect(RECT& r) const {
    r = WorldHitSet().rect[Hit::HIT_ACTION_DEF];
}

std::vector<SHitActionXtal> CAction::getHitArray(int kind, int area) const {
    std::vector<SHitActionXtal> out;
    for (const SHitActionXtal& hit : m_hits)
        if (hit.kind_ == kind && hit.hitKindSelf_ == area) out.push_back(hit);
    return out;
}

bool CAction::IsHitKind(int type, int area) const {
    switch (type) {
    case Hit::HIT_KIND_ATK:
    case Hit::HIT_KIND_ENEMY:
    case Hit::HIT_KIND_ARCBOLT:
        // An area outside 0-1 would index another kind's flags, so it answers false.
        return (area == 0 || area == 1) && m_hitFlags[AreaFlagIndex(type, area)];
    case Hit::HIT_KIND_LAND:
        return m_hitFlags[kFlagLand];
    case Hit::HIT_KIND_LAND_UP:
        return m_hitFlags[kFlagLandUp];
    default:
        return false;
    }
}

void CAction::AddHitRecord(const SHitActionXtal& record) {
    const int kind = record.kind_;
    // Kinds ATK through ARCBOLT raise the flag of the record's own area; an area outside 0-1
    // raises nothing, but the record is still listed.
    if (kind >= Hit::HIT_KIND_ATK && kind <= Hit::HIT_KIND_ARCBOLT) {
        const int area = record.hitKindSelf_;
        if (area == 0 || area == 1) m_hitFlags[AreaFlagIndex(kind, area)] = true;
    } else if (kind == Hit::HIT_KIND_LAND) {
        // Only the frame's first land record decides land-up: it is true when that record's
        // toward_ is 0, and later land records cannot change it.
        if (!m_hitFlags[kFlagLand]) m_hitFlags[kFlagLandUp] = record.toward_ == 0;
        m_hitFlags[kFlagLand] = true;
    }
    // One record per other actor: an action and a land sharing an id stay apart.
    for (const SHitActionXtal& hit : m_hits)
        if (hit.pActor_ == record.pActor_) return;
    m_hits.push_back(record);
}

void CAction::ClearHits() {
    m_hits.clear();
    std::fill(std::begin(m_hitFlags), std::end(m_hitFlags), false);
}

void CAction::initSymbolDB(const std::string& file, CGameContext& context) {
    // The context's database is set up even when no library results. Clips already in the map by
    // id are kept, and a failed Create leaves that id empty, so a later call tries it again.
    context.initSymbolDB(file);
    Game::ISymbolLibrary* library = context.GetSymbolLibrary();
    if (!library) return;
    for (const auto& [name, id] : library->GetNames()) {
        if (m_movies.count(id)) continue;
        ITaskBase* clip = library->Create(id, Game::ISymbolLibrary::kMovieClipKind);
        if (clip) m_movies.emplace(id, std::unique_ptr<ITaskBase>(clip));
    }
}

int CAction::CurrentClipId() const {
    return m_state.getAnimeID(m_muki);
}

ITaskBase* CAction::FindMovie(int clipId) const {
    auto it = m_movies.find(clipId);
    return it == m_movies.end() ? nullptr : it->second.get();
}

void CAction::loadCurActionStateMovie(CGameContext& context) {
    // An id with no clip leaves the holder empty; the reset restarts the clip before it is placed
    // at the action.
    m_holder.setMovie(FindMovie(CurrentClipId()));
    m_holder.OnReset(context);
    PlaceMovieHolder();
}

void CAction::OnMove(CTaskContext& context) {
    // The base step runs first, and the hits taken after it are the ones recorded since the last
    // Move cleared them.
    CGameActor::OnMove(context);
    auto* game = dynamic_cast<CGameContext*>(&context);
    TakeHits();
    if (m_script && game) m_script->OnAction(*game);
    // After the switch, land contact pushes the actor out again, this time with the new state's
    // land rect.
    if (m_stateRequest) {
        SwitchState(game, context);
        m_stateRequest = false;
        if (m_hitFlags[kFlagLand]) PushOutOfLands();
    }
    // Move clears the hit list and flags before it moves, so nothing taken in this frame carries
    // into the next one.
    Move();
    Blink();
    CountDownMuteki();
}

void CAction::TakeHits() {
    // The push-out comes first, so damage and the script work from the position outside the land.
    if (m_hitFlags[kFlagLand]) PushOutOfLands();
    setFrameDamage(0);
    // Frame damage is reset to 0 first, so a frame with no contact on own area 0 adds 0 damage.
    const bool hurt = m_hitFlags[AreaFlagIndex(Hit::HIT_KIND_ATK, 0)] ||
                      m_hitFlags[AreaFlagIndex(Hit::HIT_KIND_ENEMY, 0)];
    if (hurt) {
        const std::int64_t ownX = ToPixel(GlobalX());
        const std::int64_t ownY = ToPixel(GlobalY());
        const Game::CGameActor* nearest = nullptr;
        std::int64_t best = 0;
        for (const SHitActionXtal& hit : m_hits) {
            if (hit.kind_ != Hit::HIT_KIND_ATK && hit.kind_ != Hit::HIT_KIND_ENEMY) continue;
            if (hit.hitKindSelf_ != Hit::HIT_ACTION_DEF || !hit.pActor_) continue;
            const std::int64_t dx = ToPixel(hit.pActor_->GlobalX()) - ownX;
            const std::int64_t dy = ToPixel(hit.pActor_->GlobalY()) - ownY;
            // Squared distance between rounded global positions: attackers 3,4 and 6,0 pixels away
            // give 25 and 36, so the first one's getAtk becomes the damage; on a tie the earlier
            // record is kept.
            const std::int64_t d = dx * dx + dy * dy;
            if (!nearest || d < best) {
                nearest = hit.pActor_;
                best = d;
            }
        }
        if (nearest) setFrameDamage(nearest->getAtk());
    }
    addDamage(getFrameDamage());
}

void CAction::PushOutOfLands() {
    // -1 marks a side with no land; on each side the largest edge among the lands touched there
    // wins.
    int top = -1, bottom = -1, left = -1, right = -1;
    for (const SHitActionXtal& hit : m_hits) {
        if (hit.kind_ != Hit::HIT_KIND_LAND) continue;
        const auto* land = dynamic_cast<const Land::CLand*>(hit.pActor_);
        if (!land) continue;
        const RECT world = land->WorldBaseRect();
        switch (hit.toward_) {
        case 0:
            top = std::max<int>(top, world.top);
            break;
        case 1:
            bottom = std::max<int>(bottom, world.bottom);
            break;
        case 2:
            left = std::max<int>(left, world.left);
            break;
        case 3:
            right = std::max<int>(right, world.right);
            break;
        default:
            break;
        }
    }
    const RECT& r = m_state.HitSet(m_muki).rect[Hit::HIT_ACTION_LAND];
    // Turns a land edge and the land rect's opposite edge into a local fixed-point coordinate: the
    // pixel difference times kFixedOne, minus the parent's offset, so a land top at 200 with a
    // rect bottom of 32 puts the origin at global pixel 168.
    auto place = [](std::int64_t edge, std::int64_t rectEdge, std::int32_t parent) {
        return SaturateToInt((edge - rectEdge) * Game::kFixedOne - parent);
    };
    // Later sides win: a bottom contact overrides a top one for y, and a right contact overrides a
    // left one for x.
    if (top >= 0) y = place(top, r.bottom, parentY);
    if (bottom >= 0) y = place(bottom, r.top, parentY);
    if (left >= 0) x = place(left, r.right, parentX);
    if (right >= 0) x = place(right, r.left, parentX);
}

void CAction::SwitchState(CGameContext* game, CTaskContext& context) {
    CActionState past;
    bool hasPast = false;
    int pastMuki = -1;
    if (m_script) {
        hasPast = m_script->GetPastAction(past);
        pastMuki = m_script->GetPastMuki();
    }
    // The clip changes only when the past state or past facing is unknown, or when the past
    // state's clip for the past facing has a different id.
    const bool pastFacingKnown = hasPast && (pastMuki == MUKI_RIGHT || pastMuki == MUKI_LEFT);
    const int clipId = CurrentClipId();
    if (!(pastFacingKnown && past.getAnimeID(pastMuki) == clipId)) {
        ITaskBase* old = m_holder.getMovie();
        ITaskBase* next = FindMovie(clipId);
        // Where the old clip stands, read before the new one restarts (it may be the same).
        int carry = 0;
        Game::ISymbolLibrary* library = game ? game->GetSymbolLibrary() : nullptr;
        // The carried time is the old clip's key frame time on the past state's layer; layer -1 is
        // passed when the past facing is unknown.
        if (m_keyFrameKeep && old && library) {
            const int layer = pastFacingKnown ? past.getAnimeLayerNo(pastMuki) : -1;
            const int k = library->GetLayerKeyFrame(old, layer);
            carry = library->GetLayerKeyFrameTime(old, layer, k);
        }
        // The old clip's alpha, or 255 without an old clip, goes onto the holder after the reset,
        // so the blink's current alpha lasts across the switch.
        int oldAlpha = 255;
        if (old) {
            Brim::Movie::SMotionParam param;
            oldAlpha = old->getMotionParam(param, false).alpha;
        }
        m_holder.setMovie(next);
        m_holder.OnReset(context);
        if (old) m_holder.setAlpha(oldAlpha);
        // keyFrameKeep is used once: any clip change clears it, and the new clip is fast-forwarded
        // only by a positive carried time.
        if (m_keyFrameKeep) {
            if (next && carry > 0) Brim::Movie::FastForwardTask(carry, context, next);
            m_keyFrameKeep = false;
        }
    }
    // A forced reset restarts the holder even when the clip did not change, and it is also cleared
    // after one use.
    if (m_movieReset) {
        m_holder.OnReset(context);
        m_movieReset = false;
    }
}

void CAction::Move() {
    ClearHits();
    // Acceleration is added in 64 bits and saturated. Max limits come before min limits, so when
    // they clash the min wins: with max 3 and min 5, a speed of 4 pixels becomes 3, then 5.
    m_state.velX = SaturateToInt(std::int64_t{m_state.velX} + m_state.accX);
    m_state.velY = SaturateToInt(std::int64_t{m_state.velY} + m_state.accY);
    m_state.velX = Limit(m_state.velX, m_maxVelX, true);
    m_state.velY = Limit(m_state.velY, m_maxVelY, true);
    m_state.velX = Limit(m_state.velX, m_minVelX, false);
    m_state.velY = Limit(m_state.velY, m_minVelY, false);
    // Position moves by whole pixels only, so the fraction of the speed is dropped each frame, and
    // a speed that ToPixel makes 0 never moves the actor.
    const std::int64_t stepX = std::int64_t{ToPixel(m_state.velX)} * Game::kFixedOne;
    const std::int64_t stepY = std::int64_t{ToPixel(m_state.velY)} * Game::kFixedOne;
    // A positive velX moves right when facing right and left when facing left.
    x = SaturateToInt(m_muki == MUKI_RIGHT ? x + stepX : x - stepX);
    y = SaturateToInt(y + stepY);
    PlaceMovieHolder();
}

void CAction::Blink() {
    if (m_effect != EFFECT_BLINK) return;
    // The counter wraps to 0 past the int maximum; alpha toggles only on odd counts, so once every
    // two frames.
    m_effectCounter = (m_effectCounter + 1) & 0x7FFFFFFF;
    if (!(m_effectCounter & 1)) return;
    ITaskBase* movie = m_holder.getMovie();
    if (!movie) return;
    Brim::Movie::SMotionParam param;
    const int alpha = movie->getMotionParam(param, true).alpha;
    // Full alpha goes to kBlinkAlpha, and any other alpha goes back to 255.
    m_holder.setAlpha(alpha == 255 ? kBlinkAlpha : 255);
}

void CAction::CountDownMuteki() {
    // Reaching zero ends whatever effect is set, not only the blink, and restores full alpha.
    if (m_muteki <= 0) return;
    --m_muteki;
    if (m_muteki <= 0) {
        m_muteki = 0;
        m_effect = EFFECT_NONE;
        m_effectCounter = 0;
        m_holder.setAlpha(255);
    }
}

} // namespace ArcBolt::Action
