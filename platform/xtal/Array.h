// The script Array: a growable sequence of values.
#pragma once

#include "platform/xtal/Value.h"

#include <vector>

namespace xtal {

class Array : public Object {
public:
    Array() : Object(ObjType::Array) {}
    explicit Array(std::vector<Value> items) : Object(ObjType::Array), items_(std::move(items)) {}

    std::vector<Value>& items() { return items_; }
    std::size_t size() const { return items_.size(); }
    // Index from the front, or from the back when negative; false when outside.
    bool normalize(std::int32_t i, std::size_t& out) const;

    void trace(Tracer& t) override {
        for (const Value& v : items_) t(v);
    }
    void clearRefs() override { items_.clear(); }

private:
    std::vector<Value> items_;
};

} // namespace xtal
