// The script Map: keys to values, kept in insertion order.
#pragma once

#include "platform/xtal/Value.h"

#include <cstdint>
#include <vector>

namespace xtal {

class Map : public Object {
public:
    // An erased entry stays, dead, until the map packs its entries again.
    struct Entry {
        Value first;
        Value second;
        bool dead = false;
    };

    Map() : Object(ObjType::Map) {}

    Value* find(const Value& key);
    void set(const Value& key, Value value);
    bool erase(const Value& key);
    std::size_t size() const { return entries_.size() - dead_; }
    // In insertion order, dead ones included (skip them).
    const std::vector<Entry>& entries() const { return entries_; }

    void trace(Tracer& t) override;
    void clearRefs() override;
    std::size_t heldBytes() const override {
        return entries_.capacity() * sizeof(Entry) + slots_.capacity() * sizeof(std::uint32_t);
    }

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;
    static constexpr std::uint32_t Erased = 0xFFFFFFFEu;
    // The slot holding key's entry number, or the empty slot where it would go.
    std::size_t probe(const Value& key) const;
    // Drops the dead entries and makes a table of the given size.
    void rebuild(std::size_t slots);

    std::vector<Entry> entries_;
    std::size_t dead_ = 0;
    // Open addressing, linear probing, at most half full (erased slots included): entry
    // numbers, Erased or Empty. A NaN key equals nothing, so it gets an entry but no slot.
    std::vector<std::uint32_t> slots_;
};

} // namespace xtal
