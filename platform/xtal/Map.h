// The script Map: keys to values, kept in insertion order.
#pragma once

#include "platform/xtal/Value.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace xtal {

class Map : public Object {
public:
    Map() : Object(ObjType::Map) {}

    Value* find(const Value& key);
    void set(const Value& key, Value value);
    bool erase(const Value& key);
    std::size_t size() const { return entries_.size(); }
    const std::vector<std::pair<Value, Value>>& entries() const { return entries_; }

    void trace(Tracer& t) override;
    void clearRefs() override;

private:
    std::vector<std::pair<Value, Value>> entries_;
    std::unordered_map<Value, std::size_t, ValueHash, ValueEqual> index_;
};

} // namespace xtal
