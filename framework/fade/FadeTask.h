// The task that covers the screen with one colour at a moving rate.
#pragma once

#include "engine/base/LerpCounter.h"
#include "engine/base/RefPtr.h"
#include "framework/tasks/DrawTask.h"
#include "framework/tasks/TaskHandle.h"

namespace Tamberlo {
class IPlane;
}

namespace Brim::Movie {

class CFadeTask : public CDrawTask {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    // A new 800 x 600 plane of the calling thread's screen, black, without alpha.
    CFadeTask();
    // Fades with the given plane instead.
    explicit CFadeTask(const Tamberlo::DTL::CRefPtr<Tamberlo::IPlane>& plane);
    ~CFadeTask() override;

    // Towards opaque (255) or clear (0) in n steps from the current rate; the task shows.
    void FadeOut(int n) { Start(255, n); }
    void FadeIn(int n) { Start(0, n); }

    // One step while a fade runs; at its end the state becomes 0, a fade to clear hides the
    // task and asks its container to remove it, and the end notification is called.
    void OnMove(Task::CTaskContext& context) override;
    // Blends the plane over the draw target at the current rate.
    void OnDraw(Task::CTaskContext& context) override;

    const Tamberlo::DTL::CRefPtr<Tamberlo::IPlane>& GetPlane() const { return m_plane; }
    void SetNotify(const Task::CTaskHandle& notify) { m_notify = notify; }
    const Task::CTaskHandle& GetNotify() const { return m_notify; }
    int GetAlpha() const { return m_motion.alpha; }

private:
    void Start(int end, int n);

    Tamberlo::DTL::CRefPtr<Tamberlo::IPlane> m_plane;
    Tamberlo::CLerpCounter m_counter;
    Task::CTaskHandle m_notify;
};

} // namespace Brim::Movie
