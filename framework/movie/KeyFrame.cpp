/*
 * Keeps keyframe commands in a list and steps through them with a runner. The list owns its
 * commands and is the parent of each, and the runner is the parent of the list. The runner's state
 * is the index of the next command to run, and m_current is the last one run, which OnDraw runs
 * again.
 */
#include "framework/movie/KeyFrame.h"

#include "framework/tasks/TaskContext.h"

namespace Brim::Movie {

using Tamberlo::DTL::CRefPtr;

CCommandList::~CCommandList() {
    for (Task::ITaskBase* command : m_commands) delete command;
    ReleaseLinks();
}

void CCommandList::AddCommand(Task::ITaskBase* command) {
    // Priority is the command's index: the third one added gets 2.
    command->setTaskPriority(GetCount());
    setState(GetCount() + 1);
    command->setParent(CRefPtr<Task::ITaskList>(this, false));
    m_commands.push_back(command);
}

Task::ITaskBase* CCommandList::GetCommand(int index) const {
    // Out of range gives null, which ends Step's loop.
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_commands[static_cast<std::size_t>(index)];
}

CCommandRunner::CCommandRunner() = default;

CCommandRunner::~CCommandRunner() {
    m_list.Release();
    ReleaseLinks();
}

void CCommandRunner::setCommandList(CCommandList* list) {
    m_list = CRefPtr<CCommandList>(list);
    if (list) list->setParent(CRefPtr<Task::ITaskList>(this, false));
}

void CCommandRunner::OnDraw(Task::CTaskContext& context) {
    if (Task::ITaskBase* command = m_list->GetCommand(m_current)) command->Run(context);
}

void CCommandRunner::OnReset(Task::CTaskContext&) {
    m_current = 0;
    setState(0);
}

void CCommandRunner::Step(Task::CTaskContext& context, bool honourRepeat) {
    Task::ITaskList* saved = context.container;
    context.container = this;
    CCommandList& list = *m_list;
    while (!m_stopRequest) {
        const int i = getState();
        Task::ITaskBase* command = list.GetCommand(i);
        if (!command) break;
        m_current = i;
        // State advances before Run, so a command that sets the runner's state picks the next one.
        setState(i + 1);
        command->Run(context);
        if (honourRepeat && m_repeatRequest) {
            // The same command again, in the next step.
            setState(m_current);
            break;
        }
    }
    m_stopRequest = false;
    m_repeatRequest = false;
    context.container = saved;
}

} // namespace Brim::Movie
