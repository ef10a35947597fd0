// Script classes and their instances.
#pragma once

#include "platform/xtal/Code.h"
#include "platform/xtal/Native.h"
#include "platform/xtal/Value.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace xtal {

class Class : public Object {
public:
    explicit Class(std::string name) : Object(ObjType::Class), name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    // Most classes a class may have above it.
    static constexpr std::size_t MaxAncestors = 1000;

    // Adds a base and the classes above it; false (and nothing added) when that would make
    // more than MaxAncestors.
    bool inherit(const Value& base);
    const std::vector<Value>& bases() const { return bases_; }
    // Every class above this one once, in lookup order: each base, then the classes above it
    // that came not yet.
    const std::vector<Value>& ancestors() const { return ancestors_; }
    // The same classes, each after the classes above it: the order their initializers run.
    const std::vector<Value>& initOrder() const { return initOrder_; }
    bool derivesFrom(const Class* c) const;

    void define(Symbol s, Value v) {
        members_[s] = std::move(v);
        ++epoch;
    }
    ~Class() override { ++epoch; }

    // Changes whenever any class's members or bases change, or a class goes: member look-ups
    // cached under an older value are stale.
    static inline thread_local std::uint64_t epoch = 1;
    // Own members first, then the bases' in order.
    const Value* find(Symbol s) const;
    const std::unordered_map<Symbol, Value>& members() const { return members_; }

    void addIVar(Symbol s);
    int ivarSlot(Symbol s) const;
    std::size_t ivarCount() const { return ivarCount_; }

    // Runs for every new instance, bases' first: fills the instance variables.
    Value initializer;
    // A native function that makes the instances (set by the embedding), else null.
    Value constructor;
    // A native class: its place in the environment's class table (native references carry
    // it), how its script-made objects are made and ended. -1 for a script class.
    std::int32_t tableIndex = -1;
    // Bind slots: functions that define the class's members, each run once, in order, when a
    // member look-up on the class first finds nothing (Environment::addBinder).
    static constexpr int BindSlots = 3;
    NativeBinder binders[BindSlots] = {};
    void* binderData[BindSlots] = {};
    std::uint8_t bindsRun = 0;
    NativeNew nativeNew = nullptr;
    NativeDelete nativeDelete = nullptr;
    void* nativeData = nullptr;

    void trace(Tracer& t) override;
    void clearRefs() override;

private:
    std::string name_;
    std::vector<Value> bases_;
    std::vector<Value> ancestors_;
    std::vector<Value> initOrder_;
    std::unordered_map<Symbol, Value> members_;
    std::unordered_map<Symbol, int> ivars_;
    std::size_t ivarCount_ = 0;
};

class Instance : public Object {
public:
    explicit Instance(Value cls) : Instance(ObjType::Instance, std::move(cls)) {}
    Instance(ObjType type, Value cls);
    Class* cls() const { return cls_.as<Class>(); }
    std::vector<Value>& ivars() { return ivars_; }
    std::size_t heldBytes() const override { return ivars_.capacity() * sizeof(Value); }
    void trace(Tracer& t) override;
    void clearRefs() override;

private:
    Value cls_;
    std::vector<Value> ivars_;
};

} // namespace xtal
