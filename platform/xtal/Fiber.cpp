/*
 * Keeps a fiber's suspended run: resetting it, reserving room counted against the heap, and giving
 * the collector the values it holds or dropping them.
 */
#include "platform/xtal/Fiber.h"

namespace xtal {

void Fiber::reset() {
    frames.clear();
    handlers.clear();
    stack.clear();
    state = State::Fresh;
    returnLine = 0;
}

void Fiber::reserve(std::size_t frameCount, std::size_t handlerCount, std::size_t valueCount) {
    auto more = [](const auto& v, std::size_t n) {
        // Counts only capacity past what a list already has: with room for 4 frames and 6 asked, 2
        // * sizeof(Frame) bytes.
        return n > v.capacity() ? (n - v.capacity()) * sizeof(v[0]) : 0;
    };
    std::size_t grow =
        more(frames, frameCount) + more(handlers, handlerCount) + more(stack, valueCount);
    if (grow == 0) return;
    // Admitted before any reserve, so a refusal past the limit leaves all three lists as they
    // were.
    admit(grow);
    frames.reserve(frameCount);
    handlers.reserve(handlerCount);
    stack.reserve(valueCount);
    // Brings the heap's tally in line with the new capacities.
    recount();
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
