/*
 * Runs a seeded random sequence of pushes, pops, inserts, erases, resizes, reallocations and
 * copy-then-move round trips on Buffer<Value> and on a std::vector<Value> model. After each step
 * it checks that the sizes match, that capacity covers size, and that each element's text agrees.
 * Half the values are strings made on a Heap that outlives both containers, so leaked or
 * double-dropped references show up in liveCount.
 */
#include "platform/xtal/Buffer.h"
#include "platform/xtal/String.h"
#include "platform/xtal/Value.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using xtal::Buffer;
using xtal::Heap;
using xtal::Value;

// Compares values by printed form, so an int and a string of the same digits would not be told
// apart; the "s" prefix on strings keeps them distinct.
std::string text(const Value& v) {
    return v.isString() ? v.as<xtal::String>()->str() : std::to_string(v.asInt());
}

// Random growth, shrinking, inserts, erases and copies against std::vector, with counted
// strings among the values: contents match after every step, and once both are gone every
// string is freed (no reference lost or kept twice).
TEST(Buffer, MatchesVectorAndKeepsCounts) {
    Heap heap;
    {
        // The fixed seed makes any failing op reproducible by its number.
        std::mt19937 rng(49);
        Buffer<Value> buf;
        std::vector<Value> model;
        for (int op = 0; op < 20000; ++op) {
            Value v = rng() % 2 ? Value::integer(op)
                                : Value::object(heap.make<xtal::String>("s" + std::to_string(op)));
            switch (rng() % 8) {
            case 0:
            case 1:
                buf.push_back(v);
                model.push_back(v);
                break;
            case 2:
                if (!model.empty()) {
                    buf.pop_back();
                    model.pop_back();
                }
                break;
            case 3: {
                // Ranges over 0..size inclusive, so an insert may also append at the end.
                std::size_t at = rng() % (model.size() + 1);
                buf.insert(buf.begin() + at, v);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), v);
                break;
            }
            case 4:
                if (!model.empty()) {
                    std::size_t at = rng() % model.size();
                    buf.erase(buf.begin() + at);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                }
                break;
            case 5: {
                // Ranges over 0..size+7, so a resize may shrink, keep or grow the buffer by up to
                // 7 default Values.
                std::size_t n = rng() % (model.size() + 8);
                buf.resize(n);
                model.resize(n);
                break;
            }
            case 6:
                // Asks for a capacity of at least the size; the model is untouched because the
                // contents must survive.
                buf.reallocate(model.size() + rng() % 4);
                break;
            default: {
                // Covers the copy constructor and then move assignment over a live buffer; both
                // must keep the reference counts balanced.
                Buffer<Value> copy(buf);
                buf = std::move(copy);
                break;
            }
            }
            ASSERT_EQ(buf.size(), model.size());
            ASSERT_GE(buf.capacity(), buf.size());
            for (std::size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(text(buf[i]), text(model[i])) << "op " << op << " at " << i;
        }
        // Pushing an element of its own while full.
        buf.reallocate(buf.size());
        if (!buf.empty()) {
            // The argument refers into the buffer's own storage, so push_back must take its copy
            // before freeing the old block.
            buf.push_back(buf[0]);
            EXPECT_EQ(text(buf.back()), text(buf[0]));
        }
    }
    EXPECT_EQ(heap.liveCount(), 0u);
}

} // namespace
