/*
 * Runs task containers and keeps each CTaskList's children sorted by priority. RunChild records
 * which child is running. When deleteTask, releaseTask, releaseTaskObject or clear hits that
 * child, they only flag it, and RunChild unlinks it after its run returns. The list's delete and
 * remove requests are honoured the same way, but only in the update pass.
 */
#include "framework/tasks/TaskList.h"

#include "framework/tasks/TaskContext.h"

#include <algorithm>

namespace Brim::Task {

using Tamberlo::DTL::CRefPtr;

ITaskList::~ITaskList() = default;

void ITaskList::Run(CTaskContext& context) {
    if (context.passFlag) {
        if (IsValid()) {
            OnMove(context);
            moveTasks(context);
        }
    } else {
        if (IsVisible()) drawTasks(context);
    }
}

void ITaskList::ReleaseLinks() {
    m_owner.Release();
    setParent(CRefPtr<ITaskList>());
}

CTaskList::~CTaskList() {
    clear(true);
    ReleaseLinks();
}

void CTaskList::clear(bool deleteChildren) {
    for (auto it = m_children.begin(); it != m_children.end();) {
        ITaskBase* child = *it;
        if (child == m_running) {
            // Leaves once its run has returned.
            (deleteChildren ? m_runningDeleted : m_runningReleased) = true;
            ++it;
            continue;
        }
        it = m_children.erase(it);
        if (deleteChildren) delete child;
    }
}

CTaskList::Iterator CTaskList::RunChild(Iterator it, CTaskContext& context,
                                        bool honourRequests) {
    ITaskBase* child = *it;
    // Saved and restored around the run, so a run of this same list nested inside the child's run
    // leaves the outer child's flags as they were.
    ITaskBase* const savedRunning = m_running;
    const bool savedDeleted = m_runningDeleted;
    const bool savedReleased = m_runningReleased;
    m_running = child;
    m_runningDeleted = false;
    m_runningReleased = false;

    child->Run(context);

    bool unlink = m_runningDeleted || m_runningReleased;
    // A child that was both deleted and released belongs to whoever released it, so it is only
    // unlinked.
    bool destroy = m_runningDeleted && !m_runningReleased;
    m_running = savedRunning;
    m_runningDeleted = savedDeleted;
    m_runningReleased = savedReleased;
    // The list's own request flags are taken as the running child's asking, raised through
    // requestDelete or requestRemove on its container. They are cleared here so the next child
    // starts without them. In the draw pass they stay set until an update pass reaches a child.
    if (honourRequests && (IsDeleteRequest() || IsRemoveRequest())) {
        // A child that released itself belongs to whoever took it: never deleted here.
        if (IsDeleteRequest() && !unlink) destroy = true;
        unlink = true;
        setDeleteRequest(false);
        setRemoveRequest(false);
    }
    if (!unlink) return std::next(it);
    // erase answers the entry after the child, so the loop goes on without skipping an entry or
    // touching the freed one.
    Iterator next = m_children.erase(it);
    if (destroy) delete child;
    return next;
}

void CTaskList::RunChildrenForMove(CTaskContext& context) {
    for (auto it = m_children.begin(); it != m_children.end();) it = RunChild(it, context, true);
}

void CTaskList::moveTasks(CTaskContext& context) {
    ITaskList* saved = context.container;
    // The children see this list as their container, where their requests land; the outer
    // container is restored for this list's own siblings.
    context.container = this;
    RunChildrenForMove(context);
    context.container = saved;
}

void CTaskList::drawTasks(CTaskContext& context) {
    for (auto it = m_children.begin(); it != m_children.end();) it = RunChild(it, context, false);
}

void CTaskList::resetTasks(CTaskContext& context) {
    for (ITaskBase* child : m_children) child->OnReset(context);
}

ITaskBase* CTaskList::findTask(int priority) {
    for (ITaskBase* child : m_children) {
        const int p = child->getTaskPriority();
        if (p == priority) return child;
        // The list is ascending, so a greater priority ends the search; the first equal child,
        // which is the earliest inserted, is answered.
        if (p > priority) break;
    }
    return nullptr;
}

ITaskBase* CTaskList::releaseTask(int priority) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        ITaskBase* child = *it;
        const int p = child->getTaskPriority();
        if (p > priority) break;
        if (p != priority) continue;
        // The caller takes the child; a running child stays linked until its run returns.
        if (child == m_running) {
            m_runningReleased = true;
        } else {
            m_children.erase(it);
        }
        return child;
    }
    return nullptr;
}

bool CTaskList::releaseTaskObject(ITaskBase* task) {
    auto it = std::find(m_children.begin(), m_children.end(), task);
    if (it == m_children.end()) return false;
    if (task == m_running) {
        m_runningReleased = true;
    } else {
        m_children.erase(it);
    }
    return true;
}

void CTaskList::deleteTask(int priority) {
    for (auto it = m_children.begin(); it != m_children.end();) {
        ITaskBase* child = *it;
        const int p = child->getTaskPriority();
        // Every child of that priority goes, not only the first.
        if (p > priority) break;
        if (p != priority) {
            ++it;
        } else if (child == m_running) {
            m_runningDeleted = true;
            ++it;
        } else {
            it = m_children.erase(it);
            delete child;
        }
    }
}

void CTaskList::InsertChild(ITaskBase* task) {
    const int priority = task->getTaskPriority();
    auto it = m_children.begin();
    while (it != m_children.end() && (*it)->getTaskPriority() <= priority) ++it;
    m_children.insert(it, task);
}

void AddTask(ITaskList* container, ITaskBase* task, int priority, bool setParent) {
    if (!task) return;
    // Set before insertion, since InsertChild reads it; a null container gets nothing inserted.
    task->setTaskPriority(priority);
    if (setParent) task->setParent(CRefPtr<ITaskList>(container, false));
    if (auto* list = dynamic_cast<CTaskList*>(container)) {
        list->InsertChild(task);
    } else if (container) {
        container->addTask(task, priority);
    }
}

} // namespace Brim::Task
