/*
 * Turns a script index into a position in the array's items, with a negative index counting back
 * from the end.
 */
#include "platform/xtal/Array.h"

namespace xtal {

bool Array::normalize(std::int32_t i, std::size_t& out) const {
    std::int64_t n = static_cast<std::int64_t>(items_.size());
    // With 3 items, -1 gives 2 and -4 gives -1, which is refused.
    std::int64_t j = i < 0 ? n + i : i;
    if (j < 0 || j >= n) return false;
    out = static_cast<std::size_t>(j);
    return true;
}

} // namespace xtal
