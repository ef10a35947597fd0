/*
 * Owns one scene's actions and lands and passes the scripts' requests on to the stage hooks, key
 * source and services it was given, none of which it owns. Actions join or leave the stage's
 * action layer through a queue that ApplyPendingListOps drains in request order, while lands go in
 * and out at once. Both paths reset an actor as it joins, flip its active flag, and put its movie
 * holder in the draw list only for a non-negative draw priority. Each call that reaches the stage,
 * keys or services checks the pointer first and does nothing, or returns a neutral value, when it
 * is null.
 */
#include "game/game/GameContext.h"

#include "engine/base/DebugLog.h"
#include "game/action/Action.h"
#include "game/game/GameKeys.h"
#include "game/game/GameServices.h"
#include "game/game/StageHooks.h"
#include "game/game/SymbolLibrary.h"
#include "game/land/Land.h"

#include <algorithm>
#include <utility>

namespace ArcBolt::Game {

using Action::CAction;
using Brim::Task::ITaskBase;
using Land::CLand;

CGameContext::CGameContext() = default;

CGameContext::~CGameContext() {
    m_pending.clear();
    m_actions.clear();
    m_lands.clear();
    // The libraries are reset only after the actions and lands are deleted, so every actor is
    // destroyed while the libraries still exist.
    m_library.reset();
    m_loadedFiles.clear();
    m_advLibrary.reset();
}

void CGameContext::SetSymbolLibraries(std::unique_ptr<ISymbolLibrary> library,
                                      std::unique_ptr<ISymbolLibrary> advLibrary) {
    m_library = std::move(library);
    m_advLibrary = std::move(advLibrary);
}

// The returned pointer stays valid as the vector grows, because growing it moves only the
// unique_ptrs and not the actions; the name argument is ignored.
CAction* CGameContext::createAction(int id, int kind, const std::string&) {
    auto action = std::make_unique<CAction>();
    action->setID(id);
    action->setActionKind(kind);
    m_actions.push_back(std::move(action));
    return m_actions.back().get();
}

CLand* CGameContext::createLand(int id, const std::string&) {
    auto land = std::make_unique<CLand>();
    land->setID(id);
    m_lands.push_back(std::move(land));
    return m_lands.back().get();
}

// Linear search in creation order, so with a repeated id the earliest created action wins.
CAction* CGameContext::FindAction(int id) const {
    for (const auto& action : m_actions)
        if (action->getID() == id) return action.get();
    return nullptr;
}

CLand* CGameContext::FindLand(int id) const {
    for (const auto& land : m_lands)
        if (land->getID() == id) return land.get();
    return nullptr;
}

bool CGameContext::IsActionActive(int id) const {
    const CAction* action = FindAction(id);
    return action && action->IsActive();
}

bool CGameContext::IsLandActive(int id) const {
    const CLand* land = FindLand(id);
    return land && land->IsActive();
}

// The child stores the parent's class and id, not a pointer; the flag is ignored, and if either id
// is unknown nothing changes.
void CGameContext::parentActionOnAction(int child, int parent, bool) {
    CAction* c = FindAction(child);
    CAction* p = FindAction(parent);
    if (c && p) c->SetParentLink(p->getClass(), p->getID());
}

void CGameContext::parentActionOnLand(int child, int parent, bool) {
    CAction* c = FindAction(child);
    CLand* p = FindLand(parent);
    if (c && p) c->SetParentLink(p->getClass(), p->getID());
}

void CGameContext::addActionToActionList(int id, int layer, int drawPriority) {
    m_pending.push_back({SActionListOp::kAdd, id, layer, drawPriority});
}

void CGameContext::removeActionFromActionList(int id) {
    m_pending.push_back({SActionListOp::kRemove, id, -1, -1});
}

// Only removals match, so queued adds stay. For example, [add 5, remove 5, remove 5] becomes [add
// 5, remove 5].
void CGameContext::removeCancelActionFromActionList(int id) {
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const SActionListOp& op) {
        return op.op == SActionListOp::kRemove && op.actorId == id;
    });
    if (it != m_pending.end()) m_pending.erase(it);
}

void CGameContext::ApplyPendingListOps() {
    // A script run by an add may queue more; those wait for the next call.
    std::vector<SActionListOp> ops;
    // Swapping empties m_pending before any operation runs. OnReset may run a script that queues
    // more, and those go to the fresh vector instead of growing the one being iterated.
    ops.swap(m_pending);
    for (const SActionListOp& op : ops) {
        if (op.op == SActionListOp::kAdd) {
            ApplyAddAction(op);
        } else {
            ApplyRemoveAction(op);
        }
    }
}

void CGameContext::ApplyAddAction(const SActionListOp& op) {
    CAction* action = FindAction(op.actorId);
    // An add for an already active action is skipped, so a second add of one id in the same pass
    // has no effect.
    if (!action || action->IsActive()) return;
    action->OnReset(*this);
    action->SetActive(true);
    CMovieHolder& holder = action->GetMovieHolder();
    holder.setDrawPriority(op.drawPriority);
    // Without a stage the action is still reset, marked active and given its priority, but placed
    // in no layer.
    if (!m_stage) return;
    m_stage->AddToActionLayer(action, op.taskLayer);
    // A negative priority, such as the default -1, keeps the action out of the draw list while it
    // still runs in its layer.
    if (op.drawPriority >= 0) {
        m_stage->AddToDrawList(&holder, op.drawPriority, false);
        holder.SetInDrawList(true);
    }
}

void CGameContext::ApplyRemoveAction(const SActionListOp& op) {
    CAction* action = FindAction(op.actorId);
    if (!action || !action->IsActive()) return;
    action->SetActive(false);
    CMovieHolder& holder = action->GetMovieHolder();
    if (!m_stage) return;
    m_stage->ReleaseFromActionLayer(action);
    // The holder's flag makes sure only holders that were actually added are released from the
    // draw list.
    if (holder.IsInDrawList()) {
        m_stage->ReleaseFromDrawList(&holder);
        holder.SetInDrawList(false);
    }
}

void CGameContext::addLandToActionList(int id, int layer, int drawPriority) {
    CLand* land = FindLand(id);
    if (!land || land->IsActive()) return;
    land->OnReset(*this);
    land->SetActive(true);
    CMovieHolder& holder = land->GetMovieHolder();
    holder.setDrawPriority(drawPriority);
    if (!m_stage) return;
    m_stage->AddToActionLayer(land, layer);
    // Unlike actions, a land also needs a movie before it is put in the draw list.
    if (drawPriority >= 0 && holder.getMovie()) {
        m_stage->AddToDrawList(&holder, drawPriority, false);
        holder.SetInDrawList(true);
    }
}

void CGameContext::removeLandFromActionList(int id) {
    CLand* land = FindLand(id);
    if (!land || !land->IsActive()) return;
    land->SetActive(false);
    CMovieHolder& holder = land->GetMovieHolder();
    if (!m_stage) return;
    m_stage->ReleaseFromActionLayer(land);
    if (holder.IsInDrawList()) {
        m_stage->ReleaseFromDrawList(&holder);
        holder.SetInDrawList(false);
    }
}

void CGameContext::initSymbolDB(const std::string& file) {
    // Files are de-duplicated by name. The name is recorded even when there is no library, so the
    // same file is not tried again later.
    if (std::find(m_loadedFiles.begin(), m_loadedFiles.end(), file) != m_loadedFiles.end()) return;
    if (m_library) {
        m_library->Load(file);
    } else {
        Tamberlo::CDebugLog::Print("CGameContext::initSymbolDB: シンボルライブラリが無い (%s)\n",
                                   file.c_str());
    }
    m_loadedFiles.push_back(file);
}

// There is no de-duplication here: each call loads the file again.
void CGameContext::initSymbolAdvDB(const std::string& file) {
    if (m_advLibrary) {
        m_advLibrary->Load(file);
    } else {
        Tamberlo::CDebugLog::Print("CGameContext::initSymbolAdvDB: シンボルライブラリが無い (%s)\n",
                                   file.c_str());
    }
}

ITaskBase* CGameContext::addAdvSymbol(const std::string& name, int priority) {
    if (!m_advLibrary || !m_stage) return nullptr;
    ITaskBase* symbol = m_advLibrary->CreateByName(name);
    if (!symbol) return nullptr;
    // The new symbol is reset with this context before it is placed, so it is ready before its
    // first draw.
    symbol->OnReset(*this);
    m_stage->AddToDrawList(symbol, priority, true);
    return symbol;
}

void CGameContext::removeAdvSymbol(int priority, bool destroy) {
    if (m_stage) m_stage->RemoveOwnedFromDrawList(priority, destroy);
}

void CGameContext::gameValid(bool flag) {
    if (m_stage) m_stage->SetWorldValid(flag);
}

void CGameContext::setActionToHpGage(int id, int n, bool left) {
    if (m_stage) m_stage->SetActionToHpGage(FindAction(id), n, left);
}

void CGameContext::validHpGage(bool flag, bool left) {
    if (m_stage) m_stage->ValidHpGage(flag, left);
}

void CGameContext::visibleHpGage(bool flag, bool left) {
    if (m_stage) m_stage->VisibleHpGage(flag, left);
}

ITaskBase* CGameContext::getTextWindow() {
    return m_stage ? m_stage->GetTextWindow() : nullptr;
}

void CGameContext::addReadyFight() {
    if (m_stage) m_stage->ShowReadyFight(*this);
}

void CGameContext::removeReadyFight() {
    if (m_stage) m_stage->HideReadyFight();
}

ITaskBase* CGameContext::getReadyFight() {
    return m_stage ? m_stage->GetReadyFight() : nullptr;
}

void CGameContext::addMaku(int n) {
    // Curtain numbers other than 0 and 1 are ignored.
    if (m_stage && (n == 0 || n == 1)) m_stage->ShowCurtain(n, *this);
}

void CGameContext::removeMaku() {
    if (m_stage) m_stage->HideCurtain();
}

ITaskBase* CGameContext::getMaku(int n) {
    return m_stage && (n == 0 || n == 1) ? m_stage->GetCurtain(n) : nullptr;
}

// Key states are 0 (also used when there is no key source), 1 push, 2 press and 3 release,
// matching the three tests below.
int CGameContext::KeyState(int key) const {
    return m_keys ? m_keys->GetKeyState(key) : 0;
}
bool CGameContext::IsKeyPush(int key) const {
    return KeyState(key) == 1;
}
bool CGameContext::IsKeyPress(int key) const {
    return KeyState(key) == 2;
}
bool CGameContext::IsKeyRelease(int key) const {
    return KeyState(key) == 3;
}

void CGameContext::keyReset() {
    if (m_keys) m_keys->ResetKeys();
}

bool CGameContext::IsKeyGuard() const {
    return m_keys ? m_keys->IsGuard() : true;
}

void CGameContext::keyGuard(bool flag) {
    if (!m_keys) return;
    m_keys->SetGuard(flag);
    // The keys are reset after each guard change, so no state from before the change carries over.
    m_keys->ResetKeys();
}

void CGameContext::sePlay(const std::string& name, bool loop, bool evenIfPlaying) {
    if (m_services) m_services->PlaySe(name, loop, evenIfPlaying);
}

bool CGameContext::IsSePlay(const std::string& name) const {
    return m_services && m_services->IsSePlay(name);
}

void CGameContext::seStop(const std::string& name) {
    if (m_services) m_services->StopSe(name);
}

void CGameContext::seStopAll() {
    if (m_services) m_services->StopAllSe();
}

// The track is opened in both cases. A positive frames value fades it in over that many frames;
// zero or less starts it at once.
void CGameContext::bgmPlay(const std::string& name, int frames) {
    if (!m_services) return;
    m_services->BgmOpen(name);
    if (frames > 0) {
        m_services->BgmFadeIn(frames);
    } else {
        m_services->BgmPlay();
    }
}

void CGameContext::bgmStop(int frames) {
    if (!m_services) return;
    // Zero or less stops at once. A positive count fades out only while the services report state
    // 1; otherwise the call does nothing.
    if (frames <= 0) {
        m_services->BgmStop();
    } else if (m_services->BgmState() == 1) {
        m_services->BgmFadeOut(frames);
    }
}

int CGameContext::getNanido() const {
    return m_services ? m_services->GetNanido() : 0;
}

void CGameContext::setFps(int fps) {
    if (m_services) m_services->SetFps(fps);
}

// Also returns -1 when the context has no symbol library.
int GetSymbolIdByName(const CGameContext& context, const std::string& name) {
    const ISymbolLibrary* library = context.GetSymbolLibrary();
    return library ? library->GetIdByName(name) : -1;
}

} // namespace ArcBolt::Game
