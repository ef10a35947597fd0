/*
 * Keeps actor bookkeeping: HP and damage worked out in 64 bits and saturated, pixel conversions of
 * the fixed-point position, and the parent link. OnMove resolves the parent again by kind and id
 * on every move, stores its snapped global position in parentX and parentY, and detaches when the
 * parent is missing or inactive. Detach folds that offset into the local position, so the actor
 * keeps its place.
 */
#include "game/game/GameActor.h"

#include "framework/tasks/TaskContext.h"
#include "game/action/Action.h"
#include "game/game/FixedPoint.h"
#include "game/game/GameContext.h"
#include "game/land/Land.h"

namespace ArcBolt::Game {

using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;
using Brim::Task::ITaskList;

CMovieHolder::~CMovieHolder() {
    delete m_movie;
    ReleaseLinks();
}

void CMovieHolder::Run(CTaskContext& context) {
    if (!m_movie) return;
    // passFlag picks the gate: validity, or else visibility. A valid but hidden holder still runs
    // in a flagged pass.
    if (context.passFlag ? IsValid() : IsVisible()) m_movie->Run(context);
}

void CMovieHolder::OnReset(CTaskContext& context) {
    if (m_movie) m_movie->OnReset(context);
}

void CMovieHolder::setAlpha(int alpha) {
    if (m_movie) m_movie->setAlpha(alpha);
}

void CMovieHolder::setAngle(int angle) {
    if (m_movie) m_movie->setAngle(angle);
}

void CMovieHolder::setMovie(ITaskBase* movie) {
    m_movie = movie;
    if (movie) movie->setParent(Tamberlo::DTL::CRefPtr<ITaskList>(this, false));
}

CGameActor::~CGameActor() = default;

void CGameActor::valid(bool flag) {
    CDrawTask::valid(flag);
    m_holder.valid(flag);
}

int CGameActor::getCurHP() const {
    // A 64-bit difference avoids overflow: hp 10 and damage 25 give -15, and extreme values
    // saturate.
    return SaturateToInt(std::int64_t{m_hp} - m_damage);
}

void CGameActor::addDamage(int n) {
    const std::int64_t sum = std::int64_t{m_damage} + n;
    // A negative n heals, but damage stops at zero: damage 5 with n -8 gives 0.
    m_damage = sum < 0 ? 0 : SaturateToInt(sum);
}

bool CGameActor::IsParentActive() const {
    return m_parent && m_parent->IsActive();
}

void CGameActor::SetParentLink(int kind, int id) {
    m_parentKind = kind;
    m_parentId = id;
}

int CGameActor::getCurX() const {
    return ToPixel(x);
}
int CGameActor::getCurY() const {
    return ToPixel(y);
}
int CGameActor::getCurXGlobal() const {
    return ToPixel(GlobalX());
}
int CGameActor::getCurYGlobal() const {
    return ToPixel(GlobalY());
}
void CGameActor::setCurX(int pixels) {
    x = PixelToFixed(pixels);
}
void CGameActor::setCurY(int pixels) {
    y = PixelToFixed(pixels);
}

void CGameActor::PlaceMovieHolder() {
    // Uses the rounded global position, which includes the parent offset.
    m_holder.setX(getCurXGlobal());
    m_holder.setY(getCurYGlobal());
}

void CGameActor::Detach() {
    // The offset is folded in and snapped: x 1000 with parentX 2048 is 3048, which becomes 3072 (3
    // px) before the offset is cleared.
    x = SnapToPixel(GlobalX());
    y = SnapToPixel(GlobalY());
    parentX = parentY = 0;
    m_parentKind = kParentNone;
    m_parentId = -1;
    m_removeParent = false;
    m_parent = nullptr;
}

void CGameActor::OnMove(CTaskContext& context) {
    // A removal asked for through removeParent takes effect here, on the next move, and sets the
    // kind to none so the rest is skipped.
    if (m_removeParent) Detach();
    if (m_parentKind == kParentNone) return;
    // A context that is not a CGameContext resolves no parent, so the actor detaches.
    auto* game = dynamic_cast<CGameContext*>(&context);
    // The pointer is cleared and resolved again on each move, so a parent from an earlier frame is
    // never reused.
    m_parent = nullptr;
    if (game) {
        if (m_parentKind == kClassAction) {
            m_parent = game->FindAction(m_parentId);
        } else if (m_parentKind == kClassLand) {
            m_parent = game->FindLand(m_parentId);
        }
    }
    if (m_parent && m_parent->IsActive()) {
        // The parent's own parent offset is included through GlobalX before the position is
        // snapped.
        parentX = SnapToPixel(m_parent->GlobalX());
        parentY = SnapToPixel(m_parent->GlobalY());
    } else {
        Detach();
    }
}

} // namespace ArcBolt::Game
