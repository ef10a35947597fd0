/*
 * Drives a full-screen blend in three steps. Start seeds a lerp counter from the current alpha
 * toward 0 or 255. OnMove advances the counter once per move while the state is 1, and OnDraw
 * blends the plane over the draw target at that alpha. When a fade ends the state goes back to 0.
 * A fade that ended at 0 also hides the task and asks its container to remove it before the notify
 * handle is invoked.
 */
#include "framework/fade/FadeTask.h"

#include "engine/graphics/FastPlane.h"
#include "framework/tasks/TaskContext.h"
#include "framework/tasks/TaskList.h"

namespace Brim::Movie {

using Tamberlo::DTL::CRefPtr;

namespace {

// The surface is sized to the fixed fade size of 800 x 600, and the returned reference holds the
// plane.
CRefPtr<Tamberlo::IPlane> MakeFadePlane() {
    auto* plane = new Tamberlo::CFastPlane();
    CRefPtr<Tamberlo::IPlane> holder(plane);
    plane->CreateSurface(CFadeTask::kWidth, CFadeTask::kHeight, false);
    return holder;
}

} // namespace

CFadeTask::CFadeTask() : CFadeTask(MakeFadePlane()) {}

CFadeTask::CFadeTask(const CRefPtr<Tamberlo::IPlane>& plane) : m_plane(plane) {
    visible(false);
}

CFadeTask::~CFadeTask() = default;

void CFadeTask::Start(int end, int n) {
    m_counter.Init(m_motion.alpha, end, n);
    setState(1);
    visible(true);
    // Alpha is taken from the counter right away, so a draw before the first move already uses the
    // counter's starting value.
    m_motion.alpha = m_counter.Get();
}

void CFadeTask::OnMove(Task::CTaskContext& context) {
    if (getState() != 1) return;
    m_counter.Inc();
    m_motion.alpha = m_counter.Get();
    if (!m_counter.IsEnd()) return;
    setState(0);
    // This is read before the notification is invoked, because the notified code may call FadeIn
    // or FadeOut again and change alpha and the state.
    const bool toClear = m_motion.alpha == 0;
    if (toClear) {
        visible(false);
        if (context.container) context.container->requestRemove();
    }
    // The state is already 0 here, so a fade the notification starts sets it back to 1, and the
    // check below can see that.
    m_notify.Invoke(context);
    // A fade started by the notification keeps the task where it is.
    if (toClear && getState() == 1 && context.container) context.container->setRemoveRequest(false);
}

void CFadeTask::OnDraw(Task::CTaskContext& context) {
    if (!context.drawTarget || m_plane.IsNull()) return;
    Tamberlo::IPlane* target = context.drawTarget->Get();
    POINT origin{0, 0};
    Tamberlo::BltInfo info;
    info.dstPos = &origin;
    // Only the low 8 bits are passed as the blend rate, from 0 (clear) to 255 (opaque).
    Tamberlo::BltParam rate = m_motion.alpha & 0xFF;
    target->Blt(Tamberlo::BLT_BLEND, m_plane->GetSurfaceInfo(), &info, &rate);
}

} // namespace Brim::Movie
