#include "platform/xtal/Map.h"

#include <cmath>

namespace xtal {

namespace {

// The first slot to try. Ints hash to themselves: folding the high bits onto the low ones
// keeps keys that follow each other near each other (fewer cache misses), while keys spaced
// by a power of two still spread.
std::size_t home(std::size_t h, std::size_t mask) {
    return (h ^ (h >> 7) ^ (h >> 15) ^ (h >> 23) ^ (h >> 31)) & mask;
}

bool isNaN(const Value& key) {
    return key.isFloat() && std::isnan(key.asFloat());
}

} // namespace

std::size_t Map::probe(const Value& key) const {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key.hash(), mask);
    for (;;) {
        std::uint32_t e = slots_[i];
        if (e == Empty) return i;
        if (e != Erased) {
            const Value& k = entries_[e].first;
            if (key.isInt()
                    ? (k.isInt() && k.asInt() == key.asInt()) || (k.isFloat() && k.equals(key))
                    : k.equals(key))
                return i;
        }
        i = (i + 1) & mask;
    }
}

void Map::rebuild(std::size_t slots) {
    if (dead_ > 0) {
        std::size_t to = 0;
        for (std::size_t e = 0; e < entries_.size(); ++e)
            if (!entries_[e].dead) {
                if (to != e) entries_[to] = std::move(entries_[e]);
                ++to;
            }
        entries_.resize(to);
        dead_ = 0;
    }
    slots_.assign(slots, Empty);
    for (std::size_t e = 0; e < entries_.size(); ++e)
        if (!isNaN(entries_[e].first))
            slots_[probe(entries_[e].first)] = static_cast<std::uint32_t>(e);
}

Value* Map::find(const Value& key) {
    if (slots_.empty() || isNaN(key)) return nullptr;
    std::uint32_t e = slots_[probe(key)];
    return e == Empty ? nullptr : &entries_[e].second;
}

void Map::set(const Value& key, Value value) {
    if ((entries_.size() + 1) * 2 > slots_.size()) {
        // Grow only when the live entries need it; erased ones are dropped either way.
        std::size_t slots = slots_.empty() ? 8 : slots_.size();
        while ((size() + 1) * 2 > slots) slots *= 2;
        if (slots == slots_.size() && dead_ == 0) slots *= 2;
        admit(growthBytes(entries_, 1) +
              (slots > slots_.capacity() ? slots * sizeof(std::uint32_t) : 0));
        rebuild(slots);
        recount();
    }
    std::size_t i = 0;
    if (!isNaN(key)) {
        i = probe(key);
        if (slots_[i] != Empty) {
            entries_[slots_[i]].second = std::move(value);
            return;
        }
    }
    std::size_t room = entries_.capacity();
    admit(growthBytes(entries_, 1));
    if (!isNaN(key)) slots_[i] = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(Entry{key, std::move(value)});
    if (entries_.capacity() != room) recount();
}

bool Map::erase(const Value& key) {
    if (slots_.empty() || isNaN(key)) return false;
    std::size_t i = probe(key);
    std::uint32_t e = slots_[i];
    if (e == Empty) return false;
    slots_[i] = Erased;
    Entry& entry = entries_[e];
    entry.dead = true;
    ++dead_;
    // Moved out before the values go: their release can run no script, but keeps the entry
    // consistent whatever it frees.
    Value k = std::move(entry.first);
    Value v = std::move(entry.second);
    // Packed once the dead outnumber the live: each erase costs O(1) on average.
    if (dead_ > 8 && dead_ > size()) rebuild(slots_.size());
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
    dead_ = 0;
}

} // namespace xtal
