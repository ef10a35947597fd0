#include "platform/xtal/Array.h"
#include "platform/xtal/Environment.h"
#include "platform/xtal/Map.h"
#include "platform/xtal/String.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using xtal::Environment;
using xtal::Value;

// Functions that call each other and a class: the code object, its closures and the class
// refer to each other, a cycle counting alone never frees.
const char* const stageScript = R"(
fun even(n){ if(n == 0){ return true; } return odd(n - 1); }
fun odd(n){ if(n == 0){ return false; } return even(n - 1); }
class Enemy{ _hp: 3; hit(){ _hp -= 1; return _hp; } }
fiber OnStage(){ e: Enemy(); while(true){ yield e.hit(); } }
self: [];
self.push_back(self);
m: ["me": null];
m["me"] = m;
result: even(10);
)";

void runRound(Environment& env) {
    Value code = env.compile(stageScript, "stage.xtal");
    ASSERT_FALSE(code.isNull());
    ASSERT_TRUE(env.run(code)) << env.exceptionText();
    const Value* stage = env.findMember(code, "OnStage");
    ASSERT_NE(stage, nullptr);
    Value fiber = *stage;
    ASSERT_TRUE(env.call(fiber, nullptr, 0)) << env.exceptionText(); // left suspended
}

TEST(Collector, CompileRunDropReturnsToBaseline) {
    Environment env;
    env.collect();
    std::size_t baseline = env.liveObjects();
    for (int i = 0; i < 1000; ++i) {
        runRound(env);
        if (HasFatalFailure()) return;
    }
    env.collect();
    EXPECT_EQ(env.liveObjects(), baseline);
}

TEST(Collector, LightStepsKeepTheHeapBoundedWithoutFullRequests) {
    Environment env;
    std::size_t most = 0;
    for (int i = 0; i < 10000; ++i) {
        runRound(env);
        if (HasFatalFailure()) return;
        env.collectStep();
        if (env.liveObjects() > most) most = env.liveObjects();
    }
    // One round leaves a few dozen objects; a heap that kept them all would hold 10,000 times
    // that. The bound allows twice the collection threshold.
    EXPECT_LT(most, 2 * xtal::Heap::MinCollectThreshold + 1000);
}

TEST(Collector, HostHandlesAreRootsUntilReleased) {
    Environment env;
    Value code = env.compile("fun make(){ a: [1, \"two\"]; a.push_back(a); return a; }");
    ASSERT_TRUE(env.run(code));
    Value made;
    ASSERT_TRUE(env.call(*env.findMember(code, "make"), nullptr, 0, &made));
    code = Value();
    env.collect();
    // The host's handle keeps the cycle and what it holds.
    ASSERT_TRUE(made.is(xtal::ObjType::Array));
    auto& items = made.as<xtal::Array>()->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].as<xtal::String>()->str(), "two");
    EXPECT_TRUE(items[2].identical(made));
    std::size_t held = env.liveObjects();
    made = Value();
    EXPECT_EQ(env.liveObjects(), held); // a cycle: only the collector frees it
    env.collect();
    EXPECT_LT(env.liveObjects(), held);
}

TEST(Collector, SuspendedFiberKeepsItsLocals) {
    Environment env;
    Value code =
        env.compile("fiber f(){ a: [\"kept\"]; a.push_back(a); yield 1; yield a[0]; } r: f();");
    ASSERT_TRUE(env.run(code));
    env.collect();
    Value r;
    ASSERT_TRUE(env.call(*env.findMember(code, "f"), nullptr, 0, &r)) << env.exceptionText();
    ASSERT_TRUE(r.isString());
    EXPECT_EQ(r.as<xtal::String>()->str(), "kept");
}

Value requestCollection(xtal::VM& vm, const Value&, const Value*, int, void*) {
    vm.env().collect();
    return Value();
}

TEST(Collector, RequestDuringAScriptWaitsForTheOutermostReturn) {
    Environment env;
    env.defineGlobal("gc", env.makeNative("gc", requestCollection, 0, 0));
    Value code = env.compile(
        "fun cycle(){ a: []; a.push_back(a); } "
        "fun run(){ for(i: 0; i < 100; ++i){ cycle(); } x: [\"alive\"]; x.push_back(x); gc(); "
        "return x[0]; }");
    ASSERT_TRUE(env.run(code));
    env.collect();
    std::size_t before = env.liveObjects();
    Value r;
    ASSERT_TRUE(env.call(*env.findMember(code, "run"), nullptr, 0, &r)) << env.exceptionText();
    ASSERT_TRUE(r.isString());
    EXPECT_EQ(r.as<xtal::String>()->str(), "alive");
    // The request ran when run() returned: the 100 cycles and x are gone.
    EXPECT_LE(env.liveObjects(), before + 1);
}

TEST(Collector, HandlesReleasedAfterShutdownDoNothing) {
    Value array, text, fn, fiber;
    {
        Environment env;
        Value code = env.compile(
            "a: [\"x\"]; a.push_back(a); fun f(){ return a; } fiber g(){ yield a; yield 2; }");
        ASSERT_TRUE(env.run(code));
        array = *env.findMember(code, "a");
        fn = *env.findMember(code, "f");
        fiber = *env.findMember(code, "g");
        ASSERT_TRUE(env.call(fiber, nullptr, 0));
        text = env.makeString("held");
    }
    // Emptied by the shutdown; still safe to look at and to release.
    EXPECT_TRUE(array.is(xtal::ObjType::Array));
    EXPECT_EQ(array.as<xtal::Array>()->size(), 0u);
    Value copy = array;
    array = Value();
    copy = Value();
    text = Value();
    fn = Value();
    fiber = Value();
}

// Random graphs of arrays and maps, some held by the host, the rest left to the collector:
// held and unheld objects lie mixed along the heap's list (stretches of garbage at its ends and
// in between, objects the walk finds only after passing them). The collection frees exactly
// what no held object reaches, leaves what it reaches as it was, and keeps every count right:
// once the host lets go too, the next collection leaves nothing.
struct Graph {
    std::vector<bool> isMap;
    std::vector<std::vector<int>> edges; // in the order stored
    std::vector<bool> held;
};

Graph randomGraph(unsigned seed, int size, int heldPercent) {
    std::mt19937 rng(seed);
    Graph g;
    for (int i = 0; i < size; ++i) {
        g.isMap.push_back(rng() % 3 == 0);
        std::vector<int> out;
        for (int n = static_cast<int>(rng() % 4); n > 0; --n)
            out.push_back(static_cast<int>(rng() % size));
        g.edges.push_back(out);
        g.held.push_back(static_cast<int>(rng() % 100) < heldPercent);
    }
    return g;
}

// The values obj holds, in the order stored.
std::vector<Value> heldValues(const Value& obj) {
    std::vector<Value> out;
    if (obj.is(xtal::ObjType::Array)) {
        for (const Value& v : obj.as<xtal::Array>()->items()) out.push_back(v);
    } else {
        const xtal::Map& m = *obj.as<xtal::Map>();
        for (std::size_t i = 0; i < m.entryCount(); ++i)
            if (!m.entry(i).dead) out.push_back(m.entry(i).second);
    }
    return out;
}

TEST(Collector, FreesExactlyWhatNoHeldObjectReachesInRandomGraphs) {
    struct Case {
        int size;
        int heldPercent;
    };
    const Case cases[] = {{1, 0},   {1, 100},  {2, 50},  {40, 0},   {40, 10},
                          {40, 50}, {40, 100}, {300, 5}, {300, 30}, {300, 80}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        for (int round = 0; round < 20; ++round, ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", size " + std::to_string(c.size));
            Graph g = randomGraph(seed, c.size, c.heldPercent);
            xtal::Heap heap;
            std::vector<Value> made;
            for (int i = 0; i < c.size; ++i)
                made.push_back(g.isMap[i] ? Value::object(heap.make<xtal::Map>())
                                          : Value::object(heap.make<xtal::Array>()));
            for (int i = 0; i < c.size; ++i) {
                for (std::size_t k = 0; k < g.edges[i].size(); ++k) {
                    const Value& to = made[g.edges[i][k]];
                    if (g.isMap[i])
                        made[i].as<xtal::Map>()->set(Value::integer(static_cast<int>(k)), to);
                    else
                        made[i].as<xtal::Array>()->push(to);
                }
            }
            std::vector<Value> roots;
            std::vector<int> rootIds;
            for (int i = 0; i < c.size; ++i) {
                if (g.held[i]) {
                    roots.push_back(made[i]);
                    rootIds.push_back(i);
                }
            }
            made.clear();
            // What the model says the roots reach.
            std::vector<bool> reached(c.size, false);
            std::vector<int> todo = rootIds;
            while (!todo.empty()) {
                int i = todo.back();
                todo.pop_back();
                if (reached[i]) continue;
                reached[i] = true;
                for (int to : g.edges[i]) todo.push_back(to);
            }
            std::size_t reachable = 0;
            for (bool r : reached) reachable += r;

            std::size_t before = heap.liveCount();
            std::size_t freed = heap.collect();
            EXPECT_EQ(heap.liveCount(), reachable);
            EXPECT_EQ(freed, before - reachable);
            // The survivors hold what they held: each model object stands for one object.
            std::map<int, xtal::Object*> found;
            std::vector<std::pair<int, Value>> walk;
            for (std::size_t r = 0; r < roots.size(); ++r) walk.push_back({rootIds[r], roots[r]});
            while (!walk.empty() && !HasFailure()) {
                auto [id, obj] = walk.back();
                walk.pop_back();
                auto known = found.find(id);
                if (known != found.end()) {
                    EXPECT_EQ(known->second, obj.asObject()) << "object " << id;
                    continue;
                }
                found[id] = obj.asObject();
                ASSERT_EQ(obj.is(xtal::ObjType::Map), g.isMap[id]) << "object " << id;
                std::vector<Value> items = heldValues(obj);
                ASSERT_EQ(items.size(), g.edges[id].size()) << "object " << id;
                for (std::size_t k = 0; k < items.size(); ++k)
                    walk.push_back({g.edges[id][k], items[k]});
            }
            EXPECT_EQ(found.size(), reachable);
            roots.clear();
            heap.collect();
            EXPECT_EQ(heap.liveCount(), 0u);
            if (HasFailure()) return;
        }
    }
}

} // namespace
