/*
 * Runs a clip. In the update pass its layers move with the clip as container, and each layer's
 * requestDelete is counted and cleared. The clip ends once every layer has ended, and a looping
 * clip then resets at once. Layer and timing queries look layers up by number among the children.
 */
#include "framework/movie/MovieClip.h"

#include "framework/movie/FixedPoint.h"
#include "framework/movie/Layer.h"
#include "framework/movie/LayerFrame.h"
#include "framework/tasks/TaskContext.h"

namespace Brim::Movie {

CMovieClip::~CMovieClip() = default;

void CMovieClip::Run(Task::CTaskContext& context) {
    if (context.passFlag) {
        if (!IsValid()) return;
        moveTasks(context);
        OnMove(context);
    } else if (IsVisible()) {
        drawTasks(context);
    }
}

// The container is restored afterwards so that an enclosing clip's count is not disturbed by this
// clip's layers.
void CMovieClip::moveTasks(Task::CTaskContext& context) {
    Task::ITaskList* saved = context.container;
    context.container = this;
    const int layers = getLayerCount();
    for (Task::ITaskBase* layer : getChildren()) {
        layer->Run(context);
        if (IsDeleteRequest()) {
            ++m_finishedLayers;
            if (m_finishedLayers >= layers) setState(kEnded);
            setDeleteRequest(false);
        }
    }
    context.container = saved;
}

void CMovieClip::OnMove(Task::CTaskContext& context) {
    if (IsEnd() && m_loop) OnReset(context);
}

void CMovieClip::OnReset(Task::CTaskContext& context) {
    for (Task::ITaskBase* layer : getChildren()) layer->OnReset(context);
    m_finishedLayers = 0;
    setState(kRunning);
}

SMotionParam& CMovieClip::getMotionParam(SMotionParam& out, bool global) {
    return ComposeWithParent(*this, m_motion, m_born, global, out);
}

// A clip with no layers counts as ended at the first call, since 0 >= 0.
bool CMovieClip::IsEnd() {
    if (m_finishedLayers >= getLayerCount()) setState(kEnded);
    return getState() == kEnded;
}

CLayer* CMovieClip::FindLayer(int layer) {
    return dynamic_cast<CLayer*>(findTask(layer));
}

int CMovieClip::getLayerKeyFrame(int layer) {
    CLayer* found = FindLayer(layer);
    return found ? found->GetCurrentIndex() : 0;
}

// With durations 3 and 5, index 0 gives 0, index 1 gives 3, and index 2 gives -1 because the layer
// has only two entries.
int CMovieClip::getLayerKeyFrameTime(int layer, int index) {
    CLayer* found = FindLayer(layer);
    if (!found) return 0;
    if (index < 0) return -1;
    std::int64_t sum = 0;
    for (int i = 0;; ++i) {
        if (i >= found->GetEntryCount()) return -1;
        if (i == index) return Narrow(sum);
        CLayerFrame* entry = found->GetEntry(i);
        const int duration = entry ? entry->getState() : 1;
        if (duration < 0) return -1;
        sum += duration;
    }
}

// Runs in whichever pass the context's passFlag selects.
void FastForwardTask(int frames, Task::CTaskContext& context, Task::ITaskBase* task) {
    task->OnReset(context);
    for (int i = 0; i < frames; ++i) task->Run(context);
}

} // namespace Brim::Movie
