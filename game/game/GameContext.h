// The game world of one scene: the task context its tasks run with, the actors it owns, the
// symbol libraries their clips come from, the queued changes to the stage's action layer, and
// the keys, sound and settings the scripts reach through it.
#pragma once

#include "framework/tasks/TaskContext.h"

#include <memory>
#include <string>
#include <vector>

namespace Brim::Task {
class ITaskBase;
}
namespace ArcBolt::Action {
class CAction;
class IActionScriptLoader;
} // namespace ArcBolt::Action
namespace ArcBolt::Land {
class CLand;
}

namespace ArcBolt::Game {

class IGameKeys;
class IGameServices;
class IStageHooks;
class ISymbolLibrary;

struct SActionListOp {
    static constexpr int kAdd = 0;
    static constexpr int kRemove = 1;
    int op = kAdd;
    int actorId = 0;
    int taskLayer = -1;
    int drawPriority = -1;
};

class CGameContext : public Brim::Task::CTaskContext {
public:
    CGameContext();
    // Pending operations dropped, actions then lands deleted, then the symbol libraries.
    ~CGameContext() override;

    // What the world talks to; none of them is owned, and any may be null.
    void SetStageHooks(IStageHooks* hooks) { m_stage = hooks; }
    void SetKeys(IGameKeys* keys) { m_keys = keys; }
    void SetServices(IGameServices* services) { m_services = services; }
    void SetScriptLoader(Action::IActionScriptLoader* loader) { m_scriptLoader = loader; }
    Action::IActionScriptLoader* GetScriptLoader() const { return m_scriptLoader; }
    // The symbol store and the store of symbols scripts put on the stage directly.
    void SetSymbolLibraries(std::unique_ptr<ISymbolLibrary> library,
                            std::unique_ptr<ISymbolLibrary> advLibrary);
    ISymbolLibrary* GetSymbolLibrary() const { return m_library.get(); }
    ISymbolLibrary* GetAdvSymbolLibrary() const { return m_advLibrary.get(); }

    // Actors. Ids may repeat; lookups reach the first actor with the id.
    Action::CAction* createAction(int id, int kind, const std::string& name);
    Action::CAction* getAction(int id) const { return FindAction(id); }
    bool IsActionActive(int id) const;
    Land::CLand* createLand(int id, const std::string& name);
    Land::CLand* getLand(int id) const { return FindLand(id); }
    bool IsLandActive(int id) const;
    void parentActionOnAction(int child, int parent, bool flag);
    void parentActionOnLand(int child, int parent, bool flag);
    Action::CAction* FindAction(int id) const;
    Land::CLand* FindLand(int id) const;
    const std::vector<std::unique_ptr<Action::CAction>>& GetActions() const { return m_actions; }
    const std::vector<std::unique_ptr<Land::CLand>>& GetLands() const { return m_lands; }

    // The action layer for actions: queued until the stage applies them.
    void addActionToActionList(int id, int layer, int drawPriority);
    void removeActionFromActionList(int id);
    // Drops the first pending removal of the id.
    void removeCancelActionFromActionList(int id);
    const std::vector<SActionListOp>& GetPendingListOps() const { return m_pending; }
    // Carries out the queued operations in request order and empties the queue; operations
    // queued meanwhile wait for the next call.
    void ApplyPendingListOps();

    // The action layer for lands: at once.
    void addLandToActionList(int id, int layer, int drawPriority);
    void removeLandFromActionList(int id);

    // Symbol libraries.
    void initSymbolDB(const std::string& file);
    void initSymbolAdvDB(const std::string& file);
    const std::vector<std::string>& GetLoadedSymbolFiles() const { return m_loadedFiles; }
    // A new instance put into the draw list, which owns it; null when the name is unknown.
    Brim::Task::ITaskBase* addAdvSymbol(const std::string& name, int priority);
    void removeAdvSymbol(int priority, bool destroy);

    // The stage's interface objects.
    void gameValid(bool flag);
    void setActionToHpGage(int id, int n, bool left);
    void validHpGage(bool flag, bool left);
    void visibleHpGage(bool flag, bool left);
    Brim::Task::ITaskBase* getTextWindow();
    void addReadyFight();
    void removeReadyFight();
    Brim::Task::ITaskBase* getReadyFight();
    // n is 0 or 1; other curtains do not exist.
    void addMaku(int n);
    void removeMaku();
    Brim::Task::ITaskBase* getMaku(int n);

    // Keys; without a key source nothing is pressed and the keys count as guarded.
    bool IsKeyPush(int key) const;
    bool IsKeyPress(int key) const;
    bool IsKeyRelease(int key) const;
    void keyReset();
    bool IsKeyGuard() const;
    void keyGuard(bool flag);

    // Sound.
    void sePlay(const std::string& name, bool loop, bool evenIfPlaying);
    bool IsSePlay(const std::string& name) const;
    void seStop(const std::string& name);
    void seStopAll();
    void bgmPlay(const std::string& name, int frames);
    void bgmStop(int frames);

    // Flags, state and settings.
    int getGameState() const { return m_gameState; }
    void setGameState(int state) { m_gameState = state; }
    bool IsArcBolt() const { return m_arcbolt; }
    void arcbolt(bool flag) { m_arcbolt = flag; }
    // While set, the hit check skips action-against-action tests.
    bool IsBattleEnd() const { return m_battleEnd; }
    void battleEnd(bool flag) { m_battleEnd = flag; }
    int getNanido() const;
    void setFps(int fps);

private:
    void ApplyAddAction(const SActionListOp& op);
    void ApplyRemoveAction(const SActionListOp& op);
    int KeyState(int key) const;

    int m_gameState = 0;
    bool m_arcbolt = false;
    bool m_battleEnd = false;
    std::vector<std::unique_ptr<Action::CAction>> m_actions;
    std::vector<std::unique_ptr<Land::CLand>> m_lands;
    std::unique_ptr<ISymbolLibrary> m_library;
    std::vector<std::string> m_loadedFiles;
    std::unique_ptr<ISymbolLibrary> m_advLibrary;
    std::vector<SActionListOp> m_pending;
    IStageHooks* m_stage = nullptr;
    IGameKeys* m_keys = nullptr;
    IGameServices* m_services = nullptr;
    Action::IActionScriptLoader* m_scriptLoader = nullptr;
};

// The id of a name in the context's symbol library; -1 when the library lacks it.
int GetSymbolIdByName(const CGameContext& context, const std::string& name);

} // namespace ArcBolt::Game
