// The script Map: keys to values, kept in insertion order.
#pragma once

#include "platform/xtal/Buffer.h"
#include "platform/xtal/Value.h"

#include <cstdint>

namespace xtal {

class Map : public Object {
public:
    // An erased entry stays, dead, until the map packs its entries again.
    struct Entry {
        Value first;
        Value second;
        std::uint32_t next = 0xFFFFFFFFu; // the next entry of its bucket's chain
        bool dead = false;
    };

    // A position in the entries that follows them when the map packs: a walk keeps one open
    // while it runs, so packing never moves an entry from after it to before it.
    class Walk {
    public:
        Walk() = default;
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        ~Walk() { close(); }
        void open(Map* map);
        void close();
        std::size_t pos = 0; // the next entry to look at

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
    std::size_t size() const { return entries_.size() - dead_; }
    // In insertion order, dead ones included (skip them).
    const Buffer<Entry>& entries() const { return entries_; }

    void trace(Tracer& t) override;
    void clearRefs() override;
    std::size_t heldBytes() const override {
        return entries_.capacity() * sizeof(Entry) + slots_.capacity() * sizeof(std::uint32_t);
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
    // not there; the walk paid for.
    std::uint32_t* chainLink(const Value& key);
    // Drops the dead entries (moving open walks with them, paid a step each) and makes a
    // table of the given size.
    void rebuild(std::size_t slots);
    // Marks the entry *link names dead and takes it off its chain; packs when the dead
    // outnumber the live three to one.
    void unlink(std::uint32_t* link);

    Buffer<Entry> entries_;
    std::size_t dead_ = 0;
    // Every entry before this one is dead (a map used as a queue erases from the front): a
    // pack starts from here.
    std::size_t deadFront_ = 0;
    // Bucket heads: the first entry number of each chain, or Empty; there are at least as many
    // buckets as entries (dead ones included). A NaN key equals nothing, so it gets an entry
    // but no chain.
    Buffer<std::uint32_t> slots_;
    unsigned bits_ = 0; // log2(slots)
    // Live keys that are Ints beyond ±2^24 or Floats from ±2^24 to ±2^31: only then can a key
    // have a twin.
    std::size_t wideInts_ = 0;
    std::size_t wideFloats_ = 0;
    Walk* walks_ = nullptr;
    std::size_t walkCount_ = 0;
};

} // namespace xtal
