/*
 * Keeps the stage's action layer and draw list as two task lists that are added to without
 * ownership. Draw-list members it owns are tracked in a separate vector of raw pointers. An owned
 * member taken out without deletion moves into a unique_ptr vector, so it is freed when the layers
 * go.
 */
#include "game/game/StageLayers.h"

#include <algorithm>

namespace ArcBolt::Game {

using Brim::Task::AddTask;
using Brim::Task::ITaskBase;

CStageLayers::~CStageLayers() {
    m_actionLayer.clear(false);
    // The loop walks a copy of the children, because releasing each one changes the list being
    // walked.
    for (ITaskBase* child : std::vector<ITaskBase*>(m_drawList.getChildren().begin(),
                                                    m_drawList.getChildren().end())) {
        m_drawList.releaseTaskObject(child);
        if (IsOwned(child)) delete child;
    }
    m_owned.clear();
}

bool CStageLayers::IsOwned(const ITaskBase* task) const {
    return std::find(m_owned.begin(), m_owned.end(), task) != m_owned.end();
}

void CStageLayers::AddToActionLayer(ITaskBase* task, int layer) {
    AddTask(&m_actionLayer, task, layer, false);
}

void CStageLayers::ReleaseFromActionLayer(ITaskBase* task) {
    m_actionLayer.releaseTaskObject(task);
}

void CStageLayers::AddToDrawList(ITaskBase* task, int priority, bool owned) {
    if (!task) return;
    AddTask(&m_drawList, task, priority, false);
    // A null task is refused before it is added, so m_owned never holds null.
    if (owned) m_owned.push_back(task);
}

void CStageLayers::ReleaseFromDrawList(ITaskBase* task) {
    m_drawList.releaseTaskObject(task);
}

void CStageLayers::RemoveOwnedFromDrawList(int priority, bool destroy) {
    // The loop returns right after the release and erase, so no iterator over the changed list is
    // used again.
    for (ITaskBase* child : m_drawList.getChildren()) {
        if (child->getTaskPriority() != priority || !IsOwned(child)) continue;
        m_drawList.releaseTaskObject(child);
        m_owned.erase(std::find(m_owned.begin(), m_owned.end(), child));
        if (destroy) {
            delete child;
        } else {
            m_parked.emplace_back(child);
        }
        return;
    }
}

void CStageLayers::SetWorldValid(bool flag) {
    m_actionLayer.valid(flag);
    m_drawList.valid(flag);
}

} // namespace ArcBolt::Game
