// Script values: a payload word and a tag word whose low five bits are the kind.
#pragma once

#include "platform/xtal/BlockPool.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace xtal {

enum Kind : std::uint32_t {
    KindNull = 0,
    KindUndefined = 1,
    KindFalse = 2,
    KindTrue = 3,
    KindInt = 4,
    KindFloat = 5,
    KindNativeRef = 10,
    KindObject = 12,
    KindString = 13,
};

constexpr std::uint32_t KindMask = 31;
// Kinds from here on are counted heap objects.
constexpr std::uint32_t KindCounted = 12;

enum class ObjType : std::uint8_t {
    String,
    Array,
    Map,
    Cell,
    Closure,
    NativeFunction,
    Class,
    Instance,
    Code,
    Exception,
    Fiber,
    Native,  // an object of a native class that a script made
    WeakRef, // a reference to a host object that can go stale
    Other,
};

// Value's copy and assignment sit on every path of the VM: kept inline even in its large
// dispatch function.
#if defined(__GNUC__)
#define XTAL_HOT_INLINE __attribute__((always_inline)) inline
#else
#define XTAL_HOT_INLINE inline
#endif

class Heap;
class Object;
class Value;

// Raised when making or growing an object would take its heap past the limit: a
// std::bad_alloc, so every path that handles running out of memory handles it, but one the
// host can tell from its own memory running out.
struct HeapFull : std::bad_alloc {
    const char* what() const noexcept override { return "script heap limit reached"; }
};

// Visits the counted values an object holds (the collector's walk).
class Tracer {
public:
    void operator()(const Value& v);
    virtual void visit(Object* o) = 0;

protected:
    ~Tracer() = default;
};

// The header of every counted object. Objects live on their heap's list until freed: when
// the last reference goes, or by the collector when only a cycle holds them.
class Object {
public:
    explicit Object(ObjType type) : type_(type) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();
    // Objects come from their thread's pool of small blocks.
    static void* operator new(std::size_t bytes) { return BlockPool::take(bytes); }
    static void operator delete(void* p, std::size_t bytes) { BlockPool::give(p, bytes); }

    ObjType type() const { return type_; }
    // Only one reference holds the object.
    bool unshared() const { return refs_ == 1; }
    void retain() { ++refs_; }
    void release() {
        if (--refs_ == 0) destroy(this);
    }

    // Hands every counted value this object holds to t, each reference once.
    virtual void trace(Tracer&) {}
    // Drops every value trace would visit (the collector and the heap's teardown).
    virtual void clearRefs() {}
    // Bytes the object holds beyond its own size (its items, its text), as counted against
    // its heap's limit.
    virtual std::size_t heldBytes() const { return 0; }
    // Raises std::bad_alloc when growing what the object holds by about `more` bytes would
    // take its heap past the limit; call before the growth.
    void admit(std::size_t more) const;
    // Counts what the object holds now against its heap; call after it changed.
    void recount();
    // Pays for work the object does for a running script beyond what its caller paid (its
    // heap's payer: the VM's step budget); raises like a step when that cannot be paid.
    void pay(std::size_t units) const;

private:
    friend class Heap;
    static void destroy(Object* o);

    std::uint32_t refs_ = 0;
    std::uint32_t gc_ = 0; // the collector's count of references from outside the heap
    // The collector's state: not seen yet, counted (gc_ set), reached from a root, or thought
    // unreachable. Every object left after a collection is Reached.
    enum : std::uint8_t { Unseen, Counted, Reached, Unreached };
    std::uint8_t mark_ = Unseen;
    ObjType type_;
    std::uint16_t size_ = 0;    // its own size, as counted against the heap
    std::uint32_t counted_ = 0; // bytes it holds, as counted against the heap (saturates)
    Object* prev_ = nullptr;
    Object* next_ = nullptr;
    Heap* heap_ = nullptr; // the heap whose list it is on; null once off it
};

// Bytes a vector would newly take for `add` more elements: none while its capacity holds them.
template <class V> std::size_t growthBytes(const V& v, std::size_t add) {
    if (v.size() + add <= v.capacity()) return 0;
    std::size_t cap = v.capacity() * 2;
    if (cap < v.size() + add) cap = v.size() + add;
    return cap * sizeof(typename V::value_type);
}

// Owns every object made in one environment. Objects are freed when their count drops to
// zero; collect() frees the cycles: every object counted from outside the heap (the host's
// handles, the VM's stacks, the environment's own values) is a root, and whatever no root
// reaches is swept. Collecting allocates nothing: it sorts the objects through their own
// links, so it works when memory has run out. At the end it frees everything; objects the
// host still holds then are emptied and left to be freed by their last release.
// The heap counts the bytes its objects take (their own size and what they hold); making or
// growing an object past the limit raises std::bad_alloc, which scripts get as XRE1011.
class Heap {
public:
    Heap();
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    template <class T, class... A> T* make(A&&... args) {
        static_assert(sizeof(T) + AllocationOverhead <= 0xFFFF,
                      "an object's own size is kept in 16 bits");
        if (bytes_ + sizeof(T) + AllocationOverhead > limit_) throw HeapFull();
        T* o = new T(static_cast<A&&>(args)...);
        link(o, sizeof(T) + AllocationOverhead);
        return o;
    }

    // What the allocator spends on a block beside its bytes (its header and rounding), counted
    // with each object and with a closure's cells.
    static constexpr std::size_t AllocationOverhead = 16;
    // The most bytes the objects may take together, until setLimit (0: no limit).
    static constexpr std::size_t DefaultLimit = std::size_t(512) << 20;
    void setLimit(std::size_t bytes) { limit_ = bytes ? bytes : SIZE_MAX; }
    // While it lives, objects may take up to `extra` bytes past the limit (what the host makes
    // for a call into a script whose heap is full; the script meets the limit at its own next
    // allocation).
    class Beyond {
    public:
        Beyond(Heap& heap, std::size_t extra) : heap_(heap), saved_(heap.limit_) {
            heap.limit_ = saved_ > SIZE_MAX - extra ? SIZE_MAX : saved_ + extra;
        }
        ~Beyond() { heap_.limit_ = saved_; }
        Beyond(const Beyond&) = delete;
        Beyond& operator=(const Beyond&) = delete;

    private:
        Heap& heap_;
        std::size_t saved_;
    };

    // Who objects' pay() goes to (the VM's step budget): none by default.
    using Payer = void (*)(void* data, std::size_t units);
    void setPayer(Payer payer, void* data) {
        payer_ = payer;
        payerData_ = data;
    }

    // A full collection; answers how many objects it freed.
    std::size_t collect();
    // True when enough was made since the last collection that the next light step collects.
    bool collectionDue() const { return madeSinceCollect_ >= collectThreshold_; }
    std::size_t liveCount() const;

    // Objects made between collections before a light step collects: the live count after
    // the last collection, but at least this many.
    static constexpr std::size_t MinCollectThreshold = 20000;

private:
    friend class Object;
    // Puts o on the list and counts it; frees it and raises std::bad_alloc when that takes the
    // heap past the limit.
    void link(Object* o, std::size_t size);
    static void unlink(Object* o);
    // Moves the objects from first to last (in list order) before at.
    static void moveStretchBefore(Object* first, Object* last, Object* at);
    static void moveBefore(Object* o, Object* at) { moveStretchBefore(o, o, at); }
    std::size_t bytes_ = 0;
    std::size_t limit_ = DefaultLimit;
    std::size_t madeSinceCollect_ = 0;
    std::size_t collectThreshold_ = MinCollectThreshold;
    Payer payer_ = nullptr;
    void* payerData_ = nullptr;
    struct Sentinel : Object {
        Sentinel() : Object(ObjType::Other) {}
    };
    Sentinel head_;
};

class Value {
public:
    Value() : p_(nullptr), tag_(KindNull), aux_(0) {}
    Value(const Value& v) : p_(v.p_), tag_(v.tag_), aux_(v.aux_) {
        if (counted()) o_->retain();
    }
    // Every store of the tag word stores the class index word too: the next copy reads both
    // as one, and a narrower store under it would keep that read from taking it straight
    // from the store.
    Value(Value&& v) noexcept : p_(v.p_), tag_(v.tag_), aux_(v.aux_) {
        v.p_ = nullptr;
        v.tag_ = KindNull;
        v.aux_ = 0;
    }
    ~Value() {
        if (counted()) o_->release();
    }
    // v read before the old value leaves: a value assigned to itself stays.
    XTAL_HOT_INLINE Value& operator=(const Value& v) {
        void* p = v.p_;
        std::uint32_t tag = v.tag_, aux = v.aux_;
        if (v.counted()) v.o_->retain();
        Value old(std::move(*this));
        p_ = p;
        tag_ = tag;
        aux_ = aux;
        return *this;
    }
    XTAL_HOT_INLINE Value& operator=(Value&& v) noexcept {
        if (this != &v) {
            Value old(std::move(*this));
            p_ = v.p_;
            tag_ = v.tag_;
            aux_ = v.aux_;
            v.p_ = nullptr;
            v.tag_ = KindNull;
            v.aux_ = 0;
        }
        return *this;
    }

    static Value null() { return Value(); }
    static Value undefined() { return Value(KindUndefined); }
    static Value boolean(bool b) { return Value(b ? KindTrue : KindFalse); }
    static Value integer(std::int32_t i) {
        Value v(KindInt);
        v.i_ = i;
        return v;
    }
    static Value real(float f) {
        Value v(KindFloat);
        v.f_ = f;
        return v;
    }
    // A reference to a native object that owns nothing, as an object of the class at
    // classIndex of the environment's class table. Its tag word (tag()) is the index × 64 + 10;
    // the index is kept apart from the kind, so counting never mistakes it for an object.
    static Value nativeRef(void* p, std::uint32_t classIndex) {
        Value v(KindNativeRef);
        v.p_ = p;
        v.aux_ = classIndex;
        return v;
    }
    // Takes a new reference to o.
    static Value object(Object* o) {
        Value v(o->type() == ObjType::String ? KindString : KindObject);
        v.o_ = o;
        o->retain();
        return v;
    }

    // Fast paths for slots known to hold nothing counted (the VM's free stack slots).
    void initCopy(const Value& v) {
        p_ = v.p_;
        tag_ = v.tag_;
        aux_ = v.aux_;
        if (counted()) o_->retain();
    }
    // The payload in one store: a narrower store over a wider one would keep the next copy
    // of the value from reading it straight from the store.
    void initInt(std::int32_t i) {
        union {
            void* p;
            std::int32_t i;
        } u{nullptr};
        u.i = i;
        p_ = u.p;
        tag_ = KindInt;
        aux_ = 0;
    }
    void initReal(float f) {
        union {
            void* p;
            float f;
        } u{nullptr};
        u.f = f;
        p_ = u.p;
        tag_ = KindFloat;
        aux_ = 0;
    }
    // For a slot holding nothing counted, as initInt.
    void initBool(bool b) {
        p_ = nullptr;
        tag_ = b ? KindTrue : KindFalse;
        aux_ = 0;
    }
    void reset() {
        if (counted()) {
            Object* o = o_;
            p_ = nullptr;
            tag_ = KindNull;
            aux_ = 0;
            o->release();
        } else {
            p_ = nullptr;
            tag_ = KindNull;
            aux_ = 0;
        }
    }

    std::uint32_t tag() const { return tag_ == KindNativeRef ? aux_ * 64 + KindNativeRef : tag_; }
    std::uint32_t kind() const { return tag_ & KindMask; }
    bool truthy() const { return tag_ > KindFalse; }
    bool isNull() const { return tag_ == KindNull; }
    bool isUndefined() const { return tag_ == KindUndefined; }
    bool isBool() const { return tag_ == KindTrue || tag_ == KindFalse; }
    bool isInt() const { return tag_ == KindInt; }
    bool isFloat() const { return tag_ == KindFloat; }
    bool isNumber() const { return tag_ == KindInt || tag_ == KindFloat; }
    bool isString() const { return tag_ == KindString; }
    bool isObject() const { return counted(); }
    bool isNativeRef() const { return kind() == KindNativeRef; }
    bool is(ObjType t) const { return counted() && o_->type() == t; }

    std::int32_t asInt() const { return i_; }
    float asFloat() const { return f_; }
    float toFloat() const { return tag_ == KindInt ? static_cast<float>(i_) : f_; }
    Object* asObject() const { return o_; }
    template <class T> T* as() const { return static_cast<T*>(o_); }
    void* nativePointer() const { return p_; }
    std::uint32_t nativeClassIndex() const { return aux_; }

    // Same value: numbers by value (1 == 1.0), strings by content, the rest by identity.
    bool equals(const Value& o) const;
    // Identity: same kind and same payload (strings by content).
    bool identical(const Value& o) const;
    std::size_t hash() const;

private:
    explicit Value(std::uint32_t tag) : p_(nullptr), tag_(tag), aux_(0) {}
    bool counted() const { return tag_ >= KindCounted; }
    union {
        std::int32_t i_;
        float f_;
        Object* o_;
        void* p_;
    };
    std::uint32_t tag_; // the kind alone
    std::uint32_t aux_; // a native reference's class index
};

inline void Tracer::operator()(const Value& v) {
    if (v.isObject()) visit(v.asObject());
}

struct ValueHash {
    std::size_t operator()(const Value& v) const { return v.hash(); }
};
struct ValueEqual {
    bool operator()(const Value& a, const Value& b) const { return a.equals(b); }
};

// Text of a float as scripts print it: shortest form, with ".0" on whole numbers.
std::string formatFloat(float f);

} // namespace xtal
