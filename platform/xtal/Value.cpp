#include "platform/xtal/Value.h"

#include "platform/xtal/String.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace xtal {

Object::~Object() = default;

// Frees iteratively: an object whose destructor drops the last reference to another only
// queues it, so long chains never deepen the native stack. The queue runs through the objects'
// own links (taken off the heap's list first), so freeing allocates nothing, even when memory
// has run out.
void Object::destroy(Object* o) {
    thread_local Object* pending = nullptr;
    thread_local bool active = false;
    // A script-made native object is ended by the collector, not by its last release.
    if (o->type_ == ObjType::Native && o->prev_) return;
    if (o->prev_) Heap::unlink(o);
    o->next_ = pending;
    pending = o;
    if (active) return;
    active = true;
    while (pending) {
        Object* x = pending;
        pending = x->next_;
        x->next_ = nullptr;
        delete x;
    }
    active = false;
}

void Object::admit(std::size_t more) const {
    if (heap_ && heap_->bytes_ + more > heap_->limit_) throw HeapFull();
}

void Object::recount() {
    std::size_t now = heldBytes();
    if (now > UINT32_MAX) now = UINT32_MAX;
    if (heap_) heap_->bytes_ = heap_->bytes_ - counted_ + now;
    counted_ = static_cast<std::uint32_t>(now);
}

void Object::pay(std::size_t units) const {
    if (units && heap_ && heap_->payer_) heap_->payer_(heap_->payerData_, units);
}

Heap::Heap() {
    BlockPool::arm();
    head_.prev_ = &head_;
    head_.next_ = &head_;
    head_.retain();
}

void Heap::link(Object* o, std::size_t size) {
    std::size_t held = o->heldBytes();
    if (held > UINT32_MAX) held = UINT32_MAX;
    if (bytes_ + size + held > limit_) {
        delete o;
        throw HeapFull();
    }
    o->size_ = static_cast<std::uint16_t>(size);
    o->counted_ = static_cast<std::uint32_t>(held);
    bytes_ += size + held;
    o->heap_ = this;
    o->next_ = head_.next_;
    o->prev_ = &head_;
    head_.next_->prev_ = o;
    head_.next_ = o;
    ++madeSinceCollect_;
}

void Heap::unlink(Object* o) {
    o->prev_->next_ = o->next_;
    o->next_->prev_ = o->prev_;
    o->prev_ = nullptr;
    if (o->heap_) o->heap_->bytes_ -= o->size_ + o->counted_;
    o->heap_ = nullptr;
}

std::size_t Heap::liveCount() const {
    std::size_t n = 0;
    for (const Object* o = head_.next_; o != &head_; o = o->next_) ++n;
    return n;
}

std::size_t Heap::collect() {
    // References from inside the heap are taken off each count: what is left came from
    // outside, and those objects are the roots.
    // Each count starts from the object's references when the walk or a reference first meets
    // it (one walk fewer over objects that are mostly cold).
    struct Unref final : Tracer {
        void visit(Object* o) override {
            if (o->mark_ != Object::Counted) {
                o->gc_ = o->refs_;
                o->mark_ = Object::Counted;
            }
            --o->gc_;
        }
    } unref;
    for (Object* o = head_.next_; o != &head_; o = o->next_) {
        if (o->mark_ != Object::Counted) {
            o->gc_ = o->refs_;
            o->mark_ = Object::Counted;
        }
        o->trace(unref);
    }
    // One walk down the list sorts it: a root, or an object something reached marks, is
    // traced; any other is pinned and moves to the unreached list (each stretch of them in one
    // move) until something reaches it, which moves it back to the end of the walk. The walk
    // counts what stays. No memory is needed, even when none is left.
    Sentinel unreached;
    unreached.prev_ = &unreached;
    unreached.next_ = &unreached;
    struct Reach final : Tracer {
        Object* head;
        void visit(Object* o) override {
            if (o->mark_ == Object::Reached) return;
            if (o->mark_ == Object::Unreached) {
                moveBefore(o, head);
                o->mark_ = Object::Unseen;
                o->refs_ -= 1u << 30;
            }
            if (o->gc_ == 0) o->gc_ = 1;
        }
    } reach;
    reach.head = &head_;
    Object* stretch = nullptr;
    std::size_t live = 0;
    for (Object* o = head_.next_; o != &head_; o = o->next_) {
        if (o->gc_ > 0) {
            if (stretch) {
                moveStretchBefore(stretch, o->prev_, &unreached);
                stretch = nullptr;
            }
            o->mark_ = Object::Reached;
            ++live;
            o->trace(reach);
        } else {
            o->mark_ = Object::Unreached;
            o->refs_ += 1u << 30;
            if (!stretch) stretch = o;
        }
    }
    if (stretch) moveStretchBefore(stretch, head_.prev_, &unreached);
    // Each unreached object in turn leaves the list, drops what it holds and is unpinned: freed
    // at once when nothing holds it any more, else by the release from the last unreached
    // object holding it, whose turn comes later. So nothing is freed while an object that may
    // still touch it is left, and nothing reached loses its last reference on the way.
    std::size_t freed = 0;
    while (unreached.next_ != &unreached) {
        Object* o = unreached.next_;
        unlink(o);
        o->clearRefs();
        o->refs_ -= 1u << 30;
        if (o->refs_ == 0) delete o;
        ++freed;
    }
    madeSinceCollect_ = 0;
    collectThreshold_ = live > MinCollectThreshold ? live : MinCollectThreshold;
    return freed;
}

void Heap::moveStretchBefore(Object* first, Object* last, Object* at) {
    first->prev_->next_ = last->next_;
    last->next_->prev_ = first->prev_;
    first->prev_ = at->prev_;
    last->next_ = at;
    at->prev_->next_ = first;
    at->prev_ = last;
}

Heap::~Heap() {
    // Pin everything and drop every reference (cycles included). What no outside handle holds
    // is freed; the rest stays allocated, empty and unlinked, until its last release.
    for (Object* o = head_.next_; o != &head_; o = o->next_) o->refs_ += 1u << 30;
    for (Object* o = head_.next_; o != &head_; o = o->next_) o->clearRefs();
    while (head_.next_ != &head_) {
        Object* o = head_.next_;
        head_.next_ = o->next_;
        o->next_->prev_ = &head_;
        o->prev_ = nullptr;
        o->heap_ = nullptr;
        o->refs_ -= 1u << 30;
        if (o->refs_ == 0) delete o;
    }
    head_.prev_ = &head_;
}

bool Value::equals(const Value& o) const {
    if (tag_ == KindInt && o.tag_ == KindInt) return i_ == o.i_;
    if (isNumber() && o.isNumber()) return toFloat() == o.toFloat();
    return identical(o);
}

bool Value::identical(const Value& o) const {
    if (tag_ != o.tag_ || (tag_ == KindNativeRef && aux_ != o.aux_)) return false;
    switch (kind()) {
    case KindNull:
    case KindUndefined:
    case KindFalse:
    case KindTrue:
        return true;
    case KindInt:
        return i_ == o.i_;
    case KindFloat:
        return f_ == o.f_;
    case KindString:
        return static_cast<String*>(o_)->sameText(*static_cast<String*>(o.o_));
    default:
        return p_ == o.p_;
    }
}

namespace {

// Numbers hash by their Float value, since an Int equals the Float it converts to (1 == 1.0,
// and 16777217 == 16777216.0 too).
std::size_t hashNumber(float f) {
    if (std::isfinite(f) && f == std::trunc(f) && std::fabs(f) < 2147483648.0f)
        return std::hash<std::int32_t>()(static_cast<std::int32_t>(f));
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return std::hash<std::uint32_t>()(bits);
}

} // namespace

std::size_t Value::hash() const {
    switch (kind()) {
    case KindInt:
        // Small ints are exact as floats: the cast is only needed above 2^24.
        if (i_ >= -(1 << 24) && i_ <= (1 << 24)) return std::hash<std::int32_t>()(i_);
        return hashNumber(static_cast<float>(i_));
    case KindFloat:
        return hashNumber(f_);
    case KindString:
        return static_cast<String*>(o_)->hash();
    case KindNull:
    case KindUndefined:
    case KindFalse:
    case KindTrue:
        return tag_;
    default:
        return std::hash<void*>()(p_) ^ tag_;
    }
}

std::string formatFloat(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    std::string s = buf;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

} // namespace xtal
