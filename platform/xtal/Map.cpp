#include "platform/xtal/Map.h"

namespace xtal {

Value* Map::find(const Value& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

void Map::set(const Value& key, Value value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
        entries_[it->second].second = std::move(value);
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, std::move(value));
}

bool Map::erase(const Value& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    std::size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& e : index_)
        if (e.second > at) --e.second;
    return true;
}

void Map::trace(Tracer& t) {
    for (const auto& e : entries_) {
        t(e.first);
        t(e.second);
    }
    for (const auto& e : index_) t(e.first);
}

void Map::clearRefs() {
    index_.clear();
    entries_.clear();
}

} // namespace xtal
