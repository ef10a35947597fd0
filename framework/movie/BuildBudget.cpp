/*
 * Counts the objects made in each build, and a flag lets a builder report a full budget once per
 * build.
 */
#include "framework/movie/BuildBudget.h"

namespace Brim::Movie {

CBuildBudget::CScope::CScope(CBuildBudget& budget) : m_budget(budget) {
    // Only the outermost scope, at nesting 0 before the increment, starts a new build.
    if (m_budget.m_nesting++ == 0) {
        ++m_budget.m_build;
        m_budget.m_made = 0;
        m_budget.m_refusalReported = false;
    }
}

CBuildBudget::CScope::~CScope() {
    --m_budget.m_nesting;
}

bool CBuildBudget::Take() {
    if (m_made >= kMaxObjects) return false;
    ++m_made;
    return true;
}

bool CBuildBudget::FirstRefusal() {
    if (m_refusalReported) return false;
    m_refusalReported = true;
    return true;
}

} // namespace Brim::Movie
