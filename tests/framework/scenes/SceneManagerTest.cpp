/*
 * Drives the scene manager through a fake factory and recording scenes that log their life cycle.
 * JumpScene, CallScene, ReturnScene and Exit only store a command. The next Run with passFlag true
 * carries it out, creating, initialising, returning to and destroying scenes, and then moves the
 * top scene. A Run with passFlag false draws only the top scene. The shared harness keeps a serial
 * counter per id, which shows whether a returned-to scene is the old object or a new one, and
 * holds per-id actions that let a scene issue commands from its own init or update.
 */
#include "framework/scenes/SceneBase.h"
#include "framework/scenes/SceneManager.h"
#include "game/game/GameFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using Brim::Task::CContextScene;
using Brim::Task::CSceneFactory;
using Brim::Task::CSceneManager;
using Brim::Task::CTaskContext;
using Brim::Task::ITaskList;
using Tamberlo::DTL::CRefPtr;

namespace {

class CClosingFrame : public ArcBolt::Game::CGameFrame {
public:
    // Counts close requests, so tests can see when Exit or a return from the last scene asks the
    // frame to close.
    void RequestClose() override { ++closeRequests; }
    int closeRequests = 0;
};

struct SHarness;

// Logs its life as "<event> <id>#<serial>", so a re-created scene shows a new serial.
class CRecScene : public CContextScene {
public:
    CRecScene(int id, SHarness* h);
    ~CRecScene() override;
    void OnInit(CTaskContext& context) override;
    void OnMove(CTaskContext& context) override;
    void OnDraw(CTaskContext& context) override;
    void OnReturn(int prev, CTaskContext& context) override;
    // Logs the draw before drawing its children, so the log shows which scene the draw pass
    // reached.
    void drawTasks(CTaskContext& context) override {
        OnDraw(context);
        CContextScene::drawTasks(context);
    }
    std::string Tag() const { return std::to_string(m_id) + "#" + std::to_string(m_serial); }

private:
    int m_id;
    int m_serial;
    SHarness* m_h;
};

// Makes recording scenes for ids 1, 2, 4 and 5; nothing for any other id.
class CFakeFactory : public CSceneFactory {
public:
    explicit CFakeFactory(SHarness* h) : m_h(h) {}
    CRefPtr<ITaskList> CreateScene(int id) override {
        // Id 3 and any other id get a null reference, which the manager keeps as an entry without
        // a scene.
        if (id != 1 && id != 2 && id != 4 && id != 5) return {};
        return CRefPtr<ITaskList>(new CRecScene(id, m_h));
    }

private:
    SHarness* m_h;
};

struct SHarness {
    std::vector<std::string> log;
    // The next serial for each id: a scene takes the current value and increments it, so the first
    // scene 1 is 1#0 and a re-created one is 1#1.
    std::map<int, int> serials;
    // Per scene id: what its update does.
    std::map<int, std::function<void(CRecScene&, CTaskContext&)>> onMove;
    std::map<int, std::function<void(CRecScene&, CTaskContext&)>> onInit;
};

CRecScene::CRecScene(int id, SHarness* h) : m_id(id), m_serial(h->serials[id]++), m_h(h) {}
CRecScene::~CRecScene() { m_h->log.push_back("gone " + Tag()); }
void CRecScene::OnInit(CTaskContext& context) {
    // Takes the context the manager passes in, so the scene's own context and its owner are set
    // before the per-id action runs.
    attachContext(context);
    m_h->log.push_back("init " + Tag());
    if (auto it = m_h->onInit.find(m_id); it != m_h->onInit.end()) it->second(*this, context);
}
void CRecScene::OnMove(CTaskContext& context) {
    m_h->log.push_back("move " + Tag());
    if (auto it = m_h->onMove.find(m_id); it != m_h->onMove.end()) it->second(*this, context);
}
void CRecScene::OnDraw(CTaskContext&) { m_h->log.push_back("draw " + Tag()); }
void CRecScene::OnReturn(int prev, CTaskContext&) {
    m_h->log.push_back("return " + Tag() + " from " + std::to_string(prev));
}

using Log = std::vector<std::string>;

struct SceneManagerTest : ::testing::Test {
    SceneManagerTest() {
        context.gameFrame = CRefPtr<ArcBolt::Game::CGameFrame>(&frame, false);
        // The factory logs into h; h is declared first, so it outlives the manager and the scenes
        // destroyed with it.
        manager = std::make_unique<CSceneManager>(
            CRefPtr<CSceneFactory>(new CFakeFactory(&h)));
    }
    void Move() {
        context.passFlag = true;
        manager->Run(context);
    }
    void Draw() {
        context.passFlag = false;
        manager->Run(context);
    }
    // The log since the last call.
    Log Take() {
        Log out;
        // Swapping empties the harness log, so each check sees only the entries since the previous
        // Take.
        out.swap(h.log);
        return out;
    }

    SHarness h;
    CClosingFrame frame;
    CTaskContext context;
    std::unique_ptr<CSceneManager> manager;
};

TEST_F(SceneManagerTest, JumpOnAnEmptyStackInitsAndUpdatesInTheSameMove) {
    manager->JumpScene(1);
    // The command waits for the next move, so no scene exists yet and the current id is -1.
    EXPECT_EQ(manager->getCurrentSceneId(), -1); // nothing before the next update
    EXPECT_TRUE(Take().empty());
    Move();
    EXPECT_EQ(Take(), (Log{"init 1#0", "move 1#0"}));
    EXPECT_EQ(manager->getCurrentSceneId(), 1);
    Draw();
    EXPECT_EQ(Take(), (Log{"draw 1#0"}));
}

TEST_F(SceneManagerTest, CallFreesTheCallerAndReturnRecreatesIt) {
    manager->JumpScene(1);
    Move();
    Take();
    manager->CallScene(2, false);
    Move();
    // Calling without keeping the caller frees scene 1 before scene 2 is created.
    EXPECT_EQ(Take(), (Log{"gone 1#0", "init 2#0", "move 2#0"}));
    EXPECT_EQ(manager->getCurrentSceneId(), 2);

    manager->ReturnScene();
    Move();
    // Returning destroys 2 and builds a new scene 1 with serial 1. It inits that scene, tells it
    // it came back from id 2, and then moves it, all in the same frame.
    EXPECT_EQ(Take(), (Log{"gone 2#0", "init 1#1", "return 1#1 from 2", "move 1#1"}));
    EXPECT_EQ(manager->getCurrentSceneId(), 1);
}

TEST_F(SceneManagerTest, CallKeepingTheCallerReturnsToTheSameObject) {
    manager->JumpScene(1);
    Move();
    Take();
    manager->CallScene(2, true);
    Move();
    EXPECT_EQ(Take(), (Log{"init 2#0", "move 2#0"}));
    Draw();
    // The kept caller is not drawn while 2 is on top.
    EXPECT_EQ(Take(), (Log{"draw 2#0"})); // only the top is drawn
    manager->ReturnScene();
    Move();
    // Because the caller was kept, there is no init, and the same object 1#0 gets OnReturn.
    EXPECT_EQ(Take(), (Log{"gone 2#0", "return 1#0 from 2", "move 1#0"}));
}

TEST_F(SceneManagerTest, ReturnFromTheLastSceneAsksToCloseAndRunsNothing) {
    manager->JumpScene(1);
    Move();
    Take();
    manager->ReturnScene();
    Move();
    // The popped scene is destroyed and nothing replaces it. The frame gets one close request, and
    // later passes have nothing to run.
    EXPECT_EQ(Take(), (Log{"gone 1#0"}));
    EXPECT_EQ(frame.closeRequests, 1);
    EXPECT_TRUE(manager->IsEmpty());
    Move();
    Draw();
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneManagerTest, UnknownIdLeavesAnEntryWithoutAScene) {
    manager->JumpScene(1);
    Move();
    Take();
    manager->JumpScene(3);
    Move();
    // Jumping to an id the factory cannot make still replaces the top with an entry for id 3 and a
    // null scene, which draws nothing.
    EXPECT_EQ(Take(), (Log{"gone 1#0"}));
    EXPECT_EQ(manager->getCurrentSceneId(), 3);
    EXPECT_FALSE(manager->IsEmpty());
    EXPECT_TRUE(manager->getCurrentScene().IsNull());
    Draw();
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneManagerTest, ALaterCommandReplacesAPendingOne) {
    manager->JumpScene(2);
    // Exit replaces the pending jump, so no scene is created, even though getPendingSceneId still
    // reports 2.
    manager->Exit();
    EXPECT_EQ(manager->getPendingSceneId(), 2);
    Move();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(frame.closeRequests, 1);
    EXPECT_TRUE(manager->IsEmpty());
}

TEST_F(SceneManagerTest, ExitKeepsTheStack) {
    manager->JumpScene(4);
    Move();
    Take();
    manager->Exit();
    Move();
    // Exit leaves the stack as it is, and the top scene still moves in that frame.
    EXPECT_EQ(Take(), (Log{"move 4#0"}));
    EXPECT_EQ(frame.closeRequests, 1);
    EXPECT_EQ(manager->getCurrentSceneId(), 4);
}

TEST_F(SceneManagerTest, SceneJumpingInItsUpdateIsReplacedWithinTheFrame) {
    h.onMove[1] = [](CRecScene& s, CTaskContext&) { s.getOwner()->JumpScene(2); };
    manager->JumpScene(1);
    Move();
    // A jump issued during 1's update is carried out in the same move, so 2 is initialised and
    // moved before the frame ends.
    EXPECT_EQ(Take(), (Log{"init 1#0", "move 1#0", "gone 1#0", "init 2#0", "move 2#0"}));
    Draw();
    EXPECT_EQ(Take(), (Log{"draw 2#0"}));
}

TEST_F(SceneManagerTest, SceneAskingDuringItsInitSeesThePreviousTop) {
    std::vector<int> seen;
    h.onInit[2] = [&](CRecScene& s, CTaskContext&) {
        seen.push_back(s.getOwner()->getCurrentSceneId());
    };
    manager->JumpScene(2);
    Move();
    manager->CallScene(2, true);
    Move();
    // On its first init the stack is still empty, so the id is -1. When a second 2 is called on
    // top of the first, it sees the earlier 2, because the new scene is not current while it
    // inits.
    EXPECT_EQ(seen, (std::vector<int>{-1, 2}));
}

TEST_F(SceneManagerTest, ASceneCommandingOnEveryUpdateIsCappedPerFrame) {
    // 1 and 2 jump to each other forever; the frame ends after the cap, the command still
    // pending for the next one.
    h.onMove[1] = [](CRecScene& s, CTaskContext&) { s.getOwner()->JumpScene(2); };
    h.onMove[2] = [](CRecScene& s, CTaskContext&) { s.getOwner()->JumpScene(1); };
    manager->JumpScene(1);
    Move();
    // Each command creates one scene, so the sum of serials counts the commands run, the first
    // jump included. With a cap of N, one move runs N commands and leaves the next one pending,
    // which shows as a non-zero state.
    const int inits = h.serials[1] + h.serials[2];
    EXPECT_EQ(inits, CSceneManager::kMaxCommandsPerMove);
    EXPECT_NE(manager->getState(), 0);
    Take();
    Move();
    // The pending command goes on in the next move, which runs another N.
    EXPECT_EQ(h.serials[1] + h.serials[2], 2 * CSceneManager::kMaxCommandsPerMove);
}

TEST_F(SceneManagerTest, ScenesGetTheManagerAsOwnerAndItsParent) {
    Brim::Task::CTaskList root;
    manager->setParent(CRefPtr<ITaskList>(&root, false));
    manager->JumpScene(5);
    Move();
    CRefPtr<ITaskList> scene = manager->getCurrentScene();
    ASSERT_FALSE(scene.IsNull());
    // The manager makes itself each scene's owner and hands on its own parent.
    EXPECT_EQ(scene->getOwner().Get(), manager.get());
    EXPECT_EQ(scene->getParent().Get(), &root);
}

TEST_F(SceneManagerTest, InvalidManagerChangesNothingAndInvisibleDrawsNothing) {
    manager->JumpScene(1);
    manager->valid(false);
    Move();
    // An invalid manager does not run the pending jump, so the stack stays empty.
    EXPECT_TRUE(manager->IsEmpty());
    manager->valid(true);
    Move();
    Take();
    manager->visible(false);
    // An invisible manager draws nothing.
    Draw();
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneManagerTest, DestructionReleasesScenesFromTheBottomUp) {
    manager->JumpScene(1);
    Move();
    manager->CallScene(2, true);
    Move();
    manager->CallScene(4, true);
    Move();
    Take();
    manager.reset();
    // Destroying the manager destroys the kept scenes from the bottom of the stack to the top.
    EXPECT_EQ(Take(), (Log{"gone 1#0", "gone 2#0", "gone 4#0"}));
}

TEST_F(SceneManagerTest, ExitWithoutAGameFrameRaises) {
    context.gameFrame.Release();
    manager->Exit();
    // Exit reaches the frame through the context, and with no frame the move throws.
    EXPECT_THROW(Move(), Tamberlo::DTL::CNullPointerException);
}

} // namespace
