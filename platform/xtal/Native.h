// Native objects as scripts see them: objects a script made by calling a native class, weak
// references to host objects, and the liveness token that makes a weak reference go stale.
#pragma once

#include "platform/xtal/Value.h"

#include <memory>

namespace xtal {

class Environment;

// Defines a native class's members (its bind).
using NativeBinder = void (*)(Environment& env, const Value& cls, void* data);

// Makes a default native object of a class; ends one.
using NativeNew = void* (*)(void* data);
using NativeDelete = void (*)(void* object, void* data);

// A member of a host object that scripts may hold weak references to. Its destruction (the
// object's) makes every such reference stale. A copied object is a new object.
class Liveness {
public:
    Liveness() : alive_(std::make_shared<bool>(true)) {}
    Liveness(const Liveness&) : Liveness() {}
    Liveness& operator=(const Liveness&) { return *this; }
    ~Liveness() { *alive_ = false; }

    std::shared_ptr<const bool> token() const { return alive_; }

private:
    std::shared_ptr<bool> alive_;
};

// An object of a native class that a script constructed: it owns its native object, which is
// ended when the collector frees it (never earlier, even when the last handle goes), or at
// shutdown.
class NativeObject : public Object {
public:
    NativeObject(Value cls, void* object, NativeDelete del, void* data)
        : Object(ObjType::Native), cls_(std::move(cls)), object_(object), del_(del), data_(data) {}
    ~NativeObject() override { end(); }

    const Value& cls() const { return cls_; }
    void* object() const { return object_; }

    void trace(Tracer& t) override { t(cls_); }
    void clearRefs() override {
        end();
        cls_ = Value();
    }

private:
    void end() {
        void* o = object_;
        object_ = nullptr;
        if (o && del_) del_(o, data_);
    }
    Value cls_;
    void* object_;
    NativeDelete del_;
    void* data_;
};

// A reference to a host-owned object that knows when the object is gone.
class WeakNativeRef : public Object {
public:
    WeakNativeRef(Value cls, void* object, std::shared_ptr<const bool> alive)
        : Object(ObjType::WeakRef), cls_(std::move(cls)), object_(object),
          alive_(std::move(alive)) {}

    const Value& cls() const { return cls_; }
    bool alive() const { return alive_ && *alive_; }
    // The object, or null once it is gone.
    void* object() const { return alive() ? object_ : nullptr; }

    void trace(Tracer& t) override { t(cls_); }
    void clearRefs() override { cls_ = Value(); }

private:
    Value cls_;
    void* object_;
    std::shared_ptr<const bool> alive_;
};

} // namespace xtal
