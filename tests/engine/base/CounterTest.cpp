/*
 * Tests the counters and the Mersenne twister, each written to and read back from a CSerialStream.
 * Steps drives any ICounter a number of times and collects the value after each call. CStepCounter
 * moves between its start and end by its step and wraps round; a negative step -k advances by one
 * only every k calls, so it also stores a call count. CLerpCounter reaches its end in a fixed
 * number of steps, each value start + (end - start) * i / n truncated toward zero. Counters loaded
 * from damaged data are checked to keep stepping without overflowing.
 */
#include "engine/base/LerpCounter.h"
#include "engine/base/MersenneTwister.h"
#include "engine/base/StepCounter.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using Tamberlo::CLerpCounter;
using Tamberlo::CMersenneTwister;
using Tamberlo::CSerialStream;
using Tamberlo::CStepCounter;

namespace {

// Inc or Dec is chosen per call by inc, and the value read after each call is recorded.
std::vector<int> Steps(Tamberlo::ICounter& c, int n, bool inc = true) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        inc ? c.Inc() : c.Dec();
        out.push_back(c.Get());
    }
    return out;
}

} // namespace

TEST(StepCounter, Defaults) {
    CStepCounter c;
    EXPECT_EQ(c.GetKind(), 1);
    EXPECT_TRUE(c.IsBegin());
    c.Inc();
    EXPECT_FALSE(c.IsBegin());
    c.Inc();
    c.Inc();
    EXPECT_EQ(c.Get(), 3);
    EXPECT_EQ(c.GetEnd(), INT_MAX);
}

struct StepCase {
    const char* name;
    int start, end, step, value;
    bool inc;
    std::vector<int> values;
};

class StepCounterWalk : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepCounterWalk, Values) {
    const StepCase& p = GetParam();
    CStepCounter c;
    c.Init(p.start, p.end, p.step);
    c.Set(p.value);
    EXPECT_EQ(Steps(c, static_cast<int>(p.values.size()), p.inc), p.values);
}

// EveryOtherCall: step -2 moves only on every second call, giving 0,1,1,2,2,3,3 then the wrap to
// 0; Reversed: with start 5 above end 0, Inc counts down; NearIntMax: INT_MAX - 5 plus 1000 wraps
// to 0 instead of overflowing.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepCounterWalk,
    ::testing::Values(StepCase{"IncWraps", 0, 3, 1, 0, true, {1, 2, 3, 0, 1}},
                      StepCase{"DecWraps", 0, 3, 1, 0, false, {3, 2, 1, 0, 3}},
                      StepCase{"EveryOtherCall", 0, 3, -2, 0, true, {0, 1, 1, 2, 2, 3, 3, 0}},
                      StepCase{"EveryOtherCallDown", 0, 3, -2, 3, false, {3, 2, 2, 1, 1, 0}},
                      StepCase{"StepZeroActsAsOne", 0, 2, 0, 0, true, {1, 2, 0}},
                      StepCase{"Reversed", 5, 0, 1, 5, true, {4, 3, 2, 1, 0, 5}},
                      StepCase{"ReversedDec", 5, 0, 1, 0, false, {1, 2, 3, 4, 5, 0}},
                      StepCase{"BigStepWraps", 0, 10, 4, 0, true, {4, 8, 0}},
                      StepCase{"NearIntMax", 0, INT_MAX, 1000, INT_MAX - 5, true, {0, 1000}},
                      StepCase{"NearIntMin", INT_MIN, 0, 1000, INT_MIN + 5, false, {0, -1000}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST(StepCounter, SerializesItsFiveFields) {
    CStepCounter c;
    c.Init(2, 9, -3);
    c.Inc();
    CSerialStream s;
    s.SerializeObject(c);
    // Five 4-byte fields make 20 bytes; byte 12 is the low byte of the step field and byte 16 the
    // low byte of the call count.
    ASSERT_EQ(s.GetBuffer().size(), 20u);
    EXPECT_EQ(s.GetBuffer()[12], 0xFD); // step -3
    EXPECT_EQ(s.GetBuffer()[16], 1);    // one call counted
    s.SetStoring(false);
    CStepCounter d;
    s.SerializeObject(d);
    d.Inc();
    d.Inc();
    // The restored call count of 1 carries on: the two further calls are the second and third, and
    // only the third advances the value with step -3, from 2 to 3.
    EXPECT_EQ(d.Get(), 3);
}

TEST(LerpCounter, Defaults) {
    CLerpCounter c;
    EXPECT_EQ(c.GetKind(), 3);
    EXPECT_EQ(c.Get(), 0);
    c.Inc(); // n = 0: the first Inc lands on the end
    EXPECT_TRUE(c.IsEnd());
}

struct LerpCase {
    const char* name;
    int start, end, steps;
    std::vector<int> values;
};

class LerpCounterWalk : public ::testing::TestWithParam<LerpCase> {};

TEST_P(LerpCounterWalk, IncValues) {
    const LerpCase& p = GetParam();
    CLerpCounter c;
    c.Init(p.start, p.end, p.steps);
    EXPECT_TRUE(c.IsBegin());
    EXPECT_EQ(Steps(c, static_cast<int>(p.values.size())), p.values);
}

// TruncatesTowardZero: -10000 + 10000*1/3 = -6667 and -10000 + 10000*2/3 = -3334; WideRange:
// INT_MIN + (2^32 - 1)/2 = -1; WideVolume: 2000010000/1000 = 2000010 added to -10000.
INSTANTIATE_TEST_SUITE_P(
    Cases, LerpCounterWalk,
    ::testing::Values(LerpCase{"Fade", 0, 255, 4, {63, 127, 191, 255, 255}},
                      LerpCase{"TruncatesTowardZero", -10000, 0, 3, {-6667, -3334, 0}},
                      LerpCase{"NoSteps", 7, 9, 0, {9, 9}},
                      // (end - start) * i overflows 32 bits here; the result fits.
                      LerpCase{"WideRange", INT_MIN, INT_MAX, 2, {-1, INT_MAX, INT_MAX}},
                      LerpCase{"WideVolume", -10000, 2000000000, 1000, {-10000 + 2000010}}),
    [](const ::testing::TestParamInfo<LerpCase>& info) { return info.param.name; });

TEST(LerpCounter, DecAndSet) {
    CLerpCounter c;
    c.Init(0, 255, 4);
    Steps(c, 5);
    EXPECT_TRUE(c.IsEnd());
    c.Dec();
    EXPECT_EQ(c.Get(), 191);
    Steps(c, 5, false);
    EXPECT_EQ(c.Get(), 0);
    EXPECT_EQ(c.GetStepIndex(), 0);
    c.Set(100); // restarts from 100 towards the same end in the same steps
    EXPECT_EQ(c.GetStart(), 100);
    EXPECT_EQ(c.GetEnd(), 255);
    c.Inc();
    // From 100 to the end 255 is 155, so the first of 4 steps adds 155/4 = 38.
    EXPECT_EQ(c.Get(), 100 + 155 / 4);
}

TEST(LerpCounter, SerializeRoundTrip) {
    CLerpCounter c;
    c.Init(-5, 5, 10);
    c.Inc();
    CSerialStream s;
    s.SerializeObject(c);
    EXPECT_EQ(s.GetBuffer().size(), 20u);
    s.SetStoring(false);
    CLerpCounter d;
    s.SerializeObject(d);
    // The first of 10 steps from -5 to 5 adds 10*1/10 = 1, giving -4, and the restored step index
    // carries on to -3.
    EXPECT_EQ(d.Get(), -4);
    d.Inc();
    EXPECT_EQ(d.Get(), -3);
}

TEST(MersenneTwister, ReferenceValuesForSeed4357) {
    CMersenneTwister mt;
    mt.SetSeed(4357);
    EXPECT_EQ(mt.Get(), 2867219139u);
    EXPECT_EQ(mt.Get(), 1585203162u);
    EXPECT_EQ(mt.Get(), 3113124129u);
}

TEST(MersenneTwister, UnseededMatchesSeed4357AcrossRegeneration) {
    CMersenneTwister a, b;
    b.SetSeed(4357);
    // 2000 draws outrun the 624-word state more than once, so regeneration is checked too.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(a.Get(), b.Get()) << i;
}

TEST(MersenneTwister, SerializeRestoresTheSequence) {
    CMersenneTwister a;
    a.SetSeed(12345);
    for (int i = 0; i < 700; ++i) a.Get();
    CSerialStream s;
    s.SerializeObject(a);
    // The 624 state words followed by the index, 4 bytes each.
    EXPECT_EQ(s.GetBuffer().size(), 625u * 4u);
    s.SetStoring(false);
    CMersenneTwister b;
    s.SerializeObject(b);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.Get(), b.Get()) << i;
}

TEST(MersenneTwister, DamagedIndexStaysInsideTheState) {
    CMersenneTwister a;
    a.SetSeed(1);
    a.Get();
    // A loaded index outside the state draws like an exhausted one (index N): regenerated.
    for (std::uint32_t damaged : {0x80000000u, 0x7F7F7F7Fu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(damaged);
        auto load = [&](std::uint32_t index, CMersenneTwister& into) {
            CSerialStream s;
            s.SerializeObject(a);
            for (int i = 0; i < 4; ++i)
                s.GetBuffer()[CMersenneTwister::N * 4 + i] =
                    static_cast<std::uint8_t>(index >> (8 * i));
            s.SetStoringFlag(false);
            *s.GetPosition() = 0;
            s.SerializeObject(into);
        };
        CMersenneTwister damagedCopy, exhaustedCopy;
        load(damaged, damagedCopy);
        load(CMersenneTwister::N, exhaustedCopy);
        // N + 2 draws cover a whole regenerated block and two draws past the next regeneration.
        for (int draw = 0; draw < CMersenneTwister::N + 2; ++draw)
            ASSERT_EQ(damagedCopy.Get(), exhaustedCopy.Get()) << "draw " << draw;
    }
}

// A loading stream that holds the given 4-byte fields.
CSerialStream Fields(std::vector<std::int32_t> fields) {
    CSerialStream s;
    for (auto& f : fields) s.SerializeInt(f);
    s.SetStoringFlag(false);
    return s;
}

// Counters loaded from damaged data keep stepping without overflowing.
TEST(StepCounter, ExtremeLoadedCallCountersDoNotOverflow) {
    CStepCounter c;
    // Field 3 is the step and field 4 the call count; a count of INT_MAX must not overflow on the
    // next Inc, which still moves the value from 0 to 1.
    CSerialStream up = Fields({0, 0, 10, -3, INT_MAX});
    up.SerializeObject(c);
    c.Inc();
    EXPECT_EQ(c.Get(), 1);
    CSerialStream down = Fields({5, 0, 10, INT_MIN, INT_MIN});
    down.SerializeObject(c);
    c.Dec();
    EXPECT_EQ(c.Get(), 4);
}

TEST(LerpCounter, NegativeLoadedIndexStays) {
    CLerpCounter c;
    // The last field is loaded as the step index; at INT_MIN a Dec leaves it unchanged instead of
    // going below it.
    CSerialStream s = Fields({0, 0, 100, 10, INT_MIN});
    s.SerializeObject(c);
    c.Dec();
    EXPECT_EQ(c.GetStepIndex(), INT_MIN);
    EXPECT_EQ(c.Get(), 0);
}
