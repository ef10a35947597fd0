// The script Map: keys to values, kept in insertion order.
#pragma once

#include "platform/xtal/Value.h"

#include <cstdint>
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
    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;
    // The slot holding key's entry number, or the empty slot where it would go.
    std::size_t probe(const Value& key) const;
    void rebuild(std::size_t slots);

    std::vector<std::pair<Value, Value>> entries_;
    // Open addressing, linear probing, at most half full: entry numbers or Empty.
    std::vector<std::uint32_t> slots_;
};

} // namespace xtal
