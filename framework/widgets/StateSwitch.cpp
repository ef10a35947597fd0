/*
 * Owns pages in a map keyed by integer and deletes each one when it is replaced or cleared. Only
 * the page under the switch's state runs on move and draw passes and answers size queries, while a
 * reset reaches every page in key order.
 */
#include "framework/widgets/StateSwitch.h"

namespace ArcBolt::GUI {

using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

CStateSwitch::~CStateSwitch() {
    clearPages();
}

void CStateSwitch::OnMove(CTaskContext& context) {
    if (ITaskBase* page = currentPage()) page->Run(context);
}

void CStateSwitch::OnDraw(CTaskContext& context) {
    if (ITaskBase* page = currentPage()) page->Run(context);
}

void CStateSwitch::OnReset(CTaskContext& context) {
    for (auto& [key, page] : m_pages) page->OnReset(context);
}

void CStateSwitch::getSize(int& width, int& height) {
    width = height = 0;
    if (ITaskBase* page = currentPage()) page->getSize(width, height);
}

void CStateSwitch::getDrawSize(int& width, int& height) {
    width = height = 0;
    if (ITaskBase* page = currentPage()) page->getDrawSize(width, height);
}

void CStateSwitch::addPage(ITaskBase* task, int key) {
    if (!task) return;
    task->setTaskPriority(key);
    task->setParent(getParent());
    ITaskBase*& slot = m_pages[key];
    // Adding the same pointer again under its key keeps it. A different pointer deletes the old
    // page, and a new key's slot starts as null, so that delete does nothing.
    if (slot != task) delete slot;
    slot = task;
}

ITaskBase* CStateSwitch::getPage(int key) const {
    auto it = m_pages.find(key);
    return it == m_pages.end() ? nullptr : it->second;
}

void CStateSwitch::clearPages() {
    // The map is moved out and emptied before any page is deleted, so anything reached from a
    // page's destructor sees a switch with no pages.
    auto pages = std::move(m_pages);
    m_pages.clear();
    for (auto& [key, page] : pages) delete page;
}

} // namespace ArcBolt::GUI
