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
    release();
}

void Map::release() {
    Entry* p = entries_;
    std::size_t first = std::min(count_, cap_ - head_);
    std::size_t head = head_, lo = lo_, count = count_;
    entries_ = nullptr;
    cap_ = lo_ = head_ = count_ = base_ = dead_ = deadFront_ = 0;
    wideInts_ = wideFloats_ = 0;
    bool objects = holdsObjects_;
    holdsObjects_ = false;
    if (!objects) {
        std::free(static_cast<void*>(p));
        return;
    }
    // The part that wraps past the ring's end, then the rest, each off the map before its
    // values go.
    for (std::size_t i = lo; i < lo + count - first; ++i) p[i].~Entry();
    for (std::size_t i = head; i < head + first; ++i) p[i].~Entry();
    std::free(static_cast<void*>(p));
}

XTAL_HOT_INLINE std::uint32_t Map::append() {
    if (count_ == ring()) {
        if (deadFront_ > 1 && head_ == lo_) {
            // A ring that filled from its start while its oldest entries were erased (a map
            // used as a queue): it starts after them, but for one, so that it is full again
            // with the new entry, which from now on takes the place of the one erased before
            // it, one piece of memory for both.
            std::size_t drop = deadFront_ - 1;
            lo_ += drop;
            head_ = lo_;
            base_ += drop;
            count_ -= drop;
            dead_ -= drop;
            deadFront_ = 1;
        }
        if (deadFront_ > 0) {
            // Their keys and values are gone already, and no chain names them.
            head_ = place(deadFront_);
            base_ += deadFront_;
            count_ -= deadFront_;
            dead_ -= deadFront_;
            deadFront_ = 0;
        } else {
            grow();
        }
    }
    // The room after the newest entry is written next: fetched ahead, as a map that grows
    // writes memory no one touched lately.
    if (count_ + Ahead < ring()) __builtin_prefetch(&entries_[place(count_ + Ahead)], 1);
    return static_cast<std::uint32_t>(place(count_++));
}

void Map::grow() {
    // The ring becomes the whole room, doubled first when it was all of it. One that wraps
    // (head_ past lo_) goes on past its end, which is the room's: the entries from lo_ to head_
    // move to the doubled room's second half, or down to its start; the links that name them
    // follow.
    std::size_t lo = lo_, moved = head_ - lo_;
    std::size_t to = lo_;
    if (lo_ == 0) {
        std::size_t cap = std::max<std::size_t>(cap_ * 2, 1);
        void* q = BlockPool::reallocate(static_cast<void*>(entries_), cap * sizeof(Entry));
        if (!q) throw std::bad_alloc();
        entries_ = static_cast<Entry*>(q);
        to = cap_;
        cap_ = cap;
    } else {
        to = 0;
    }
    lo_ = 0;
    if (moved == 0) return;
    std::memmove(static_cast<void*>(entries_ + to), static_cast<const void*>(entries_ + lo),
                 moved * sizeof(Entry));
    auto follow = [&](std::uint32_t& link) {
        if (link - lo < moved) link = static_cast<std::uint32_t>(link - lo + to);
    };
    for (auto& s : slots_) follow(s);
    for (std::size_t i = 0; i < count_; ++i) follow(entries_[place(i)].next);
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

// A String key (its hash h) and an entry's String key told apart by their known hashes: a
// miss that costs a walk one step, as comparing them would.
XTAL_HOT_INLINE bool otherString(const Value& key, std::uint64_t h, const Value& k) {
    return key.isString() && k.isString() && k.as<String>()->hashKnown() &&
           k.as<String>()->hash() != h;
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

XTAL_HOT_INLINE void Map::chain(std::uint32_t at) {
    Entry& e = entries_[at];
    if (isNaN(e.first)) return;
    std::size_t b = bucket(e.first);
    e.next = slots_[b];
    slots_[b] = at;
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
        // A walk at entry i goes to where the first live entry from i on lands: each entry's
        // chain link holds that place for now (the chains are made again below).
        std::size_t to = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            Entry& e = entries_[place(i)];
            e.next = static_cast<std::uint32_t>(to);
            if (!e.dead) ++to;
        }
        for (Walk* w = walks_; w; w = w->next_) {
            std::size_t i = w->pos > base_ ? w->pos - base_ : 0;
            w->pos = i < count_ ? entries_[place(i)].next : to;
        }
    }
    std::size_t live = size();
    // Mostly free (beyond the room for three dead per live entry that erasing keeps): the room
    // is given back (the next growth doubles again), the entries moved to its start first.
    bool shrink = dead_ > 0 && cap_ > 16 && cap_ / 8 > live;
    if (dead_ > 0) {
        // The dead front is dropped where it lies; the live entries after it move down over
        // the dead ones bitwise (a dead entry's key and value are gone already).
        // Each joins its bucket's chain in the same pass, unless the room shrinks after.
        head_ = place(deadFront_);
        count_ -= deadFront_;
        std::size_t to = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            Entry& e = entries_[place(i)];
            if (e.dead) continue;
            auto at = static_cast<std::uint32_t>(place(to));
            if (to != i)
                std::memcpy(static_cast<void*>(&entries_[at]), static_cast<const void*>(&e),
                            sizeof(Entry));
            if (!shrink) chain(at);
            ++to;
        }
        count_ = to;
        dead_ = deadFront_ = base_ = 0;
        if (!shrink) return;
        // Copied to the start of a smaller room; one that cannot be had keeps this one.
        std::size_t cap = std::max<std::size_t>(count_ * 2, 8);
        if (void* q = BlockPool::allocate(cap * sizeof(Entry))) {
            auto* to = static_cast<Entry*>(q);
            std::size_t first = std::min(count_, cap_ - head_);
            std::memcpy(static_cast<void*>(to), static_cast<const void*>(entries_ + head_),
                        first * sizeof(Entry));
            std::memcpy(static_cast<void*>(to + first), static_cast<const void*>(entries_ + lo_),
                        (count_ - first) * sizeof(Entry));
            std::free(static_cast<void*>(entries_));
            entries_ = to;
            cap_ = cap;
            lo_ = head_ = 0;
        }
    }
    // The part before the ring's end, then the part that wraps past it.
    std::size_t first = std::min(count_, cap_ - head_);
    for (std::size_t i = head_; i < head_ + first; ++i) chain(static_cast<std::uint32_t>(i));
    for (std::size_t i = lo_; i < lo_ + count_ - first; ++i) chain(static_cast<std::uint32_t>(i));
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
    if (key.isString()) {
        // By address among the entries a walk has for free, others passed by their hashes; a
        // String has no twins, so an empty chain's end is the answer.
        const String* s = key.as<String>();
        if (!s->hashKnown()) return findAny(key);
        if (slots_.empty()) return nullptr;
        h = s->hash();
        std::uint32_t head = slots_[spread(h, bits_, slots_.size() - 1)];
        std::uint32_t e = head;
        for (std::size_t n = 0; n < FreeChainEntries && e != Empty; ++n) {
            const Entry& x = entries_[e];
            if (x.first.asObject() == s && x.first.isString()) return &entries_[e].second;
            if (!otherString(key, h, x.first)) return findFrom(key, head);
            e = x.next;
        }
        return e == Empty ? nullptr : findFrom(key, head);
    }
    if (!quickHash(key, h)) return findAny(key);
    if (slots_.empty()) return nullptr;
    std::uint32_t head = slots_[spread(h, bits_, slots_.size() - 1)];
    std::uint32_t e = head;
    for (std::size_t n = 0; n < FreeChainEntries && e != Empty; ++n) {
        const Entry& x = entries_[e];
        if (itself(key, x.first)) return &entries_[e].second;
        if ((!key.isInt() || !x.first.isInt()) && !otherString(key, h, x.first))
            return findFrom(key, head);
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
    if (key.isObject() || value.isObject()) holdsObjects_ = true;
    // An Int (not a wide one, which may have a twin) or a String whose hash is known, at the
    // head of its chain, or new in an empty bucket while the index and the entries have room:
    // the common stores, with nothing to walk, pay, grow or count.
    std::uint64_t h;
    if (!key.isFloat() && quickHash(key, h) && !wideInt(key)) {
        if (!slots_.empty()) {
            std::size_t b = spread(h, bits_, slots_.size() - 1);
            std::uint32_t e = slots_[b];
            if (e == Empty) {
                if (!(adds() && count_ + 1 > slots_.size()) && entryGrowth() == 0) {
                    std::uint32_t at = append();
                    new (&entries_[at]) Entry{key, std::move(value)};
                    slots_[b] = at;
                    return;
                }
            } else {
                // Found among the entries a walk has for free (a string key passes others
                // by their hashes).
                for (std::size_t n = 0; n < FreeChainEntries && e != Empty; ++n) {
                    Entry& x = entries_[e];
                    if (itself(key, x.first)) {
                        x.second = std::move(value);
                        return;
                    }
                    if (!otherString(key, h, x.first)) break;
                    e = x.next;
                }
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
    if (adds() && count_ + 1 > slots_.size()) {
        // Erased entries are dropped; the table grows until the live ones fill at most half
        // of it, so the next rebuild is at least that many stores away. A map that erases
        // keeps room for three times its live entries: its packs stay rarer than its stores.
        std::size_t slots = slots_.empty() ? 8 : slots_.size();
        std::size_t per = dead_ > 0 ? 4 : 2;
        while ((size() + 1) * per > slots) slots *= 2;
        admit(entryGrowth() + (slots > slots_.capacity() ? slots * sizeof(std::uint32_t) : 0));
        // The entries grow first when both must: their room, made last, is then the heap's
        // newest block, which grows where it lies instead of being copied.
        if (dead_ == 0 && entryGrowth() > 0) grow();
        rebuild(slots);
        recount();
        if (!nan) b = bucket(key);
    }
    std::size_t room = cap_;
    std::size_t more = entryGrowth();
    if (more) admit(more);
    std::uint32_t at;
    if (more == 0) {
        at = append();
        new (&entries_[at]) Entry{key, std::move(value)};
    } else {
        // The key is copied before the room moves (it may be one of ours).
        Entry made{key, std::move(value)};
        at = append();
        new (&entries_[at]) Entry(std::move(made));
    }
    Entry& entry = entries_[at];
    if (!nan) {
        entry.next = slots_[b];
        slots_[b] = at;
    }
    if (wideInt(key)) ++wideInts_;
    else if (wideFloat(key)) ++wideFloats_;
    if (cap_ != room) recount();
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
    if (at == place(deadFront_)) {
        std::size_t front = deadFront_ + 1;
        while (front < count_ && entries_[place(front)].dead) ++front;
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

XTAL_HOT_INLINE std::uint32_t* Map::chainLink(const Value& key, std::size_t& steps) {
    std::uint32_t* link = &slots_[bucket(key)];
    std::size_t n = 0;
    for (; *link != Empty; link = &entries_[*link].next) {
        if (sameKey(key, entries_[*link].first)) {
            ++n;
            break;
        }
        n += missCost(key, entries_[*link].first);
    }
    steps = n;
    return link;
}

bool Map::erase(const Value& key) {
    if (slots_.empty() || isNaN(key)) return false;
    std::size_t steps = 0;
    std::uint32_t* link = chainLink(key, steps);
    walked(steps);
    if (*link == Empty) {
        if (wideInts_ == 0 && wideFloats_ == 0) return false;
        link = twinLink(key);
        if (!link) return false;
    }
    unlink(link);
    return true;
}

bool Map::storeAgain(const Value& key, const Value& value) {
    if (key.isObject() || value.isObject()) holdsObjects_ = true;
    if (slots_.empty() || isNaN(key)) return false;
    // Neither the erase may pack nor the store rebuild or grow, and a wide key may have a twin:
    // those take the long way, declined before the walk is paid, so that the chain is paid for
    // once.
    if ((dead_ + 1 > 8 && dead_ + 1 > 3 * (size() - 1)) || wideInt(key) || wideFloat(key))
        return false;
    std::size_t steps = 0;
    std::uint32_t* link = chainLink(key, steps);
    // A full ring with no dead front has room only when the key is its oldest entry.
    bool full = count_ == ring() && deadFront_ == 0;
    if (full ? *link == Empty || *link != head_ : adds() && count_ + 1 > slots_.size())
        return false;
    walked(steps);
    if (full) {
        // The oldest entry of a full ring: the ring turns by one, and the entry, now the
        // newest, keeps its place and its link (where erasing and storing would put it).
        Entry& entry = entries_[head_];
        entry.first = key;
        entry.second = value;
        head_ = place(1);
        ++base_;
        return true;
    }
    // The new entry takes the old one's place in the chain (an absent key's, the chain's end);
    // the room is there, so link stays.
    if (*link != Empty) unlink(link);
    std::uint32_t at = append();
    new (&entries_[at]) Entry{key, value, *link};
    *link = at;
    return true;
}

void Map::clear() {
    clearRefs();
    recount();
}

void Map::trace(Tracer& t) {
    for (std::size_t i = 0; i < count_; ++i) {
        const Entry& e = entries_[place(i)];
        t(e.first);
        t(e.second);
    }
}

void Map::clearRefs() {
    Buffer<std::uint32_t>().swap(slots_);
    bits_ = 0;
    for (Walk* w = walks_; w; w = w->next_) w->pos = 0;
    release();
}

} // namespace xtal
