// A movie clip: layers of timed entries that advance in the update pass and draw their
// current objects in the draw pass, ending, stopping and looping as their commands say.
#pragma once

#include "framework/tasks/DrawTaskList.h"

namespace Brim::Movie {

class CLayer;

// Task state: 0 running, 1 stopped by a stop command, 2 ended. Children are the layers in
// definition order (priority = layer index).
class CMovieClip : public CDrawTaskList {
public:
    enum : int { kRunning = 0, kStopped = 1, kEnded = 2 };

    // The BORN form turns and scales its children's positions by its own values.
    explicit CMovieClip(bool born = false) : m_born(born) {}
    ~CMovieClip() override;

    // Update pass while valid: the layers move, then the clip (OnMove). Draw pass while
    // visible: the layers draw, the first undermost.
    void Run(Task::CTaskContext& context) override;
    // Restarts an ended clip when it loops.
    void OnMove(Task::CTaskContext& context) override;
    // Every layer back to its first entry; the valid flag stays as it is.
    void OnReset(Task::CTaskContext& context) override;
    SMotionParam& getMotionParam(SMotionParam& out, bool global) override;
    // Runs the layers with the clip as the container, counting the layers that end.
    void moveTasks(Task::CTaskContext& context) override;

    // True once every layer has ended or an end command ran.
    bool IsEnd();
    bool IsLoop() const { return m_loop; }
    void loop(bool flag) { m_loop = flag; }
    bool IsBorn() const { return m_born; }
    int getLayerCount() const { return static_cast<int>(getChildren().size()); }
    int getFinishedLayers() const { return m_finishedLayers; }

    // The current entry index of the layer with that number; 0 when there is none.
    int getLayerKeyFrame(int layer);
    // The first frame of an entry of a layer: the sum of the durations before it. -1 for an
    // index outside the layer or after an entry held for ever; 0 when there is no layer.
    int getLayerKeyFrameTime(int layer, int index);

private:
    CLayer* FindLayer(int layer);

    bool m_loop = true;
    int m_finishedLayers = 0;
    bool m_born;
};

// Resets the task, then runs it frames times with the context.
void FastForwardTask(int frames, Task::CTaskContext& context, Task::ITaskBase* task);

} // namespace Brim::Movie
