#include "platform/xtal/Class.h"

namespace xtal {

void Class::inherit(const Value& base) {
    Class* b = base.as<Class>();
    for (const auto& e : b->ivars_)
        if (!ivars_.count(e.first))
            ivars_.emplace(e.first, static_cast<int>(ivarCount_ + e.second));
    ivarCount_ += b->ivarCount_;
    bases_.push_back(base);
}

bool Class::derivesFrom(const Class* c) const {
    if (c == this) return true;
    for (const Value& b : bases_)
        if (b.as<Class>()->derivesFrom(c)) return true;
    return false;
}

const Value* Class::find(Symbol s) const {
    auto it = members_.find(s);
    if (it != members_.end()) return &it->second;
    for (const Value& b : bases_)
        if (const Value* v = b.as<Class>()->find(s)) return v;
    return nullptr;
}

// A name the bases already have names the same variable.
void Class::addIVar(Symbol s) {
    if (!ivars_.count(s)) ivars_.emplace(s, static_cast<int>(ivarCount_++));
}

int Class::ivarSlot(Symbol s) const {
    auto it = ivars_.find(s);
    return it == ivars_.end() ? -1 : it->second;
}

void Class::clearRefs() {
    bases_.clear();
    members_.clear();
    initializer = Value();
    constructor = Value();
}

Instance::Instance(Value cls) : Object(ObjType::Instance), cls_(std::move(cls)) {
    ivars_.resize(cls_.as<Class>()->ivarCount());
}

void Instance::clearRefs() {
    ivars_.clear();
    cls_ = Value();
}

} // namespace xtal
