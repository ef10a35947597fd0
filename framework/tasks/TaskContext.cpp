/*
 * Pops from the back of the operand deque, so the last value pushed comes out first.
 */
#include "framework/tasks/TaskContext.h"

namespace Brim::Task {

CTaskContext::~CTaskContext() = default;

bool CTaskContext::PopValue(int& value) {
    if (m_values.empty()) return false;
    value = m_values.back();
    m_values.pop_back();
    return true;
}

} // namespace Brim::Task
