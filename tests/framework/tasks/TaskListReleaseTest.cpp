/*
 * Checks releaseTaskObject, which unlinks a child by pointer without destroying it and reports
 * whether it was found. This includes a child releasing itself during its own update.
 */
#include "framework/tasks/TaskContext.h"
#include "framework/tasks/TaskList.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using Brim::Task::AddTask;
using Brim::Task::CTaskContext;
using Brim::Task::CTaskList;
using Brim::Task::ITaskBase;

namespace {

class CCounter : public ITaskBase {
public:
    void OnMove(CTaskContext& context) override {
        ++moves;
        if (onMove) onMove(context);
    }
    int moves = 0;
    std::function<void(CTaskContext&)> onMove;
};

TEST(TaskListReleaseTest, ReleasesTheGivenChildAmongEqualPriorities) {
    CTaskList list;
    CCounter a, b, c;
    // These children live on the stack, so each test unlinks all of them before the list would
    // destroy them.
    AddTask(&list, &a, 4, false);
    AddTask(&list, &b, 4, false);
    AddTask(&list, &c, 2, false);
    EXPECT_TRUE(list.releaseTaskObject(&b));
    EXPECT_FALSE(list.releaseTaskObject(&b));
    // Releasing b picks it out from a, which has the same priority 4; c, at priority 2, stays
    // first.
    EXPECT_EQ(list.getChildren(), (std::list<ITaskBase*>{&c, &a}));
    EXPECT_TRUE(list.releaseTaskObject(&a));
    EXPECT_TRUE(list.releaseTaskObject(&c));
    EXPECT_TRUE(list.getChildren().empty());
}

TEST(TaskListReleaseTest, AChildReleasingItselfLeavesAfterItsRun) {
    CTaskList list;
    CCounter a, b;
    AddTask(&list, &a, 1, false);
    AddTask(&list, &b, 1, false);
    // Releasing itself during its update still returns true, and b, which comes after it, still
    // moves.
    a.onMove = [&](CTaskContext&) { EXPECT_TRUE(list.releaseTaskObject(&a)); };
    CTaskContext ctx;
    ctx.passFlag = true;
    list.Run(ctx);
    EXPECT_EQ(a.moves, 1);
    EXPECT_EQ(b.moves, 1);
    EXPECT_EQ(list.getChildren(), (std::list<ITaskBase*>{&b}));
    // Unlinks b without destroying it, since b is on the stack.
    list.clear(false);
}

} // namespace
