/*
 * Checks that a fresh task context has no services, no container, a false pass flag and an empty
 * value stack. Also checks that its value stack pops last in, first out.
 */
#include "framework/tasks/TaskContext.h"

#include <gtest/gtest.h>

using Brim::Task::CTaskContext;

namespace {

TEST(TaskContextTest, StartsEmpty) {
    CTaskContext context;
    EXPECT_FALSE(context.passFlag);
    EXPECT_EQ(context.container, nullptr);
    EXPECT_EQ(context.input, nullptr);
    EXPECT_TRUE(context.gameFrame.IsNull());
    EXPECT_EQ(context.drawTarget, nullptr);
    EXPECT_EQ(context.musicPlayer, nullptr);
    EXPECT_TRUE(context.ownerScene.IsNull());
    EXPECT_EQ(context.ValueCount(), 0u);
}

TEST(TaskContextTest, ValueStackPopsTheLastPushedAndRefusesWhenEmpty) {
    CTaskContext context;
    context.PushValue(3);
    context.PushValue(-30);
    int v = 0;
    ASSERT_TRUE(context.PopValue(v));
    EXPECT_EQ(v, -30);
    ASSERT_TRUE(context.PopValue(v));
    EXPECT_EQ(v, 3);
    v = 77;
    // A failed pop returns false and leaves the output untouched.
    EXPECT_FALSE(context.PopValue(v));
    EXPECT_EQ(v, 77);
    EXPECT_EQ(context.ValueCount(), 0u);
}

} // namespace
