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
    if (o->prev_) {
        o->prev_->next_ = o->next_;
        o->next_->prev_ = o->prev_;
        o->prev_ = nullptr;
    }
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

Heap::Heap() {
    head_.prev_ = &head_;
    head_.next_ = &head_;
    head_.retain();
}

void Heap::link(Object* o) {
    o->next_ = head_.next_;
    o->prev_ = &head_;
    head_.next_->prev_ = o;
    head_.next_ = o;
    ++madeSinceCollect_;
}

std::size_t Heap::liveCount() const {
    std::size_t n = 0;
    for (const Object* o = head_.next_; o != &head_; o = o->next_) ++n;
    return n;
}

std::size_t Heap::collect() {
    // References from inside the heap are taken off each count: what is left came from
    // outside, and those objects are the roots.
    struct Unref final : Tracer {
        void visit(Object* o) override { --o->gc_; }
    } unref;
    for (Object* o = head_.next_; o != &head_; o = o->next_) {
        o->gc_ = o->refs_;
        o->marked_ = false;
    }
    for (Object* o = head_.next_; o != &head_; o = o->next_) o->trace(unref);
    struct Mark final : Tracer {
        std::vector<Object*> work;
        void visit(Object* o) override {
            if (!o->marked_) {
                o->marked_ = true;
                work.push_back(o);
            }
        }
    } mark;
    for (Object* o = head_.next_; o != &head_; o = o->next_)
        if (o->gc_ > 0) mark.visit(o);
    while (!mark.work.empty()) {
        Object* o = mark.work.back();
        mark.work.pop_back();
        o->trace(mark);
    }
    // Pin the unreached, drop what they hold (their references to each other included), then
    // free them; nothing reached loses its last reference on the way.
    std::vector<Object*> dead;
    for (Object* o = head_.next_; o != &head_; o = o->next_)
        if (!o->marked_) {
            o->refs_ += 1u << 30;
            dead.push_back(o);
        }
    for (Object* o : dead) o->clearRefs();
    for (Object* o : dead) {
        o->prev_->next_ = o->next_;
        o->next_->prev_ = o->prev_;
        o->prev_ = nullptr;
        delete o;
    }
    std::size_t live = liveCount();
    madeSinceCollect_ = 0;
    collectThreshold_ = live > MinCollectThreshold ? live : MinCollectThreshold;
    return dead.size();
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
        return o_ == o.o_ || static_cast<String*>(o_)->str() == static_cast<String*>(o.o_)->str();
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
