// The script Array: a growable sequence of values.
#pragma once

#include "platform/xtal/Buffer.h"
#include "platform/xtal/Value.h"

#include <vector>

namespace xtal {

class Array : public Object {
public:
    Array() : Object(ObjType::Array) {}
    explicit Array(std::vector<Value> items) : Object(ObjType::Array), items_(std::move(items)) {}

    Buffer<Value>& items() { return items_; }
    std::size_t size() const { return items_.size(); }
    // Index from the front, or from the back when negative; false when outside.
    bool normalize(std::int32_t i, std::size_t& out) const;
    // Inserts v before index at (at most size()), counting the growth against the heap.
    void insert(std::size_t at, Value v) {
        std::size_t room = items_.capacity();
        admit(growthBytes(items_, 1));
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(v));
        if (items_.capacity() != room) recount();
    }
    void push(Value v) {
        if (items_.size() < items_.capacity()) {
            items_.push_back(std::move(v));
            return;
        }
        admit(growthBytes(items_, 1));
        items_.push_back(std::move(v));
        recount();
    }
    void resize(std::size_t n) {
        if (n > items_.size()) admit(growthBytes(items_, n - items_.size()));
        items_.resize(n);
        trim();
        recount();
    }
    // Gives the room back once three quarters of it are free, keeping twice the items: the
    // items removed since the last growth pay for the copy.
    void trim() {
        if (items_.capacity() <= 16 || items_.size() >= items_.capacity() / 4) return;
        items_.reallocate(items_.size() * 2 > 8 ? items_.size() * 2 : 8);
        recount();
    }
    std::size_t heldBytes() const override { return items_.capacity() * sizeof(Value); }

    void trace(Tracer& t) override {
        for (const Value& v : items_) t(v);
    }
    void clearRefs() override { Buffer<Value>().swap(items_); }

private:
    Buffer<Value> items_;
};

} // namespace xtal
