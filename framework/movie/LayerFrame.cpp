/*
 * Implements the layer entries: the base forwards Run to its shown object, the symbol instance
 * composes its held draw values, and the tween steps a motion in the update pass. An entry owns
 * its shown object unless flagged borrowed, and points that object's parent link at itself. A
 * global getMotionParam on an entry composes upward through the parent links via
 * ComposeWithParent.
 */
#include "framework/movie/LayerFrame.h"

#include "framework/movie/BornCompose.h"
#include "framework/movie/FixedPoint.h"
#include "framework/tasks/TaskContext.h"

namespace Brim::Movie {

using Tamberlo::DTL::CRefPtr;

// Asks the parent for its global values, so the call recurses up the parent chain. Without global
// or a parent, the own values are returned unchanged.
SMotionParam& ComposeWithParent(Task::ITaskBase& task, const SMotionParam& own, bool born,
                                bool global, SMotionParam& out) {
    const auto& parent = task.getParent();
    if (global && !parent.IsNull()) {
        SMotionParam p;
        parent->getMotionParam(p, true);
        out = born ? ComposeMotionParamBorn(own, p) : ComposeMotionParam(own, p);
    } else {
        out = own;
    }
    return out;
}

CLayerFrame::CLayerFrame() = default;

// A borrowed object belongs to an earlier entry, so only an own one is deleted.
CLayerFrame::~CLayerFrame() {
    if (!m_borrowed) delete m_shown;
    m_shown = nullptr;
    ReleaseLinks();
}

void CLayerFrame::Run(Task::CTaskContext& context) {
    if (m_shown) m_shown->Run(context);
}

void CLayerFrame::PointShownHere() {
    if (m_shown) m_shown->setParent(CRefPtr<Task::ITaskList>(this, false));
}

void CLayerFrame::OnReset(Task::CTaskContext& context) {
    if (m_borrowed || !m_shown) return;
    m_shown->OnReset(context);
    PointShownHere();
}

void CLayerFrame::getSize(int& width, int& height) {
    width = height = 0;
    if (m_shown) m_shown->getSize(width, height);
}

void CLayerFrame::setShown(Task::ITaskBase* shown, bool borrowed) {
    // Passing the object already held keeps it alive instead of deleting what is then stored.
    if (!m_borrowed && m_shown != shown) delete m_shown;
    m_shown = shown;
    m_borrowed = borrowed;
    PointShownHere();
}

// Leaves the borrowed flag as it is; CLayer::OnMove calls this only for entries already flagged
// borrowed.
void CLayerFrame::Borrow(Task::ITaskBase* shown) {
    m_shown = shown;
    PointShownHere();
}

SMotionParam& CSymbolInstance::getMotionParam(SMotionParam& out, bool global) {
    return ComposeWithParent(*this, m_motion, m_born, global, out);
}

CTween::CTween(IMotion* motion, bool born) : m_motion(motion ? motion : new CMotion), m_born(born) {
    setState(1);
}

CTween::~CTween() = default;

void CTween::setMotion(IMotion* motion) {
    m_motion.reset(motion ? motion : new CMotion);
}

void CTween::Run(Task::CTaskContext& context) {
    if (context.passFlag) {
        OnMove(context);
    } else {
        OnDraw(context);
    }
    if (m_shown) m_shown->Run(context);
}

void CTween::OnMove(Task::CTaskContext&) {
    m_motion->inc();
}

void CTween::OnDraw(Task::CTaskContext&) {
    const SMotionParam current = m_motion->getCurrent();
    setMotionParam(current);
}

void CTween::OnReset(Task::CTaskContext& context) {
    CLayerFrame::OnReset(context);
    m_motion->reset(false);
    const SMotionParam current = m_motion->getCurrent();
    setMotionParam(current);
}

SMotionParam& CTween::getMotionParam(SMotionParam& out, bool global) {
    return ComposeWithParent(*this, m_motion->getCurrent(), m_born, global, out);
}

// Scale 256 stands for 100% (see CMotion::FromPercent), so width 100 at scaleX 384 gives 150.
void CTween::getDrawSize(int& width, int& height) {
    CLayerFrame::getSize(width, height);
    const SMotionParam& p = m_motion->getCurrent();
    width = Narrow(RoundShift8_64(static_cast<std::int64_t>(width) * p.scaleX));
    height = Narrow(RoundShift8_64(static_cast<std::int64_t>(height) * p.scaleY));
}

} // namespace Brim::Movie
