#include "platform/xtal/Fiber.h"

namespace xtal {

void Fiber::reset() {
    frames.clear();
    handlers.clear();
    stack.clear();
    state = State::Fresh;
}

void Fiber::clearRefs() {
    frames.clear();
    handlers.clear();
    stack.clear();
    fn = Value();
    state = State::Done;
}

} // namespace xtal
