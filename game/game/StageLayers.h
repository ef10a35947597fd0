// The stage's action layer and draw list: actors are borrowed and released by identity, so
// two actors under one priority never unlink each other; symbols added as owned are deleted
// with the layers.
#pragma once

#include "framework/tasks/TaskList.h"
#include "game/game/StageHooks.h"

#include <memory>
#include <vector>

namespace ArcBolt::Game {

class CStageLayers : public IStageHooks {
public:
    CStageLayers() = default;
    CStageLayers(const CStageLayers&) = delete;
    CStageLayers& operator=(const CStageLayers&) = delete;
    // Lets go of the borrowed members, then deletes the owned ones.
    ~CStageLayers() override;

    void AddToActionLayer(Brim::Task::ITaskBase* task, int layer) override;
    void ReleaseFromActionLayer(Brim::Task::ITaskBase* task) override;
    void AddToDrawList(Brim::Task::ITaskBase* task, int priority, bool owned) override;
    void ReleaseFromDrawList(Brim::Task::ITaskBase* task) override;
    // A member taken out without deletion stays owned here until the layers go.
    void RemoveOwnedFromDrawList(int priority, bool destroy) override;
    // The valid flags of both lists.
    void SetWorldValid(bool flag) override;

    Brim::Task::CTaskList& GetActionLayer() { return m_actionLayer; }
    Brim::Task::CTaskList& GetDrawList() { return m_drawList; }

private:
    bool IsOwned(const Brim::Task::ITaskBase* task) const;

    Brim::Task::CTaskList m_actionLayer;
    Brim::Task::CTaskList m_drawList;
    // Draw-list members the list owns, and owned ones taken out but kept.
    std::vector<Brim::Task::ITaskBase*> m_owned;
    std::vector<std::unique_ptr<Brim::Task::ITaskBase>> m_parked;
};

} // namespace ArcBolt::Game
