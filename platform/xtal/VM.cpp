/*
 * Runs compiled functions on one value stack and one frame stack. call enters from the host,
 * invoke and pushFrame set up a callee, and dispatch executes instructions until the frame count
 * falls back to where its caller began. Errors raised inside dispatch, whether ScriptError,
 * ScriptThrow or out of memory, reach execute, which turns them into exception values and hands
 * them to catchThrown to find a try handler of those frames; otherwise everything above the call
 * is unwound. Fibers are suspended by moving their frames, handlers and stack values into the
 * Fiber with positions made relative, and resumed by moving them back above a new call slot.
 * Member look-ups go through per-instruction caches that Class::epoch invalidates, and loops,
 * calls, allocations and text copies are charged against the step budget.
 */
#include "platform/xtal/VM.h"

#include "platform/xtal/Array.h"
#include "platform/xtal/Class.h"
#include "platform/xtal/Environment.h"
#include "platform/xtal/Fiber.h"
#include "platform/xtal/Function.h"
#include "platform/xtal/Iterator.h"
#include "platform/xtal/Map.h"
#include "platform/xtal/Numeric.h"
#include "platform/xtal/String.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <malloc.h>
#include <new>
#include <stdexcept>

namespace xtal {

namespace {

// Counts native re-entries of the VM, such as a call from the host or from a native. The count is
// undone before raising because a constructor that throws never runs its destructor.
struct DepthGuard {
    explicit DepthGuard(int& d) : d(d) {
        if (++d > VM::MaxNativeDepth) {
            --d;
            raise(err::StackOverflow, "呼び出しの入れ子が深すぎる");
        }
    }
    ~DepthGuard() { --d; }
    int& d;
};

// A comparison by its kind: 0 < 1 <= 2 > 3 >= 4 == 5 !=.
template <class T>
inline bool holds(int kind, T x, T y) {
    // Every kind past 4 answers !=, so an unexpected kind still gets a defined answer.
    switch (kind) {
    case 0:
        return x < y;
    case 1:
        return x <= y;
    case 2:
        return x > y;
    case 3:
        return x >= y;
    case 4:
        return x == y;
    default:
        return x != y;
    }
}

// The same for two ints, without a branch: each kind's answers for less, equal and greater
// are three bits of one word (kinds 5 to 7 are !=).
inline bool holds(int kind, std::int32_t x, std::int32_t y) {
    // order is 0 when x < y, 1 when they are equal and 2 when x > y, and the shift picks that bit
    // from the kind's four-bit group. Example: x = 7 and y = 7 give order 1, so kind 4 (==) reads
    // bit 17.
    unsigned order = static_cast<unsigned>(x >= y) + static_cast<unsigned>(x > y);
    return (0x55526431u >> (4 * static_cast<unsigned>(kind) + order)) & 1u;
}

// array[key] for an int key within the array, counted from the front; null for anything the
// general read has to answer (as storeElement).
XTAL_HOT_INLINE Value* elementAt(const Value& array, const Value& key) {
    // Only a non-negative int key and an Array pass. Everything else is left to index, which
    // raises or counts from the back.
    if (!key.isInt() || !array.is(ObjType::Array)) return nullptr;
    auto& items = array.as<Array>()->items();
    auto i = static_cast<std::size_t>(key.asInt());
    return i < items.size() ? &items[i] : nullptr; // a negative index wraps past the size
}

// array[key] = v for an int key within the array, counted from the front: v is moved in. False,
// with nothing changed, for anything the general store has to answer (a negative index, one
// past the end, a key that is not an int, an object that is not an array).
XTAL_HOT_INLINE bool storeElement(const Value& array, const Value& key, Value& v) {
    if (!key.isInt() || !array.is(ObjType::Array)) return false;
    auto& items = array.as<Array>()->items();
    auto i = static_cast<std::size_t>(key.asInt());
    if (i >= items.size()) return false; // a negative index wraps past the size
    items[i] = std::move(v);
    return true;
}

// a op b for two numbers, as compare makes it (ints exactly, else both as floats); false for
// anything else.
XTAL_HOT_INLINE bool numberHolds(int kind, const Value& a, const Value& b, bool& r) {
    // Two ints compare exactly as int32. A mix of int and float, or two floats, both go through
    // toFloat, so 3 < 3.5 is computed as 3.0f < 3.5f. A false return makes the caller fall back to
    // compare, which raises for other operands.
    if (a.isInt() && b.isInt()) {
        r = holds(kind, a.asInt(), b.asInt());
        return true;
    }
    if (!a.isNumber() || !b.isNumber()) return false;
    r = holds(kind, a.toFloat(), b.toFloat());
    return true;
}

// The local an operator stores its result to: the slot cache >> 2, through its cell with +2.
XTAL_HOT_INLINE Value& storeTarget(Value* base, const Instr& ip) {
    // Bit 1 of cache (value 2) says the local holds a Cell whose value is the target, and bits 2
    // and up give the slot. Example: cache 22 means slot 5, through its cell.
    Value& slot = base[ip.cache >> 2];
    return (ip.cache & 2) ? slot.as<Cell>()->value : slot;
}

// A float into a local, which may hold an object.
XTAL_HOT_INLINE void setReal(Value& d, float r) {
    // Assigning releases the object the local held, while initReal writes over a non-object
    // without that work.
    if (d.isObject())
        d = Value::real(r);
    else
        d.initReal(r);
}

// A fiber counts as callable because invoke resumes it. GetProp uses this to tell a plain member
// from a getter, and ownToS uses it to accept a to_s.
bool isCallable(const Value& v) {
    return v.is(ObjType::Closure) || v.is(ObjType::NativeFunction) || v.is(ObjType::Fiber);
}


} // namespace

// Both stacks take their whole room up front and never reallocate: a pointer or reference into
// them stays valid while a nested call (a to_s, a callback) pushes frames and values. Pages
// of the room that are never touched cost no memory.
VM::VM(Environment& env) : env_(env) {
    // Blocks up to 32 MiB (past the longest string) come from the allocator's heap, and up to
    // 64 MiB freed stay there: text, arrays and maps a script makes and drops again and again
    // reuse memory already touched, so their time stays that of copying, not of page faults.
    static const bool reuse = [] {
        // The static lambda sets these allocator thresholds once per process, on the first VM
        // made. Later VMs skip it.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)reuse;
    // MaxStack values are reserved up front, and 256 of them are made live now. ensure later
    // doubles the live size within that room.
    stack_.reserve(MaxStack);
    stack_.resize(256);
    // Objects pay their own extra work from the budget of the script running (the host's
    // changes between calls are free).
    env.heap().setPayer(
        [](void* data, std::size_t units) {
            // The heap reports its units through this callback. They are charged only while a
            // script runs, so objects the host makes between calls cost nothing.
            auto* vm = static_cast<VM*>(data);
            if (vm->running()) vm->charge(units);
        },
        this);
}

// Fibers still marked running are ended first, so none stays Running once its frames are gone.
// Then frames, handlers and values go, leaving an empty stack with sp_ at zero.
void VM::clear() {
    endFibersFrom(0);
    frames_.clear();
    handlers_.clear();
    stack_.clear();
    sp_ = 0;
}

namespace {
const char* const StepLimitText = "実行が長すぎる";
} // namespace

void VM::stepLimitReached() {
    raise(err::StepLimit, StepLimitText);
}

// Grows the live part of the stack to at least n values. Example: with size 256 and n = 700, the
// size doubles to 512 and then 1024. A doubling past MaxStack is cut back to MaxStack, and an n
// past MaxStack itself raises StackOverflow.
void VM::ensure(std::size_t n) {
    if (n <= stack_.size()) return;
    if (n > MaxStack) raise(err::StackOverflow, "スタックが足りない");
    std::size_t size = stack_.size() < 256 ? 256 : stack_.size() * 2;
    while (size < n) size *= 2;
    if (size > MaxStack) size = MaxStack;
    stack_.resize(size); // within the reserved room: never moves
}

// Names a value's kind for error messages. Scalars are named by their kind, functions and classes
// with their names, instances by their class, and native or weak-reference objects by the class
// env_ assigns to their kind.
std::string VM::describe(const Value& v) const {
    switch (v.kind()) {
    case KindNull:
        return "null";
    case KindUndefined:
        return "undefined";
    case KindTrue:
    case KindFalse:
        return "Bool";
    case KindInt:
        return "Int";
    case KindFloat:
        return "Float";
    case KindString:
        return "String";
    case KindNativeRef:
        return "NativeRef";
    default:
        break;
    }
    switch (v.asObject()->type()) {
    case ObjType::Array:
        return "Array";
    case ObjType::Map:
        return "Map";
    case ObjType::Closure:
        return "fun " + v.as<Closure>()->proto->name;
    case ObjType::NativeFunction:
        return "fun " + v.as<NativeFunction>()->name;
    case ObjType::Class:
        return "class " + v.as<Class>()->name();
    case ObjType::Instance:
        return "instance of " + v.as<Instance>()->cls()->name();
    case ObjType::Code:
        return "Code";
    case ObjType::Exception:
        return "Exception";
    case ObjType::Fiber:
        return "Fiber";
    case ObjType::Native:
    case ObjType::WeakRef:
        return "instance of " + env_.kindClass(v)->name();
    default:
        return "Object";
    }
}

// A look-up that finds nothing runs the next bind slot not yet run of the class (then of its
// bases, in order) and looks again, until it finds the member or every slot has run.
const Value* VM::findMember(const Value& obj, Symbol name) {
    // The loop ends because each pass either finds the member or marks one more bind slot as run.
    // When no slot is left in the class or its ancestors, runNextBinder answers false.
    for (;;) {
        if (const Value* m = lookUp(obj, name)) return m;
        Class* c = obj.is(ObjType::Class) ? obj.as<Class>() : env_.kindClass(obj);
        if (!runNextBinder(c)) return nullptr;
    }
}

bool VM::runNextBinder(Class* c) {
    // Gives the lowest slot index holding a binder whose bit in bindsRun is still clear, or -1
    // when there is none.
    auto next = [](Class* k) -> int {
        for (int i = 0; i < Class::BindSlots; ++i)
            if (k->binders[i] && !(k->bindsRun & (1u << i))) return i;
        return -1;
    };
    // The class itself is tried first, then its ancestors in their stored order. The first with a
    // pending slot is the one bound.
    Class* target = next(c) >= 0 ? c : nullptr;
    for (std::size_t a = 0; !target && a < c->ancestors().size(); ++a)
        if (next(c->ancestors()[a].as<Class>()) >= 0) target = c->ancestors()[a].as<Class>();
    if (!target) return false;
    int slot = next(target);
    // The slot is marked before the call, so a look-up made while the binder runs does not start
    // the same slot again.
    target->bindsRun = static_cast<std::uint8_t>(target->bindsRun | (1u << slot));
    // keep holds a reference to the class for the binder's whole run.
    Value keep = Value::object(target);
    try {
        target->binders[slot](env_, keep, target->binderData[slot]);
    } catch (const std::bad_alloc&) {
        // Out of memory part way: the next look-up runs the bind again.
        target->bindsRun = static_cast<std::uint8_t>(target->bindsRun & ~(1u << slot));
        throw;
    } catch (const std::exception& e) {
        // Any other std::exception from the binder becomes a NativeFailed script error naming the
        // class, and its slot stays marked as run.
        raise(err::NativeFailed, target->name() + " の定義に失敗した: " + e.what());
    }
    return true;
}

// Own members come first: an instance's class, a class itself, or a code object. Then the class
// env_ gives the value's kind is searched, then Object's class. A miss here is what makes
// findMember run binders.
const Value* VM::lookUp(const Value& obj, Symbol name) const {
    const Value* m = nullptr;
    if (obj.isObject()) {
        switch (obj.asObject()->type()) {
        case ObjType::Instance:
            m = obj.as<Instance>()->cls()->find(name);
            break;
        case ObjType::Class:
            m = obj.as<Class>()->find(name);
            break;
        case ObjType::Code:
            m = obj.as<Code>()->find(name);
            break;
        default:
            break;
        }
    }
    if (!m) m = env_.kindClass(obj)->find(name);
    if (!m) m = env_.objectClass()->find(name);
    return m;
}

namespace {

// The instruction's cache way filled for cls, when no class changed since.
XTAL_HOT_INLINE const MemberCache::Way* cacheHit(const Proto& p, const Instr& ip, const void* cls) {
    // A cache number of zero means there is no cache yet, and a negative one belongs to a global
    // name (cacheGlobal). So only positive numbers index a member cache, each one past its
    // position.
    if (ip.cache <= 0) return nullptr;
    const MemberCache& c = p.memberCaches[static_cast<std::size_t>(ip.cache - 1)];
    // Any class change bumps Class::epoch, which invalidates every filled way at once.
    if (c.epoch != Class::epoch) return nullptr;
    for (const MemberCache::Way& w : c.ways)
        if (w.cls == cls) return &w;
    return nullptr;
}

// A way of the instruction's cache made over for cls (the oldest one; all of them when a class
// changed since they were filled, and a new cache on its first use).
MemberCache::Way& cacheFill(Proto& p, const Instr& ip, const void* cls) {
    // On first use the cache is appended, and its number (position plus one) is stored in the
    // instruction itself.
    if (ip.cache == 0) {
        p.memberCaches.emplace_back();
        ip.cache = static_cast<std::int32_t>(p.memberCaches.size());
    }
    MemberCache& c = p.memberCaches[static_cast<std::size_t>(ip.cache - 1)];
    // When the cache is stale by epoch, every way is wiped, not only the one being reused.
    if (c.epoch != Class::epoch) {
        c = MemberCache();
        c.epoch = Class::epoch;
    }
    MemberCache::Way& w = c.ways[c.next];
    // The ways are filled round robin, wrapping to 0 after the last, so the oldest fill is the one
    // replaced.
    c.next = static_cast<std::uint8_t>((c.next + 1) % MemberCache::Ways);
    w = MemberCache::Way();
    w.cls = cls;
    return w;
}

// A global name's find, kept by a LoadName in a cache of its own (its cache field: minus the
// cache's number) until a class changes (the globals are a class's members) or a top-level
// scope gains a name (which could hide the global).
void cacheGlobal(Proto& p, const Instr& ip, const Value* g) {
    // A negative number keeps LoadName's global cache apart from its positive top-level slot
    // numbers: cache -3 refers to memberCaches[2].
    if (ip.cache == 0) {
        p.memberCaches.emplace_back();
        ip.cache = -static_cast<std::int32_t>(p.memberCaches.size());
    }
    MemberCache& c = p.memberCaches[static_cast<std::size_t>(-ip.cache - 1)];
    // The cache is stamped with the current epoch, which LoadName checks before trusting the
    // stored pointer.
    c.epoch = Class::epoch;
    c.ways[0].member = g;
}

} // namespace

// findMember through the instruction's cache. A value whose own members come first (a class,
// a code object) is looked up every time; any other answers to its class's members alone.
const Value* VM::cachedMember(Proto& p, const Instr& ip, const Value& obj, Symbol name) {
    // Classes and code objects skip the cache: their own tables answer first, so their kind class
    // is no key for them.
    if (obj.is(ObjType::Class) || obj.is(ObjType::Code)) return findMember(obj, name);
    // Every other value keys the cache by the class of its kind, so all instances of one class
    // share a way.
    const Class* cls = env_.kindClass(obj);
    if (const MemberCache::Way* hit = cacheHit(p, ip, cls)) return hit->member;
    const Value* m = findMember(obj, name);
    // Only a found member is cached. A miss is looked up again next time, which also lets binders
    // added later run.
    if (m) cacheFill(p, ip, cls).member = m;
    return m;
}

// Class::name through the instruction's cache, for the class itself: its members change only
// with the class epoch, as do those of the classes above it.
const Value* VM::scopedMember(Proto& p, const Instr& ip, const Value& obj, Symbol name) {
    // Values other than classes fall back to an uncached findMember.
    if (!obj.is(ObjType::Class)) return findMember(obj, name);
    const Class* cls = obj.as<Class>();
    if (const MemberCache::Way* hit = cacheHit(p, ip, cls)) return hit->member;
    const Value* m = findMember(obj, name);
    if (m) cacheFill(p, ip, cls).member = m;
    return m;
}

// Class::ivarSlot through the instruction's cache.
int VM::ivarSlot(Proto& p, const Instr& ip, const Class* cls, Symbol name) {
    // A way filled for this class gives the slot. Misses are not cached, so a missing variable is
    // looked up each time.
    if (const MemberCache::Way* hit = cacheHit(p, ip, cls)) return hit->slot;
    int slot = cls->ivarSlot(name);
    if (slot >= 0) cacheFill(p, ip, cls).slot = slot;
    return slot;
}

// The exception is made on the heap and placed at the instruction running. A failure to allocate
// throws out of here, and exceptionFor catches it.
Value VM::makeException(const char* code, const std::string& message) const {
    Value v = Value::object(
        env_.heap().make<Exception>(env_.classException, code, env_.messageText(code, message)));
    place(*v.as<Exception>());
    return v;
}

// Made in advance so an exception exists once memory runs out. Its text is kept in
// outOfMemoryText_ for the fresh exceptions that outOfMemory tries first.
void VM::prepareOutOfMemory() {
    outOfMemoryText_ = env_.messageText(err::Overflow, "メモリが足りない");
    Value v = Value::object(
        env_.heap().make<Exception>(env_.classException, err::Overflow, outOfMemoryText_));
    v.as<Exception>()->file.reserve(255); // room for the file name it is placed in
    v.as<Exception>()->recount();
    outOfMemory_ = std::move(v);
}

// A new exception for each raise while memory allows, so one a script holds never changes;
// the one made in advance only when even that cannot be made, its code and text set again
// (within the room they already have) in case a script's initialize changed them.
Value VM::outOfMemory() {
    // A fresh exception is tried first. A bad_alloc or length_error while making it falls through
    // to the one made in advance.
    try {
        Value v = Value::object(
            env_.heap().make<Exception>(env_.classException, err::Overflow, outOfMemoryText_));
        place(*v.as<Exception>());
        return v;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    Exception& e = *outOfMemory_.as<Exception>();
    // The code and text are assigned only when the existing capacity fits, so this path does not
    // allocate. Otherwise whatever they hold stays.
    if (e.code.capacity() >= std::strlen(err::Overflow)) e.code.assign(err::Overflow);
    if (e.message.capacity() >= outOfMemoryText_.size()) e.message.assign(outOfMemoryText_);
    // Cleared so a file from an earlier raise does not show with the new line.
    e.file.clear();
    e.line = 0;
    // A file name that does not fit the room made in advance is left out.
    if (!frames_.empty() &&
        frames_.back().fn->code.as<Code>()->file().size() <= e.file.capacity())
        place(e);
    return outOfMemory_;
}

// A bad_alloc while building the exception yields the out-of-memory one instead, so the caller
// still gets an exception value.
Value VM::exceptionFor(const char* code, const std::string& message) {
    try {
        return makeException(code, message);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

void VM::place(Exception& e) const {
    if (frames_.empty()) return;
    const Frame& f = frames_.back();
    const Proto& p = *f.fn->proto;
    auto at = static_cast<std::size_t>(f.pc - p.code.data());
    if (at > 0) --at;
    e.file = f.fn->code.as<Code>()->file();
    e.line = at < p.lines.size() ? p.lines[at] : 0;
    e.recount();
}

// outward 0 is the innermost frame, 1 its caller, and so on. The answer is false past the
// outermost frame.
bool VM::where(std::string& file, int& line, std::size_t outward) const {
    if (outward >= frames_.size()) return false;
    const Frame& f = frames_[frames_.size() - 1 - outward];
    const Proto& p = *f.fn->proto;
    auto at = static_cast<std::size_t>(f.pc - p.code.data());
    if (at > 0) --at;
    file = f.fn->code.as<Code>()->file();
    line = at < p.lines.size() ? p.lines[at] : 0;
    return true;
}

// Reads slot i of the frame's locals. A parameter boxed into a Cell by BoxParam is read through
// its cell. The answer is false for an index at or past the parameter count.
bool VM::parameter(std::size_t outward, std::size_t i, Value& value) const {
    if (outward >= frames_.size()) return false;
    const Frame& f = frames_[frames_.size() - 1 - outward];
    if (i >= f.fn->proto->paramCount) return false;
    const Value& slot = stack_[f.base + i];
    value = slot.is(ObjType::Cell) ? slot.as<Cell>()->value : slot;
    return true;
}

const Proto* VM::function(std::size_t outward) const {
    if (outward >= frames_.size()) return nullptr;
    return frames_[frames_.size() - 1 - outward].fn->proto;
}

// True when that frame is the first frame of a fiber's run.
bool VM::fiberBase(std::size_t outward) const {
    return outward < frames_.size() && (frames_[frames_.size() - 1 - outward].flags & FiberBase);
}

// Entry from the host or a native. The callee goes at sp_ with its arguments after it, execute
// runs until the frame count is back to stopFrame, and the result is taken from the callee's slot.
Value VM::call(const Value& fn, const Value& self, const Value* args, int argc) {
    // The out-of-memory exception went to a script or the host: a new one for the next time.
    if (nativeDepth_ == 0 && outOfMemory_.isObject() && !outOfMemory_.asObject()->unshared()) {
        try {
            prepareOutOfMemory();
        } catch (const std::bad_alloc&) {
        }
    }
    DepthGuard guard(nativeDepth_);
    std::size_t at = sp_;
    // Makes room for the callee, its arguments and eight more values before invoke runs.
    ensure(at + static_cast<std::size_t>(argc) + 1 + 8);
    stack_[at] = fn;
    for (int i = 0; i < argc; ++i) stack_[at + 1 + static_cast<std::size_t>(i)] = args[i];
    sp_ = at + static_cast<std::size_t>(argc) + 1;
    // Frames at or above this index belong to this call, and execute stops when the count falls
    // back to it.
    std::size_t stopFrame = frames_.size();
    bool pushed;
    try {
        pushed = invoke(at, argc, self, true);
    } catch (const ScriptError& e) {
        // Refused before the callee ran (the step budget already used up): a call from the
        // host has no script line yet, so the error is placed at the called function.
        Value ex;
        // Placing happens only when no frame is on the stack. A call made from inside a script
        // keeps the error as it is.
        if (frames_.empty()) ex = placedAtCallee(stack_[at], e);
        // Clears the callee and argument slots, so no value stays referenced above the restored
        // sp_.
        for (std::size_t i = at; i < stack_.size() && i < sp_; ++i) stack_[i] = Value();
        sp_ = at;
        // A null ex, from a callee that is not a script function or from frames being present,
        // rethrows the original error.
        if (ex.isNull()) throw;
        throw ScriptThrow{std::move(ex)};
    } catch (...) {
        for (std::size_t i = at; i < stack_.size() && i < sp_; ++i) stack_[i] = Value();
        sp_ = at;
        throw;
    }
    // pushed is false when a native, a class or a finished fiber has already left the result in
    // stack_[at].
    if (pushed) {
        Value thrown;
        if (!execute(stopFrame, at, thrown)) throw ScriptThrow{std::move(thrown)};
    }
    // Moved out, leaving the slot empty for the next push.
    Value result = std::move(stack_[at]);
    sp_ = at;
    return result;
}

Value VM::placedAtCallee(const Value& callee, const ScriptError& e) {
    // Takes a closure, or the closure a fiber wraps. Natives and other callees give null, so the
    // caller rethrows the original error.
    const Closure* c = callee.is(ObjType::Closure) ? callee.as<Closure>()
                       : callee.is(ObjType::Fiber) && callee.as<Fiber>()->fn.is(ObjType::Closure)
                           ? callee.as<Fiber>()->fn.as<Closure>()
                           : nullptr;
    if (!c) return Value();
    Value ex = exceptionFor(e.code.c_str(), e.message);
    // The shared out-of-memory exception is returned unchanged rather than placed.
    if (!ex.is(ObjType::Exception) || ex.identical(outOfMemory_)) return ex;
    Exception& x = *ex.as<Exception>();
    x.file = c->code.as<Code>()->file();
    x.recount();
    // Uses the line of the function's first instruction, or 0 when the line table is empty.
    x.line = c->proto->lines.empty() ? 0 : c->proto->lines.front();
    return ex;
}

// Nothing is charged when the VM has no step limit. Example: with stepsLeft_ at 10, units 10 sets
// it to 0 and raises, so using up the budget exactly counts as running out; units 9 leaves 1.
void VM::charge(std::size_t units) {
    if (!stepLimited_ || units == 0) return;
    if (units >= stepsLeft_) {
        stepsLeft_ = 0;
        stepLimitReached();
    }
    stepsLeft_ -= units;
}

Value VM::callMethod(const Value& obj, Symbol name, const Value* args, int argc) {
    // Raises NoMember rather than returning null when neither the tables nor the binders give the
    // name.
    const Value* m = findMember(obj, name);
    if (!m) raise(err::NoMember, describe(obj) + " にメンバ " + env_.symbolName(name) + " がない");
    // A copy is taken because the call may change the table m points into.
    Value fn = *m;
    return call(fn, obj, args, argc);
}

// Runs the instance-variable initializers of the classes above cls, each once and after those
// above it, then cls's own.
void VM::initialize(const Value& cls, const Value& instance) {
    // initOrder holds the classes above cls in the order their initializers run, and one step is
    // charged for each.
    Class* c = cls.as<Class>();
    charge(c->initOrder().size());
    for (const Value& a : c->initOrder()) {
        Value init = a.as<Class>()->initializer;
        // A class without an initializer holds a null one and is skipped. Each initializer runs as
        // a method, with the instance as this and no arguments.
        if (!init.isNull()) call(init, instance, nullptr, 0);
    }
    if (!c->initializer.isNull()) call(c->initializer, instance, nullptr, 0);
}

// Moves the arguments past the parameters into an Array that pushFrame then puts in the slot
// after the parameters (kept out of line: few functions take `...`).
void VM::gatherRest(std::size_t base, std::size_t params, std::size_t n) {
    // Example: with 2 parameters and n = 5, arguments 2 to 4 move into a three-element Array. With
    // n at or below the parameter count, the Array is empty.
    Value rest = Value::object(env_.heap().make<Array>());
    for (std::size_t i = params; i < n; ++i)
        rest.as<Array>()->items().push_back(std::move(stack_[base + i]));
    rest.as<Array>()->recount();
    // Kept in restSpare_ because the slot after the parameters is cleared, and the stack possibly
    // grown, before pushFrame stores it.
    restSpare_ = std::move(rest);
}

// Inlined into invoke: it is the path of every script call.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void VM::pushFrame(Closure* c, std::size_t at, std::size_t n, const Value& selfIn,
                          bool selfGiven, std::uint8_t flags) {
    // Sets up a frame for closure c, whose callee sits at stack_[at] with n arguments after it.
    // Surplus arguments are cleared, missing ones set to undefined, the rest Array stored, and sp_
    // moved past the locals.
    Proto& p = *c->proto;
    if (frames_.size() >= MaxFrames) raise(err::StackOverflow, "呼び出しが深すぎる");
    // The function's length bounds what it runs before its next jump back or call.
    step(1 + p.code.size() / InstrsPerStep);
    // Slots from base on are the frame's locals, parameters first. Example: at 10, with n = 1 and
    // three parameters, base is 11; slot 11 keeps the argument, and slots 12 and 13 become
    // undefined.
    std::size_t base = at + 1;
    std::size_t params = p.paramCount;
    // Surplus arguments are dropped (or gathered for `...`); missing ones are undefined.
    if (p.variadic) gatherRest(base, params, n);
    for (std::size_t i = params; i < n; ++i) stack_[base + i] = Value();
    // limit bounds the slots this frame may touch: its locals plus its deepest operand stack.
    // Unwinding later clears up to the largest limit among the frames it removes.
    std::size_t limit = base + p.slotCount + p.stackNeed;
    // The stack grows before undefined is written past the given arguments, since those slots can
    // lie beyond the live size.
    if (limit > stack_.size()) ensure(limit);
    for (std::size_t i = n; i < params; ++i) stack_[base + i] = Value::undefined();
    if (p.variadic) stack_[base + params] = std::move(restSpare_);
    // A method takes the given receiver, or null when none is given. Any other function keeps the
    // self captured when its closure was made.
    Value self = (p.isMethod && selfGiven) ? selfIn : p.isMethod ? Value() : c->self;
    frames_.push_back(Frame{c, p.code.data(), static_cast<std::uint32_t>(base),
                            static_cast<std::uint32_t>(limit), std::move(self), flags});
    // Operands start right after the locals.
    sp_ = base + p.slotCount;
}

bool VM::resume(Fiber* fb, std::size_t at, int argc, const Value& selfIn, bool selfGiven,
                std::uint8_t flags) {
    auto n = static_cast<std::size_t>(argc);
    switch (fb->state) {
    // A fiber cannot be entered while its frames are already on the stack.
    case Fiber::State::Running:
        raise(err::NotCallable, "実行中のファイバーは呼び出せない");
    // First call: the fiber's closure gets an ordinary frame flagged FiberBase, and the fiber goes
    // on running_ with that frame's index as its base.
    case Fiber::State::Fresh: {
        fb->returnLine = 0;
        std::size_t first = frames_.size();
        pushFrame(fb->fn.as<Closure>(), at, n, selfIn, selfGiven,
                  static_cast<std::uint8_t>(flags | FiberBase));
        fb->baseFrame = first;
        fb->state = Fiber::State::Running;
        running_.push_back(fb);
        return true;
    }
    // Saved frames carry bases and limits relative to the call slot, and adding at puts them above
    // this call. Example: a frame saved with base 1 and resumed with at = 30 gets base 31.
    case Fiber::State::Suspended: {
        if (frames_.size() + fb->frames.size() > MaxFrames)
            raise(err::StackOverflow, "呼び出しが深すぎる");
        // Charged one step for each frame, handler and value moved back.
        step(1 + fb->frames.size() + fb->handlers.size() + fb->stack.size());
        // The saved values plus the call slot and the yield's value set the minimum room needed; a
        // larger saved frame limit raises it.
        std::size_t need = fb->stack.size() + 2;
        for (const Frame& fr : fb->frames)
            if (fr.limit > need) need = fr.limit;
        ensure(at + need);
        // The first argument becomes the value of the pending yield.
        Value arg = n > 0 ? std::move(stack_[at + 1]) : Value::undefined();
        // The argument slots are emptied before the saved values are written over them.
        for (std::size_t i = at + 1; i <= at + n; ++i) stack_[i] = Value();
        std::size_t sp = at + 1;
        for (Value& v : fb->stack) stack_[sp++] = std::move(v);
        // Pushed last, so the suspended Yield continues with this value on top of its stack.
        stack_[sp++] = std::move(arg);
        sp_ = sp;
        std::size_t first = frames_.size();
        for (Frame& fr : fb->frames) {
            fr.base += static_cast<std::uint32_t>(at);
            fr.limit += static_cast<std::uint32_t>(at);
            frames_.push_back(std::move(fr));
        }
        // The first restored frame keeps its own flags except Discard, which comes from this call.
        // So whether a result is left on the stack depends on how the fiber is called now.
        frames_[first].flags = static_cast<std::uint8_t>((frames_[first].flags & ~Discard) |
                                                         (flags & Discard) | FiberBase);
        // Handler frame indexes and stack positions shift by the same amounts as the frames.
        for (const Handler& h : fb->handlers)
            handlers_.push_back(Handler{h.frame + first, h.sp + at, h.target});
        fb->frames.clear();
        fb->handlers.clear();
        fb->stack.clear();
        fb->baseFrame = first;
        fb->state = Fiber::State::Running;
        running_.push_back(fb);
        return true;
    }
    case Fiber::State::Done:
        break;
    }
    // A finished fiber clears the callee and its arguments. Unless the call discards its result,
    // undefined goes in the callee slot.
    for (std::size_t i = at; i <= at + n; ++i) stack_[i] = Value();
    if (flags & Discard) {
        sp_ = at;
    } else {
        stack_[at] = Value::undefined();
        sp_ = at + 1;
    }
    return false;
}

// Called by Yield. Moves the running fiber's frames, handlers and values into the fiber, and
// leaves v as the result of the call that resumed it.
void VM::suspend(Value v) {
    Fiber* fb = running_.back();
    std::size_t first = fb->baseFrame;
    // The call slot holding the fiber sits one below the fiber's first frame.
    std::size_t at = frames_[first].base - 1;
    // Handlers belonging to the fiber are those whose frame index is first or above, and k ends at
    // the first of them.
    std::size_t k = handlers_.size();
    while (k > 0 && handlers_[k - 1].frame >= first) --k;
    // Pays for what it moves before moving anything.
    charge((frames_.size() - first) + (handlers_.size() - k) + (sp_ - at));
    Value keep = stack_[at]; // the call slot may hold the only reference to the fiber
    std::uint8_t flags = frames_[first].flags;
    // top covers the highest slot any moved frame used, so the clearing below also reaches values
    // left above sp_.
    std::size_t top = sp_;
    for (std::size_t i = first; i < frames_.size(); ++i)
        if (frames_[i].limit > top) top = frames_[i].limit;
    if (top > stack_.size()) top = stack_.size();
    // What it keeps counts against the heap: past the limit, the yield raises XRE1011.
    fb->reserve(frames_.size() - first, handlers_.size() - k, sp_ - at - 1);
    fb->frames.clear();
    for (std::size_t i = first; i < frames_.size(); ++i) {
        Frame fr = std::move(frames_[i]);
        // Frames are stored relative to at. Example: with at = 40, a frame based at 41 is kept as
        // base 1.
        fr.base -= static_cast<std::uint32_t>(at);
        fr.limit -= static_cast<std::uint32_t>(at);
        fb->frames.push_back(std::move(fr));
    }
    frames_.resize(first);
    fb->handlers.clear();
    for (std::size_t i = k; i < handlers_.size(); ++i)
        fb->handlers.push_back(
            Handler{handlers_[i].frame - first, handlers_[i].sp - at, handlers_[i].target});
    handlers_.resize(k);
    fb->stack.clear();
    // Saves the values above the call slot, in order. The call slot itself is not kept.
    for (std::size_t i = at + 1; i < sp_; ++i) fb->stack.push_back(std::move(stack_[i]));
    for (std::size_t i = at; i < top; ++i) stack_[i] = Value();
    fb->state = Fiber::State::Suspended;
    running_.pop_back();
    // A caller that discards gets nothing back. Otherwise the yielded value becomes the call's
    // result in the call slot.
    if (flags & Discard) {
        sp_ = at;
    } else {
        stack_[at] = std::move(v);
        sp_ = at + 1;
    }
}

// running_ is ordered by base frame, so popping from the back ends exactly the fibers whose base
// is at or above frameCount. Each is marked Done, so calling it later gives undefined.
void VM::endFibersFrom(std::size_t frameCount) {
    while (!running_.empty() && running_.back()->baseFrame >= frameCount) {
        running_.back()->state = Fiber::State::Done;
        running_.pop_back();
    }
}

// Calls the value at stack_[at] with argc arguments after it. Returns true when a script frame was
// pushed for dispatch to run, and false when the result (or nothing, with Discard) is already in
// place.
bool VM::invoke(std::size_t at, int argc, const Value& selfIn, bool selfGiven, std::uint8_t flags) {
    // A reference into the stack stays valid here because the stack never moves.
    Value& callee = stack_[at];
    auto n = static_cast<std::size_t>(argc);
    if (callee.is(ObjType::Closure)) {
        pushFrame(callee.as<Closure>(), at, n, selfIn, selfGiven, flags);
        return true;
    }
    if (callee.is(ObjType::Fiber))
        return resume(callee.as<Fiber>(), at, argc, selfIn, selfGiven, flags);
    Value result;
    if (callee.is(ObjType::NativeFunction)) {
        NativeFunction* nf = callee.as<NativeFunction>();
        // A native that takes no arguments gets its own error. Otherwise a negative maxArgs means
        // there is no upper bound.
        if (nf->maxArgs == 0 && argc > 0)
            raise(err::NoArguments,
                  nf->name + " は引数を取らない(" + std::to_string(argc) + "個渡された)");
        if (argc < nf->minArgs || (nf->maxArgs >= 0 && argc > nf->maxArgs))
            raise(err::ArgumentCount, nf->name + " の引数は" + std::to_string(nf->minArgs) +
                                          "から" + std::to_string(nf->maxArgs) + "個(" +
                                          std::to_string(argc) + "個渡された)");
        // The callee and its arguments stay where they are: the stack never moves, and what
        // the native calls runs above them.
        static const Value none;
        const Value& self = selfGiven ? selfIn : none;
        // The native is called in place: args points at the slots after the callee.
        result = callNative(nf, self, stack_.data() + at + 1, argc);
    } else if (callee.is(ObjType::Class)) {
        // Copied because stack_[at] may be overwritten below while the class is still in use.
        Value cls = callee;
        Class* c = cls.as<Class>();
        // A constructor replaces the whole construction, and its result is the call's result.
        if (!c->constructor.isNull()) {
            made(1);
            result = call(c->constructor, cls, stack_.data() + at + 1, argc);
        } else {
            made(1);
            Value instance;
            // Subclasses of Exception get an Exception object placed at the current line; other
            // classes get a plain Instance.
            bool isException = c->derivesFrom(env_.classException.as<Class>());
            if (isException) {
                // A script exception class: the first argument is the message.
                std::string message = argc > 0 ? toString(stack_[at + 1]) : std::string();
                instance = Value::object(env_.heap().make<Exception>(cls, err::User, message));
                place(*instance.as<Exception>());
            } else {
                instance = Value::object(env_.heap().make<Instance>(cls));
            }
            // Instance-variable initializers run before any initialize method.
            initialize(cls, instance);
            const Value* init = c->find(env_.symInitialize());
            if (init && init->is(ObjType::Closure)) {
                // A script initialize is invoked in the callee's slot with the new instance as
                // this. Construct makes its Return give the instance rather than initialize's own
                // value.
                stack_[at] = *init;
                return invoke(at, argc, instance, true,
                              static_cast<std::uint8_t>(flags | Construct));
            }
            // Exception's own initialize would only take the message again.
            if (init && init->is(ObjType::NativeFunction) && !isException) {
                call(*init, instance, stack_.data() + at + 1, argc);
            }
            result = instance;
        }
    } else if (callee.is(ObjType::Code)) {
        Value code = callee;
        // Calling a code object runs its main function as a new closure with no this.
        Closure* c = env_.heap().make<Closure>(code, &code.as<Code>()->main());
        stack_[at] = Value::object(c);
        return invoke(at, argc, Value(), false, flags);
    } else {
        raise(err::NotCallable, describe(callee) + " は呼び出せない");
    }
    // The callee and arguments are cleared before the result is stored in the callee slot, or
    // dropped when the call discards it.
    for (std::size_t i = at; i <= at + n; ++i) stack_[i] = Value();
    if (flags & Discard) {
        sp_ = at;
    } else {
        stack_[at] = std::move(result);
        sp_ = at + 1;
    }
    return false;
}

// Runs a native; what it throws (other than running out of memory) becomes a script error.
Value VM::callNative(NativeFunction* nf, const Value& self, const Value* args, int argc) {
    // A declared native first gets its parameters checked and filled by callDeclared.
    try {
        return nf->declared ? callDeclared(nf, self, args, argc)
                            : nf->fn(*this, self, args, argc, nf->data);
    } catch (const std::bad_alloc&) {
        // Out-of-memory and length errors pass through unchanged, so execute turns them into the
        // out-of-memory exception.
        throw;
    } catch (const std::length_error&) {
        throw;
    } catch (const std::exception& e) {
        raise(err::NativeFailed, nf->name + " が失敗した: " + e.what());
    }
}

// The declared checks of a native method, in order: the count (done by the caller), the
// defaults, then this and each argument against its class.
Value VM::callDeclared(NativeFunction* nf, const Value& self, const Value* in, int argc) {
    // Up to eight parameters live in a local array, and more in a vector. Example: three
    // parameters called with one argument take args[1] and args[2] from their defaults.
    std::size_t count = nf->params.size();
    Value local[8];
    std::vector<Value> many;
    Value* args = local;
    if (count > 8) {
        many.resize(count);
        args = many.data();
    }
    for (std::size_t i = 0; i < count; ++i)
        args[i] = i < static_cast<std::size_t>(argc) ? in[i] : nf->params[i].defaultValue;
    // this is checked as argument number 0, and the arguments as 1 onward.
    checkArgument(*nf, 0, nf->thisClass, self);
    for (std::size_t i = 0; i < count; ++i) {
        const Value& cls = nf->params[i].cls;
        checkArgument(*nf, static_cast<int>(i + 1), cls, args[i]);
        // An Int passed where Float is declared is widened, so the native sees a float in that
        // parameter.
        if (args[i].isInt() && cls.identical(env_.classFloat))
            args[i] = Value::real(static_cast<float>(args[i].asInt()));
    }
    // The native receives the full declared count, not the argc the caller gave.
    return nf->fn(*this, self, args, static_cast<int>(count), nf->data);
}

void VM::checkArgument(const NativeFunction& nf, int number, const Value& required,
                       const Value& v) {
    // A parameter declared without a class accepts any value.
    if (!required.is(ObjType::Class)) return;
    Class* want = required.as<Class>();
    Class* given = env_.kindClass(v);
    // derivesFrom decides, and the message names the parameter and both classes.
    if (!given->derivesFrom(want))
        raise(err::ArgumentType, nf.name + " の" +
                                     (number == 0 ? std::string("this")
                                                  : "引数" + std::to_string(number)) +
                                     "は " + want->name() + " でなければならない(" +
                                     given->name() + " が渡された)");
    // A native object the member would reach must still be there.
    if (want->tableIndex >= 0) env_.nativeObject(v);
}

// A declared native's arguments by its parameters: the positional ones first, then each
// named one in the slot of the parameter of that name (taking it over from a positional one),
// defaults where nothing was given. An unknown name is dropped; a parameter without a default
// that gets nothing is a count error.
void VM::placeNamedDeclared(std::size_t at, int& argc, const std::string& packed) {
    // packed holds one 4-byte symbol per named argument, and the named values are the last k on
    // the stack.
    auto* nf = stack_[at].as<NativeFunction>();
    std::size_t k = packed.size() / 4;
    auto n = static_cast<std::size_t>(argc);
    std::size_t positional = n - k;
    std::size_t count = nf->params.size();
    // The named values are discarded and argc left at the positional count, so invoke's count
    // check reports the call.
    if (positional > count) {
        // Too many already: the count check refuses the call.
        for (std::size_t j = 0; j < k; ++j) stack_[at + 1 + positional + j] = Value();
        argc = static_cast<int>(positional);
        sp_ = at + 1 + positional;
        return;
    }
    // Each name is looked for among the parameters.
    charge(count + k + k * count / NamesPerStep);
    // Slots collect each parameter's value before the stack is rewritten, so moving values never
    // overwrites an argument not yet read.
    std::vector<Value> slots(count);
    std::vector<bool> given(count, false);
    for (std::size_t i = 0; i < positional; ++i) {
        slots[i] = std::move(stack_[at + 1 + i]);
        given[i] = true;
    }
    for (std::size_t j = 0; j < k; ++j) {
        std::int32_t s;
        std::memcpy(&s, packed.data() + j * 4, 4);
        for (std::size_t i = 0; i < count; ++i) {
            Symbol name = nf->params[i].name;
            // A symbol whose name is empty never matches. A name that matches no parameter leaves
            // its value in place, and it is cleared below.
            if (name == static_cast<Symbol>(s) && !env_.symbolName(name).empty()) {
                slots[i] = std::move(stack_[at + 1 + positional + j]);
                given[i] = true;
            }
        }
    }
    // Every original argument slot is cleared, including named values nobody took.
    for (std::size_t i = 1; i <= n; ++i) stack_[at + i] = Value();
    sp_ = at + 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (given[i]) continue;
        // Example: parameters (a, b, c = 5) called with 1 and c: 2 give slots 1, nothing, 2. b has
        // no default, so this raises ArgumentCount.
        if (!nf->params[i].hasDefault)
            raise(err::ArgumentCount, nf->name + " の引数は" + std::to_string(nf->minArgs) +
                                          "から" + std::to_string(nf->maxArgs) + "個(引数" +
                                          std::to_string(i + 1) + "が渡されていない)");
        slots[i] = nf->params[i].defaultValue;
    }
    // Room for one slot past the arguments is ensured as well.
    ensure(at + 1 + count + 1);
    for (std::size_t i = 0; i < count; ++i) stack_[at + 1 + i] = std::move(slots[i]);
    argc = static_cast<int>(count);
    sp_ = at + 1 + count;
}

// Moves named arguments to the callee's parameters of those names; unknown names are dropped.
// Natives without declared parameters take them as trailing positional arguments.
void VM::placeNamed(std::size_t at, int& argc, const std::string& packed) {
    // Declared natives place arguments by their parameter list, and natives asking for a map get
    // one map. Script functions and classes place by parameter names, and anything else keeps the
    // named values as trailing positional arguments.
    if (stack_[at].is(ObjType::NativeFunction) && stack_[at].as<NativeFunction>()->declared)
        return placeNamedDeclared(at, argc, packed);
    if (stack_[at].is(ObjType::NativeFunction) && stack_[at].as<NativeFunction>()->namedMap) {
        std::size_t k = packed.size() / 4;
        // first is the stack slot of the first named value.
        std::size_t first = at + 1 + static_cast<std::size_t>(argc) - k;
        // Each name is a new string kept in the map.
        charge(k * (1 + ObjectSteps));
        Value map = Value::object(env_.heap().make<Map>());
        for (std::size_t j = 0; j < k; ++j) {
            std::int32_t s;
            std::memcpy(&s, packed.data() + j * 4, 4);
            // Each name becomes a String key holding its value, and the value's slot is emptied as
            // it goes.
            map.as<Map>()->set(env_.makeString(env_.symbolName(static_cast<Symbol>(s))),
                               std::move(stack_[first + j]));
            stack_[first + j] = Value();
        }
        // The map takes the first named slot and becomes the last argument. Example: f(1, x: 2, y:
        // 3) has n = 3 and k = 2, so the map sits right after 1 and argc becomes 2.
        stack_[first] = std::move(map);
        argc = static_cast<int>(first - at);
        sp_ = first + 1;
        return;
    }
    // A class places them by the parameters of its initialize.
    const Value* fn = &stack_[at];
    // A class without a constructor places arguments by its initialize. A class with one keeps fn
    // as the class, which is not a closure, so nothing is moved.
    if (fn->is(ObjType::Class) && fn->as<Class>()->constructor.isNull())
        fn = fn->as<Class>()->find(env_.symInitialize());
    if (!fn || !fn->is(ObjType::Closure)) return;
    std::size_t k = packed.size() / 4;
    auto n = static_cast<std::size_t>(argc);
    Proto& p = *fn->as<Closure>()->proto;
    charge(p.paramCount + k + k * p.paramNames.size() / NamesPerStep);
    // Parameters nobody fills stay undefined. Positional arguments past the parameter count are
    // dropped with the rest of the old slots.
    std::vector<Value> slots(p.paramCount, Value::undefined());
    std::size_t positional = n - k;
    for (std::size_t i = 0; i < positional && i < slots.size(); ++i)
        slots[i] = std::move(stack_[at + 1 + i]);
    for (std::size_t j = 0; j < k; ++j) {
        std::int32_t s;
        std::memcpy(&s, packed.data() + j * 4, 4);
        // Names are matched against paramNames, and a name matching none is dropped.
        for (std::size_t i = 0; i < p.paramNames.size(); ++i)
            if (p.paramNames[i] == static_cast<Symbol>(s))
                slots[i] = std::move(stack_[at + 1 + positional + j]);
    }
    for (std::size_t i = 1; i <= n; ++i) stack_[at + i] = Value();
    ensure(at + 1 + slots.size() + 1);
    for (std::size_t i = 0; i < slots.size(); ++i) stack_[at + 1 + i] = std::move(slots[i]);
    // argc becomes the parameter count, so the callee sees every parameter as given.
    argc = static_cast<int>(slots.size());
    sp_ = at + 1 + slots.size();
}

// Runs dispatch for the frames above stopFrame until they return, turning each error into a thrown
// value and offering it to those frames' handlers. True when the frames returned normally; false,
// with thrown set, when nothing caught it.
bool VM::execute(std::size_t stopFrame, std::size_t callAt, Value& thrown) {
    for (;;) {
        try {
            dispatch(stopFrame);
            return true;
        } catch (const ScriptError& e) {
            // Cleared on every raise, so index's flag applies only to the error it was set for.
            const bool listEnd = std::exchange(listEndRaising_, false);
            // The exception is made only if the budget can pay for raising it; otherwise the
            // step-limit exception is thrown instead.
            thrown = paidRaise(e.message.size()) ? exceptionFor(e.code.c_str(), e.message)
                                                 : exceptionFor(err::StepLimit, StepLimitText);
            // Kept only when the exception built is really the Index one, not the out-of-memory or
            // step-limit replacement.
            if (listEnd && e.code == err::Index && thrown.is(ObjType::Exception) &&
                thrown.as<Exception>()->code == err::Index)
                listEnd_.raised = thrown;
        } catch (ScriptThrow& t) {
            thrown =
                paidRaise(0) ? std::move(t.value) : exceptionFor(err::StepLimit, StepLimitText);
        } catch (const std::bad_alloc&) {
            thrown = outOfMemory();
        } catch (const std::length_error&) {
            thrown = outOfMemory();
        }
        // Once a handler catches the value, dispatch runs again from the handler's target.
        if (catchThrown(stopFrame, thrown)) continue;
        // Stack room the unwound frames used.
        std::size_t top = sp_;
        for (std::size_t i = stopFrame; i < frames_.size(); ++i)
            if (frames_[i].limit > top) top = frames_[i].limit;
        if (top > stack_.size()) top = stack_.size();
        while (!handlers_.empty() && handlers_.back().frame >= stopFrame) handlers_.pop_back();
        frames_.resize(stopFrame);
        endFibersFrom(stopFrame);
        for (std::size_t i = callAt; i < top; ++i) stack_[i] = Value();
        sp_ = callAt;
        return false;
    }
}

// Charges for a raise in advance, and charges nothing when there is no limit. With stepsLeft_ at
// or below the cost, the budget is emptied and false returned instead of raising, since the caller
// is already handling an error.
bool VM::paidRaise(std::size_t textBytes) {
    if (!stepLimited_) return true;
    const std::size_t cost = RaiseSteps + scanSteps(textBytes);
    if (stepsLeft_ <= cost) {
        stepsLeft_ = 0;
        return false;
    }
    stepsLeft_ -= cost;
    return true;
}

// Hands a thrown value to the innermost handler of the frames from stopFrame up (those the
// running dispatch owns, with no native frame between): unwinds to it and answers true, or
// answers false, leaving everything as it was, when no such handler is open.
bool VM::catchThrown(std::size_t stopFrame, Value& thrown) {
    // The innermost handler must belong to a frame of this dispatch and to a frame still present.
    if (handlers_.empty() || handlers_.back().frame < stopFrame ||
        handlers_.back().frame >= frames_.size())
        return false;
    // Raising and catching costs far more than a step: a handler is only reached with the
    // steps to pay for it, else what it catches is the step limit.
    if (stepLimited_) {
        // When the budget cannot pay, the handler still runs but catches the step-limit exception
        // instead, with stepsLeft_ at zero.
        if (stepsLeft_ <= CatchSteps) {
            stepsLeft_ = 0;
            thrown = exceptionFor(err::StepLimit, StepLimitText);
        } else {
            stepsLeft_ -= CatchSteps;
        }
    }
    // Stack room the unwound frames used (only those: a throw caught near the top of a deep
    // stack costs no walk of the frames below).
    std::size_t top = sp_;
    for (std::size_t i = handlers_.back().frame; i < frames_.size(); ++i)
        if (frames_[i].limit > top) top = frames_[i].limit;
    if (top > stack_.size()) top = stack_.size();
    // Copied before the pop, since the vector's last element is about to go.
    Handler h = handlers_.back();
    handlers_.pop_back();
    // Frames above the handler's frame go, along with fibers started in them.
    frames_.resize(h.frame + 1);
    endFibersFrom(frames_.size());
    for (std::size_t i = h.sp; i < top; ++i) stack_[i] = Value();
    // The thrown value lands where the stack stood at Try, as the one value above it.
    stack_[h.sp] = std::move(thrown);
    sp_ = h.sp + 1;
    // The handler's frame continues at the target recorded by Try.
    frames_.back().pc = frames_.back().fn->proto->code.data() + h.target;
    return true;
}

// `v ~= w` on a variable that alone holds its string: appended in place, which nobody can
// tell from a new string. False when it does not apply (w's text could run script code).
bool VM::appendInPlace(Value& v, const Value& w) {
    // v must be an unshared string. A w that is any other kind of object is refused, since
    // converting it could run its to_s.
    if (!v.isString() || !v.asObject()->unshared() || (w.isObject() && !w.isString()))
        return false;
    auto* s = v.as<String>();
    if (w.isString()) {
        const std::string& more = w.as<String>()->str();
        // The length is checked before charging or appending, and the step charge comes before the
        // copy.
        if (s->str().size() + more.size() > MaxStringLength)
            raise(err::Overflow, "文字列が長すぎる");
        charge(textSteps(more.size()));
        s->appendUnshared(more);
    } else {
        // Non-object values such as numbers and null are converted to text first.
        std::string more = toString(w);
        if (s->str().size() + more.size() > MaxStringLength)
            raise(err::Overflow, "文字列が長すぎる");
        charge(textSteps(more.size()));
        s->appendUnshared(more);
    }
    return true;
}

// Each piece of text is paid for, and held to the cap, before it is copied.
std::string VM::toString(const Value& v) {
    // Held while its text is made: a to_s may drop the last other reference to it.
    Value held = v;
    std::string out;
    // appendText starts at depth 0, and nested containers raise it.
    appendText(held, 0, out);
    return out;
}

// The step cost is charged before the length check and before the copy.
void VM::appendPiece(std::string_view piece, std::string& out) {
    charge(textSteps(piece.size()));
    if (out.size() + piece.size() > MaxStringLength) raise(err::Overflow, "文字列が長すぎる");
    out += piece;
}

void VM::appendText(const Value& v, int depth, std::string& out) {
    switch (v.kind()) {
    case KindNull:
        // Scalar texts are short and appended without a charge.
        out += "null";
        return;
    case KindUndefined:
        out += "undefined";
        return;
    case KindTrue:
        out += "true";
        return;
    case KindFalse:
        out += "false";
        return;
    case KindInt:
        out += std::to_string(v.asInt());
        return;
    case KindFloat:
        out += formatFloat(v.asFloat());
        return;
    case KindString:
        appendPiece(v.as<String>()->str(), out);
        return;
    case KindNativeRef:
        out += "<native>";
        return;
    default:
        break;
    }
    // Text for one element: strings in quotes, other values through appendText one level deeper,
    // with the length checked after each. Example: an array holding the string a and the int 1
    // prints as ["a", 1].
    auto item = [&](const Value& x) {
        charge(1);
        if (x.isString()) {
            out += '"';
            appendPiece(x.as<String>()->str(), out);
            out += '"';
        } else {
            appendText(x, depth + 1, out);
        }
        if (out.size() > MaxStringLength) raise(err::Overflow, "文字列が長すぎる");
    };
    ObjType type = v.asObject()->type();
    if (type == ObjType::Array || type == ObjType::Map) {
        // A container inside itself, or nested too deep, shows as "[...]".
        Object* o = v.asObject();
        // Past depth 32, or when the container is already being printed further out, the
        // placeholder replaces its contents.
        bool open = depth > 32;
        for (Object* p : printing_) open = open || p == o;
        if (open) {
            out += "[...]";
            return;
        }
        if (type == ObjType::Map && v.as<Map>()->size() == 0) {
            out += "[:]";
            return;
        }
        // The guard below pops the entry when the scope ends, even when an element's to_s raises.
        printing_.push_back(o);
        struct Pop {
            ~Pop() { v.pop_back(); }
            std::vector<Object*>& v;
        } pop{printing_};
        out += '[';
        if (type == ObjType::Array) {
            auto& items = v.as<Array>()->items();
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i) out += ", ";
                // A copy of each element keeps it alive while its to_s runs. The size is read
                // again on each pass because that to_s can change the array.
                Value x = items[i];
                item(x);
            }
        } else {
            // Walked as a block statement walks it: each entry taken, and the walk moved past
            // it, before its text is made; a to_s may change the map, and a pack or a clear
            // then moves the walk with the entries.
            Map* m = v.as<Map>();
            // One step is charged for each entry, besides what each key and value text costs.
            charge(m->entryCount());
            Map::Walk walk;
            walk.open(m);
            bool first = true;
            for (;;) {
                const Map::Entry* e = m->step(walk);
                if (!e) break;
                Value key = e->first;
                Value x = e->second;
                if (!first) out += ", ";
                first = false;
                item(key);
                out += ": ";
                item(x);
            }
        }
        out += ']';
        return;
    }
    if (type == ObjType::Instance || type == ObjType::Exception) {
        // Only classes with a callable to_s of their own are asked; others fall through to the
        // default text.
        if (const Value* m = ownToS(v)) {
            // Only a String is taken: any other answer would be turned into text again,
            // outside the call's depth guard.
            Value fn = *m;
            Value r = call(fn, v, nullptr, 0);
            if (!r.isString())
                raise(err::ArgumentType, describe(v) + " の to_s が文字列でない " + describe(r) +
                                             " を返した");
            appendPiece(r.as<String>()->str(), out);
            return;
        }
    }
    if (type == ObjType::Exception) {
        const Exception& e = *v.as<Exception>();
        // Exception text is charged by the sizes of its message and file, then appended like any
        // other piece.
        charge(textSteps(e.message.size() + e.file.size()));
        appendPiece(e.text(), out);
        return;
    }
    // Anything else, such as a class or a function, prints as its describe in angle brackets.
    out += "<" + describe(v) + ">";
}

// Object's to_s would only come back to appendText.
const Value* VM::ownToS(const Value& v) const {
    // Looks only in the class's find, without binders or kind classes. Object's own to_s is
    // excluded so appendText does not call back into itself.
    if (!v.is(ObjType::Instance) && !v.is(ObjType::Exception)) return nullptr;
    const Value* m = v.as<Instance>()->cls()->find(env_.symToS());
    const Value* plain = env_.objectClass()->find(env_.symToS());
    return m && isCallable(*m) && !(plain && m->identical(*plain)) ? m : nullptr;
}

bool VM::less(const Value& a, const Value& b, bool orEqual) {
    // Ints compare exactly, and any other pair of numbers compares as floats.
    if (a.isInt() && b.isInt()) return orEqual ? a.asInt() <= b.asInt() : a.asInt() < b.asInt();
    if (a.isNumber() && b.isNumber())
        return orEqual ? a.toFloat() <= b.toFloat() : a.toFloat() < b.toFloat();
    if (a.isString() && b.isString()) {
        const std::string& x = a.as<String>()->str();
        const std::string& y = b.as<String>()->str();
        // Strings compare bytewise with std::string::compare, charged by the shorter length.
        charge(textSteps(x.size() < y.size() ? x.size() : y.size()));
        int c = x.compare(y);
        return orEqual ? c <= 0 : c < 0;
    }
    // Any other pair, such as a string with a number, raises Operand.
    raise(err::Operand, describe(a) + " と " + describe(b) + " は比較できない");
}

// kind: 0 <, 1 <=, 2 >, 3 >=, 4 ==, 5 !=.
bool VM::compare(int kind, const Value& a, const Value& b) {
    // Two ints take the branchless path. Otherwise > becomes < with the operands swapped, and !=
    // becomes the negation of equal.
    if (a.isInt() && b.isInt()) return holds(kind, a.asInt(), b.asInt());
    switch (kind) {
    case 0:
        return less(a, b, false);
    case 1:
        return less(a, b, true);
    case 2:
        return less(b, a, false);
    case 3:
        return less(b, a, true);
    case 4:
        return equal(a, b);
    default:
        return !equal(a, b);
    }
}

bool VM::equal(const Value& a, const Value& b) {
    // The same object is equal at once, and the text is charged only when both lengths match.
    if (a.isString() && b.isString()) {
        if (a.asObject() == b.asObject()) return true;
        std::size_t n = a.as<String>()->str().size();
        if (n == b.as<String>()->str().size()) charge(textSteps(n));
    }
    // equals decides for every pair, strings included.
    return a.equals(b);
}

Value VM::binary(Op op, const Value& a, const Value& b) {
    // Cat works on any values. Two strings are joined directly and anything else goes through
    // toString; the length cap is checked before the result string object is made.
    if (op == Op::Cat) {
        std::string s;
        if (a.isString() && b.isString()) {
            const std::string& x = a.as<String>()->str();
            const std::string& y = b.as<String>()->str();
            // Checked before reserving, so an oversized result is refused before any allocation.
            if (x.size() + y.size() > MaxStringLength) raise(err::Overflow, "文字列が長すぎる");
            charge(ObjectSteps + textSteps(x.size() + y.size()));
            s.reserve(x.size() + y.size());
            s += x;
            s += y;
            return env_.adoptString(std::move(s));
        }
        // toString may run script code through a to_s.
        s = toString(a);
        s += toString(b);
        if (s.size() > MaxStringLength) raise(err::Overflow, "文字列が長すぎる");
        charge(ObjectSteps + textSteps(s.size()));
        return env_.adoptString(std::move(s));
    }
    if (a.isInt() && b.isInt()) {
        // Add, Sub and Mul run in unsigned arithmetic, so overflow wraps: 2147483647 + 1 gives
        // -2147483648.
        std::int32_t x = a.asInt(), y = b.asInt();
        auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
        switch (op) {
        case Op::Add:
            return Value::integer(static_cast<std::int32_t>(ux + uy));
        case Op::Sub:
            return Value::integer(static_cast<std::int32_t>(ux - uy));
        case Op::Mul:
            return Value::integer(static_cast<std::int32_t>(ux * uy));
        case Op::Div:
        case Op::Mod:
            if (y == 0) raise(err::ZeroDivision, "0で割った");
            // The one quotient outside the int range, INT_MIN / -1, raises instead of wrapping,
            // and INT_MIN % -1 is refused with it.
            if (x == INT_MIN && y == -1) raise(err::Overflow, "整数の範囲を超えた");
            return Value::integer(op == Op::Div ? x / y : x % y);
        case Op::BitAnd:
            return Value::integer(x & y);
        case Op::BitOr:
            return Value::integer(x | y);
        case Op::BitXor:
            return Value::integer(x ^ y);
        case Op::Shl:
            // Shift counts use their low five bits: 1 << 33 shifts by 1 and gives 2.
            return Value::integer(static_cast<std::int32_t>(ux << (uy & 31)));
        case Op::Shr:
            return Value::integer(x >> (uy & 31));
        case Op::Ushr:
            // Ushr shifts in zeros: -1 >>> 28 gives 15.
            return Value::integer(static_cast<std::int32_t>(ux >> (uy & 31)));
        default:
            break;
        }
    } else if (a.isNumber() && b.isNumber()) {
        // With mixed int and float operands, both are converted to float.
        float x = a.toFloat(), y = b.toFloat();
        switch (op) {
        case Op::Add:
            return Value::real(x + y);
        case Op::Sub:
            return Value::real(x - y);
        case Op::Mul:
            return Value::real(x * y);
        case Op::Div:
            // Float division by zero raises, like the int case, rather than giving an infinity.
            if (y == 0) raise(err::ZeroDivision, "0で割った");
            return Value::real(x / y);
        case Op::Mod:
            if (y == 0) raise(err::ZeroDivision, "0で割った");
            // Float Mod uses std::fmod, whose result takes the sign of x.
            return Value::real(std::fmod(x, y));
        default:
            break;
        }
    }
    // Indexed by op minus Op::Add, so the table follows the operators' order from Add. An op
    // outside it prints as a question mark.
    static const char* const names[] = {"+", "-", "*", "/",  "%",  "~",
                                        "&", "|", "^", "<<", ">>", ">>>"};
    auto i = static_cast<std::size_t>(op) - static_cast<std::size_t>(Op::Add);
    raise(err::Operand,
          describe(a) + " " + (i < 12 ? names[i] : "?") + " " + describe(b) + " は計算できない");
}

// The array element an index names, counted from the back when negative.
Value& VM::element(const Value& array, const Value& key) {
    // A non-int key raises. normalize maps a negative index from the back, and answers false when
    // the index still falls outside.
    if (!key.isInt()) raise(err::ArgumentType, "配列の添字が整数ではない");
    Array* a = array.as<Array>();
    std::size_t i;
    if (!a->normalize(key.asInt(), i))
        raise(err::Index, "配列の範囲外(" + std::to_string(key.asInt()) + ")");
    return a->items()[i];
}

Value VM::index(const Value& obj, const Value& key) {
    if (obj.is(ObjType::Array)) {
        std::size_t i;
        // Only past the end: a negative index out of range is the script's error.
        if (listEnd_.frames == frames_.size() && key.isInt() && key.asInt() >= 0 &&
            !obj.as<Array>()->normalize(key.asInt(), i)) {
            // A look at each element's kind: a step for eight.
            const auto& items = obj.as<Array>()->items();
            std::size_t n = 0;
            while (n < items.size() && items[n].isString()) ++n;
            charge(n / NamesPerStep);
            // Set only when the whole array is strings. execute reads and clears the flag when the
            // Index error raised by element below arrives.
            listEndRaising_ = n == items.size();
        }
        return element(obj, key);
    }
    if (obj.is(ObjType::Map)) {
        Value* v = obj.as<Map>()->find(key);
        // A key the map lacks reads as undefined, not as an error.
        return v ? *v : Value::undefined();
    }
    raise(err::Operand, describe(obj) + " は添字を取れない");
}

void VM::setIndex(const Value& obj, const Value& key, const Value& v) {
    if (obj.is(ObjType::Array)) {
        // Arrays store through element, so an out-of-range index raises rather than growing the
        // array.
        element(obj, key) = v;
        return;
    }
    if (obj.is(ObjType::Map)) {
        // Maps add or replace the entry for the key.
        obj.as<Map>()->set(key, v);
        return;
    }
    raise(err::Operand, describe(obj) + " は添字を取れない");
}

// Runs instructions until the frame count returns to stopFrame. The current frame, pc, locals
// base, operand top, constants and code are kept in locals. SYNC writes sp back to sp_ before
// anything that may raise, allocate or call out, and LOAD reloads them all after frames change.
void VM::dispatch(std::size_t stopFrame) {
    Frame* f;
    const Instr* pc;
    Value* base;
    Value* sp;
    Value* consts;
    const Instr* code;
// Re-reads the innermost frame after a push, a pop, a resume, a suspend or a caught throw.
#define LOAD()                                                                                     \
    do {                                                                                           \
        f = &frames_.back();                                                                       \
        pc = f->pc;                                                                                \
        base = stack_.data() + f->base;                                                            \
        sp = stack_.data() + sp_;                                                                  \
        consts = f->fn->proto->consts.data();                                                      \
        code = f->fn->proto->code.data();                                                          \
    } while (0)
// Taking a jump; a backward one uses up a step of the budget, and one more for each
// InstrsPerStep instructions it goes back over.
#define JUMP()                                                                                     \
    do {                                                                                           \
        pc = code + ip->b;                                                                         \
        if (pc <= ip) step(1 + static_cast<std::size_t>(ip - pc) / InstrsPerStep);                \
    } while (0)
// sp_ is what errors, nested calls and unwinding see, so an instruction that may leave dispatch
// must write it first.
#define SYNC() (sp_ = static_cast<std::size_t>(sp - stack_.data()))
    LOAD();
#if defined(__GNUC__)
// Threaded dispatch: every hot instruction jumps straight to the next one's code.
#define XTAL_OP_LABEL(name) &&L_##name,
    // One label per opcode, in XTAL_OPS order, indexed by the opcode's value.
    static void* const labels[] = {XTAL_OPS(XTAL_OP_LABEL)};
#undef XTAL_OP_LABEL
// The pc stored in the frame is the one after the instruction; place and where step back one to
// find its line.
#define NEXT()                                                                                     \
    do {                                                                                           \
        ip = pc++;                                                                                 \
        f->pc = pc;                                                                                \
        goto* labels[static_cast<int>(ip->op)];                                                    \
    } while (0)
#define CASE(x)                                                                                    \
    case Op::x:                                                                                    \
        L_##x:
#else
#define NEXT() break
#define CASE(x) case Op::x:
#endif
    // Cases that end with break come back here and dispatch the next instruction the same way.
    const Instr* ip;
    for (;;) {
        ip = pc++;
        f->pc = pc;
#if defined(__GNUC__)
        goto* labels[static_cast<int>(ip->op)];
#endif
        switch (ip->op) {
            CASE(Nop) break;
            // Slots above sp are cleared as values leave them. That is why initInt and initCopy
            // can write a fresh slot without releasing anything.
            CASE(PushNull)* sp++ = Value();
            break;
            CASE(PushUndefined)* sp++ = Value::undefined();
            break;
            CASE(PushTrue)* sp++ = Value::boolean(true);
            break;
            CASE(PushFalse)* sp++ = Value::boolean(false);
            break;
            CASE(PushInt)(sp++)->initInt(ip->b);
            NEXT();
            CASE(PushConst)(sp++)->initCopy(consts[ip->b]);
            NEXT();
            // this of the current frame: the receiver for a method, the captured self otherwise.
            CASE(PushThis)* sp++ = f->self;
            break;
            // Popping resets the slot, so the value above the new top is released at once.
            CASE(Pop)* --sp = Value();
            break;
            CASE(Dup) sp[0] = sp[-1];
            ++sp;
            break;
            CASE(Dup2) sp[0] = sp[-2];
            sp[1] = sp[-1];
            sp += 2;
            break;
            // Copies a local straight into another when the next slot is a plain StoreLocal;
            // otherwise it acts as LoadLocal.
            CASE(LoadLocalStore) {
                // The StoreLocal after it stays an instruction (a jump may land on it, and a
                // capture makes it a StoreCell): skipped once its work is done.
                const Instr& store = ip[1];
                if (store.op == Op::StoreLocal) {
                    base[store.b] = base[ip->b];
                    ++pc;
                    NEXT();
                }
            }
            [[fallthrough]];
            CASE(LoadLocal)(sp++)->initCopy(base[ip->b]);
            NEXT();
            CASE(StoreLocal) base[ip->b] = std::move(*--sp);
            NEXT();
            // A local captured by a closure holds a Cell, so reads and writes go through the
            // cell's value.
            CASE(LoadCell)* sp++ = base[ip->b].as<Cell>()->value;
            break;
            CASE(StoreCell) base[ip->b].as<Cell>()->value = std::move(*--sp);
            break;
            // The initial value is popped into a new cell, which the local then holds; made
            // charges for the object.
            CASE(NewCell) {
                made(1);
                Cell* c = env_.heap().make<Cell>(std::move(*--sp));
                base[ip->b] = Value::object(c);
                break;
            }
            // A parameter that a closure captures is moved into a cell in its own slot.
            CASE(BoxParam) {
                made(1);
                Cell* c = env_.heap().make<Cell>(std::move(base[ip->b]));
                base[ip->b] = Value::object(c);
                break;
            }
            // Upvalues are cells the closure took when it was made, indexed by capture position.
            CASE(LoadUpval)* sp++ = f->fn->cells[static_cast<std::size_t>(ip->b)].as<Cell>()->value;
            break;
            CASE(StoreUpval)
            f->fn->cells[static_cast<std::size_t>(ip->b)].as<Cell>()->value = std::move(*--sp);
            break;
            // cache tells how the name was resolved: above zero, a top-level slot plus one; below
            // zero, a global's cache; zero, not resolved yet. Example: cache 3 reads slot 2.
            CASE(LoadName) {
                Code* top = f->fn->code.as<Code>();
                if (ip->cache > 0) {
                    (sp++)->initCopy(top->slot(ip->cache - 1));
                    NEXT();
                }
                if (ip->cache < 0) {
                    // A global found before: good while no class and no top-level scope
                    // gained or changed a name since.
                    const MemberCache& c =
                        f->fn->proto->memberCaches[static_cast<std::size_t>(-ip->cache - 1)];
                    // A cache stamped with an older epoch falls through to a fresh resolution.
                    if (c.epoch == Class::epoch) {
                        (sp++)->initCopy(*c.ways[0].member);
                        NEXT();
                    }
                }
                auto sym = static_cast<Symbol>(ip->b);
                // A top-level name wins over a global of the same name, and once found its slot is
                // fixed in cache.
                int slot = top->slotOf(sym);
                if (slot >= 0) {
                    ip->cache = slot + 1;
                    *sp++ = top->slot(slot);
                    break;
                }
                // The global's pointer is cached. A name found nowhere raises UndefinedName.
                const Value* g = env_.findGlobal(sym);
                if (!g) raise(err::UndefinedName, "未定義の名前 " + env_.symbolName(sym));
                *sp++ = *g;
                cacheGlobal(*f->fn->proto, *ip, g);
                break;
            }
            // Only top-level names can be assigned here; a global or an unknown name raises
            // UndefinedName.
            CASE(StoreName) {
                Code* top = f->fn->code.as<Code>();
                int slot = ip->cache - 1;
                if (slot < 0) {
                    auto sym = static_cast<Symbol>(ip->b);
                    slot = top->slotOf(sym);
                    if (slot < 0)
                        raise(err::UndefinedName,
                              "未定義の名前 " + env_.symbolName(sym) + " への代入");
                    ip->cache = slot + 1;
                }
                top->slot(slot) = std::move(*--sp);
                break;
            }
            // Adds or replaces a top-level name of the code object with the popped value.
            CASE(DefineTop) {
                Value v = std::move(*--sp);
                f->fn->code.as<Code>()->define(static_cast<Symbol>(ip->b), std::move(v));
                break;
            }
            CASE(LoadIVar) CASE(StoreIVar) {
                auto sym = static_cast<Symbol>(ip->b);
                // Needs an Instance or an Exception as this; anything else raises before a slot is
                // looked up.
                if (!f->self.is(ObjType::Instance) && !f->self.is(ObjType::Exception))
                    raise(err::InstanceVariable, "インスタンスの外でインスタンス変数 " +
                                                     env_.symbolName(sym) + " を使った");
                Instance* inst = f->self.as<Instance>();
                const MemberCache::Way* hit = cacheHit(*f->fn->proto, *ip, inst->cls());
                // The cache is tried inline first, and ivarSlot fills it on a miss.
                int slot = hit ? hit->slot : ivarSlot(*f->fn->proto, *ip, inst->cls(), sym);
                if (slot < 0)
                    raise(err::InstanceVariable,
                          "インスタンス変数 " + env_.symbolName(sym) + " がない");
                auto& ivars = inst->ivars();
                // A class that gained variables after the instance was made.
                if (static_cast<std::size_t>(slot) >= ivars.size()) {
                    ivars.resize(inst->cls()->ivarCount());
                    inst->recount();
                }
                Value& iv = ivars[static_cast<std::size_t>(slot)];
                if (ip->op == Op::LoadIVar)
                    *sp++ = iv;
                else
                    iv = std::move(*--sp);
                break;
            }
            CASE(GetMember) {
                auto sym = static_cast<Symbol>(ip->b);
                // Uncached: the value on top is replaced by its member, looked up with binders.
                const Value* m = findMember(sp[-1], sym);
                if (!m)
                    raise(err::NoMember,
                          describe(sp[-1]) + " にメンバ " + env_.symbolName(sym) + " がない");
                sp[-1] = Value(*m);
                break;
            }
            CASE(GetProp) CASE(CallMethod) CASE(CallMethodNamed) CASE(SetProp) {
                auto sym = static_cast<Symbol>(ip->b);
                // GetProp carries no arguments and SetProp one, the value; the call forms take
                // their count from a. The receiver sits below them.
                int argc = ip->op == Op::GetProp ? 0 : ip->op == Op::SetProp ? 1 : ip->a;
                Value* obj = sp - argc - 1;
                const Value* m;
                // An instance's, an array's or a map's class without a call: their methods
                // are their class's members alone.
                const void* cls = !obj->isObject()                ? nullptr
                                  : obj->is(ObjType::Instance)     ? obj->as<Instance>()->cls()
                                  : obj->is(ObjType::Array)        ? env_.classArray.asObject()
                                  : obj->is(ObjType::Map)          ? env_.classMap.asObject()
                                                                   : nullptr;
                // Named calls never use the cache; the other forms try it inline before the
                // general cachedMember.
                const MemberCache::Way* hit = ip->op != Op::CallMethodNamed && cls
                                                  ? cacheHit(*f->fn->proto, *ip, cls)
                                                  : nullptr;
                if (hit)
                    m = hit->member;
                else if (ip->op != Op::CallMethodNamed)
                    m = cachedMember(*f->fn->proto, *ip, *obj, sym);
                else
                    m = findMember(*obj, sym);
                if (!m)
                    raise(err::NoMember,
                          describe(*obj) + " にメンバ " + env_.symbolName(sym) + " がない");
                // The receiver moves out of its slot to become this, and the method takes its
                // place.
                if (ip->op == Op::CallMethod && m->is(ObjType::Closure)) {
                    // A script method: its frame straight away, as invoke would push it.
                    Value self = std::move(*obj);
                    *obj = *m;
                    SYNC();
                    pushFrame(obj->as<Closure>(), static_cast<std::size_t>(obj - stack_.data()),
                              static_cast<std::size_t>(argc), self, true, 0);
                    LOAD();
                    break;
                }
                // GetProp of a callable member goes on to invoke with no arguments, so a method
                // acts as a getter.
                if (ip->op == Op::GetProp && !isCallable(*m)) {
                    *obj = Value(*m);
                    break;
                }
                if (ip->op == Op::CallMethod && m->is(ObjType::NativeFunction)) {
                    // A plain native method: called in place, its receiver and arguments left
                    // on the stack until it returns.
                    auto* nf = m->as<NativeFunction>();
                    if (obj->is(ObjType::Array) && !nf->declared) {
                        // An array's own size, push_back and pop_back, as their natives do them
                        // (each returns what its native returns: the size, the array, the item).
                        auto* array = obj->as<Array>();
                        // These shortcuts apply only to undeclared natives that are the array's
                        // own functions, called with the exact argument count. Any other shape
                        // takes the general native call below.
                        if (nf->fn == env_.arraySizeFn && argc == 0) {
                            *obj = Value::integer(static_cast<std::int32_t>(array->size()));
                            NEXT();
                        }
                        if (nf->fn == env_.arrayPushBackFn && argc == 1) {
                            // push may grow the array, which can raise.
                            SYNC();
                            array->push(std::move(sp[-1]));
                            --sp;
                            NEXT();
                        }
                        // Only a non-empty array is popped here; popping an empty one goes to the
                        // native itself.
                        if (nf->fn == env_.arrayPopBackFn && argc == 0 && array->size() > 0) {
                            SYNC(); // giving room back can run out of memory
                            {
                                // Its own scope: the dispatch's jump never leaves a live Value.
                                auto& items = array->items();
                                Value v = std::move(items.back());
                                items.pop_back();
                                array->trim();
                                *obj = std::move(v);
                            }
                            NEXT();
                        }
                    }
                    if (obj->is(ObjType::Map) && !nf->declared && nf->fn == env_.mapEraseFn &&
                        argc == 1) {
                        // A map's own erase, as its native does it (the key charged first).
                        SYNC();
                        chargeKey(sp[-1]);
                        obj->as<Map>()->erase(sp[-1]);
                        (--sp)->reset();
                        NEXT();
                    }
                    // Covers calls the count check would accept. The native runs with the receiver
                    // and arguments still on the stack; they are then cleared, and its result
                    // takes the receiver's slot.
                    if (!nf->declared && argc >= nf->minArgs &&
                        (nf->maxArgs < 0 || argc <= nf->maxArgs) && !(nf->maxArgs == 0 && argc)) {
                        SYNC();
                        // The copy keeps the native function alive for the call even if the member
                        // table changes.
                        Value fn = *m;
                        Value r = callNative(nf, *obj, obj + 1, argc);
                        while (sp > obj + 1) (--sp)->reset();
                        *obj = std::move(r);
                        break;
                    }
                }
                // General path: the member takes the receiver's slot, and invoke handles natives,
                // classes, fibers and named arguments. SetProp discards the result.
                Value self = std::move(*obj);
                *obj = *m;
                std::size_t at = static_cast<std::size_t>(obj - stack_.data());
                SYNC();
                // Named method calls keep their packed names in the constant at cache.
                if (ip->op == Op::CallMethodNamed)
                    placeNamed(at, argc, consts[ip->cache].as<String>()->str());
                invoke(at, argc, self, true, ip->op == Op::SetProp ? Discard : 0);
                LOAD();
                break;
            }
            CASE(Call) CASE(CallNamed) CASE(CallScoped) {
                int argc = ip->a;
                Value* calleeAt = sp - argc - 1;
                // Plain calls of a closure skip invoke. Other callees, and named or scoped calls,
                // take the general path.
                if (ip->op == Op::Call && calleeAt->is(ObjType::Closure)) {
                    // A script function called plainly: its frame straight away, as invoke
                    // would push it.
                    SYNC();
                    pushFrame(calleeAt->as<Closure>(),
                              static_cast<std::size_t>(calleeAt - stack_.data()),
                              static_cast<std::size_t>(argc), Value(), false, 0);
                    LOAD();
                    break;
                }
                std::size_t at = static_cast<std::size_t>(calleeAt - stack_.data());
                Value self;
                bool selfGiven = false;
                // CallScoped looks a member up on the value in the callee slot, cached per class,
                // and calls it with the current this.
                if (ip->op == Op::CallScoped) {
                    auto sym = static_cast<Symbol>(ip->b);
                    const Value* m = scopedMember(*f->fn->proto, *ip, *calleeAt, sym);
                    if (!m)
                        raise(err::NoMember, describe(*calleeAt) + " にメンバ " +
                                                 env_.symbolName(sym) + " がない");
                    *calleeAt = Value(*m);
                    self = f->self;
                    selfGiven = true;
                }
                SYNC();
                if (ip->op == Op::CallNamed)
                    placeNamed(at, argc, consts[ip->b].as<String>()->str());
                invoke(at, argc, self, selfGiven);
                LOAD();
                break;
            }
            CASE(Index) {
                // Fast paths read an in-range array element or a map entry without syncing;
                // anything else goes through index, which may raise.
                if (sp[-1].isInt() && sp[-2].is(ObjType::Array)) {
                    auto& items = sp[-2].as<Array>()->items();
                    auto i = static_cast<std::size_t>(sp[-1].asInt());
                    if (i < items.size()) { // a negative index wraps past the size
                        Value v = items[i];
                        --sp;
                        sp[-1] = std::move(v);
                        break;
                    }
                } else if (sp[-2].is(ObjType::Map)) {
                    // A string key is charged before the look-up; other keys cost nothing here.
                    if (sp[-1].isString()) chargeKey(sp[-1]);
                    Value* found = sp[-2].as<Map>()->find(sp[-1]);
                    Value v = found ? *found : Value::undefined();
                    (--sp)->reset();
                    sp[-1] = std::move(v);
                    break;
                }
                SYNC();
                Value v = index(sp[-2], sp[-1]);
                sp[-1] = Value();
                sp[-2] = std::move(v);
                --sp;
                break;
            }
            CASE(SetIndex)
            if (sp[-3].is(ObjType::Map)) {
                // The stack holds the object, the key and the value, from the bottom up. A map
                // takes the value moved, and storeElement handles an in-range array element.
                if (sp[-2].isString()) chargeKey(sp[-2]);
                sp[-3].as<Map>()->set(sp[-2], std::move(sp[-1]));
            } else if (!storeElement(sp[-3], sp[-2], sp[-1])) {
                SYNC();
                setIndex(sp[-3], sp[-2], sp[-1]);
            }
            // All three slots are emptied, then popped.
            sp[-1].reset();
            sp[-2].reset();
            sp[-3].reset();
            sp -= 3;
            NEXT();
            CASE(IndexConst) {
                // The key is one of the function's constants.
                const Value& key = consts[ip->b];
                if (sp[-1].is(ObjType::Map)) {
                    chargeKey(key);
                    const Value* found = sp[-1].as<Map>()->find(key);
                    Value v = found ? *found : Value::undefined();
                    sp[-1] = std::move(v);
                    break;
                }
                SYNC();
                Value v = index(sp[-1], key);
                sp[-1] = std::move(v);
                break;
            }
            CASE(LocalIndexConst) {
                // Bit 0 of cache marks the local as a Cell, and pc skips the one unused slot after
                // the instruction.
                const Value& obj = ip->cache & 1 ? base[ip->a].as<Cell>()->value : base[ip->a];
                const Value& key = consts[ip->b];
                pc += 1;
                if (obj.is(ObjType::Map)) {
                    chargeKey(key);
                    const Value* found = obj.as<Map>()->find(key);
                    if (found)
                        (sp++)->initCopy(*found);
                    else
                        *sp++ = Value::undefined();
                    NEXT();
                }
                // Held on the stack while the general path runs, as the separate load had it.
                (sp++)->initCopy(obj);
                SYNC();
                Value v = index(sp[-1], key);
                // sp and base are re-read after the general path, as after every call out.
                sp = stack_.data() + sp_;
                base = stack_.data() + f->base;
                sp[-1] = std::move(v);
                break;
            }
            CASE(SetIndexConst) {
                const Value& key = consts[ip->b];
                if (sp[-2].is(ObjType::Map)) {
                    chargeKey(key);
                    sp[-2].as<Map>()->set(key, std::move(sp[-1]));
                } else {
                    SYNC();
                    setIndex(sp[-2], key, sp[-1]);
                }
                sp[-1] = Value();
                sp[-2] = Value();
                sp -= 2;
                break;
            }
            CASE(IndexLocalStore) {
                // A fused index whose result goes to the local named by the next slot's
                // StoreLocal. When that slot is no longer a StoreLocal, or the index needs the
                // general path, it runs as IndexLocal and the store runs on its own.
                const Instr& store = ip[1];
                if (store.op == Op::StoreLocal) {
                    const Value& obj = ip->cache & 1 ? base[ip->a].as<Cell>()->value : base[ip->a];
                    const Value& key = ip->cache & 2 ? base[ip->b].as<Cell>()->value : base[ip->b];
                    if (const Value* e = elementAt(obj, key)) {
                        base[store.b] = *e;
                        ++pc;
                        NEXT();
                    }
                    if (obj.is(ObjType::Map)) {
                        if (key.isString()) chargeKey(key);
                        const Value* found = obj.as<Map>()->find(key);
                        // The key or the map may be the local: found is read before the old
                        // value goes.
                        if (found)
                            base[store.b] = *found;
                        else
                            base[store.b] = Value::undefined();
                        ++pc;
                        NEXT();
                    }
                }
                goto indexLocal;
            }
            CASE(IndexLocal)
            indexLocal : {
                // Both operands are locals: bit 0 of cache marks the object's local as a cell, and
                // bit 1 the key's.
                const Value& obj = ip->cache & 1 ? base[ip->a].as<Cell>()->value : base[ip->a];
                const Value& key = ip->cache & 2 ? base[ip->b].as<Cell>()->value : base[ip->b];
                if (const Value* e = elementAt(obj, key)) {
                    (sp++)->initCopy(*e);
                    NEXT();
                }
                if (obj.is(ObjType::Map)) {
                    if (key.isString()) chargeKey(key);
                    const Value* found = obj.as<Map>()->find(key);
                    if (found)
                        (sp++)->initCopy(*found);
                    else
                        *sp++ = Value::undefined();
                    NEXT();
                }
                SYNC();
                // The general read is given copies of the two locals.
                Value v = index(Value(obj), Value(key));
                *sp++ = std::move(v);
                break;
            }
            CASE(EraseLocal) {
                // A fused m.erase(k): ip[3] is the call slot of the sequence, whose symbol names
                // the method. Bits 0 and 1 of cache are the cell flags of the map and the key.
                const Value& obj = ip->cache & 1 ? base[ip->a].as<Cell>()->value : base[ip->a];
                if (obj.is(ObjType::Map)) {
                    // The cache's bits from 2 up: the class epoch at which the call found the
                    // built-in erase for a map (an epoch past 2^30 never matches them, and is
                    // looked up every time).
                    bool builtIn = static_cast<std::uint32_t>(ip->cache) >> 2 == Class::epoch;
                    // The member is looked up through the call slot's cache, and the epoch
                    // recorded when it is the built-in erase; a script override leaves builtIn
                    // false. Example: epoch 5 with cell flag 2 stores 22, and 22 >> 2 = 5 matches
                    // later.
                    if (!builtIn) {
                        const Instr& call = ip[3];
                        const Value* m =
                            cachedMember(*f->fn->proto, call, obj, static_cast<Symbol>(call.b));
                        builtIn = m && m->is(ObjType::NativeFunction) &&
                                  m->as<NativeFunction>()->fn == env_.mapEraseFn;
                        if (builtIn)
                            ip->cache = (ip->cache & 3) | static_cast<std::int32_t>(
                                                             static_cast<std::uint32_t>(
                                                                 Class::epoch << 2));
                    }
                    // A non-map, or a map whose erase is not the built-in one, does nothing here,
                    // and the following instructions run as they stand.
                    if (builtIn) {
                        const Value& key =
                            ip->cache & 2 ? base[ip->b].as<Cell>()->value : base[ip->b];
                        if (key.isString()) chargeKey(key);
                        // `m.erase(k); m[k] = v;` with v a local or an int: one look-up when
                        // the map can do both at once (the store's key is charged nothing).
                        const Instr& load = ip[5];
                        const Instr& store = ip[6];
                        if ((load.op == Op::LoadLocalSetIndex || load.op == Op::PushInt) &&
                            store.op == Op::SetIndexLocal && store.a == ip->a && store.b == ip->b &&
                            store.cache == (ip->cache & 3) &&
                            (!key.isString() || textSteps(key.as<String>()->str().size()) == 0) &&
                            obj.as<Map>()->storeAgain(key, load.op == Op::PushInt
                                                               ? Value::integer(load.b)
                                                               : base[load.b])) {
                            // Six slots are skipped because both the erase and the following store
                            // are done.
                            pc += 6;
                            NEXT();
                        }
                        // Erase alone: the four slots of the call sequence are skipped.
                        obj.as<Map>()->erase(key);
                        pc += 4;
                    }
                }
                NEXT();
            }
            // Skips two slots beyond what SetIndexLocal does, then performs the same store.
            CASE(AssignIndexLocal) pc += 2;
            [[fallthrough]];
            CASE(SetIndexLocal) {
                // The value is on the stack; the map, the key or both may be locals held through
                // cells.
                const Value& obj = ip->cache & 1 ? base[ip->a].as<Cell>()->value : base[ip->a];
                const Value& key = ip->cache & 2 ? base[ip->b].as<Cell>()->value : base[ip->b];
                if (obj.is(ObjType::Map)) {
                    if (key.isString()) chargeKey(key);
                    obj.as<Map>()->set(key, std::move(sp[-1]));
                } else if (!storeElement(obj, key, sp[-1])) {
                    SYNC();
                    setIndex(Value(obj), Value(key), sp[-1]);
                }
                (--sp)->reset();
                NEXT();
            }
            CASE(LoadLocalSetIndex) {
                // The value comes from a local, and the map and key from the SetIndexLocal slot
                // after this one.
                const Value& v = base[ip->b];
                const Instr& store = ip[1];
                const Value& obj =
                    store.cache & 1 ? base[store.a].as<Cell>()->value : base[store.a];
                const Value& key =
                    store.cache & 2 ? base[store.b].as<Cell>()->value : base[store.b];
                if (obj.is(ObjType::Map)) {
                    // At the store, so that what it raises has the store's line.
                    f->pc = ++pc;
                    if (key.isString()) chargeKey(key);
                    obj.as<Map>()->set(key, v);
                    NEXT();
                }
                // An in-range array element is stored in place and the store slot skipped.
                if (key.isInt() && obj.is(ObjType::Array)) {
                    auto& items = obj.as<Array>()->items();
                    auto i = static_cast<std::size_t>(key.asInt());
                    if (i < items.size()) { // a negative index wraps past the size
                        items[i] = v;
                        ++pc;
                        NEXT();
                    }
                }
                (sp++)->initCopy(v);
                // Otherwise the value is pushed, and the SetIndexLocal runs as its own
                // instruction.
                NEXT();
            }
            CASE(IndexLocalOp) {
                const Value& obj = ip->cache & 1 ? base[ip->a].as<Cell>()->value : base[ip->a];
                const Value& key = ip->cache & 2 ? base[ip->b].as<Cell>()->value : base[ip->b];
                // Reads the array element or the map entry, which is undefined when absent; other
                // objects go through index.
                const Value* e = elementAt(obj, key);
                if (!e && obj.is(ObjType::Map)) {
                    if (key.isString()) chargeKey(key);
                    e = obj.as<Map>()->find(key);
                    if (!e) {
                        *sp++ = Value::undefined();
                        NEXT();
                    }
                }
                if (!e) {
                    SYNC();
                    Value r = index(Value(obj), Value(key));
                    *sp++ = std::move(r);
                    break;
                }
                const Instr& next = ip[1];
                // When OpLocal follows, the element is applied to that local at once. Int addition
                // wraps, and other numbers go through numeric.
                if (next.op == Op::OpLocal) {
                    Value& v = base[next.b];
                    auto op = static_cast<Op>(next.a);
                    bool done;
                    if (v.isInt() && e->isInt() && op == Op::Add) {
                        v.initInt(
                            static_cast<std::int32_t>(static_cast<std::uint32_t>(v.asInt()) +
                                                      static_cast<std::uint32_t>(e->asInt())));
                        done = true;
                    } else {
                        done = numeric(op, v, *e);
                    }
                    // A pair numeric cannot handle leaves the element pushed for OpLocal to run on
                    // its own.
                    if (done) {
                        ++pc;
                        NEXT();
                    }
                }
                (sp++)->initCopy(*e);
                NEXT();
            }
            // Numbers in place (each operator's own copy of numeric); the rest, and every
            // error, through binary.
#define XTAL_NUMERIC(x)                                                                            \
    CASE(x) if (numeric(Op::x, sp[-2], sp[-1])) {                                                  \
        (--sp)->reset();                                                                           \
        NEXT();                                                                                    \
    }                                                                                              \
    goto general;
            // numeric works on sp[-2] in place and answers false for any pair it cannot handle,
            // such as a string. Those reach general with both operands still on the stack.
            XTAL_NUMERIC(Add)
            XTAL_NUMERIC(Sub)
            XTAL_NUMERIC(Mul)
            XTAL_NUMERIC(Div)
            XTAL_NUMERIC(Mod)
            XTAL_NUMERIC(BitAnd)
            XTAL_NUMERIC(BitOr)
            XTAL_NUMERIC(BitXor)
            XTAL_NUMERIC(Shl)
            XTAL_NUMERIC(Shr)
            XTAL_NUMERIC(Ushr)
#undef XTAL_NUMERIC
            CASE(Cat)
            general : {
                // Handles Cat and every operator numeric refused: binary gives the result or
                // raises.
                SYNC();
                Value r = binary(ip->op, sp[-2], sp[-1]);
                // toString may have run script code and moved the stack.
                sp = stack_.data() + sp_;
                base = stack_.data() + f->base;
                sp[-1] = Value();
                sp[-2] = std::move(r);
                --sp;
                break;
            }
            CASE(OpConst) {
                // The operator is held in pad and the constant index in b.
                auto op = static_cast<Op>(ip->pad);
                if (numeric(op, sp[-1], consts[ip->b])) NEXT();
                SYNC();
                Value r = binary(op, sp[-1], consts[ip->b]);
                sp = stack_.data() + sp_;
                base = stack_.data() + f->base;
                sp[-1] = std::move(r);
                break;
            }
            // The fused forms below jump over the unused slots after them (a fixed count for
            // each, so the next instruction is known without a load).
            CASE(LocalOpConst) {
                // A float constant with a numeric local is computed by floatOp without a push.
                // Other cases push the local and try numeric, then binary.
                const Value& v = (ip->cache & 1) ? base[ip->a].as<Cell>()->value : base[ip->a];
                const Value& k = consts[ip->b];
                auto op = static_cast<Op>(ip->pad);
                pc += 1;
                float r;
                if (k.isFloat() && v.isNumber() && floatOp(op, v.toFloat(), k.asFloat(), r)) {
                    (sp++)->initReal(r);
                    NEXT();
                }
                (sp++)->initCopy(v);
                if (numeric(op, sp[-1], k)) NEXT();
                SYNC();
                Value x = binary(op, sp[-1], consts[ip->b]);
                sp = stack_.data() + sp_;
                base = stack_.data() + f->base;
                sp[-1] = std::move(x);
                break;
            }
            // The result of an operator with a constant, stored to a local: on the stack while
            // it is made, as the separate instructions had it.
            CASE(LocalOpConstStore) {
                // The float case stores into the target and skips both extra slots. Otherwise the
                // local is pushed, and OpConstStore finishes with pc already one further.
                const Value& v = (ip->cache & 1) ? base[ip->a].as<Cell>()->value : base[ip->a];
                const Value& k = consts[ip->b];
                float r;
                if (k.isFloat() && v.isNumber() &&
                    floatOp(static_cast<Op>(ip->pad), v.toFloat(), k.asFloat(), r)) {
                    pc += 2;
                    setReal(storeTarget(base, *ip), r);
                    NEXT();
                }
                (sp++)->initCopy(v);
                pc += 1; // and one more below
            }
            [[fallthrough]];
            CASE(OpConstStore) {
                auto op = static_cast<Op>(ip->pad);
                pc += 1;
                float r;
                // Two floats skip numeric, and the stack copy is popped once the result is stored.
                if (sp[-1].isFloat() && consts[ip->b].isFloat() &&
                    floatOp(op, sp[-1].asFloat(), consts[ip->b].asFloat(), r)) {
                    // Two floats: the result straight into the local.
                    setReal(storeTarget(base, *ip), r);
                    (--sp)->reset();
                    NEXT();
                }
                if (!numeric(op, sp[-1], consts[ip->b])) {
                    SYNC();
                    Value x = binary(op, sp[-1], consts[ip->b]);
                    sp = stack_.data() + sp_;
                    base = stack_.data() + f->base;
                    sp[-1] = std::move(x);
                }
                // The result, made by numeric in place or by binary, goes to the target named by
                // cache.
                storeTarget(base, *ip) = std::move(*--sp);
                NEXT();
            }
            CASE(CmpLocalConst) {
                // pad holds the comparison kind in bits 0 to 2, whether to jump when it holds in
                // bit 3, and whether the local is a Cell in bit 4. The constant's index is in
                // cache.
                const Value& v = (ip->pad & 16) ? base[ip->a].as<Cell>()->value : base[ip->a];
                const Value& k = consts[ip->cache];
                bool r;
                if (v.isNumber() && k.isFloat()) {
                    float x = v.toFloat(), y = k.asFloat();
                    r = holds(ip->pad & 7, x, y);
                } else if ((ip->pad & 7) >= 4 && v.isString() && k.isString()) {
                    // As equal: the literal itself, else text of the same length, paid for.
                    const String& x = *v.as<String>();
                    const String& y = *k.as<String>();
                    std::size_t n = x.str().size();
                    bool same = &x == &y;
                    if (!same && n == y.str().size()) {
                        if (n >= TextBytesPerStep) charge(textSteps(n));
                        same = x.sameText(y);
                    }
                    // For kind 4 the result is same; for kind 5 it is the negation.
                    r = same == ((ip->pad & 7) == 4);
                } else {
                    r = compare(ip->pad & 7, v, k);
                }
                // When there is no jump, the two extra slots are skipped.
                if (r == ((ip->pad & 8) != 0))
                    JUMP();
                else
                    pc += 2;
                NEXT();
            }
            CASE(Same) CASE(NotSame) {
                // Strings compare by text through equal, and every other value by identity.
                bool same = sp[-2].isString() ? equal(sp[-2], sp[-1]) : sp[-2].identical(sp[-1]);
                sp[-1] = Value();
                sp[-2] = Value::boolean(ip->op == Op::Same ? same : !same);
                --sp;
                break;
            }
            CASE(JumpIfNotLt)
            CASE(JumpIfNotLe)
            CASE(JumpIfNotGt) CASE(JumpIfNotGe) CASE(JumpIfNotEq) CASE(JumpIfNotNe) {
                // Kinds follow the opcode order from JumpIfNotLt. Bit 3 of pad picks whether to
                // jump when the comparison holds or when it fails.
                int kind = static_cast<int>(ip->op) - static_cast<int>(Op::JumpIfNotLt);
                bool r;
                if (!numberHolds(kind, sp[-2], sp[-1], r)) {
                    SYNC();
                    r = compare(kind, sp[-2], sp[-1]);
                }
                // Both operands are popped and reset before any jump.
                sp -= 2;
                sp[0].reset();
                sp[1].reset();
                if (r == ((ip->pad & 8) != 0)) JUMP();
                NEXT();
            }
            CASE(CmpLocalInt) {
                const Value& v = (ip->pad & 16) ? base[ip->a].as<Cell>()->value : base[ip->a];
                bool r;
                // The int to compare with is stored in cache.
                if (v.isInt())
                    r = holds(ip->pad & 7, v.asInt(), static_cast<std::int32_t>(ip->cache));
                else
                    r = compare(ip->pad & 7, v, Value::integer(ip->cache));
                if (r == ((ip->pad & 8) != 0)) JUMP();
                NEXT();
            }
            CASE(CmpLocalLocal) {
                const Value& v = (ip->pad & 16) ? base[ip->a].as<Cell>()->value : base[ip->a];
                // The second local's index is in cache, and its Cell flag in bit 5 of pad.
                const Value& w =
                    (ip->pad & 32) ? base[ip->cache].as<Cell>()->value : base[ip->cache];
                int kind = ip->pad & 7;
                bool r;
                if (!numberHolds(kind, v, w, r)) {
                    SYNC();
                    r = compare(kind, v, w);
                }
                if (r == ((ip->pad & 8) != 0)) {
                    // Paid as the jump in the last of its slots.
                    pc = code + ip->b;
                    // Example: with the instruction at slot 10 and a target of 4, the distance is
                    // counted from 12, so it charges step(1 + 8 / InstrsPerStep).
                    if (pc <= ip + 2)
                        step(1 + static_cast<std::size_t>(ip + 2 - pc) / InstrsPerStep);
                } else {
                    pc += 2;
                }
                NEXT();
            }
            CASE(LocalCmp) {
                const Value& v = (ip->pad & 16) ? base[ip->a].as<Cell>()->value : base[ip->a];
                int kind = ip->pad & 7;
                bool r;
                // Bit 6 of pad selects an int constant in cache; otherwise cache names a second
                // local. The boolean is pushed and the two extra slots skipped.
                if (ip->pad & 64) {
                    if (v.isInt()) {
                        r = holds(kind, v.asInt(), static_cast<std::int32_t>(ip->cache));
                    } else {
                        SYNC();
                        r = compare(kind, v, Value::integer(ip->cache));
                    }
                } else {
                    const Value& w =
                        (ip->pad & 32) ? base[ip->cache].as<Cell>()->value : base[ip->cache];
                    if (!numberHolds(kind, v, w, r)) {
                        SYNC();
                        r = compare(kind, v, w);
                    }
                }
                (sp++)->initBool(r);
                pc += 2;
                NEXT();
            }
            // The assigning forms own two extra slots, which are skipped before the shared code.
            CASE(AssignOpLocal) CASE(AssignOpCell) pc += 2;
            [[fallthrough]];
            CASE(OpLocal) CASE(OpCell) {
                // The operator is in a and the local in b; for the cell forms the local holds a
                // Cell.
                bool cell = ip->op == Op::OpCell || ip->op == Op::AssignOpCell;
                Value& v = cell ? base[ip->b].as<Cell>()->value : base[ip->b];
                auto op = static_cast<Op>(ip->a);
                // Int Add and Sub wrap through unsigned arithmetic.
                if (v.isInt() && sp[-1].isInt() && (op == Op::Add || op == Op::Sub)) {
                    auto x = static_cast<std::uint32_t>(v.asInt()),
                         y = static_cast<std::uint32_t>(sp[-1].asInt());
                    v.initInt(static_cast<std::int32_t>(op == Op::Add ? x + y : x - y));
                    (--sp)->reset();
                    NEXT();
                }
                if (numeric(op, v, sp[-1])) {
                    (--sp)->reset();
                    NEXT();
                }
                // The concatenating assignment on a string that only this local holds appends in
                // place.
                if (op == Op::Cat && appendInPlace(v, sp[-1])) {
                    (--sp)->reset();
                    break;
                }
                SYNC();
                Value r = binary(op, v, sp[-1]);
                sp = stack_.data() + sp_;
                base = stack_.data() + f->base;
                (cell ? base[ip->b].as<Cell>()->value : base[ip->b]) = std::move(r);
                (--sp)->reset();
                break;
            }
            CASE(AssignOpLocalLocal) pc += 3;
            [[fallthrough]];
            CASE(OpLocalLocal) {
                // Computes v op= w for two locals, with the operator in pad and the cell flags in
                // bits 0 and 1 of cache.
                Value& v = (ip->cache & 1) ? base[ip->a].as<Cell>()->value : base[ip->a];
                const Value& w = (ip->cache & 2) ? base[ip->b].as<Cell>()->value : base[ip->b];
                auto op = static_cast<Op>(ip->pad);
                if (v.isInt() && w.isInt() && (op == Op::Add || op == Op::Sub)) {
                    auto x = static_cast<std::uint32_t>(v.asInt()),
                         y = static_cast<std::uint32_t>(w.asInt());
                    v.initInt(static_cast<std::int32_t>(op == Op::Add ? x + y : x - y));
                    NEXT();
                }
                if (numeric(op, v, w)) NEXT();
                if (op == Op::Cat && appendInPlace(v, w)) break;
                SYNC();
                Value r = binary(op, v, w);
                base = stack_.data() + f->base;
                sp = stack_.data() + sp_;
                ((ip->cache & 1) ? base[ip->a].as<Cell>()->value : base[ip->a]) = std::move(r);
                break;
            }
            // The two loads and the operator; a StoreLocal right after its slots takes a number
            // straight (the same store, one dispatch fewer).
            CASE(LocalLocalOp) {
                // Pushes v op w. A number result goes straight to a StoreLocal that follows the
                // two extra slots.
                const Value& v = (ip->cache & 1) ? base[ip->a].as<Cell>()->value : base[ip->a];
                const Value& w = (ip->cache & 2) ? base[ip->b].as<Cell>()->value : base[ip->b];
                auto op = static_cast<Op>(ip->pad);
                pc += 2;
                (sp++)->initCopy(v);
                if (numeric(op, sp[-1], w)) {
                    if (pc->op == Op::StoreLocal) {
                        base[pc->b] = std::move(*--sp);
                        ++pc;
                    }
                    NEXT();
                }
                (sp++)->initCopy(w);
                SYNC();
                Value r = binary(op, sp[-2], sp[-1]);
                sp = stack_.data() + sp_;
                base = stack_.data() + f->base;
                sp[-1] = Value();
                sp[-2] = std::move(r);
                --sp;
                break;
            }
            CASE(Lt) CASE(Le) CASE(Gt) CASE(Ge) CASE(Eq) CASE(Ne) {
                // Eq and Ne map to kinds 4 and 5; Lt to Ge map to 0 to 3 by their order from Lt.
                int kind = ip->op == Op::Eq   ? 4
                           : ip->op == Op::Ne ? 5
                                              : static_cast<int>(ip->op) - static_cast<int>(Op::Lt);
                bool r;
                if (numberHolds(kind, sp[-2], sp[-1], r)) {
                    sp[-2].initBool(r);
                    --sp;
                    NEXT();
                }
                SYNC();
                r = compare(kind, sp[-2], sp[-1]);
                sp[-1] = Value();
                sp[-2] = Value::boolean(r);
                --sp;
                break;
            }
            // Int negation through unsigned keeps INT_MIN as INT_MIN, and a float flips its sign;
            // anything else raises Operand.
            CASE(Neg)
            if (sp[-1].isInt())
                sp[-1].initInt(
                    static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(sp[-1].asInt())));
            else if (sp[-1].isFloat())
                sp[-1].initReal(-sp[-1].asFloat());
            else
                raise(err::Operand, "-" + describe(sp[-1]) + " は計算できない");
            NEXT();
            // Unary plus only checks that the operand is a number, and leaves it as it is.
            CASE(Pos)
            if (!sp[-1].isNumber()) raise(err::Operand, "+" + describe(sp[-1]) + " は計算できない");
            break;
            // Replaces the top with the negation of its truthiness, as a Bool.
            CASE(Not) sp[-1] = Value::boolean(!sp[-1].truthy());
            break;
            // Bit complement needs an int operand.
            CASE(BitNot)
            if (!sp[-1].isInt()) raise(err::Operand, "~" + describe(sp[-1]) + " は計算できない");
            sp[-1] = Value::integer(~sp[-1].asInt());
            break;
            CASE(IncLocal) CASE(IncCell) {
                // A nonzero a increments and a zero a decrements. Ints wrap; other values go
                // through binary.
                Value& v = ip->op == Op::IncLocal ? base[ip->b] : base[ip->b].as<Cell>()->value;
                if (v.isInt()) {
                    auto u = static_cast<std::uint32_t>(v.asInt());
                    v.initInt(static_cast<std::int32_t>(ip->a ? u + 1 : u - 1));
                    NEXT();
                } else {
                    SYNC();
                    Value r = binary(ip->a ? Op::Add : Op::Sub, v, Value::integer(1));
                    (ip->op == Op::IncLocal ? base[ip->b] : base[ip->b].as<Cell>()->value) =
                        std::move(r);
                }
                break;
            }
            // A fused increment and loop test. Example: i = 9 incremented to 10 against n = 10
            // with pad 8 fails 10 < 10, so the loop exits; starting from 8, it would jump back.
            CASE(IncLocalTest) {
                Value& v = base[ip->b];
                if (!v.isInt()) {
                    // The general increment; the comparison runs as its own instruction.
                    SYNC();
                    Value r = binary(ip->a ? Op::Add : Op::Sub, v, Value::integer(1));
                    base[ip->b] = std::move(r);
                    break;
                }
                auto u = static_cast<std::uint32_t>(v.asInt());
                std::int32_t x = static_cast<std::int32_t>(ip->a ? u + 1 : u - 1);
                v.initInt(x);
                // The increment's cache holds the steps the loop's backward jump costs.
                auto units = static_cast<std::size_t>(ip->cache);
                ip = pc++;
                f->pc = pc;
                // The test's slot holds the bound in cache.
                std::int32_t y = ip->cache;
                // A loop's usual test, `i < n` jumping back while it holds, without the table;
                // the jump's steps were counted when the loop was compiled.
                if ((ip->pad & 15) == 8 ? x < y
                                        : holds(ip->pad & 7, x, y) == ((ip->pad & 8) != 0)) {
                    pc = code + ip->b;
                    if (pc <= ip) step(units);
                }
                NEXT();
            }
            CASE(Jump) JUMP();
            NEXT();
            // Pops the condition and jumps when it is falsy.
            CASE(JumpIfFalse) if (!(*--sp).truthy()) JUMP();
            *sp = Value();
            break;
            CASE(JumpIfTrue) if ((*--sp).truthy()) JUMP();
            *sp = Value();
            break;
            // Pops the value and jumps unless it is undefined.
            CASE(JumpIfDefined) if (!(*--sp).isUndefined()) JUMP();
            *sp = Value();
            break;
            // Short-circuit: a falsy left value stays as the result when jumping; otherwise it is
            // popped and the right side is evaluated.
            CASE(AndJump) if (!sp[-1].truthy()) JUMP();
            else* --sp = Value();
            break;
            // The mirror of AndJump: a truthy value stays as the result.
            CASE(OrJump) if (sp[-1].truthy()) JUMP();
            else* --sp = Value();
            break;
            CASE(NewArray) {
                // A long literal comes in pieces; each later piece appends its n values to the
                // array sitting just below them.
                if (ip->pad) { // a later piece of a long literal
                    std::size_t n = ip->a;
                    Array* a = sp[-static_cast<std::ptrdiff_t>(n) - 1].as<Array>();
                    // The growth is admitted to the heap account before pushing.
                    a->admit(growthBytes(a->items(), n));
                    for (Value* p = sp - n; p < sp; ++p) a->items().push_back(std::move(*p));
                    a->recount();
                    sp -= n;
                    break;
                }
                // The first piece makes the array with room for its n values, moved off the stack
                // in order.
                made(1);
                Array* a = env_.heap().make<Array>();
                Value v = Value::object(a);
                std::size_t n = ip->a;
                a->admit(n * sizeof(Value));
                a->items().reserve(n);
                for (Value* p = sp - n; p < sp; ++p) a->items().push_back(std::move(*p));
                a->recount();
                sp -= n;
                *sp++ = std::move(v);
                break;
            }
            CASE(NewMap) {
                // Later map pieces set their n key-value pairs into the map below them.
                if (ip->pad) { // a later piece of a long literal
                    std::size_t n = ip->a;
                    made(0, n);
                    Map* m = sp[-2 * static_cast<std::ptrdiff_t>(n) - 1].as<Map>();
                    // Each key is charged and the pair set, then the key's slot is emptied.
                    for (Value* p = sp - 2 * n; p < sp; p += 2) {
                        chargeKey(p[0]);
                        m->set(p[0], std::move(p[1]));
                        p[0] = Value();
                    }
                    sp -= 2 * n;
                    break;
                }
                std::size_t n = ip->a;
                // Each entry placed pays a step beside its two pushes.
                made(1, n);
                Map* m = env_.heap().make<Map>();
                Value v = Value::object(m);
                for (Value* p = sp - 2 * n; p < sp; p += 2) {
                    chargeKey(p[0]);
                    m->set(p[0], std::move(p[1]));
                    p[0] = Value();
                }
                sp -= 2 * n;
                *sp++ = std::move(v);
                break;
            }
            CASE(Closure) {
                Code* top = f->fn->code.as<Code>();
                // The prototype comes from the code object's list, at index b.
                Proto* p = top->protos()[static_cast<std::size_t>(ip->b)].get();
                // A step for each cell it takes a reference to (and drops again).
                made(p->isFiber ? 2 : 1, p->captures.size());
                Closure* c = env_.heap().make<Closure>(f->fn->code, p);
                Value v = Value::object(c);
                c->admit(p->captures.size() * sizeof(Value) + Heap::AllocationOverhead);
                c->cells.reserve(p->captures.size());
                c->recount();
                // A capture from a local copies that local's value, which is the Cell of a
                // captured variable; otherwise it copies one of the enclosing closure's cells.
                for (const Capture& cap : p->captures)
                    c->cells.push_back(cap.fromLocal ? base[cap.index] : f->fn->cells[cap.index]);
                // Functions that are not methods keep the enclosing this; methods get theirs at
                // each call.
                if (!p->isMethod) c->self = f->self;
                // A fiber function is wrapped, so the value pushed is the Fiber, not the closure.
                if (p->isFiber) v = Value::object(env_.heap().make<Fiber>(std::move(v)));
                *sp++ = std::move(v);
                break;
            }
            CASE(MakeFormat) {
                // Replaces the top value with the format env_ makes from it.
                made(1);
                Value fmt = env_.makeFormat(sp[-1]);
                sp[-1] = std::move(fmt);
                break;
            }
            CASE(NewClass) {
                std::size_t n = ip->a;
                // Every base is checked before the class is made, so a non-class base raises with
                // nothing built.
                for (Value* p = sp - n; p < sp; ++p)
                    if (!p->is(ObjType::Class))
                        raise(err::ArgumentType,
                              describe(*p) + " はクラスではないので継承できない");
                made(1);
                Value cls = env_.makeClass(consts[ip->b].as<String>()->str());
                for (Value* p = sp - n; p < sp; ++p) {
                    // Each class the base brings is looked for among those already there.
                    const Class* b = p->as<Class>();
                    const Class* c = cls.as<Class>();
                    // Charged before each inherit: one step, one per inherited variable, and the
                    // ancestor comparisons divided by NamesPerStep.
                    step(1 + b->ivarCount() + (b->ancestors().size() + 1) *
                                 (c->ancestors().size() + b->ancestors().size() + 1) /
                                 NamesPerStep);
                    // inherit answers false when the hierarchy would grow too deep.
                    if (!cls.as<Class>()->inherit(*p)) raise(err::ArgumentType, "継承が深すぎる");
                    *p = Value();
                }
                sp -= n;
                *sp++ = std::move(cls);
                break;
            }
            CASE(ClassMember) {
                Value v = std::move(*--sp);
                // The value is popped and defined in the class below it, which stays on the stack.
                sp[-1].as<Class>()->define(static_cast<Symbol>(ip->b), std::move(v));
                break;
            }
            CASE(ClassIVar) sp[-1].as<Class>()->addIVar(static_cast<Symbol>(ip->b));
            break;
            CASE(ClassInit) {
                Value v = std::move(*--sp);
                // Sets the class's instance-variable initializer, which initialize runs at
                // construction.
                sp[-1].as<Class>()->initializer = std::move(v);
                break;
            }
            CASE(Return) {
                // Handlers this frame opened and did not close are dropped first.
                Value result = std::move(*--sp);
                std::size_t fi = frames_.size() - 1;
                while (!handlers_.empty() && handlers_.back().frame == fi) handlers_.pop_back();
                std::uint8_t flags = f->flags;
                // A frame entered for initialize returns the new instance.
                if (flags & Construct) result = f->self;
                // Returning from a fiber's first frame finishes the fiber and records the line it
                // returned from.
                if (flags & FiberBase) {
                    Fiber* done = running_.back();
                    done->state = Fiber::State::Done;
                    const auto& lines = f->fn->proto->lines;
                    const auto at = static_cast<std::size_t>(ip - code);
                    done->returnLine = at < lines.size() ? lines[at] : 0;
                    running_.pop_back();
                }
                // The callee slot and everything above it are cleared, and the result takes the
                // callee slot unless the call discards it.
                Value* callee = base - 1;
                for (Value* p = callee; p < sp; ++p) *p = Value();
                sp = callee;
                if (!(flags & Discard)) *sp++ = std::move(result);
                frames_.pop_back();
                SYNC();
                // When the outermost frame of this dispatch returns, control goes back to execute.
                if (frames_.size() == stopFrame) return;
                LOAD();
                break;
            }
            // Records the frame, the stack height and the handler's target; catchThrown unwinds to
            // these.
            CASE(Try)
            handlers_.push_back(Handler{frames_.size() - 1,
                                        static_cast<std::size_t>(sp - stack_.data()),
                                        static_cast<std::size_t>(ip->b)});
            break;
            // Leaving a try block normally drops its handler.
            CASE(EndTry) handlers_.pop_back();
            break;
            CASE(Throw) {
                // sp_ is written before the pop and again after, so catchThrown sees the stack
                // without the thrown value.
                SYNC();
                Value v = std::move(*--sp);
                SYNC();
                // Caught in a frame of this dispatch: unwound here, without a native throw.
                if (!catchThrown(stopFrame, v)) throw ScriptThrow{std::move(v)};
                LOAD();
                break;
            }
            CASE(IterStart) {
                // Only arrays, maps and fibers can be iterated; the source is replaced by an
                // Iterator wrapping it.
                const Value& v = sp[-1];
                if (!v.is(ObjType::Array) && !v.is(ObjType::Map) && !v.is(ObjType::Fiber))
                    raise(err::Operand, describe(v) + " は反復できない");
                Value it = Value::object(env_.heap().make<Iterator>(std::move(sp[-1])));
                sp[-1] = std::move(it);
                break;
            }
            CASE(IterNext) {
                Value itv = std::move(*--sp);
                auto* it = itv.as<Iterator>();
                // want is the number of loop variables the statement takes.
                std::size_t want = ip->a;
                Value got[2];
                std::size_t have = 0;
                const Value& src = it->source;
                if (src.is(ObjType::Array)) {
                    auto& items = src.as<Array>()->items();
                    // An array gives one value per step, read at the iterator's position.
                    if (it->pos < items.size()) got[have++] = items[it->pos++];
                } else if (src.is(ObjType::Map)) {
                    // A map gives a key and a value per step, through the iterator's walk.
                    if (const Map::Entry* e = src.as<Map>()->step(it->walk)) {
                        got[have++] = e->first;
                        got[have++] = e->second;
                    }
                } else if (src.as<Fiber>()->alive()) {
                    // A live fiber is called once. A value it returns as it finishes ends the loop
                    // instead of being taken.
                    SYNC();
                    Value fiber = src;
                    Value r = call(fiber, Value(), nullptr, 0);
                    if (fiber.as<Fiber>()->alive()) got[have++] = std::move(r);
                }
                // When the source is exhausted, control jumps to the loop's end.
                if (have == 0) {
                    JUMP();
                    break; // not NEXT(): a computed goto would skip the locals' destructors
                }
                // Example: a map iterated with one variable gives only its keys, and an array
                // iterated with two gives the element and undefined.
                for (std::size_t i = 0; i < want; ++i)
                    *sp++ = i < have ? std::move(got[i]) : Value::undefined();
                break;
            }
            CASE(Yield) {
                // Yield needs a running fiber whose first frame is within this dispatch.
                if (running_.empty()) raise(err::Yield, "ファイバーの外でyieldした");
                if (running_.back()->baseFrame < stopFrame)
                    raise(err::Yield, "ネイティブ関数の呼び出しをまたいでyieldした");
                Value v = std::move(*--sp);
                SYNC();
                suspend(std::move(v));
                // When the fiber's frames were this dispatch's only ones, control goes back to
                // execute.
                if (frames_.size() == stopFrame) return;
                LOAD();
                break;
            }
        }
    }
#undef LOAD
#undef SYNC
#undef NEXT
#undef CASE
#undef JUMP
}

} // namespace xtal
