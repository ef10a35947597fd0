/*
 * Lets the collector reach or drop a closure's code, captured cells and self.
 */
#include "platform/xtal/Function.h"

namespace xtal {

void Closure::trace(Tracer& t) {
    t(code);
    for (const Value& c : cells) t(c);
    t(self);
}

void Closure::clearRefs() {
    code = Value();
    cells.clear();
    self = Value();
}

} // namespace xtal
