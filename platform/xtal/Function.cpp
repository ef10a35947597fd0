#include "platform/xtal/Function.h"

namespace xtal {

void Closure::clearRefs() {
    code = Value();
    cells.clear();
    self = Value();
}

} // namespace xtal
