/*
 * Checks the motion interpolators step by step. CMotion moves each field of SMotionParam from a
 * start to an end value over a set number of steps, with optional easing, and CCircleMotion moves
 * a point along an arc. The IMotion base never moves. inc and dec answer false while they take a
 * step and true once the motion is already at its end or start. reset(true) places the current
 * value at the end and reset(false) at the start.
 */
#include "framework/movie/Motion.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace Brim::Movie;

namespace {

struct SEasing {
    int edging;
    std::vector<int> xs; // after each inc
};

TEST(MotionTest, LinearMotionStepsWithEveryEdging) {
    // With 4 steps towards 100, edging 0 is linear, 100 front-loads the move (48 after one step)
    // and -100 holds it back (2 after one step); every case reaches 100 on the fourth.
    const SEasing cases[] = {
        {0, {25, 50, 75, 100}}, {100, {48, 82, 98, 100}}, {-100, {2, 18, 52, 100}}};
    for (const auto& c : cases) {
        CMotion m;
        SMotionParam end;
        end.x = 100;
        m.setEndParam(end);
        m.setStep(4);
        m.setEdging(c.edging);
        m.reset(false);
        for (int x : c.xs) {
            EXPECT_FALSE(m.inc());
            EXPECT_EQ(m.getX(), x) << "edging " << c.edging;
        }
        EXPECT_TRUE(m.IsEnd());
        EXPECT_TRUE(m.inc()) << "a fifth step answers that the end was reached";
        EXPECT_EQ(m.getX(), 100);
    }
}

TEST(MotionTest, DecStepsBackToTheStart) {
    CMotion m;
    SMotionParam end;
    end.x = 100;
    m.setEndParam(end);
    m.setStep(4);
    m.reset(true);
    EXPECT_EQ(m.getX(), 100);
    for (int x : {75, 50, 25, 0}) {
        EXPECT_FALSE(m.dec());
        EXPECT_EQ(m.getX(), x);
    }
    EXPECT_TRUE(m.IsStart());
    EXPECT_TRUE(m.dec());
}

TEST(MotionTest, ScriptUnitsAreConvertedWithTruncation) {
    CMotion m;
    // Script units: alpha 50 of 100 becomes 127 (127.5 truncated), scale 200 becomes 512 and 100
    // becomes 256, angle 90 becomes 127; x and y are taken as given.
    m.setStart(10, 20, 50, 200, 100, 90);
    EXPECT_EQ(m.getStart(), (SMotionParam{10, 20, 127, 512, 256, 127}));
    m.setEnd(0, 0, 100, 100, 100, 360);
    // A full 360 maps to 511 and alpha 100 to 255, the top of each range.
    EXPECT_EQ(m.getEnd().angle, 511);
    EXPECT_EQ(m.getEnd().alpha, 255);
    EXPECT_EQ(m.getCurrent(), SMotionParam()) << "the current value is not touched";
}

TEST(MotionTest, StepCountOfZeroOrLessJumpsToTheEnd) {
    for (int steps : {0, -3}) {
        CMotion m;
        SMotionParam end;
        end.y = 40;
        m.setEndParam(end);
        m.setStep(steps);
        // With no steps to take, the first inc lands on the end value and reports the end at once.
        EXPECT_TRUE(m.inc());
        EXPECT_EQ(m.getY(), 40);
        // A step count lowered after stepping: dec must not divide by it.
        CMotion n;
        n.setEndParam(end);
        n.setStep(2);
        n.inc();
        n.setStep(steps);
        n.dec();
        // After one of two steps y is 20; with the step count now non-positive, dec is expected to
        // leave y at the end value 40 rather than step back.
        EXPECT_EQ(n.getY(), 40);
    }
}

TEST(MotionTest, FarApartValuesMoveWithoutWrapping) {
    CMotion m;
    SMotionParam start, end;
    start.x = -1000000;
    end.x = 1000000;
    m.setStartParam(start);
    m.setEndParam(end);
    m.setStep(2);
    m.reset(false);
    m.inc();
    EXPECT_EQ(m.getX(), 0);
    CMotion big;
    end.x = INT_MAX;
    // The span from -INT_MAX to INT_MAX does not fit in an int, so the midpoint 0 comes out only
    // if the step arithmetic avoids int overflow.
    start.x = -INT_MAX;
    big.setStartParam(start);
    big.setEndParam(end);
    big.setStep(2);
    big.inc();
    EXPECT_EQ(big.getX(), 0);
}

TEST(MotionTest, LongMotionsCountPast32768Steps) {
    CMotion m;
    SMotionParam end;
    end.x = 40000;
    m.setEndParam(end);
    m.setStep(40000);
    // 39999 of 40000 steps towards 40000 gives 39999; a step counter that wrapped at 32768 would
    // not.
    for (int i = 0; i < 39999; ++i) m.inc();
    EXPECT_EQ(m.getX(), 39999);
}

TEST(MotionTest, CircleMotionPlacesItsPointOnTheArc) {
    CCircleMotion m;
    m.setStep(2);
    // Centre (400, 300), radius 100, from angle 0 to 128, a quarter turn, in 2 steps.
    m.setCircle(400, 300, 100, 0, 128);
    EXPECT_EQ(m.getType(), 1);
    EXPECT_TRUE(m.IsStart()) << "the current angle starts at the start angle";
    EXPECT_FALSE(m.inc());
    EXPECT_EQ(m.getAngle(), 64);
    // At angle 64, an eighth turn, the point is about 70.7 from the centre on each axis, giving
    // 471 and 371.
    EXPECT_EQ(m.getX(), 471);
    EXPECT_EQ(m.getY(), 371);
    EXPECT_FALSE(m.inc());
    EXPECT_EQ(m.getX(), 400);
    EXPECT_EQ(m.getY(), 400);
    // A third inc takes no step: the point stays at (400, 400) and the end is reported.
    EXPECT_TRUE(m.inc());
    EXPECT_EQ(m.getY(), 400);
    EXPECT_TRUE(m.IsEnd());
    m.reset(false);
    EXPECT_EQ(m.getX(), 500) << "a reset places the point at the start angle";
    EXPECT_EQ(m.getY(), 300);
    // reset(false) leaves the motion at its start, so dec has nowhere to go.
    EXPECT_TRUE(m.dec());
}

TEST(MotionTest, TheBaseMotionNeverMoves) {
    IMotion m;
    EXPECT_TRUE(m.inc());
    EXPECT_TRUE(m.dec());
    EXPECT_TRUE(m.IsStart());
    EXPECT_TRUE(m.IsEnd());
    m.setStep(7);
    m.reset(true);
    // getFrame answers the step count that was set, even though the base never moves.
    EXPECT_EQ(m.getFrame(), 7);
    EXPECT_EQ(m.getCurrent(), SMotionParam());
}

} // namespace
