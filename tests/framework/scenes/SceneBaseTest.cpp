/*
 * Checks how a context scene builds its own task context from an outer one, and how handles bound
 * to a scene behave. attachContext copies the game frame, draw target, input and music player into
 * the scene's own context. It points the container and owner scene at the scene and leaves the
 * value stack empty. Run moves the scene itself with the outer context and its children with the
 * scene's own context. Handles stop calling once the scene is destroyed.
 */
#include "framework/scenes/SceneBase.h"
#include "game/game/GameFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Brim::Task::AddTask;
using Brim::Task::CContextScene;
using Brim::Task::CTaskContext;
using Brim::Task::CTaskHandle;
using Brim::Task::ITaskBase;
using Brim::Task::ITaskList;
using Tamberlo::DTL::CRefPtr;

namespace {

// A frame with no overrides, so the context has a game frame to hand on.
class CIdleFrame : public ArcBolt::Game::CGameFrame {};

// Records the context it runs with and may ask its container to remove it.
class CChild : public ITaskBase {
public:
    explicit CChild(std::vector<const CTaskContext*>* seen) : m_seen(seen) {}
    void OnMove(CTaskContext& context) override {
        m_seen->push_back(&context);
        // Setting leave makes the child ask the list running it to unlink it, and the test checks
        // that this list is the scene.
        if (leave) context.container->requestRemove();
    }
    void OnDraw(CTaskContext& context) override { m_seen->push_back(&context); }
    bool leave = false;

private:
    std::vector<const CTaskContext*>* m_seen;
};

class CScene : public CContextScene {
public:
    void OnMove(CTaskContext& context) override { outerSeen.push_back(&context); }
    void OnFadeEnd(CTaskContext&) { ++notified; }
    std::vector<const CTaskContext*> outerSeen;
    int notified = 0;
};

struct SceneBaseTest : ::testing::Test {
    SceneBaseTest() {
        outer.gameFrame = CRefPtr<ArcBolt::Game::CGameFrame>(&frame, false);
        outer.drawTarget = &plane;
        // Only the addresses of these ints are compared, so nothing is ever used through the cast
        // types.
        outer.input = reinterpret_cast<ArcBolt::Game::CGameInput*>(&inputMarker);
        outer.musicPlayer = reinterpret_cast<ArcBolt::Game::CBgmPlayer*>(&musicMarker);
    }
    CIdleFrame frame;
    CRefPtr<Tamberlo::IPlane> plane;
    int inputMarker = 0, musicMarker = 0;
    CTaskContext outer;
};

TEST_F(SceneBaseTest, AttachedContextSharesTheFrameServicesButNotTheValueStack) {
    CScene a, b;
    outer.PushValue(1);
    a.attachContext(outer);
    b.attachContext(outer);
    for (CScene* s : {&a, &b}) {
        CTaskContext& own = s->getContext();
        EXPECT_EQ(own.gameFrame.Get(), &frame);
        EXPECT_EQ(own.drawTarget, &plane);
        EXPECT_EQ(own.input, outer.input);
        EXPECT_EQ(own.musicPlayer, outer.musicPlayer);
        EXPECT_EQ(own.container, s);
        EXPECT_EQ(own.ownerScene.Get(), s);
        // Each scene starts with an empty value stack even though the outer context holds one
        // value.
        EXPECT_EQ(own.ValueCount(), 0u);
    }
    // Pushing onto a's stack shows that each scene's stack is separate from the other scene's and
    // from the outer one.
    a.getContext().PushValue(5);
    EXPECT_EQ(b.getContext().ValueCount(), 0u);
    EXPECT_EQ(outer.ValueCount(), 1u);
}

TEST_F(SceneBaseTest, RunMovesItselfWithTheOuterContextAndChildrenWithItsOwn) {
    CScene scene;
    scene.attachContext(outer);
    std::vector<const CTaskContext*> seen;
    auto* child = new CChild(&seen);
    AddTask(&scene, child, 0, true);
    auto* leaving = new CChild(&seen);
    leaving->leave = true;
    AddTask(&scene, leaving, 1, true);

    // Run ignores the scene's own valid flag, so the move pass still reaches the scene and both
    // children.
    scene.valid(false); // not consulted
    outer.passFlag = true;
    scene.Run(outer);
    EXPECT_EQ(scene.outerSeen, (std::vector<const CTaskContext*>{&outer}));
    // Both children see the scene's own context, not the outer one.
    EXPECT_EQ(seen, (std::vector<const CTaskContext*>{&scene.getContext(), &scene.getContext()}));
    EXPECT_TRUE(scene.getContext().passFlag);
    // Only child remains, because leaving was unlinked after its move; container points back at
    // the scene afterwards.
    EXPECT_EQ(scene.getChildren().size(), 1u); // the request reached the scene
    EXPECT_EQ(scene.getContext().container, &scene);
    // Unlinking does not destroy the task, so the test frees leaving itself.
    delete leaving;

    seen.clear();
    // The visible flag is ignored too: with passFlag false, the draw pass reaches child's OnDraw
    // and the flag is copied into the scene's context.
    scene.visible(false); // not consulted
    outer.passFlag = false;
    scene.Run(outer);
    EXPECT_FALSE(scene.getContext().passFlag);
    EXPECT_EQ(seen, (std::vector<const CTaskContext*>{&scene.getContext()}));
}

TEST_F(SceneBaseTest, HandlesBoundByASceneCallNothingOnceItIsGone) {
    auto* scene = new CScene;
    // The handle calls OnFadeEnd on the scene, and a copy shares the binding, so deleting the
    // scene unbinds both.
    CTaskHandle handle = scene->BindHandle(scene, &CScene::OnFadeEnd);
    CTaskHandle copy = handle;
    copy.Invoke(outer);
    EXPECT_EQ(scene->notified, 1);
    EXPECT_TRUE(copy.IsBound());
    delete scene;
    EXPECT_FALSE(handle.IsBound());
    // Invoking after the scene is gone must do nothing.
    copy.Invoke(outer); // a use after free under the sanitizers if it still called
    // A default handle is unbound, and invoking it does nothing.
    CTaskHandle empty;
    empty.Invoke(outer);
    EXPECT_FALSE(empty.IsBound());
}

} // namespace
