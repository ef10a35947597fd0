// Command keyframes: the list of command tasks and the runner that steps through it, taking
// the commands' requests as a container would.
#pragma once

#include "framework/tasks/TaskList.h"

#include <vector>

namespace Brim::Movie {

// Owns its commands; the task state is their count.
class CCommandList : public Task::ITaskList {
public:
    CCommandList() = default;
    ~CCommandList() override;

    // Appends a command (owned): its priority is its position, its parent link this list.
    void AddCommand(Task::ITaskBase* command);
    int GetCount() const { return static_cast<int>(m_commands.size()); }
    // Null outside 0 .. count - 1.
    Task::ITaskBase* GetCommand(int index) const;

private:
    std::vector<Task::ITaskBase*> m_commands;
};

// Runs the commands of its list in order within one update pass until one sends the stop
// request (requestDelete). The task state is the index of the next command.
class CCommandRunner : public Task::ITaskList {
public:
    CCommandRunner();
    ~CCommandRunner() override;

    // The task run: OnMove in the update pass while valid, OnDraw in the draw pass while
    // visible.
    void Run(Task::CTaskContext& context) override { ITaskBase::Run(context); }
    void OnMove(Task::CTaskContext& context) override { Step(context, false); }
    // Runs the command at the current index (which draws nothing).
    void OnDraw(Task::CTaskContext& context) override;
    void OnReset(Task::CTaskContext&) override;
    void OnInit(Task::CTaskContext& context) override { OnReset(context); }

    void requestDelete() override { m_stopRequest = true; }
    void requestRemove() override { m_repeatRequest = true; }
    bool IsDeleteRequest() const override { return m_stopRequest; }
    bool IsRemoveRequest() const override { return m_repeatRequest; }

    // Holds the list (owned) and points its parent link at this runner.
    void setCommandList(CCommandList* list);
    CCommandList* getCommandList() const { return m_list.IsNull() ? nullptr : m_list.Get(); }
    int getCurrentIndex() const { return m_current; }

protected:
    // One step. With honourRepeat a command that also sent requestRemove runs again in the
    // next step. A step past the end of the list does nothing until the next reset.
    void Step(Task::CTaskContext& context, bool honourRepeat);

private:
    int m_current = 0;
    Tamberlo::DTL::CRefPtr<CCommandList> m_list;
    bool m_stopRequest = false;
    bool m_repeatRequest = false;
};

// The object a sound keyframe shows: its step honours the repeat request.
class CKeyFrame : public CCommandRunner {
public:
    void OnMove(Task::CTaskContext& context) override { Step(context, true); }
};

} // namespace Brim::Movie
