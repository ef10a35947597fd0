// What a stage offers its game world: the action layer, the draw list and the interface
// objects shown over the world.
#pragma once

namespace Brim::Task {
class ITaskBase;
class CTaskContext;
} // namespace Brim::Task
namespace ArcBolt::Action {
class CAction;
}

namespace ArcBolt::Game {

class IStageHooks {
public:
    virtual ~IStageHooks() = default;

    // The action layer holds actors it does not own, found again by identity.
    virtual void AddToActionLayer(Brim::Task::ITaskBase* task, int layer) = 0;
    virtual void ReleaseFromActionLayer(Brim::Task::ITaskBase* task) = 0;
    // The draw list owns what is added with owned set (scripts' symbols); actors' movie
    // holders are only borrowed and released by identity.
    virtual void AddToDrawList(Brim::Task::ITaskBase* task, int priority, bool owned) = 0;
    virtual void ReleaseFromDrawList(Brim::Task::ITaskBase* task) = 0;
    // Takes the first owned member of that priority out; deletes it when asked. Borrowed
    // members are never touched.
    virtual void RemoveOwnedFromDrawList(int priority, bool destroy) = 0;

    // Interface objects; a stage without them ignores the calls.
    virtual void SetWorldValid(bool) {}
    virtual void SetActionToHpGage(Action::CAction*, int /*n*/, bool /*left*/) {}
    virtual void ValidHpGage(bool, bool /*left*/) {}
    virtual void VisibleHpGage(bool, bool /*left*/) {}
    virtual Brim::Task::ITaskBase* GetTextWindow() { return nullptr; }
    virtual void ShowReadyFight(Brim::Task::CTaskContext&) {}
    virtual void HideReadyFight() {}
    virtual Brim::Task::ITaskBase* GetReadyFight() { return nullptr; }
    // n is 0 (closing curtain) or 1 (opening curtain).
    virtual void ShowCurtain(int /*n*/, Brim::Task::CTaskContext&) {}
    virtual void HideCurtain() {}
    virtual Brim::Task::ITaskBase* GetCurtain(int /*n*/) { return nullptr; }
};

} // namespace ArcBolt::Game
