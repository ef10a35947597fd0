#include "ScriptRunner.h"

#include "platform/xtal/Array.h"
#include "platform/xtal/Class.h"
#include "platform/xtal/Iterator.h"
#include "platform/xtal/Map.h"
#include "platform/xtal/String.h"
#include "support/AddressSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using xtal::Heap;
using xtal::Map;
using xtal::Value;
using xtaltest::Case;
using xtaltest::caseName;
using xtaltest::ScriptCase;

// Erasing and storing during a walk: every entry there when the walk began and still there at
// its turn is visited once; an entry erased before its turn is not; one stored during the walk
// is visited (it goes at the end).
const Case walkCases[] = {
    {"erase_visited_while_walking_100",
     // The 76th erase packs the map (the dead outnumber the live three to one).
     "m: [:]; for(i: 0; i < 100; ++i){ m[\"e\" ~ i] = i % 5 == 0 ? 1 : 0; } n: 0; "
     "m{ |name, hp| ++n; if(hp <= 0){ m.erase(name); } } println(n, \" \", m.size());",
     "100 20\n", ""},
    {"erase_visited_while_walking_5000",
     // The 3751st erase packs the map, near entry 4690.
     "m: [:]; for(i: 0; i < 5000; ++i){ m[i] = i % 5 == 0 ? 1 : 0; } n: 0; s: 0; "
     "m{ |k, v| ++n; s += k; if(v <= 0){ m.erase(k); } } println(n, \" \", m.size(), \" \", s);",
     "5000 1000 12497500\n", ""},
    {"erase_every_entry_while_walking",
     "m: [:]; for(i: 0; i < 5000; ++i){ m[i * 0.5] = i; } n: 0; "
     "m{ |k, v| ++n; m.erase(k); } println(n, \" \", m.size());",
     "5000 0\n", ""},
    {"erase_ahead_skips_only_the_erased",
     // Each step erases the entry two ahead: visited 0, 1, 4, 5, 8, 9, ...
     "m: [:]; for(i: 0; i < 1000; ++i){ m[i] = i; } s: 0; n: 0; "
     "m{ |k, v| ++n; s += k; m.erase(k + 2); } println(n, \" \", s, \" \", m.size());",
     "500 249250 500\n", ""},
    {"nested_walks_erasing",
     "m: [:]; for(i: 0; i < 200; ++i){ m[i] = i; } outer: 0; inner: 0; "
     "m{ |k, v| ++outer; if(k == 0){ m{ |k2, v2| ++inner; if(k2 > 40){ m.erase(k2); } } } } "
     "println(outer, \" \", inner, \" \", m.size());",
     // The inner walk sees all 200 and erases 159 (packing at the 151st, key 191); the outer
     // one then sees 1..40.
     "41 200 41\n", ""},
    {"store_while_walking_is_visited",
     // Each key below 1000 moves 100 on, to the end: 200 erases and stores, and the map
     // packs as it grows (with the dead in it) and as the dead pile up.
     "m: [:]; for(i: 0; i < 20; ++i){ m[i] = i; } n: 0; s: 0; "
     "m{ |k, v| ++n; if(k < 1000){ m.erase(k); m[k + 100] = v; } } "
     "m{ |k, v| s += k; } println(n, \" \", m.size(), \" \", s, \" \", m.keys()[0]);",
     "220 20 20190 1000\n", ""},
    {"break_then_erase_packs",
     "m: [:]; for(i: 0; i < 3000; ++i){ m[i] = i; } "
     "m{ |k, v| if(k == 10){ break; } } for(i: 0; i < 2990; ++i){ m.erase(i); } n: 0; "
     "m{ |k, v| ++n; } println(n, \" \", m.keys()[0]);",
     "10 2990\n", ""},
    {"walk_left_in_a_suspended_fiber",
     // The fiber's walk stays open at entry 800 while the entries before it are erased and
     // packed away (at the 751st erase).
     "m: [:]; for(i: 0; i < 1000; ++i){ m[i] = i; } "
     "fiber f(){ m{ |k, v| yield k; } } a: 0; for(i: 0; i < 800; ++i){ a = f(); } "
     "for(i: 0; i < 800; ++i){ m.erase(i); } c: f(); d: f(); "
     "println(a, \" \", c, \" \", d, \" \", m.size());",
     "799 800 801 200\n", ""},
    {"walk_open_when_map_is_cleared",
     "m: [:]; for(i: 0; i < 100; ++i){ m[i] = i; } n: 0; "
     "m{ |k, v| ++n; if(k == 50){ m.clear(); m[\"x\"] = 1; } } println(n, \" \", m.keys());",
     "52 [\"x\"]\n", ""},
    {"text_of_a_map_whose_entry_packs_it",
     // The text of entry 80 erases the 80 before it, and the map packs while it is printed.
     "m: [:]; made: [0]; class P{ _k: 0; initialize(k){ _k = k; } "
     "to_s(){ made[0] += 1; if(_k == 80){ for(i: 0; i < 80; ++i){ m.erase(i); } } return \"p\"; } "
     "} "
     "for(i: 0; i < 100; ++i){ m[i] = P(i); } t: m.to_s(); println(made[0], \" \", m.size());",
     "100 20\n", ""},
    {"text_of_a_map_whose_to_s_erases_its_own_entry",
     // The text of value 9 erases keys 0-9 and packs the map: 10 and 11 are still shown.
     "m: [:]; class P{ to_s(){ for(i: 0; i < 10; ++i){ m.erase(i); } return \"p\"; } } "
     "for(i: 0; i < 12; ++i){ m[i] = i; } m[9] = P(); println(m.to_s(), \" \", m.size());",
     "[0: 0, 1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 6: 6, 7: 7, 8: 8, 9: p, 10: 10, 11: 11] 2\n", ""},
    {"text_of_a_map_whose_to_s_clears_it",
     "m: [:]; class Q{ to_s(){ m.clear(); m[\"a\"] = 1; m[\"b\"] = 2; return \"q\"; } } "
     "m[0] = Q(); m[1] = 1; println(m.to_s());",
     "[0: q, \"a\": 1, \"b\": 2]\n", ""},
    {"throw_out_of_a_walk",
     "m: [:]; for(i: 0; i < 500; ++i){ m[i] = i; } "
     "try{ m{ |k, v| if(k == 7){ throw \"out\"; } } }catch(e){} "
     "for(i: 0; i < 490; ++i){ m.erase(i); } println(m.size(), \" \", m.values()[0]);",
     "10 490\n", ""},
};

INSTANTIATE_TEST_SUITE_P(MapWalk, ScriptCase, testing::ValuesIn(walkCases), caseName);

// `m.erase(k); m[k] = v;` on locals: the key goes to the end, taking the stored key's own form;
// an absent key is added, a NaN one added again; a store to another map or key is its own.
// Each in a function, so map, key and value are locals (or cells, where a closure holds them).
const Case storeAgainCases[] = {
    {"store_again_goes_to_the_end",
     "fun t(){ m: [1: \"a\", 2: \"b\", 3: \"c\"]; k: 1; v: \"z\"; m.erase(k); m[k] = v; k = 2; "
     "m.erase(k); m[k] = v; println(m); } t();",
     "[3: \"c\", 1: \"z\", 2: \"z\"]\n", ""},
    {"store_again_keeps_the_stored_key",
     "fun t(){ m: [1: 1, 2: 2, 3: 3]; k: 1.0; m.erase(k); m[k] = 7; println(m); } t();",
     "[2: 2, 3: 3, 1.0: 7]\n", ""},
    {"store_again_of_an_absent_key_adds_it",
     "fun t(){ m: [1: 1, 2: 2]; k: 5; m.erase(k); m[k] = 8; println(m); } t();",
     "[1: 1, 2: 2, 5: 8]\n", ""},
    {"store_again_of_nan_adds_another",
     "fun t(){ m: [:]; k: \"nan\".to_f; m[k] = 1; m.erase(k); m[k] = 2; println(m.size()); } t();",
     "2\n", ""},
    {"erase_then_store_to_another_map_or_key",
     "fun t(){ m: [:]; n: [:]; for(i: 1; i < 6; ++i){ m[i] = i; n[i] = 0; } k: 1; j: 2; v: 9; "
     "m.erase(k); n[k] = v; println(m, \" \", n); m.erase(j); m[k] = v; println(m); } t();",
     "[2: 2, 3: 3, 4: 4, 5: 5] [1: 9, 2: 0, 3: 0, 4: 0, 5: 0]\n[3: 3, 4: 4, 5: 5, 1: 9]\n", ""},
    {"store_again_of_locals_in_cells",
     "fun t(){ m: [:]; for(i: 0; i < 5; ++i){ m[i] = i; } k: 2; v: 7; "
     "g: fun(){ return m.size() * 10 + k; }; m.erase(k); m[k] = v; k = 3; m.erase(k); m[k] = v; "
     "println(m, \" \", g()); } t();",
     "[0: 0, 1: 1, 4: 4, 2: 7, 3: 7] 53\n", ""},
    {"store_again_while_walking_is_visited_again",
     "fun t(){ m: [:]; for(i: 0; i < 10; ++i){ m[i] = i; } n: 0; "
     "m{ |k, v| ++n; if(v < 100){ w: v + 100; m.erase(k); m[k] = w; } } println(n, \" \", m); } "
     "t();",
     "20 [0: 100, 1: 101, 2: 102, 3: 103, 4: 104, 5: 105, 6: 106, 7: 107, 8: 108, 9: 109]\n", ""},
    {"store_again_across_packs",
     // 1000 rounds over 100 keys in a scattered order: the map packs every 300 or so.
     "fun t(){ m: [:]; for(i: 0; i < 100; ++i){ m[i] = i; } "
     "for(i: 0; i < 1000; ++i){ k: (i * i) % 100; m.erase(k); m[k] = i; } s: 0; "
     "m{ |k, v| s = s * 7 % 1000003 + k; } "
     "println(m.size(), \" \", s, \" \", m.keys()[0], \" \", m.values()[99]); } t();",
     "100 682525 2 999\n", ""},
    {"store_again_as_a_queue_of_strings",
     "fun t(){ m: [:]; for(i: 0; i < 100; ++i){ m[\"k\" ~ i] = i; } "
     "for(i: 0; i < 1000; ++i){ k: \"k\" ~ (i % 100); m.erase(k); m[k] = i; } "
     "println(m.size(), \" \", m.keys()[0], \" \", m.values()[0], \" \", m.values()[99]); } t();",
     "100 k0 900 999\n", ""},
    {"store_again_with_a_walk_left_in_a_fiber",
     "fun t(){ m: [:]; for(i: 0; i < 100; ++i){ m[i] = i; } fiber f(){ m{ |k, v| yield k; } } "
     "a: f(); b: f(); for(i: 0; i < 1000; ++i){ k: (i * 3) % 100; m.erase(k); m[k] = i; } "
     "c: f(); d: f(); println(a, \" \", b, \" \", c, \" \", d); } t();",
     "0 1 0 3\n", ""},
};

INSTANTIATE_TEST_SUITE_P(MapStoreAgain, ScriptCase, testing::ValuesIn(storeAgainCases), caseName);

// A walk as the VM steps one: the next live entry, or false at the end.
bool step(const Map& m, Map::Walk& w, Value& key) {
    const Map::Entry* e = m.step(w);
    if (!e) return false;
    key = e->first;
    return true;
}

// Opens a walk, or steps an open one and checks the entry it finds against the model's first
// item after the one it visited last (the model maps insertion numbers to items); a walk that
// ends must find none, and is closed.
template <class Model, class Check>
void stepWalk(Map* m, Map::Walk& walk, bool& open, std::uint64_t& last, const Model& model,
              int op, Check check) {
    if (!open) {
        walk.open(m);
        open = true;
        last = 0;
        return;
    }
    auto next = model.upper_bound(last);
    if (const Map::Entry* e = m->step(walk)) {
        ASSERT_NE(next, model.end()) << "a walk went past the end, op " << op;
        ASSERT_NO_FATAL_FAILURE(check(*e, next->second)) << "op " << op;
        last = next->first;
    } else {
        ASSERT_EQ(next, model.end()) << "a walk ended early, op " << op;
        walk.close();
        open = false;
    }
}

std::string text(const Value& v) {
    if (v.isInt()) return "i" + std::to_string(v.asInt());
    if (v.isFloat()) return "f" + std::to_string(v.asFloat());
    if (v.isString()) return "s" + v.as<xtal::String>()->str();
    return "?";
}

// Twin maps' entries side by side, dead ones too: the same places and values, and keys the
// same by sameKey.
template <class SameKey>
void expectSameEntries(const Map& a, const Map& b, int op, SameKey sameKey) {
    ASSERT_EQ(a.entryCount(), b.entryCount()) << "op " << op;
    for (std::size_t e = 0; e < a.entryCount(); ++e) {
        const Map::Entry& x = a.entry(e);
        const Map::Entry& y = b.entry(e);
        ASSERT_EQ(x.dead, y.dead) << "op " << op << " entry " << e;
        if (x.dead) continue;
        ASSERT_TRUE(sameKey(x.first, y.first)) << "op " << op << " entry " << e;
        ASSERT_EQ(x.second.asInt(), y.second.asInt()) << "op " << op << " entry " << e;
    }
}

// Random stores, erases, look-ups, clears and walk steps against a model: an ordered list of
// (insertion number, key, value) and, per walk, the last insertion number it visited. A walk
// must find the first live entry made after the one it visited last.
TEST(Map, MatchesModelWithWalksOpen) {
    Heap heap;
    std::mt19937 rng(47);
    std::vector<Value> keys;
    for (int i = 0; i < 300; ++i) {
        keys.push_back(Value::integer(i));
        keys.push_back(Value::integer(i * 7));
        keys.push_back(Value::real(static_cast<float>(i) * 0.5f));
        keys.push_back(Value::object(heap.make<xtal::String>("k" + std::to_string(i))));
    }
    struct Item {
        std::uint64_t seq;
        std::string key;
        int value;
    };
    for (int round = 0; round < 6; ++round) {
        Value mv = Value::object(heap.make<Map>());
        Map* m = mv.as<Map>();
        std::map<std::uint64_t, Item> model; // by insertion number
        std::map<std::string, std::uint64_t> where;
        std::uint64_t seq = 0;
        constexpr int Walks = 4;
        Map::Walk walks[Walks];
        std::uint64_t last[Walks] = {};
        bool open[Walks] = {};
        for (int op = 0; op < 30000; ++op) {
            const Value& k = keys[rng() % (round < 3 ? keys.size() : 40)];
            std::string kt = text(k);
            // Equal numbers are one key: 3 and 3.0.
            if (k.isFloat() && k.asFloat() == static_cast<float>(static_cast<int>(k.asFloat())))
                kt = "i" + std::to_string(static_cast<int>(k.asFloat()));
            unsigned what = rng() % 100;
            if (what < 40) {
                int v = static_cast<int>(rng() % 1000);
                m->set(k, Value::integer(v));
                auto at = where.find(kt);
                if (at != where.end()) {
                    model[at->second].value = v;
                } else {
                    where[kt] = ++seq;
                    model[seq] = Item{seq, kt, v};
                }
            } else if (what < 75) {
                bool had = where.count(kt) > 0;
                ASSERT_EQ(m->erase(k), had) << kt;
                if (had) {
                    model.erase(where[kt]);
                    where.erase(kt);
                }
            } else if (what < 85) {
                Value* got = m->find(k);
                auto at = where.find(kt);
                ASSERT_EQ(got != nullptr, at != where.end()) << kt;
                if (got) {
                    ASSERT_EQ(got->asInt(), model[at->second].value) << kt;
                }
            } else if (what == 85 && rng() % 20 == 0) {
                m->clear();
                model.clear();
                where.clear();
                for (int w = 0; w < Walks; ++w) last[w] = seq;
            } else {
                int w = static_cast<int>(rng() % Walks);
                ASSERT_NO_FATAL_FAILURE(stepWalk(
                    m, walks[w], open[w], last[w], model, op,
                    [](const Map::Entry& e, const Item& item) {
                        const Value& got = e.first;
                        std::string gt = text(got);
                        if (got.isFloat() &&
                            got.asFloat() == static_cast<float>(static_cast<int>(got.asFloat())))
                            gt = "i" + std::to_string(static_cast<int>(got.asFloat()));
                        ASSERT_EQ(gt, item.key);
                    }));
            }
            ASSERT_EQ(m->size(), model.size());
        }
        // Walks still open when the map goes.
        mv = Value();
    }
}

// storeAgain leaves a map as erase then set leave another: the same entries in the same
// places (the dead ones too), the same open walks' places and the same counted memory, whether
// it does the work or declines; and the live entries are the model's, in insertion order. Keys
// are ints, halves (every other one equal to an int), strings and NaN; the first rounds use
// the maps as queues (each key erased and stored again in turn, some others erased on the
// way), the rest pick keys at random, with clears.
TEST(Map, StoreAgainIsEraseThenSet) {
    Heap heap;
    std::mt19937 rng(57);
    std::vector<Value> keys;
    for (int i = 0; i < 200; ++i) {
        keys.push_back(Value::integer(i));
        keys.push_back(Value::real(static_cast<float>(i) * 0.5f));
        keys.push_back(Value::object(heap.make<xtal::String>("k" + std::to_string(i))));
    }
    keys.push_back(Value::real(std::nanf("")));
    auto keyText = [](const Value& k) {
        if (k.isFloat() && k.asFloat() == static_cast<float>(static_cast<int>(k.asFloat())))
            return "i" + std::to_string(static_cast<int>(k.asFloat()));
        return text(k);
    };
    const std::size_t queueLengths[] = {keys.size() / 4, keys.size()};
    for (int round = 0; round < 4; ++round) {
        Value av = Value::object(heap.make<Map>());
        Value bv = Value::object(heap.make<Map>());
        Map* a = av.as<Map>();
        Map* b = bv.as<Map>();
        std::vector<std::pair<std::string, int>> model;
        auto modelFind = [&](const std::string& kt) {
            for (auto it = model.begin(); it != model.end(); ++it)
                if (it->first == kt && kt != "fnan") return it;
            return model.end();
        };
        constexpr int Walks = 3;
        Map::Walk wa[Walks], wb[Walks];
        for (int w = 0; w < Walks; ++w) {
            wa[w].open(a);
            wb[w].open(b);
        }
        int took = 0;
        for (int op = 0; op < 6000; ++op) {
            bool queue = round < 2;
            const Value& k = keys[queue ? op % queueLengths[round] : rng() % keys.size()];
            std::string kt = keyText(k);
            int v = op;
            unsigned what = rng() % 100;
            if (queue ? what < 85 : what < 45) {
                if (a->storeAgain(k, Value::integer(v))) {
                    ++took;
                } else {
                    a->erase(k);
                    a->set(k, Value::integer(v));
                }
                b->erase(k);
                b->set(k, Value::integer(v));
                auto at = modelFind(kt);
                if (at != model.end()) model.erase(at);
                model.emplace_back(kt, v);
            } else if (what < 90) {
                const Value& e = keys[rng() % keys.size()];
                ASSERT_EQ(a->erase(e), b->erase(e));
                auto at = modelFind(keyText(e));
                if (at != model.end()) model.erase(at);
            } else if (what < 95) {
                a->set(k, Value::integer(v));
                b->set(k, Value::integer(v));
                auto at = modelFind(kt);
                if (at != model.end()) at->second = v;
                else model.emplace_back(kt, v);
            } else if (what == 95 && !queue && rng() % 10 == 0) {
                a->clear();
                b->clear();
                model.clear();
            } else {
                int w = static_cast<int>(rng() % Walks);
                Value ka, kb;
                if (!step(*a, wa[w], ka)) wa[w].open(a);
                if (!step(*b, wb[w], kb)) wb[w].open(b);
            }
            ASSERT_NO_FATAL_FAILURE(
                expectSameEntries(*a, *b, op, [&](const Value& x, const Value& y) {
                    return x.identical(y) || (keyText(x) == "fnan" && keyText(y) == "fnan");
                }));
            for (int w = 0; w < Walks; ++w) ASSERT_EQ(wa[w].pos, wb[w].pos) << "op " << op;
            ASSERT_EQ(a->heldBytes(), b->heldBytes()) << "op " << op;
            std::size_t m = 0;
            for (std::size_t i = 0; i < a->entryCount(); ++i) {
                const Map::Entry& e = a->entry(i);
                if (e.dead) continue;
                ASSERT_LT(m, model.size()) << "op " << op;
                ASSERT_EQ(keyText(e.first), model[m].first) << "op " << op;
                ASSERT_EQ(e.second.asInt(), model[m].second) << "op " << op;
                ++m;
            }
            ASSERT_EQ(m, model.size()) << "op " << op;
        }
        EXPECT_GT(took, 300) << "round " << round;
    }
}

// The entries' ring against a plain model: maps used mostly as queues (the oldest key erased
// and stored again, by storeAgain or by erase then set), with new keys that grow a room that
// wraps, erases inside it that pack it, bursts of erases that shrink it, NaN keys, and walks
// left open across all of these. The live entries in order, every look-up and each walk's
// next entry must be the model's.
TEST(Map, RingMatchesModelAsAQueue) {
    Heap heap;
    std::mt19937 rng(71);
    const Value nan = Value::real(std::nanf(""));
    for (int round = 0; round < 8; ++round) {
        Value mv = Value::object(heap.make<Map>());
        Map* m = mv.as<Map>();
        // Odd rounds key by strings, whose buckets' chains are longer than the ints'.
        auto key = [&](int k) {
            return round % 2 == 0 ? Value::integer(k)
                                  : Value::object(heap.make<xtal::String>("k" + std::to_string(k)));
        };
        std::map<std::uint64_t, std::pair<int, int>> model; // insertion number: key, value
        std::map<int, std::uint64_t> where;                  // key: insertion number
        std::uint64_t seq = 0;
        int fresh = 0;
        auto add = [&](int k, int v) {
            where[k] = ++seq;
            model[seq] = {k, v};
        };
        auto drop = [&](int k) {
            model.erase(where[k]);
            where.erase(k);
        };
        auto randomKey = [&] {
            auto it = where.begin();
            std::advance(it, static_cast<long>(rng() % where.size()));
            return it->first;
        };
        int start = round == 0 ? 1024 : 1 + static_cast<int>(rng() % 3000);
        for (; fresh < start; ++fresh) {
            m->set(key(fresh), Value::integer(fresh));
            add(fresh, fresh);
        }
        if (round == 0) {
            // A full room of 1024 whose oldest 1021 keys are stored again wraps around its end;
            // erasing all but the three oldest and the three newest packs it twice, the second
            // time shrinking the room with the live entries on both sides of its end.
            for (int k = 0; k < 1021; ++k) {
                ASSERT_TRUE(m->storeAgain(key(k), Value::integer(-k))) << k;
                drop(k);
                add(k, -k);
            }
            for (int k = 3; k < 1021; ++k) {
                ASSERT_TRUE(m->erase(key(k))) << k;
                drop(k);
            }
            ASSERT_LT(m->heldBytes(), 1024 * sizeof(Map::Entry));
        }
        constexpr int Walks = 3;
        Map::Walk walks[Walks];
        std::uint64_t last[Walks] = {};
        bool open[Walks] = {};
        for (int op = 0; op < 20000; ++op) {
            unsigned what = rng() % 1000;
            int v = op;
            if (what < 500 && !where.empty()) {
                // The oldest key (a NaN one is the next), erased and stored again.
                int k = where.begin()->first;
                for (const auto& item : model)
                    if (item.second.first != INT32_MIN) {
                        k = item.second.first;
                        break;
                    }
                if (rng() % 4 == 0 || !m->storeAgain(key(k), Value::integer(v))) {
                    m->erase(key(k));
                    m->set(key(k), Value::integer(v));
                }
                drop(k);
                add(k, v);
            } else if (what < 600) {
                m->set(key(fresh), Value::integer(v));
                add(fresh++, v);
            } else if (what < 680 && !where.empty()) {
                int k = randomKey();
                ASSERT_TRUE(m->erase(key(k))) << k;
                drop(k);
            } else if (what < 720 && !where.empty()) {
                int k = randomKey();
                if (!m->storeAgain(key(k), Value::integer(v))) {
                    m->erase(key(k));
                    m->set(key(k), Value::integer(v));
                }
                drop(k);
                add(k, v);
            } else if (what < 740 && !where.empty()) {
                int k = randomKey();
                m->set(key(k), Value::integer(v));
                model[where[k]].second = v;
            } else if (what < 745) {
                m->set(nan, Value::integer(v));
                ++seq;
                model[seq] = {INT32_MIN, v};
                ASSERT_FALSE(m->erase(nan));
            } else if (what < 748) {
                // Most of the map erased, from the front or anywhere: it packs and shrinks.
                std::vector<int> order;
                if (rng() % 2 == 0) {
                    for (const auto& item : model)
                        if (item.second.first != INT32_MIN) order.push_back(item.second.first);
                } else {
                    for (const auto& item : where) order.push_back(item.first);
                    std::shuffle(order.begin(), order.end(), rng);
                }
                order.resize(order.size() - order.size() / (rng() % 2 == 0 ? 10 : 100));
                for (int k : order) {
                    ASSERT_TRUE(m->erase(key(k))) << k;
                    drop(k);
                }
            } else if (what < 750) {
                int n = static_cast<int>(rng() % 4000);
                for (int i = 0; i < n; ++i) {
                    m->set(key(fresh), Value::integer(i));
                    add(fresh++, i);
                }
            } else {
                int w = static_cast<int>(rng() % Walks);
                ASSERT_NO_FATAL_FAILURE(stepWalk(
                    m, walks[w], open[w], last[w], model, op,
                    [&](const Map::Entry& e, const std::pair<int, int>& item) {
                        if (item.first == INT32_MIN) {
                            ASSERT_TRUE(e.first.isFloat() && std::isnan(e.first.asFloat()));
                        } else {
                            ASSERT_TRUE(e.first.identical(key(item.first)));
                        }
                        ASSERT_EQ(e.second.asInt(), item.second);
                    }));
            }
            ASSERT_EQ(m->size(), model.size()) << "op " << op;
            if (op % 97 == 0 || op > 19900) {
                auto it = model.begin();
                for (std::size_t i = 0; i < m->entryCount(); ++i) {
                    const Map::Entry& e = m->entry(i);
                    if (e.dead) continue;
                    ASSERT_NE(it, model.end()) << "op " << op;
                    if (it->second.first != INT32_MIN) {
                        ASSERT_TRUE(e.first.identical(key(it->second.first)))
                            << "op " << op << " entry " << i;
                    }
                    ASSERT_EQ(e.second.asInt(), it->second.second) << "op " << op << " entry " << i;
                    ++it;
                }
                ASSERT_EQ(it, model.end()) << "op " << op;
                for (const auto& [k, at] : where) {
                    const Value* got = m->find(key(k));
                    ASSERT_TRUE(got) << "op " << op << " key " << k;
                    ASSERT_EQ(got->asInt(), model[at].second) << "op " << op << " key " << k;
                }
                ASSERT_FALSE(m->find(key(fresh))) << "op " << op;
            }
        }
    }
}

// Ints and strings whose hash is known are stored and found on a short path when they are the
// head of their chain or their bucket is empty: a map fed such keys (Ints, and one of two
// String objects of each text) grows, packs, counts its memory, meets the heap limit and pays
// for its walks as a twin map fed the same keys in forms that take the long way (the Floats
// equal to those Ints, and a new copy of each String every time). Int keys are a run, spaced
// ones and, at each size the index takes, six that share a bucket; the maps are cleared now
// and then.
TEST(Map, ShortPathsMatchTheLongWay) {
    std::vector<std::int32_t> ints;
    for (int i = 0; i < 300; ++i) ints.push_back(i);
    for (int i = 0; i < 200; ++i) ints.push_back(i * 7919 + 100000);
    for (unsigned bits = 3; bits <= 12; ++bits)
        for (std::int32_t k = 1 << 20, found = 0; found < 6; ++k)
            if (Map::bucketOf(Value::integer(k), bits) == 0) {
                ints.push_back(k);
                ++found;
            }
    Heap keyHeap; // the strings' own: the twins' heaps count their maps alone
    std::vector<std::string> texts;
    std::vector<Value> strings[2]; // two objects of each text
    for (int i = 0; i < 500; ++i) {
        texts.push_back("key" + std::to_string(i * 37));
        for (auto& s : strings)
            s.push_back(Value::object(keyHeap.make<xtal::String>(texts.back())));
    }
    std::mt19937 rng(67);
    for (int round = 0; round < 4; ++round) {
        const bool text = round % 2 == 1;
        const std::size_t count = text ? texts.size() : ints.size();
        Heap ha, hb;
        std::size_t paidA = 0, paidB = 0;
        auto payer = [](void* paid, std::size_t units) {
            *static_cast<std::size_t*>(paid) += units;
        };
        ha.setPayer(payer, &paidA);
        hb.setPayer(payer, &paidB);
        ha.setLimit(std::size_t(24) << 10);
        hb.setLimit(std::size_t(24) << 10);
        Value av = Value::object(ha.make<Map>());
        Value bv = Value::object(hb.make<Map>());
        Map* a = av.as<Map>();
        Map* b = bv.as<Map>();
        int full = 0, deep = 0;
        for (int op = 0; op < 12000; ++op) {
            std::size_t i = rng() % count;
            Value ka = text ? strings[rng() % 2][i] : Value::integer(ints[i]);
            Value kb = text ? Value::object(keyHeap.make<xtal::String>(texts[i]))
                            : Value::real(static_cast<float>(ints[i]));
            // Stores and erases take turns at leading, so the maps pack, shrink their index
            // and grow it again within the entries' room.
            unsigned what = rng() % 100;
            if ((op / 1000) % 2 == 1) what = what < 20 ? what + 85 : what - 20;
            std::size_t before = paidA;
            if (what < 55) {
                bool fullA = false, fullB = false;
                try {
                    a->set(ka, Value::integer(op));
                } catch (const xtal::HeapFull&) {
                    fullA = true;
                }
                try {
                    b->set(kb, Value::integer(op));
                } catch (const xtal::HeapFull&) {
                    fullB = true;
                }
                ASSERT_EQ(fullA, fullB) << "op " << op;
                full += fullA;
            } else if (what < 85) {
                Value* ga = a->find(ka);
                Value* gb = b->find(kb);
                ASSERT_EQ(ga != nullptr, gb != nullptr) << "op " << op;
                if (ga) {
                    ASSERT_EQ(ga->asInt(), gb->asInt()) << "op " << op;
                }
            } else if (what < 99 || rng() % 4 != 0) {
                ASSERT_EQ(a->erase(ka), b->erase(kb)) << "op " << op;
            } else {
                a->clear();
                b->clear();
            }
            deep += paidA > before;
            ASSERT_EQ(paidA, paidB) << "op " << op;
            ASSERT_EQ(a->heldBytes(), b->heldBytes()) << "op " << op;
            ASSERT_NO_FATAL_FAILURE(
                expectSameEntries(*a, *b, op, [&](const Value& x, const Value& y) {
                    return text ? x.as<xtal::String>()->str() == y.as<xtal::String>()->str()
                                : x.asInt() == static_cast<std::int32_t>(y.asFloat());
                }));
        }
        EXPECT_GT(full, 0) << "round " << round;
        EXPECT_GT(deep, 0) << "round " << round;
    }
}

// An emptied map or array gives its room back, and the heap's count with it.
// Erased entries stay, dead, until they outnumber the live ones three to one (and are more
// than 8): the erase that passes both packs the entries.
TEST(Map, PacksOnceTheDeadOutnumberTheLiveThreeToOne) {
    const struct {
        int entries;
        int kept; // erases leaving the map unpacked
    } cases[] = {{100, 75}, {4000, 3000}, {12, 9}, {10, 8}};
    for (const auto& c : cases) {
        Heap heap;
        Value mv = Value::object(heap.make<Map>());
        Map* m = mv.as<Map>();
        for (int i = 0; i < c.entries; ++i) m->set(Value::integer(i), Value::integer(i));
        for (int i = 0; i < c.kept; ++i) ASSERT_TRUE(m->erase(Value::integer(i)));
        EXPECT_EQ(m->entryCount(), static_cast<std::size_t>(c.entries)) << c.entries;
        ASSERT_TRUE(m->erase(Value::integer(c.kept)));
        EXPECT_EQ(m->entryCount(), static_cast<std::size_t>(c.entries - c.kept - 1))
            << c.entries;
    }
}

TEST(Map, EmptiedMapAndArrayGiveTheirRoomBack) {
    Heap heap;
    Value mv = Value::object(heap.make<Map>());
    Map* m = mv.as<Map>();
    for (int i = 0; i < 100000; ++i) m->set(Value::integer(i), Value::integer(i));
    std::size_t full = m->heldBytes();
    for (int i = 0; i < 99990; ++i) m->erase(Value::integer(i));
    EXPECT_LT(m->heldBytes(), full / 100);
    for (int i = 0; i < 100000; ++i) m->set(Value::integer(i), Value::integer(i));
    EXPECT_GE(m->heldBytes(), full / 2);
    m->clear();
    EXPECT_EQ(m->heldBytes(), 0u);

    Value av = Value::object(heap.make<xtal::Array>());
    auto* a = av.as<xtal::Array>();
    for (int i = 0; i < 100000; ++i) a->push(Value::integer(i));
    full = a->heldBytes();
    a->resize(10);
    EXPECT_LT(a->heldBytes(), full / 100);
}

// A map of numbers frees its entries without a walk; one that was given an object by any store
// (a new key, a key stored again, an erase then store, an object as key) drops it when the map
// goes, is cleared, or its entries are released.
TEST(Map, ObjectsStoredAnyWayAreDroppedWithTheMap) {
    Heap heap;
    auto object = [&] { return Value::object(heap.make<xtal::Array>()); };
    using Store = void (*)(Map&, const Value&);
    const Store stores[] = {
        [](Map& m, const Value& o) { m.set(Value::integer(7), o); },
        [](Map& m, const Value& o) { m.set(Value::integer(3), o); },
        [](Map& m, const Value& o) { EXPECT_TRUE(m.storeAgain(Value::integer(3), o)); },
        [](Map& m, const Value& o) { m.set(o, Value::integer(1)); },
    };
    for (const Store& store : stores) {
        for (int end = 0; end < 2; ++end) {
            Value mv = Value::object(heap.make<Map>());
            for (int i = 0; i < 5; ++i) mv.as<Map>()->set(Value::integer(i), Value::integer(i));
            const std::size_t before = heap.liveCount();
            store(*mv.as<Map>(), object());
            EXPECT_EQ(heap.liveCount(), before + 1);
            if (end == 0)
                mv = Value();
            else
                mv.as<Map>()->clear();
            EXPECT_EQ(heap.liveCount(), before - (end == 0 ? 1 : 0));
        }
    }
}

// The same through scripts, as the heap limit sees it: room a cleared or emptied container
// held is room a new one can take.
#define TAKE_32_MB                                                                                 \
    "a: []; a.resize(1000000); c: []; c.resize(1000000); println(a.size() + c.size());"
const Case roomCases[] = {
    {"cleared_map_gives_back_its_count",
     "m: [:]; for(i: 0; i < 200000; ++i){ m[i] = i; } m.clear(); " TAKE_32_MB, "2000000\n", ""},
    {"erased_map_gives_back_its_count",
     "m: [:]; for(i: 0; i < 200000; ++i){ m[i] = i; } for(i: 0; i < 200000; ++i){ m.erase(i); } "
     TAKE_32_MB,
     "2000000\n", ""},
    {"popped_array_gives_back_its_count",
     "b: []; for(i: 0; i < 600000; ++i){ b.push_back(i); } while(b.size() > 0){ b.pop_back(); } "
     TAKE_32_MB,
     "2000000\n", ""},
    {"cleared_array_gives_back_its_count", "b: []; b.resize(1000000); b.clear(); " TAKE_32_MB,
     "2000000\n", ""},
};
#undef TAKE_32_MB

class LimitedCase : public testing::TestWithParam<Case> {};

TEST_P(LimitedCase, RunsUnderTheLimit) {
    const Case& c = GetParam();
    xtal::Environment env;
    env.setMemoryLimit(std::size_t(40) << 20);
    std::string out;
    env.setOutput([&](std::string_view s) { out += s; });
    Value code = env.compile(c.src, "test.xtal");
    ASSERT_FALSE(code.isNull());
    bool ran = env.run(code);
    EXPECT_TRUE(ran) << env.exceptionText();
    EXPECT_EQ(out, c.output);
}

INSTANTIATE_TEST_SUITE_P(Room, LimitedCase, testing::ValuesIn(roomCases), caseName);

// Key patterns that once made one long run of slots (each look-up or store walking all of
// it): each finishes in well under a second now and took minutes to hours before. Run in a
// child, waited for within the usual generous bound.
void runBounded(void (*work)(), const char* what) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    bool done = false;
    for (int ms = 0; ms < 120000 && !done; ms += 10) {
        if (waitpid(child, &status, WNOHANG) == child) done = true;
        else usleep(10000);
    }
    if (!done) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(done) << what << " did not finish within 120 s";
    if (done) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what;
    }
}

void eraseThenStore() {
    Heap heap;
    Value mv = Value::object(heap.make<Map>());
    Map* m = mv.as<Map>();
    for (int i = 0; i < 100000; ++i) m->set(Value::integer(i), Value::integer(i));
    for (int r = 0; r < 2000000; ++r) {
        Value k = Value::integer(r % 100000);
        m->erase(k);
        m->set(k, Value::integer(r));
    }
    if (m->size() != 100000) _exit(1);
}

void absentLookUps() {
    Heap heap;
    Value mv = Value::object(heap.make<Map>());
    Map* m = mv.as<Map>();
    for (int i = 0; i < (1 << 17); ++i) m->set(Value::integer(i), Value::integer(i));
    for (int r = 0; r < 8000000; ++r)
        if (m->find(Value::integer((1 << 17) + r))) _exit(1);
}

void floatKeys() {
    Heap heap;
    Value mv = Value::object(heap.make<Map>());
    Map* m = mv.as<Map>();
    for (int i = 0; i < 1000000; ++i)
        m->set(Value::real(static_cast<float>(i) * 0.5f), Value::integer(i));
    for (int i = 0; i < 1000000; ++i)
        if (!m->find(Value::real(static_cast<float>(i) * 0.5f))) _exit(1);
}

// A host that gives maps its own erase gets it called, however the call is compiled.
TEST(Map, EraseReplacedByTheHostIsCalled) {
    xtal::Environment env;
    std::string out;
    env.setOutput([&](std::string_view s) { out += s; });
    env.classMap.as<xtal::Class>()->define(
        env.intern("erase"),
        env.makeNative(
            "erase",
            [](xtal::VM&, const Value& self, const Value*, int, void*) { return self; }, 1, 1));
    Value code = env.compile("fun t(){ m: [1: 1]; k: 1; m.erase(k); m.erase(1); println(m.size()); "
                             "} t();");
    ASSERT_FALSE(code.isNull());
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    EXPECT_EQ(out, "1\n");
}

// The same code run before and after the host gives maps its own erase: the first run erases
// (the statements in one instruction), the second calls the host's.
TEST(Map, EraseReplacedBetweenRunsIsCalled) {
    const struct {
        const char* statements;
        const char* before;
        const char* after;
    } cases[] = {
        {"m.erase(k);", "[0: 0, 2: 2, 3: 3]\n", "[0: 0, 1: 1, 2: 2, 3: 3]\n"},
        {"m.erase(k); m[k] = v;", "[0: 0, 2: 2, 3: 3, 1: 9]\n", "[0: 0, 1: 9, 2: 2, 3: 3]\n"},
    };
    for (const auto& c : cases) {
        xtal::Environment env;
        std::string out;
        env.setOutput([&](std::string_view s) { out += s; });
        Value code = env.compile(std::string("fun t(){ m: [:]; for(i: 0; i < 4; ++i){ m[i] = i; } "
                                             "k: 1; v: 9; ") +
                                     c.statements + " println(m); } t();",
                                 "test.xtal");
        ASSERT_FALSE(code.isNull());
        ASSERT_TRUE(env.run(code)) << env.exceptionText();
        EXPECT_EQ(out, c.before) << c.statements;
        env.classMap.as<xtal::Class>()->define(
            env.intern("erase"),
            env.makeNative(
                "erase",
                [](xtal::VM&, const Value& self, const Value*, int, void*) { return self; }, 1,
                1));
        out.clear();
        ASSERT_TRUE(env.run(code)) << env.exceptionText();
        EXPECT_EQ(out, c.after) << c.statements;
    }
}

// Int keys that differ only in their high bits get buckets of their own, as keys that follow
// each other do: at most two keys of each pattern share a bucket of an index the size a map
// of them has. Folding the high bits onto the low ones had put 64 grid keys in a bucket, and
// all the keys hi * 8192 + hi in bucket 0.
TEST(Map, IntKeysSpreadOverTheBuckets) {
    const struct {
        const char* what;
        unsigned bits;
        std::vector<std::int32_t> keys;
    } patterns[] = {
        {"0 .. 2^16 - 1", 17,
         [] {
             std::vector<std::int32_t> k;
             for (int i = 0; i < (1 << 16); ++i) k.push_back(i);
             return k;
         }()},
        {"-1 .. -2^16", 17,
         [] {
             std::vector<std::int32_t> k;
             for (int i = 1; i <= (1 << 16); ++i) k.push_back(-i);
             return k;
         }()},
        {"i * 7", 17,
         [] {
             std::vector<std::int32_t> k;
             for (int i = 0; i < 50000; ++i) k.push_back(i * 7);
             return k;
         }()},
        {"x * 65536 + y, 128 x 256", 17,
         [] {
             std::vector<std::int32_t> k;
             for (int x = 0; x < 128; ++x)
                 for (int y = 0; y < 256; ++y) k.push_back(x * 65536 + y);
             return k;
         }()},
        {"x * 1024 + y, 1000 x 1000", 21,
         [] {
             std::vector<std::int32_t> k;
             for (int x = 0; x < 1000; ++x)
                 for (int y = 0; y < 1000; ++y) k.push_back(x * 1024 + y);
             return k;
         }()},
        {"hi * 8192 + hi", 13,
         [] {
             std::vector<std::int32_t> k;
             for (int hi = 0; hi < 2048; ++hi) k.push_back(hi * 8192 + hi);
             return k;
         }()},
        {"x * 65536 + y, x from 16,000 (beyond 2^24)", 17,
         [] {
             std::vector<std::int32_t> k;
             for (int x = 16000; x < 16128; ++x)
                 for (int y = 0; y < 256; ++y) k.push_back(x * 65536 + y);
             return k;
         }()},
        {"i << 16", 16,
         [] {
             std::vector<std::int32_t> k;
             for (int i = 0; i < 30000; ++i) k.push_back(i << 16);
             return k;
         }()},
    };
    for (const auto& p : patterns) {
        std::vector<int> count(std::size_t(1) << p.bits);
        int most = 0;
        for (std::int32_t k : p.keys) {
            int& c = count[Map::bucketOf(Value::integer(k), p.bits)];
            most = std::max(most, ++c);
        }
        EXPECT_LE(most, 2) << p.what;
    }
}

// Ints beyond ±2^24 hash by their own value, not by the Float they round to, yet each still
// equals that Float as a key: random stores, erases and look-ups under Ints, the Floats they
// equal (at every size of unit in the last place, the edges ±2^24 and ±2^31 included) and
// exact Floats with their exact Ints, against a model keyed by the number's Float value. Each
// Float value has at most one Int among the keys, so which entry a Float finds is never in
// doubt.
TEST(Map, WideIntsAndTheFloatsTheyEqualAreOneKey) {
    Heap heap;
    std::mt19937 rng(61);
    std::vector<float> floats = {16777216.0f, -16777216.0f, 2147483648.0f, -2147483648.0f};
    for (int e = 24; e < 31; ++e)
        for (int k = 1; k < 6; ++k) {
            float f = std::ldexp(1.0f + static_cast<float>(k) / 8.0f, e);
            floats.push_back(f);
            floats.push_back(-f);
        }
    std::vector<Value> keys;
    std::vector<double> canon;
    auto add = [&](Value k) {
        keys.push_back(k);
        canon.push_back(static_cast<double>(k.toFloat()));
    };
    for (std::size_t i = 0; i < floats.size(); ++i) {
        float f = floats[i];
        auto own = static_cast<std::int64_t>(f);
        add(Value::real(f));
        // Half the Floats get an Int of another value that rounds to them, half their own.
        std::int64_t twin = own;
        if (i % 2 == 0)
            for (std::int64_t d : {1, -1, 2, -2, -64})
                if (own + d >= INT32_MIN && own + d <= INT32_MAX &&
                    static_cast<float>(own + d) == f) {
                    twin = own + d;
                    break;
                }
        if (twin >= INT32_MIN && twin <= INT32_MAX)
            add(Value::integer(static_cast<std::int32_t>(twin)));
    }
    for (int i = 0; i < 40; ++i) add(Value::integer(i));
    ASSERT_GT(keys.size(), 100u);
    for (int round = 0; round < 4; ++round) {
        Value mv = Value::object(heap.make<Map>());
        Map* m = mv.as<Map>();
        std::map<double, int> model;
        for (int op = 0; op < 20000; ++op) {
            std::size_t at = rng() % keys.size();
            const Value& k = keys[at];
            double c = canon[at];
            int v = op;
            unsigned what = rng() % 100;
            if (what < 40) {
                m->set(k, Value::integer(v));
                model[c] = v;
            } else if (what < 60) {
                ASSERT_EQ(m->erase(k), model.erase(c) > 0) << "op " << op << " key " << c;
            } else if (what < 70) {
                if (!m->storeAgain(k, Value::integer(v))) {
                    m->erase(k);
                    m->set(k, Value::integer(v));
                }
                model[c] = v;
            } else if (what == 70 && rng() % 20 == 0) {
                m->clear();
                model.clear();
            } else {
                Value* got = m->find(k);
                auto it = model.find(c);
                ASSERT_EQ(got != nullptr, it != model.end()) << "op " << op << " key " << c;
                if (got) {
                    ASSERT_EQ(got->asInt(), it->second) << "op " << op << " key " << c;
                }
            }
            ASSERT_EQ(m->size(), model.size()) << "op " << op;
        }
    }
}

TEST(Map, KeysThatFollowEachOtherStayFast) {
    runBounded(eraseThenStore, "erase then store of 100,000 int keys");
    runBounded(absentLookUps, "absent look-ups in 2^17 int keys");
    runBounded(floatKeys, "10^6 float keys i * 0.5");
}

// RLIMIT_AS does not hold under the sanitizers (their shadow memory takes the address space).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// 2^17 keys fill the entries' room and the index; the next store makes a four times larger
// index first, in a process capped just above the address space it has. The store fails, and
// the map is as it was: every key found, and stored again (with memory back) as the same key.
void storeWhenTheIndexCannotGrow() {
    Heap heap;
    heap.setLimit(0);
    Value mv = Value::object(heap.make<Map>());
    Map* m = mv.as<Map>();
    int n = 0;
    for (; n < (1 << 17); ++n) m->set(Value::integer(n), Value::integer(n));
    rlimit old{};
    std::size_t now = TestSupport::AddressSpaceNow();
    if (now == 0 || ::getrlimit(RLIMIT_AS, &old) != 0) std::_Exit(3);
    rlimit cap{now + (std::size_t(256) << 10), old.rlim_max};
    if (::setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(3);
    bool failed = false;
    try {
        m->set(Value::integer(n), Value::integer(n));
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    ::setrlimit(RLIMIT_AS, &old);
    if (!failed) std::_Exit(4);
    for (int i = 0; i < n; ++i) {
        Value* v = m->find(Value::integer(i));
        if (!v || v->asInt() != i) std::_Exit(5);
    }
    m->set(Value::integer(0), Value::integer(-1));
    if (m->size() != static_cast<std::size_t>(n)) std::_Exit(6);
    std::_Exit(0);
}

TEST(MapDeathTest, StoreWhoseIndexCannotGrowLeavesTheMapWhole) {
    EXPECT_EXIT(storeWhenTheIndexCannotGrow(), testing::ExitedWithCode(0), "");
}

#endif

} // namespace
