/*
 * Builds each script class's inheritance lists and answers member and instance-variable look-ups
 * over them; Instance holds one value per instance-variable slot of its class. inherit extends
 * ancestors_ (the order find searches after the class's own members) and initOrder_ (every class
 * after the classes above it), and records the direct base. define, inherit, addIVar, clearRefs
 * and the destructor bump the shared epoch, so member look-ups cached under an older epoch go
 * stale. trace and clearRefs list and drop the held references.
 */
#include "platform/xtal/Class.h"

namespace xtal {

namespace {

bool contains(const std::vector<Value>& list, const Class* c) {
    for (const Value& v : list)
        if (v.as<Class>() == c) return true;
    return false;
}

} // namespace

bool Class::inherit(const Value& base) {
    ++epoch;
    Class* b = base.as<Class>();
    std::vector<Value> added;
    // The base goes first unless it is this class or is already an ancestor; its own ancestors
    // follow, each only if not yet listed.
    if (b != this && !contains(ancestors_, b)) added.push_back(base);
    for (const Value& a : b->ancestors_)
        if (a.as<Class>() != this && !contains(ancestors_, a.as<Class>()) &&
            !contains(added, a.as<Class>()))
            added.push_back(a);
    // Checked before any list changes, so a refusal adds nothing: with 998 ancestors and 3 new
    // classes, 1001 exceeds 1000 and inherit returns false.
    if (ancestors_.size() + added.size() > MaxAncestors) return false;
    // Instance variables are found by name, so a name met again shares its slot.
    for (const auto& e : b->ivars_) addIVar(e.first);
    ancestors_.insert(ancestors_.end(), added.begin(), added.end());
    // The base's initialization order comes before the base itself, so every class above the base
    // is initialized before it.
    for (const Value& a : b->initOrder_)
        if (a.as<Class>() != this && !contains(initOrder_, a.as<Class>())) initOrder_.push_back(a);
    if (b != this && !contains(initOrder_, b)) initOrder_.push_back(base);
    bases_.push_back(base);
    return true;
}

bool Class::derivesFrom(const Class* c) const {
    return c == this || contains(ancestors_, c);
}

const Value* Class::find(Symbol s) const {
    auto it = members_.find(s);
    if (it != members_.end()) return &it->second;
    for (const Value& a : ancestors_) {
        const auto& m = a.as<Class>()->members_;
        auto at = m.find(s);
        if (at != m.end()) return &at->second;
    }
    return nullptr;
}

// A name the bases already have names the same variable.
void Class::addIVar(Symbol s) {
    // Slots are numbered 0, 1, 2… in first-declaration order; a repeated name keeps its slot.
    if (!ivars_.count(s)) ivars_.emplace(s, static_cast<int>(ivarCount_++));
    ++epoch;
}

int Class::ivarSlot(Symbol s) const {
    auto it = ivars_.find(s);
    return it == ivars_.end() ? -1 : it->second;
}

void Class::trace(Tracer& t) {
    for (const Value& v : bases_) t(v);
    for (const Value& v : ancestors_) t(v);
    for (const Value& v : initOrder_) t(v);
    for (const auto& m : members_) t(m.second);
    t(initializer);
    t(constructor);
}

void Class::clearRefs() {
    ++epoch;
    bases_.clear();
    ancestors_.clear();
    initOrder_.clear();
    members_.clear();
    initializer = Value();
    constructor = Value();
}

Instance::Instance(ObjType type, Value cls) : Object(type), cls_(std::move(cls)) {
    // One slot per instance variable the class has at this moment.
    ivars_.resize(cls_.as<Class>()->ivarCount());
}

void Instance::trace(Tracer& t) {
    t(cls_);
    for (const Value& v : ivars_) t(v);
}

void Instance::clearRefs() {
    ivars_.clear();
    cls_ = Value();
}

} // namespace xtal
