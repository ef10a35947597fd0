// A fiber: a script function that can stop at `yield` and go on where it stopped when it is
// called again. While it runs its frames sit on the VM's stacks like any call's; while it is
// suspended they are kept here, placed relative to the slot it was called from.
#pragma once

#include "platform/xtal/VM.h"
#include "platform/xtal/Value.h"

#include <vector>

namespace xtal {

class Fiber : public Object {
public:
    enum class State : std::uint8_t { Fresh, Suspended, Running, Done };

    explicit Fiber(Value fn) : Object(ObjType::Fiber), fn(std::move(fn)) {}

    bool alive() const { return state != State::Done; }
    // Drops what a suspended run kept; the next call starts the function afresh.
    void reset();
    void trace(Tracer& t) override;
    void clearRefs() override;
    // What a suspended run keeps (the room its lists took stays with the fiber).
    std::size_t heldBytes() const override {
        return frames.capacity() * sizeof(VM::Frame) + handlers.capacity() * sizeof(VM::Handler) +
               stack.capacity() * sizeof(Value);
    }
    // Makes room for a suspended run of this many frames, handlers and values, counted against
    // the heap first: raises std::bad_alloc, changing nothing, when that is past the limit.
    void reserve(std::size_t frameCount, std::size_t handlerCount, std::size_t valueCount);

    Value fn; // the closure it runs
    State state = State::Fresh;
    std::size_t baseFrame = 0; // while running: the VM frame the fiber's function runs in
    // Done: the line of the return that ended it; 0 when an error ended it.
    int returnLine = 0;
    std::vector<VM::Frame> frames;     // while suspended: base and limit relative to the call slot
    std::vector<VM::Handler> handlers; // frame relative to the first frame, sp to the call slot
    std::vector<Value> stack;          // the values above the call slot
};

} // namespace xtal
