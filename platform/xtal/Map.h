// The script Map: keys to values, kept in insertion order.
#pragma once

#include "platform/xtal/Buffer.h"
#include "platform/xtal/Value.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace xtal {

// The entries are a ring: a store goes after the newest entry, and when the ring is full the
// dead ones at its front (a map used as a queue erases there) are dropped to make room, so a
// key erased at the front and stored again reuses that room without a pack.
class Map : public Object {
public:
    // An erased entry stays, dead, until the map packs its entries again or the ring drops it.
    struct Entry {
        Value first;
        Value second;
        std::uint32_t next = 0xFFFFFFFFu; // the next entry of its bucket's chain
        bool dead = false;
    };

    // A position in the entries that follows them when the map packs or drops its dead front: a
    // walk keeps one open while it runs, so no entry moves from after it to before it.
    class Walk {
    public:
        Walk() = default;
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        ~Walk() { close(); }
        void open(Map* map);
        void close();
        std::size_t pos = 0; // the next entry to look at (step() reads it)

    private:
        friend class Map;
        Map* map_ = nullptr;
        Walk* prev_ = nullptr;
        Walk* next_ = nullptr;
    };

    Map() : Object(ObjType::Map) {}
    ~Map() override;

    Value* find(const Value& key);
    void set(const Value& key, Value value);
    bool erase(const Value& key);
    // erase(key) then set(key, value) with one look-up (the key goes to the end), when
    // neither step would pack, rebuild or take more memory and the key is no Int or Float
    // beyond ±2^24 (which may have a twin); else false, and nothing done.
    bool storeAgain(const Value& key, const Value& value);
    // Drops every entry and gives back the memory they took.
    void clear();
    std::size_t size() const { return count_ - dead_; }
    // The entries in insertion order, dead ones included (skip them): entry(i) for each i below
    // entryCount().
    std::size_t entryCount() const { return count_; }
    const Entry& entry(std::size_t i) const { return entries_[place(i)]; }
    // The walk's next live entry, the walk moved past it; null at the end.
    const Entry* step(Walk& w) const {
        for (std::size_t i = w.pos > base_ ? w.pos - base_ : 0; i < count_; ++i) {
            const Entry& e = entries_[place(i)];
            if (!e.dead) {
                w.pos = base_ + i + 1;
                return &e;
            }
        }
        w.pos = base_ + count_;
        return nullptr;
    }

    void trace(Tracer& t) override;
    void clearRefs() override;
    std::size_t heldBytes() const override {
        return cap_ * sizeof(Entry) + slots_.capacity() * sizeof(std::uint32_t);
    }

    // A look-up, store or erase that compares its key with more entries of its bucket's chain
    // than this pays (pay()) a step for each entry past them, and the text of each string key
    // it compares in full (the same length and hash, other bytes) as text compared costs: keys
    // chosen to share a bucket, or a hash, cost their walks.
    static constexpr std::size_t FreeChainEntries = 2;
    // The bucket a key falls in, in an index of 2^bits buckets (bits from 1 to 63).
    static std::size_t bucketOf(const Value& key, unsigned bits);

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;
    // How many entries ahead of the newest the room is fetched.
    static constexpr std::size_t Ahead = 16;
    // Where the i-th entry in insertion order is.
    std::size_t place(std::size_t i) const {
        std::size_t p = head_ + i;
        return p >= cap_ ? p - ring() : p;
    }
    std::size_t ring() const { return cap_ - lo_; }
    // One more entry makes the entries more (the ring drops no dead front for it).
    bool adds() const { return count_ < ring() || deadFront_ == 0; }
    // Bytes one more entry would newly take: none while the ring or its dead front holds it.
    std::size_t entryGrowth() const {
        return count_ < ring() || deadFront_ > 0 || lo_ > 0
                   ? 0
                   : std::max<std::size_t>(cap_ * 2, 1) * sizeof(Entry);
    }
    // Makes room for one more entry after the newest (dropping the dead front, or growing the
    // ring, when it is full) and answers where it goes; the caller constructs it there.
    std::uint32_t append();
    // Makes the ring the whole room, doubling the room first when the ring was all of it.
    void grow();
    // Puts the entry at that place (a live one) at the head of its bucket's chain.
    void chain(std::uint32_t at);
    // Destroys the entries and frees the room, the map emptied first.
    void release();
    std::size_t bucket(const Value& key) const;
    // Pays for a walk whose compares cost this many steps, the free ones included.
    void walked(std::size_t steps) const {
        if (steps > FreeChainEntries) [[unlikely]]
            pay(steps - FreeChainEntries);
    }
    // find for every key.
    Value* findAny(const Value& key);
    // find's walk of key's chain from its head e (Empty: the bucket is empty); walkFrom in line.
    Value* findFrom(const Value& key, std::uint32_t e);
    Value* walkFrom(const Value& key, std::uint32_t e);
    // find's walk on from entry e, past the entries it walks for free.
    Value* findPast(const Value& key, std::uint32_t e);
    // set for every key and map.
    void store(const Value& key, Value&& value);
    // A wide key's entry under a twin it equals (see Map.cpp), or null; the walk paid for.
    Value* findTwin(const Value& key);
    std::uint32_t* twinLink(const Value& key);
    // The link in key's chain that names its entry, or the chain's end (Empty) when the key is
    // not there; steps gets what the walk costs (walked() pays it).
    std::uint32_t* chainLink(const Value& key, std::size_t& steps);
    // Drops the dead entries (moving open walks with them, paid a step each) and makes a
    // table of the given size.
    void rebuild(std::size_t slots);
    // Marks the entry *link names dead and takes it off its chain; packs when the dead
    // outnumber the live three to one.
    void unlink(std::uint32_t* link);

    // Room for cap_ entries, of which the ring is those from lo_ on; the count_ entries in
    // insertion order start at head_ and wrap around the room's end to lo_. Chains and buckets
    // name entries by their place in the room.
    Entry* entries_ = nullptr;
    std::size_t cap_ = 0;
    std::size_t lo_ = 0;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    // The walk position of the first entry: it grows as the dead front is dropped, so open
    // walks need no moving then.
    std::size_t base_ = 0;
    std::size_t dead_ = 0;
    // The first this many entries are dead (a map used as a queue erases from the front): a
    // pack or a full room drops them without moving the rest.
    std::size_t deadFront_ = 0;
    // Bucket heads: the first entry of each chain, or Empty; there are at least as many buckets
    // as entries (dead ones included). A NaN key equals nothing, so it gets an entry but no
    // chain.
    Buffer<std::uint32_t> slots_;
    unsigned bits_ = 0; // log2(slots)
    // Live keys that are Ints beyond ±2^24 or Floats from ±2^24 to ±2^31: only then can a key
    // have a twin.
    std::size_t wideInts_ = 0;
    std::size_t wideFloats_ = 0;
    Walk* walks_ = nullptr;
    std::size_t walkCount_ = 0;
    // Some key or value stored since the entries were last released was an object: until
    // then, releasing them drops no reference and skips the walk.
    bool holdsObjects_ = false;
};

} // namespace xtal
