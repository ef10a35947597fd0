/*
 * Keeps one heap-allocated value per OS thread id in a map guarded by m_lock. Each holder
 * registers with the thread-local list when made and leaves it when destroyed, unless it is
 * detached. Get and Set make a zero cell on first use, Peek reads without making one, and Erase
 * and Clear free cells.
 */
#include "engine/base/ThreadLocal.h"

#include "engine/base/CallbackList.h"
#include "platform/ThreadId.h"

namespace Tamberlo {

CThreadLocal::CThreadLocal() {
    if (CCallbackList* list = EnsureThreadLocalList()) list->Add(this);
}

// Frees the cells of every thread, not just the caller's; a detached holder skips telling the
// list.
CThreadLocal::~CThreadLocal() {
    Clear();
    if (!IsDetached()) {
        if (CCallbackList* list = EnsureThreadLocalList()) list->Del(this);
    }
}

bool CThreadLocal::IsEmpty() {
    CScopedLock lock(m_lock);
    return m_cells.find(GetCurrentThreadId()) == m_cells.end();
}

CThreadLocal::Value* CThreadLocal::Get() {
    CScopedLock lock(m_lock);
    Value*& cell = m_cells[GetCurrentThreadId()];
    if (!cell) cell = new Value(0);
    return cell;
}

void CThreadLocal::Set(Value value) {
    CScopedLock lock(m_lock);
    Value*& cell = m_cells[GetCurrentThreadId()];
    if (!cell) cell = new Value(0);
    *cell = value;
}

// Unlike Get, a thread without a cell gets 0 and no cell is made.
CThreadLocal::Value CThreadLocal::Peek() {
    CScopedLock lock(m_lock);
    auto it = m_cells.find(GetCurrentThreadId());
    return it == m_cells.end() ? 0 : *it->second;
}

void CThreadLocal::Erase() {
    CScopedLock lock(m_lock);
    auto it = m_cells.find(GetCurrentThreadId());
    if (it == m_cells.end()) return;
    delete it->second;
    m_cells.erase(it);
}

void CThreadLocal::Clear() {
    CScopedLock lock(m_lock);
    for (auto& entry : m_cells) delete entry.second;
    m_cells.clear();
}

void CThreadLocal::SetDetached(bool detached) {
    m_detached.store(detached, std::memory_order_release);
}

} // namespace Tamberlo
