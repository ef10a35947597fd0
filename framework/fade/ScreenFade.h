// The full-screen fade that covers scene changes: a task list whose only child, while a fade
// needs it, is the fade task.
#pragma once

#include "framework/fade/FadeTask.h"
#include "framework/tasks/TaskList.h"

#include <cstdint>

namespace Brim::Movie {

class CScreenFade : public Task::CTaskList {
public:
    // The fade task with a new 800 x 600 plane of the calling thread's screen.
    CScreenFade();
    // The fade task with the given plane.
    explicit CScreenFade(const Tamberlo::DTL::CRefPtr<Tamberlo::IPlane>& plane);
    // Unlinks the fade task without deleting it: it is a member.
    ~CScreenFade() override;

    // The fade colour in the plane's fill-colour form (0xFFFFFF white); a showing fade
    // changes colour at once.
    void SetColor(std::uint32_t color);
    void FadeOut(int n);
    void FadeIn(int n);
    void SetNotify(const Task::CTaskHandle& notify) { m_fade.SetNotify(notify); }
    // No fade runs.
    bool IsIdle() const { return m_fade.getState() == 0; }

    CFadeTask& GetFadeTask() { return m_fade; }

private:
    void Attach();

    CFadeTask m_fade;
};

} // namespace Brim::Movie
