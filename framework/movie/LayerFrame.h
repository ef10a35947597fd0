// Layer entries: the base that shows one object for a number of frames, the placed symbol
// instance, and the tween that places its object by a motion.
#pragma once

#include "framework/movie/Motion.h"
#include "framework/tasks/MotionParamHolder.h"
#include "framework/tasks/TaskList.h"

#include <memory>

namespace Brim::Movie {

// The task state is the entry's duration in frames (negative: held for ever). The parent
// link is the clip; the shown object's parent link is this entry. An entry owns its shown
// object unless it borrowed it from the entry before it.
class CLayerFrame : public Task::ITaskList {
public:
    CLayerFrame();
    ~CLayerFrame() override;

    // Forwards to the shown object's Run (nothing without one).
    void Run(Task::CTaskContext& context) override;
    void OnMove(Task::CTaskContext&) override {}
    void OnDraw(Task::CTaskContext&) override {}
    // Resets an own shown object and points it back at this entry; nothing when borrowed.
    void OnReset(Task::CTaskContext& context) override;
    void getSize(int& width, int& height) override;
    void getDrawSize(int& width, int& height) override { getSize(width, height); }
    virtual bool IsEnd() { return true; }

    Task::ITaskBase* getShown() const { return m_shown; }
    // Takes the object (owned unless borrowed) and points its parent link at this entry.
    void setShown(Task::ITaskBase* shown, bool borrowed);
    bool IsBorrowed() const { return m_borrowed; }
    void setBorrowed(bool borrowed) { m_borrowed = borrowed; }
    // Shows another entry's object without owning it.
    void Borrow(Task::ITaskBase* shown);

protected:
    void PointShownHere();

    Task::ITaskBase* m_shown = nullptr;
    bool m_borrowed = false;
};

// The placement of a symbol in a clip. In the BORN form the own position is turned and
// scaled by the clip's values before it is added.
class CSymbolInstance : public CMotionParamHolder<CLayerFrame> {
public:
    explicit CSymbolInstance(bool born = false) : m_born(born) { setState(1); }

    SMotionParam& getMotionParam(SMotionParam& out, bool global) override;
    bool IsBorn() const { return m_born; }

private:
    bool m_born;
};

// Places its object by the motion's current value and steps the motion once per update.
class CTween : public CLayerFrame {
public:
    // Owns the motion (a CMotion when null).
    explicit CTween(IMotion* motion = nullptr, bool born = false);
    ~CTween() override;

    void Run(Task::CTaskContext& context) override;
    void OnMove(Task::CTaskContext&) override;
    void OnDraw(Task::CTaskContext&) override;
    void OnReset(Task::CTaskContext& context) override;
    SMotionParam& getMotionParam(SMotionParam& out, bool global) override;
    void setMotionParam(const SMotionParam& param) override { m_motion->setCurrent(param); }
    void setX(int v) override { m_motion->getCurrent().x = v; }
    void setY(int v) override { m_motion->getCurrent().y = v; }
    void setAlpha(int v) override { m_motion->getCurrent().alpha = v; }
    void setScaleX(int v) override { m_motion->getCurrent().scaleX = v; }
    void setScaleY(int v) override { m_motion->getCurrent().scaleY = v; }
    void setAngle(int v) override { m_motion->getCurrent().angle = v; }
    void getDrawSize(int& width, int& height) override;
    bool IsEnd() override { return m_motion->IsEnd(); }

    IMotion* getMotion() const { return m_motion.get(); }
    // Replaces (and deletes) the motion.
    void setMotion(IMotion* motion);
    bool IsBorn() const { return m_born; }

private:
    std::unique_ptr<IMotion> m_motion;
    bool m_born;
};

// The own values of task, composed (normal or BORN form) with its parent's global values when
// global is asked and there is a parent.
SMotionParam& ComposeWithParent(Task::ITaskBase& task, const SMotionParam& own, bool born,
                                bool global, SMotionParam& out);

} // namespace Brim::Movie
