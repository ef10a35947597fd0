#include "platform/xtal/Fiber.h"

namespace xtal {

void Fiber::reset() {
    frames.clear();
    handlers.clear();
    stack.clear();
    state = State::Fresh;
}

void Fiber::trace(Tracer& t) {
    t(fn);
    for (const VM::Frame& f : frames) t(f.self);
    for (const Value& v : stack) t(v);
}

void Fiber::clearRefs() {
    frames.clear();
    handlers.clear();
    stack.clear();
    fn = Value();
    state = State::Done;
}

} // namespace xtal
