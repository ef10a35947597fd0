// The virtual machine: one execution context with its own value stack and frame stack.
// Script-to-script calls push frames instead of recursing natively.
#pragma once

#include "platform/xtal/Code.h"
#include "platform/xtal/Error.h"
#include "platform/xtal/Reserved.h"
#include "platform/xtal/String.h"
#include "platform/xtal/Value.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xtal {

class Environment;
class Closure;
class Class;
class Fiber;
class NativeFunction;

class VM {
public:
    // Deepest script call nesting, and deepest nesting of native code calling back in.
    static constexpr std::size_t MaxFrames = 10000;
    static constexpr int MaxNativeDepth = 100;
    // Most values the stack may hold.
    static constexpr std::size_t MaxStack = std::size_t(1) << 22;
    // Longest string an operation may make.
    static constexpr std::size_t MaxStringLength = std::size_t(1) << 24;

    explicit VM(Environment& env);
    VM(const VM&) = delete;
    VM& operator=(const VM&) = delete;

    Environment& env() { return env_; }

    // Calls fn with `this` and arguments; a script error comes out as ScriptThrow.
    Value call(const Value& fn, const Value& self, const Value* args, int argc);
    // Calls obj.name(args).
    Value callMethod(const Value& obj, Symbol name, const Value* args, int argc);
    // The member a value answers to by name, or null when it has none.
    const Value* findMember(const Value& obj, Symbol name);
    const Value* cachedMember(Proto& p, const Instr& ip, const Value& obj, Symbol name);
    const Value* scopedMember(Proto& p, const Instr& ip, const Value& obj, Symbol name);
    int ivarSlot(Proto& p, const Instr& ip, const Class* cls, Symbol name);
    // The text that `~`, println and to_s give. A to_s that throws, or answers anything but a
    // String (XRE1001), raises its script error out of here.
    std::string toString(const Value& v);
    // The to_s an instance's or exception's class defines (not Object's); null for none.
    const Value* ownToS(const Value& v) const;
    // What a value is, in error messages ("instance of A", "Int").
    std::string describe(const Value& v) const;

    // The exception object for a native error, placed at the current script line.
    Value makeException(const char* code, const std::string& message) const;
    // Places an exception at the current script line.
    void place(Exception& e) const;
    // The file and line of the script code running now: where a native it called was called
    // from; with outward n, of the call n frames further out. False when there is none.
    bool where(std::string& file, int& line, std::size_t outward = 0) const;
    // Parameter i of the function running n frames out, as it holds it now (a captured one
    // read through its cell); false past its parameters or the frames.
    bool parameter(std::size_t outward, std::size_t i, Value& value) const;
    // The function running n frames out; null past the frames.
    const Proto* function(std::size_t outward) const;
    // Whether the function running n frames out is a fiber's own: what its parameters hold
    // came with the call that started the fiber, not from the frame further out, which may
    // only have resumed it.
    bool fiberBase(std::size_t outward) const;
    // The exception for running out of memory, placed at the current line: a new one when it
    // can be made, else the one made in advance (handing that out allocates nothing).
    Value outOfMemory();
    // Makes the out-of-memory exception again (its message comes from the host's texts).
    void prepareOutOfMemory();
    // makeException, or the out-of-memory exception when making it runs out of memory.
    Value exceptionFor(const char* code, const std::string& message);
    // Limits the loop iterations and calls still allowed (0: no limit); going past it raises
    // a script error (XRE1014), and so does every step after, caught or not, until the host
    // sets a limit again. Guards a host against a script that never ends.
    // Uses up steps for work a built-in does over script data (elements made, visited or
    // moved); raises like a step when the budget cannot pay for it.
    void charge(std::size_t units);
    // The steps text of this many bytes costs a built-in that makes or scans it.
    static constexpr std::size_t textSteps(std::size_t bytes) { return bytes / TextBytesPerStep; }
    static constexpr std::size_t TextBytesPerStep = 64;
    // The steps of walking text a byte at a time (counting characters, reading a number,
    // filling a format, looking for a separator).
    static constexpr std::size_t scanSteps(std::size_t bytes) { return bytes / ScanBytesPerStep; }
    static constexpr std::size_t ScanBytesPerStep = 8;
    // What a built-in pays for each object it makes and hands back among many (a piece of a
    // split, a character of each, a named argument's name), beside the step for its element:
    // making it, taking fresh memory for it, and freeing it again.
    static constexpr std::size_t ObjectSteps = 8;
    // What catching an exception costs, beside the steps of the code it unwinds.
    static constexpr std::size_t CatchSteps = 256;
    // What an error that comes out of native code costs beside (a built-in's error, a throw
    // through a native call): unwinding the native frames to the running script's dispatch.
    // A built-in's error pays a step more per 8 bytes of its text, which its exception copies.
    static constexpr std::size_t RaiseSteps = 1024;
    // A call, and a backward jump, also pay one step for each this many instructions of the
    // function, or of the loop jumped back over: straight-line code costs steps too.
    static constexpr std::size_t InstrsPerStep = 4;
    // Name or class comparisons (named arguments, a new class's bases) that cost a step.
    static constexpr std::size_t NamesPerStep = 8;
    // Same value, as Value::equals, paying for comparing two long strings.
    bool equal(const Value& a, const Value& b);
    // Pays for hashing and comparing a map key (a string's text); in line, as most keys cost
    // nothing.
    XTAL_HOT_INLINE void chargeKey(const Value& key) {
        if (key.isString() && stepLimited_) {
            std::size_t n = key.as<String>()->str().size();
            if (n >= TextBytesPerStep) charge(textSteps(n));
        }
    }
    void setStepLimit(std::uint64_t steps) {
        stepsLeft_ = steps;
        stepLimited_ = steps != 0;
    }
    // True once the limit set last was used up.
    bool stepLimitExceeded() const { return stepLimited_ && stepsLeft_ == 0; }

    // Watches, until the watch is set again, for an index read past the end of a list of
    // names (an index at or past its size, not a negative one before its start; an array
    // holding Strings only, or nothing) in the body of the function the next
    // call runs (not in a function it calls): the exception that read raises is then
    // listEnd(). Answers the watch it replaces, to be set back after the call.
    struct ListEndWatch {
        std::size_t frames = 0; // the watched function's frame count; 0: none watched
        Value raised;
    };
    ListEndWatch watchListEnd() {
        ListEndWatch before = std::move(listEnd_);
        listEnd_ = ListEndWatch{frames_.size() + 1, Value()};
        return before;
    }
    void setListEndWatch(ListEndWatch w) { listEnd_ = std::move(w); }
    const Value& listEnd() const { return listEnd_.raised; }

    // Drops every frame and stack value.
    void clear();
    // True while a call into script code is in progress.
    bool running() const { return nativeDepth_ > 0; }

    // One script call in progress, and one open try block.
    struct Frame {
        Closure* fn;
        const Instr* pc;
        std::uint32_t base;  // first argument; the callee sits just below
        std::uint32_t limit; // end of the stack room this frame reserved
        Value self;
        std::uint8_t flags;
    };
    struct Handler {
        std::size_t frame;
        std::size_t sp;
        std::size_t target;
    };

private:
    // FiberBase: the frame of a fiber's own function; returning from it ends the fiber.
    enum Flags : std::uint8_t { Construct = 1, Discard = 2, FiberBase = 4 };

    void ensure(std::size_t n);
    // Uses up steps of the budget (a call, a backward jump); raises when they are not left.
    void step(std::size_t units = 1) {
        if (stepLimited_) {
            if (stepsLeft_ <= units) {
                stepsLeft_ = 0;
                stepLimitReached();
            }
            stepsLeft_ -= units;
        }
    }
    [[noreturn]] static void stepLimitReached();
    // Pays, before making them, for objects an instruction makes (ObjectSteps each) and for
    // `more` steps of work beside (entries placed, cells copied).
    void made(std::size_t objects, std::size_t more = 0) { step(objects * ObjectSteps + more); }
    // Calls the callee at stack_[at] with the argc values above it. Pushes a frame and returns
    // true for a script function; otherwise finishes the call, leaves the result at stack_[at]
    // (unless discarded) and returns false. sp_ is set either way.
    bool invoke(std::size_t at, int argc, const Value& self, bool selfGiven,
                std::uint8_t flags = 0);
    // Pushes the frame of a script function called at stack_[at] with argc arguments.
    void gatherRest(std::size_t base, std::size_t params, std::size_t n);
    void pushFrame(Closure* c, std::size_t at, std::size_t argc, const Value& selfIn,
                   bool selfGiven, std::uint8_t flags);
    // Calls the fiber at stack_[at]: starts it (with this, for a method), goes on from its
    // yield, or answers undefined when it has ended. True when it pushed frames.
    bool resume(Fiber* fb, std::size_t at, int argc, const Value& selfIn, bool selfGiven,
                std::uint8_t flags);
    // Moves the running fiber's frames and values off the stacks and leaves v as the result
    // of the call that resumed it.
    void suspend(Value v);
    // Fibers whose frames were unwound (an exception, clear) have ended.
    void endFibersFrom(std::size_t frameCount);
    // The exception for an error raised calling callee, placed at the callee's first line.
    Value placedAtCallee(const Value& callee, const ScriptError& e);
    void placeNamed(std::size_t at, int& argc, const std::string& packed);
    void placeNamedDeclared(std::size_t at, int& argc, const std::string& packed);
    const Value* lookUp(const Value& obj, Symbol name) const;
    bool runNextBinder(Class* c);
    Value callNative(NativeFunction* nf, const Value& self, const Value* args, int argc);
    Value callDeclared(NativeFunction* nf, const Value& self, const Value* in, int argc);
    void checkArgument(const NativeFunction& nf, int number, const Value& required,
                       const Value& v);
    bool execute(std::size_t stopFrame, std::size_t callAt, Value& thrown);
    bool catchThrown(std::size_t stopFrame, Value& thrown);
    // Pays RaiseSteps and the steps of a text of textBytes for an error unwound from native
    // code; false when the budget could not pay (it is used up then).
    bool paidRaise(std::size_t textBytes);
    void dispatch(std::size_t stopFrame);
    void initialize(const Value& cls, const Value& instance);
    Value binary(Op op, const Value& a, const Value& b);
    bool appendInPlace(Value& v, const Value& w);
    bool less(const Value& a, const Value& b, bool orEqual);
    bool compare(int kind, const Value& a, const Value& b);
    Value& element(const Value& array, const Value& key);
    Value index(const Value& obj, const Value& key);
    void setIndex(const Value& obj, const Value& key, const Value& v);
    void appendText(const Value& v, int depth, std::string& out);
    // Appends text that toString copies: paid for and held to the cap first.
    void appendPiece(std::string_view piece, std::string& out);

    Environment& env_;
    // Reserved to MaxStack and MaxFrames at construction, so neither ever moves.
    std::vector<Value, ReservedAllocator<Value>> stack_;
    std::size_t sp_ = 0;
    ReservedStack<Frame> frames_{MaxFrames};
    std::vector<Handler> handlers_;
    std::vector<Fiber*> running_; // fibers running now, innermost last; their call slots hold them
    int nativeDepth_ = 0;
    Value restSpare_; // a variadic call's surplus arguments on their way to their slot
    std::uint64_t stepsLeft_ = 0; // once 0 under a limit, stays 0: the limit is exceeded
    bool stepLimited_ = false;
    std::vector<Object*> printing_; // containers toString is inside
    Value outOfMemory_;
    std::string outOfMemoryText_;
    ListEndWatch listEnd_;
    bool listEndRaising_ = false; // the ScriptError on its way out is the watched read's
};

} // namespace xtal
