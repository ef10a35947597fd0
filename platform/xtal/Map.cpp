#include "platform/xtal/Map.h"

namespace xtal {

namespace {

// The first slot to try. Ints hash to themselves: folding the high bits onto the low ones
// keeps keys that follow each other near each other (fewer cache misses), while keys spaced
// by a power of two still spread.
std::size_t home(std::size_t h, std::size_t mask) {
    return (h ^ (h >> 7) ^ (h >> 15) ^ (h >> 23) ^ (h >> 31)) & mask;
}

} // namespace

std::size_t Map::probe(const Value& key) const {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key.hash(), mask);
    for (;;) {
        std::uint32_t e = slots_[i];
        if (e == Empty) return i;
        const Value& k = entries_[e].first;
        if (key.isInt() ? (k.isInt() && k.asInt() == key.asInt()) || (k.isFloat() && k.equals(key))
                        : k.equals(key))
            return i;
        i = (i + 1) & mask;
    }
}

void Map::rebuild(std::size_t slots) {
    slots_.assign(slots, Empty);
    for (std::size_t e = 0; e < entries_.size(); ++e)
        slots_[probe(entries_[e].first)] = static_cast<std::uint32_t>(e);
}

Value* Map::find(const Value& key) {
    if (entries_.empty()) return nullptr;
    std::uint32_t e = slots_[probe(key)];
    return e == Empty ? nullptr : &entries_[e].second;
}

void Map::set(const Value& key, Value value) {
    if ((entries_.size() + 1) * 2 > slots_.size())
        rebuild(slots_.empty() ? 8 : slots_.size() * 2);
    std::size_t i = probe(key);
    if (slots_[i] != Empty) {
        entries_[slots_[i]].second = std::move(value);
        return;
    }
    slots_[i] = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back(key, std::move(value));
}

bool Map::erase(const Value& key) {
    if (entries_.empty()) return false;
    std::uint32_t e = slots_[probe(key)];
    if (e == Empty) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(e));
    rebuild(slots_.size());
    return true;
}

void Map::trace(Tracer& t) {
    for (const auto& e : entries_) {
        t(e.first);
        t(e.second);
    }
}

void Map::clearRefs() {
    slots_.clear();
    entries_.clear();
}

} // namespace xtal
