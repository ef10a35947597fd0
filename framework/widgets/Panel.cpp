/*
 * Handles named child lookup and ownership for panels. CPanel keeps its children in a
 * CPanelTaskList parented to the panel, and each child's task priority is its name's key. findPath
 * walks nested panels by name, and CSizePanel composes its own motion with its parent's global
 * one.
 */
#include "framework/widgets/Panel.h"

#include "framework/movie/BornCompose.h"
#include "framework/tasks/TaskContext.h"

namespace ArcBolt::GUI {

using Brim::Movie::SMotionParam;
using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

ITaskBase* CPanelBase::findPath(const std::string& path) {
    std::size_t begin = 0;
    std::size_t slash = path.find('/');
    // With no slash, substr up to npos takes the whole path as the only segment; "a/b" finds a,
    // then b inside a.
    ITaskBase* current = findChild(path.substr(0, slash));
    while (current && slash != std::string::npos) {
        auto* panel = dynamic_cast<CPanelBase*>(current);
        if (!panel) return nullptr;
        begin = slash + 1;
        slash = path.find('/', begin);
        current = panel->findChild(
            path.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin));
    }
    return current;
}

void CPanelTaskList::addTask(ITaskBase* task, int priority) {
    if (!task) return;
    Brim::Task::AddTask(this, task, priority, false);
    // The child links to the list's parent, which is the panel, not to the list itself.
    task->setParent(getParent());
}

CPanel::CPanel() : m_children(SelfLink()) {}

CPanel::~CPanel() {
    m_children.clear(true);
}

void CPanel::Run(CTaskContext& context) {
    // The children run in both passes. The panel's own visibility lives only in the list's flag,
    // which visible sets.
    m_children.Run(context);
    if (context.passFlag && IsValid()) OnMove(context);
}

void CPanel::OnReset(CTaskContext& context) {
    m_children.resetTasks(context);
}

void CPanel::valid(bool flag) {
    CPanelBase::valid(flag);
    m_children.valid(flag);
}

void CPanel::visible(bool flag) {
    m_children.visible(flag);
}

ITaskBase* CPanel::findChild(const std::string& name) {
    return findChildByKey(FindKey(name));
}

ITaskBase* CPanel::findChildByKey(int key) {
    return m_children.findTask(key);
}

void CPanel::addChild(ITaskBase* task, const std::string& name) {
    if (!task) return;
    // RegisterName reuses an existing key, so several children may share one name's key.
    m_children.addTask(task, RegisterName(name));
}

void CPanel::deleteChild(const std::string& name) {
    const int key = FindKey(name);
    if (key < 0) return;
    m_children.deleteTask(key);
}

ITaskBase* CPanel::releaseChild(const std::string& name) {
    const int key = FindKey(name);
    if (key < 0) return nullptr;
    ITaskBase* child = m_children.releaseTask(key);
    if (child) child->setParent({});
    return child;
}

ITaskBase* CPanel::replaceChild(ITaskBase* task, const std::string& name, bool deleteOld) {
    ITaskBase* old = releaseChild(name);
    if (old && task) {
        SMotionParam param;
        // The old child's local placement is copied, not its global one.
        task->setMotionParam(old->getMotionParam(param, false));
    }
    if (old && deleteOld) {
        delete old;
        old = nullptr;
    }
    // With no old child and an unregistered name, the task goes in under key -1.
    if (task) m_children.addTask(task, FindKey(name));
    return old;
}

void CPanel::forgetChildren() {
    // Parent links are dropped first, so the kept children do not point at this panel after
    // clear(false).
    for (ITaskBase* child : m_children.getChildren()) child->setParent({});
    m_children.clear(false);
}

void CPanel::validAll(bool flag) {
    for (ITaskBase* child : m_children.getChildren()) child->valid(flag);
}

void CPanel::visibleAll(bool flag) {
    for (ITaskBase* child : m_children.getChildren()) child->visible(flag);
}

SMotionParam& CSizePanel::getMotionParam(SMotionParam& out, bool global) {
    const auto& parent = getParent();
    // Global values compose the own motion with the parent's global values. Without a parent, or
    // for local values, the own motion is answered as it is.
    if (global && !parent.IsNull()) {
        SMotionParam parentParam;
        parent->getMotionParam(parentParam, true);
        out = Brim::Movie::ComposeMotionParamBorn(m_motion, parentParam);
    } else {
        out = m_motion;
    }
    return out;
}

} // namespace ArcBolt::GUI
