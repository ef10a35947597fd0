#include "platform/xtal/Map.h"

#include "platform/xtal/String.h"
#include "platform/xtal/VM.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xtal {

namespace {

bool isNaN(const Value& key) {
    return key.isFloat() && std::isnan(key.asFloat());
}

XTAL_HOT_INLINE bool sameKey(const Value& key, const Value& k) {
    if (key.isString()) return k.isString() && key.as<String>()->sameText(*k.as<String>());
    return key.isInt() ? (k.isInt() && k.asInt() == key.asInt()) || (k.isFloat() && k.equals(key))
                       : k.equals(key);
}

// What comparing key with another entry's key k costs a walk: a step, and its text when the
// two are strings compared in full (the same length and hash, other bytes).
XTAL_HOT_INLINE std::size_t missCost(const Value& key, const Value& k) {
    if (!key.isString() || !k.isString()) return 1;
    const String& a = *key.as<String>();
    const String& b = *k.as<String>();
    return a.str().size() == b.str().size() && a.hash() == b.hash()
               ? 1 + VM::textSteps(a.str().size())
               : 1;
}

} // namespace

void Map::Walk::open(Map* map) {
    close();
    map_ = map;
    pos = 0;
    next_ = map->walks_;
    if (next_) next_->prev_ = this;
    map->walks_ = this;
    ++map->walkCount_;
}

void Map::Walk::close() {
    if (!map_) return;
    if (prev_) prev_->next_ = next_;
    else map_->walks_ = next_;
    if (next_) next_->prev_ = prev_;
    --map_->walkCount_;
    map_ = nullptr;
    prev_ = next_ = nullptr;
}

Map::~Map() {
    while (walks_) walks_->close();
}

namespace {

// A whole Float from ±2^24 (every Float there is whole) up to ±2^31 equals each Int that
// rounds to it (up to 128 of them), and such an Int (beyond ±2^24) equals that Float. These
// "wide" keys hash by their own value, so Ints that differ in their low bits do not share a
// bucket; a wide key not found under its own hash is looked for under its twins' (twinLink).
bool wideInt(const Value& k) {
    return k.isInt() && static_cast<std::uint32_t>(k.asInt()) + (1u << 24) > (2u << 24);
}
bool wideFloat(const Value& k) {
    if (!k.isFloat()) return false;
    float f = std::fabs(k.asFloat());
    return f >= 16777216.0f && f <= 2147483648.0f;
}

// A Float's hash: its whole value when it has one within reach of an Int (so 3 and 3.0 share
// it), else its bits.
std::uint64_t floatHash(float f) {
    if (f == std::trunc(f) && std::fabs(f) <= 2147483648.0f)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(f));
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

XTAL_HOT_INLINE std::uint64_t keyHash(const Value& key) {
    return key.isInt()      ? static_cast<std::uint64_t>(static_cast<std::int64_t>(key.asInt()))
           : key.isString() ? key.as<String>()->hash()
           : key.isFloat()  ? floatHash(key.asFloat())
                            : key.hash();
}

// The low bits of the hash place keys that follow each other (ints, spaced ints) in
// neighbouring buckets, next to each other in memory; the bits above the index's size move
// that run by an offset that mixes them all (the top bits of their product with 2^64 / phi),
// so keys that differ only there (grid keys x * 65536 + y) do not share a bucket.
XTAL_HOT_INLINE std::size_t spread(std::uint64_t h, unsigned bits, std::size_t mask) {
    std::uint64_t offset = ((h >> bits) * 0x9E3779B97F4A7C15ull) >> (64 - bits);
    return static_cast<std::size_t>(h + offset) & mask;
}

// keyHash for an Int, a Float but NaN, or a String whose hash is known; false for any other
// key.
XTAL_HOT_INLINE bool quickHash(const Value& key, std::uint64_t& h) {
    if (key.isInt()) {
        h = static_cast<std::uint64_t>(static_cast<std::int64_t>(key.asInt()));
        return true;
    }
    if (key.isFloat()) {
        if (std::isnan(key.asFloat())) return false;
        h = floatHash(key.asFloat());
        return true;
    }
    if (!key.isString() || !key.as<String>()->hashKnown()) return false;
    h = key.as<String>()->hash();
    return true;
}

// The key itself, as quickHash's keys are told at once: the same Int, the same Float, or the
// same String object (a key read from the map, or named by the same literal).
XTAL_HOT_INLINE bool itself(const Value& key, const Value& k) {
    if (key.isInt()) return k.isInt() && k.asInt() == key.asInt();
    if (key.isFloat()) return k.isFloat() && k.asFloat() == key.asFloat();
    return k.isString() && k.asObject() == key.asObject();
}

} // namespace

#if defined(__GNUC__)
#define XTAL_NOINLINE __attribute__((noinline))
#else
#define XTAL_NOINLINE
#endif

std::size_t Map::bucketOf(const Value& key, unsigned bits) {
    return spread(keyHash(key), bits, (std::size_t(1) << bits) - 1);
}

inline std::size_t Map::bucket(const Value& key) const {
    return spread(keyHash(key), bits_, slots_.size() - 1);
}

void Map::rebuild(std::size_t slots) {
    // Moving the open walks is paid for by the script that packs (every suspended fiber
    // walking the map is moved at each pack).
    if (dead_ > 0) pay(walkCount_);
    // Grown in place before anything changes, so the map stays whole when that fails; a
    // smaller index that cannot be had keeps the larger room.
    if (slots > slots_.capacity()) slots_.reallocate(slots);
    slots_.clear();
    if (slots < slots_.capacity()) {
        try {
            slots_.reallocate(slots);
        } catch (const std::bad_alloc&) {
        }
    }
    slots_.resize(slots, Empty);
    bits_ = 0;
    for (std::size_t n = slots; n > 1; n >>= 1) ++bits_;
    if (dead_ > 0 && walks_) {
        // A walk at entry e goes to where the first live entry from e on lands: each entry's
        // chain link holds that place for now (the chains are made again below).
        std::size_t n = entries_.size();
        std::size_t to = 0;
        for (std::size_t e = 0; e < n; ++e) {
            entries_[e].next = static_cast<std::uint32_t>(to);
            if (!entries_[e].dead) ++to;
        }
        for (Walk* w = walks_; w; w = w->next_)
            w->pos = w->pos < n ? entries_[w->pos].next : to;
    }
    // One pass: each live entry moves down over the dead ones bitwise (a dead entry's key and
    // value are gone already) and joins its bucket's chain; the dead front is not looked at.
    Entry* p = entries_.data();
    std::size_t n = entries_.size();
    std::size_t to = 0;
    for (std::size_t e = dead_ > 0 ? deadFront_ : 0; e < n; ++e) {
        if (p[e].dead) continue;
        if (to != e)
            std::memcpy(static_cast<void*>(p + to), static_cast<const void*>(p + e), sizeof(Entry));
        if (!isNaN(p[to].first)) {
            std::size_t b = bucket(p[to].first);
            p[to].next = slots_[b];
            slots_[b] = static_cast<std::uint32_t>(to);
        }
        ++to;
    }
    if (dead_ > 0) {
        entries_.forget(to);
        dead_ = 0;
        deadFront_ = 0;
        // Mostly free (beyond the room for three dead per live entry that erasing keeps): give
        // the room back (the next growth doubles again).
        if (entries_.capacity() > 16 && entries_.capacity() / 8 > to)
            entries_.reallocate(std::max<std::size_t>(to * 2, 8));
    }
}

XTAL_HOT_INLINE Value* Map::walkFrom(const Value& key, std::uint32_t e) {
    for (std::size_t n = 0; n < FreeChainEntries; ++n) {
        if (e == Empty) return findTwin(key);
        if (sameKey(key, entries_[e].first)) return &entries_[e].second;
        e = entries_[e].next;
    }
    return e == Empty ? findTwin(key) : findPast(key, e);
}

Value* Map::find(const Value& key) {
    // A key quickHash takes, found among the entries a walk has for free, or not there (an
    // empty bucket, or an Int past Ints alone) with no twins to look for: the common look-ups,
    // with nothing to pay. The rest walks again from the head.
    std::uint64_t h;
    if (!quickHash(key, h)) return findAny(key);
    if (slots_.empty()) return nullptr;
    std::uint32_t head = slots_[spread(h, bits_, slots_.size() - 1)];
    std::uint32_t e = head;
    for (std::size_t n = 0; n < FreeChainEntries && e != Empty; ++n) {
        const Entry& x = entries_[e];
        if (itself(key, x.first)) return &entries_[e].second;
        if (!key.isInt() || !x.first.isInt()) return findFrom(key, head);
        e = x.next;
    }
    if (e == Empty && wideInts_ == 0 && wideFloats_ == 0) return nullptr;
    return findFrom(key, head);
}

XTAL_NOINLINE Value* Map::findAny(const Value& key) {
    if (slots_.empty() || isNaN(key)) return nullptr;
    return walkFrom(key, slots_[bucket(key)]);
}

XTAL_NOINLINE Value* Map::findFrom(const Value& key, std::uint32_t e) {
    return walkFrom(key, e);
}

Value* Map::findPast(const Value& key, std::uint32_t e) {
    std::size_t n = FreeChainEntries;
    for (; e != Empty; e = entries_[e].next) {
        if (sameKey(key, entries_[e].first)) {
            walked(n + 1);
            return &entries_[e].second;
        }
        n += missCost(key, entries_[e].first);
    }
    walked(n);
    return findTwin(key);
}

Value* Map::findTwin(const Value& key) {
    if (wideInts_ == 0 && wideFloats_ == 0) return nullptr;
    std::uint32_t* link = twinLink(key);
    return link ? &entries_[*link].second : nullptr;
}

XTAL_NOINLINE std::uint32_t* Map::twinLink(const Value& key) {
    // The twins' values: a wide Int's Float, or the Ints a wide Float's rounding reaches (within
    // half its unit in the last place of it), each but the one of its own value.
    std::int64_t from, to, own;
    if (wideInt(key) && wideFloats_ > 0) {
        own = key.asInt();
        from = to = static_cast<std::int64_t>(static_cast<float>(key.asInt()));
    } else if (wideFloat(key) && wideInts_ > 0) {
        own = static_cast<std::int64_t>(key.asFloat());
        int exp = 0;
        std::frexp(key.asFloat(), &exp);
        std::int64_t half = std::int64_t(1) << (exp - 25);
        from = std::max<std::int64_t>(own - half, INT32_MIN);
        to = std::min<std::int64_t>(own + half, INT32_MAX);
    } else {
        return nullptr;
    }
    // Each bucket looked in and entry compared is paid, none free (the key's own walk had them).
    std::size_t n = FreeChainEntries;
    for (std::int64_t v = from; v <= to; ++v) {
        if (v == own || (key.isFloat() && static_cast<float>(v) != key.asFloat())) continue;
        ++n;
        std::uint64_t h = static_cast<std::uint64_t>(v);
        std::uint32_t* link = &slots_[spread(h, bits_, slots_.size() - 1)];
        for (; *link != Empty; link = &entries_[*link].next) {
            ++n;
            if (sameKey(key, entries_[*link].first)) {
                walked(n);
                return link;
            }
        }
    }
    walked(n);
    return nullptr;
}

void Map::set(const Value& key, Value value) {
    // An Int (not a wide one, which may have a twin) or a String whose hash is known, at the
    // head of its chain, or new in an empty bucket while the index and the entries have room:
    // the common stores, with nothing to walk, pay, grow or count.
    std::uint64_t h;
    if (!key.isFloat() && quickHash(key, h) && !wideInt(key)) {
        if (!slots_.empty()) {
            std::size_t b = spread(h, bits_, slots_.size() - 1);
            std::uint32_t e = slots_[b];
            std::size_t n = entries_.size();
            if (e == Empty) {
                if (n < slots_.size() && n < entries_.capacity()) {
                    entries_.emplace_back(key, std::move(value));
                    slots_[b] = static_cast<std::uint32_t>(n);
                    return;
                }
            } else if (itself(key, entries_[e].first)) {
                entries_[e].second = std::move(value);
                return;
            }
        }
    }
    store(key, std::move(value));
}

XTAL_NOINLINE void Map::store(const Value& key, Value&& value) {
    bool nan = isNaN(key);
    std::size_t b = 0;
    if (!nan && !slots_.empty()) {
        b = bucket(key);
        std::size_t n = 0;
        for (std::uint32_t e = slots_[b]; e != Empty; e = entries_[e].next) {
            if (sameKey(key, entries_[e].first)) {
                walked(n + 1);
                entries_[e].second = std::move(value);
                return;
            }
            n += missCost(key, entries_[e].first);
        }
        walked(n);
        if (Value* twin = findTwin(key)) {
            *twin = std::move(value);
            return;
        }
    }
    if (entries_.size() + 1 > slots_.size()) {
        // Erased entries are dropped; the table grows until the live ones fill at most half
        // of it, so the next rebuild is at least that many stores away. A map that erases
        // keeps room for three times its live entries: its packs stay rarer than its stores.
        std::size_t slots = slots_.empty() ? 8 : slots_.size();
        std::size_t per = dead_ > 0 ? 4 : 2;
        while ((size() + 1) * per > slots) slots *= 2;
        admit(growthBytes(entries_, 1) +
              (slots > slots_.capacity() ? slots * sizeof(std::uint32_t) : 0));
        rebuild(slots);
        recount();
        if (!nan) b = bucket(key);
    }
    std::size_t room = entries_.capacity();
    if (std::size_t more = growthBytes(entries_, 1)) admit(more);
    auto at = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(Entry{key, std::move(value)});
    if (!nan) {
        entries_.back().next = slots_[b];
        slots_[b] = at;
    }
    if (wideInt(key)) ++wideInts_;
    else if (wideFloat(key)) ++wideFloats_;
    if (entries_.capacity() != room) recount();
}

XTAL_HOT_INLINE void Map::unlink(std::uint32_t* link) {
    std::uint32_t at = *link;
    Entry& entry = entries_[at];
    *link = entry.next;
    entry.dead = true;
    ++dead_;
    if (wideInts_ + wideFloats_ > 0) {
        if (wideInt(entry.first)) --wideInts_;
        else if (wideFloat(entry.first)) --wideFloats_;
    }
    if (at == deadFront_) {
        const Entry* p = entries_.data();
        std::size_t front = at + 1, n = entries_.size();
        while (front < n && p[front].dead) ++front;
        deadFront_ = front;
    }
    // Each emptied before it is released: the release can run no script, but keeps the entry
    // consistent whatever it frees.
    entry.first.reset();
    entry.second.reset();
    // Packed once the dead outnumber the live three to one (the room a map that erases keeps):
    // each erase costs O(1) on average, and a pack comes at most once per three live entries'
    // worth of erases. A table left mostly empty shrinks.
    if (dead_ > 8 && dead_ > 3 * size()) {
        std::size_t slots = slots_.size();
        while (slots > 8 && (size() + 1) * 8 <= slots) slots /= 2;
        rebuild(slots);
        recount();
    }
}

XTAL_HOT_INLINE std::uint32_t* Map::chainLink(const Value& key) {
    std::uint32_t* link = &slots_[bucket(key)];
    std::size_t n = 0;
    for (; *link != Empty; link = &entries_[*link].next) {
        if (sameKey(key, entries_[*link].first)) {
            ++n;
            break;
        }
        n += missCost(key, entries_[*link].first);
    }
    walked(n);
    return link;
}

bool Map::erase(const Value& key) {
    if (slots_.empty() || isNaN(key)) return false;
    std::uint32_t* link = chainLink(key);
    if (*link == Empty) {
        if (wideInts_ == 0 && wideFloats_ == 0) return false;
        link = twinLink(key);
        if (!link) return false;
    }
    unlink(link);
    return true;
}

bool Map::storeAgain(const Value& key, const Value& value) {
    if (slots_.empty() || isNaN(key)) return false;
    // Neither the erase may pack nor the store rebuild or grow, and a wide key may have a twin:
    // those take the long way, declined before the walk, so that the chain is paid for once.
    std::size_t n = entries_.size();
    if ((dead_ + 1 > 8 && dead_ + 1 > 3 * (size() - 1)) || n + 1 > slots_.size() ||
        n == entries_.capacity() || wideInt(key) || wideFloat(key))
        return false;
    std::uint32_t* link = chainLink(key);
    // The new entry takes the old one's place in the chain (an absent key's, the chain's end);
    // the room is there, so link stays.
    if (*link != Empty) unlink(link);
    entries_.emplace_back(key, value).next = *link;
    *link = static_cast<std::uint32_t>(n);
    return true;
}

void Map::clear() {
    clearRefs();
    recount();
}

void Map::trace(Tracer& t) {
    for (const auto& e : entries_) {
        t(e.first);
        t(e.second);
    }
}

void Map::clearRefs() {
    Buffer<Entry> old;
    old.swap(entries_);
    Buffer<std::uint32_t>().swap(slots_);
    dead_ = 0;
    deadFront_ = 0;
    bits_ = 0;
    wideInts_ = wideFloats_ = 0;
    for (Walk* w = walks_; w; w = w->next_) w->pos = 0;
}

} // namespace xtal
