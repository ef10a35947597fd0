/*
 * Checks how motion records combine. Composing a task's own record with its parent's adds the
 * positions, multiplies alpha and scales, and adds the angles. A draw task's global record walks
 * up its parent chain and does this at each level.
 */
#include "framework/tasks/DrawTask.h"
#include "framework/tasks/DrawTaskList.h"
#include "framework/tasks/MotionParam.h"

#include <gtest/gtest.h>

using Brim::Movie::CDrawTask;
using Brim::Movie::CDrawTaskList;
using Brim::Movie::ComposeMotionParam;
using Brim::Movie::SMotionParam;
using Brim::Task::AddTask;
using Brim::Task::CTaskList;
using Brim::Task::ITaskBase;

namespace {

TEST(MotionParamTest, CompositionRoundsAsSpecifiedPerField) {
    struct Case {
        SMotionParam own, parent, expected;
    };
    // Traced: alpha 128*128/255 = 64.25 truncates to 64, and 254*254/255 = 253. Scale 257*128/256
    // = 128.5 rounds to 129, and -257 gives -129. Angles 300+300 = 600 wrap to 89, -600 wraps to
    // -89 with its sign kept, and 510+2 = 512 becomes 1.
    const Case cases[] = {
        // alpha truncates, scales round halves away from zero, angles wrap at 511
        {{1, 2, 128, 256, 256, 300}, {10, -20, 128, 256, 256, 300}, {11, -18, 64, 256, 256, 89}},
        {{0, 0, 255, 257, -257, 511}, {0, 0, 255, 128, 128, 0}, {0, 0, 255, 129, -129, 0}},
        {{0, 0, 0, 256, 256, -100}, {0, 0, 255, 256, 256, 50}, {0, 0, 0, 256, 256, -50}},
        {{0, 0, 254, 1, -1, 510}, {0, 0, 254, 128, 128, 2}, {0, 0, 253, 1, -1, 1}},
        {{0, 0, 255, 3, -3, -600}, {0, 0, 1, 64, 64, 0}, {0, 0, 1, 1, -1, -89}},
    };
    for (const Case& c : cases) {
        const SMotionParam r = ComposeMotionParam(c.own, c.parent);
        EXPECT_EQ(r, c.expected) << "own alpha " << c.own.alpha << " scale " << c.own.scaleX
                                 << " angle " << c.own.angle;
    }
}

TEST(MotionParamTest, GlobalParamsComposeUpTheParentChain) {
    CTaskList root; // a plain list answers the default record
    auto* mid = new CDrawTaskList;
    AddTask(&root, mid, 0, true);
    // mid sits under a plain list, which supplies the default record for it to compose with.
    mid->setMotionParam({100, 50, 128, 512, 256, 10});
    auto* leaf = new CDrawTask;
    AddTask(mid, leaf, 0, true);
    leaf->setX(5);
    leaf->setY(-5);
    leaf->setAlpha(128);
    leaf->setScaleX(128);
    leaf->setScaleY(384);
    leaf->setAngle(505);

    SMotionParam out;
    // With false the leaf answers only its own record.
    EXPECT_EQ(leaf->getMotionParam(out, false), (SMotionParam{5, -5, 128, 128, 384, 505}));
    // With true: 5+100 = 105, -5+50 = 45, 128*128/255 truncates to 64, 128*512/256 = 256,
    // 384*256/256 = 384, and 505+10 = 515 wraps to 4.
    EXPECT_EQ(leaf->getMotionParam(out, true), (SMotionParam{105, 45, 64, 256, 384, 4}));
    // Composing with the plain root's default record leaves mid's values unchanged.
    EXPECT_EQ(mid->getMotionParam(out, true), (SMotionParam{100, 50, 128, 512, 256, 10}));
}

TEST(MotionParamTest, TaskWithoutParentAnswersItsOwnRecordAndPlainTasksTheDefault) {
    CDrawTask alone;
    alone.setMotionParam({7, 8, 9, 10, 11, 12});
    SMotionParam out;
    // Without a parent, the global record is the task's own.
    EXPECT_EQ(alone.getMotionParam(out, true), (SMotionParam{7, 8, 9, 10, 11, 12}));

    CDrawTaskList parent;
    parent.setX(40);
    struct CPlain : ITaskBase {};
    auto* plain = new CPlain;
    AddTask(&parent, plain, 0, true);
    plain->setX(3); // ignored by the root class
    // A plain task answers the default record, even with a parent that has an offset and after its
    // own setX.
    EXPECT_EQ(plain->getMotionParam(out, true), SMotionParam{});
}

} // namespace
