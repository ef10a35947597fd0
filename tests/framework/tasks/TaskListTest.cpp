/*
 * Exercises the task list. Children are kept in ascending priority, with equal priorities in
 * insertion order. Lookups go by priority, and Run moves children when passFlag is true and draws
 * them otherwise. Probes log moves, draws and destruction to a shared vector and run optional
 * actions, so tests can check order and when removal happens. A child that the list is running is
 * unlinked or destroyed only after its run returns, while a child that has not run yet is removed
 * at once. Destroying the list destroys its children.
 */
#include "framework/tasks/TaskContext.h"
#include "framework/tasks/TaskList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Brim::Task::AddTask;
using Brim::Task::CTaskContext;
using Brim::Task::CTaskList;
using Brim::Task::ITaskBase;
using Brim::Task::ITaskList;

namespace {

// Writes "<name>.move", "<name>.draw" and "<name>.gone" to a shared log and runs an optional
// action in its update.
class CProbe : public ITaskBase {
public:
    CProbe(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    ~CProbe() override { m_log->push_back(m_name + ".gone"); }
    void OnMove(CTaskContext& context) override {
        m_log->push_back(m_name + ".move");
        if (onMove) onMove(context);
        // Touches the object after the action, so a deletion that was not deferred shows up
        // under the sanitizers and in the log.
        m_log->push_back(m_name + ".after");
    }
    void OnDraw(CTaskContext& context) override {
        m_log->push_back(m_name + ".draw");
        if (onDraw) onDraw(context);
    }
    const std::string& Name() const { return m_name; }

    std::function<void(CTaskContext&)> onMove, onDraw;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// A list that logs the container it sees being run.
class CLoggingList : public CTaskList {
public:
    explicit CLoggingList(std::vector<std::string>* log) : m_log(log) {}
    // Only logs, and its children still run; the log shows this entry comes before theirs.
    void OnMove(CTaskContext&) override { m_log->push_back("list.move"); }

private:
    std::vector<std::string>* m_log;
};

// Every child must be a CProbe for this cast to hold.
std::vector<std::string> Names(const CTaskList& list) {
    std::vector<std::string> names;
    for (ITaskBase* child : list.getChildren())
        names.push_back(static_cast<CProbe*>(child)->Name());
    return names;
}

struct TaskListTest : ::testing::Test {
    CProbe* Add(const std::string& name, int priority) {
        auto* probe = new CProbe(name, &log);
        // Passing true gives the probe the list as its parent.
        AddTask(&list, probe, priority, true);
        return probe;
    }
    void Move() {
        context.passFlag = true;
        list.Run(context);
    }
    void Draw() {
        context.passFlag = false;
        list.Run(context);
    }
    std::vector<std::string> log;
    CTaskList list;
    CTaskContext context;
};

TEST_F(TaskListTest, InsertionKeepsPriorityOrderAndEqualPrioritiesInInsertionOrder) {
    struct Case {
        std::vector<int> priorities;
        std::vector<std::string> order; // names are the insertion index
    };
    // Example: priorities {-1, 7, -1, 0, 7} sort to index 0 (-1), 2 (-1), 3 (0), 1 (7) and 4 (7).
    const Case cases[] = {
        {{1, 0, 1}, {"1", "0", "2"}},
        {{5, 4, 3, 2}, {"3", "2", "1", "0"}},
        {{-1, 7, -1, 0, 7}, {"0", "2", "3", "1", "4"}},
        {{2, 2, 2}, {"0", "1", "2"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> localLog;
        CTaskList local;
        for (size_t i = 0; i < c.priorities.size(); ++i)
            AddTask(&local, new CProbe(std::to_string(i), &localLog), c.priorities[i], false);
        EXPECT_EQ(Names(local), c.order);
    }
}

TEST_F(TaskListTest, AddTaskSetsPriorityAndANonOwningParent) {
    CProbe* a = Add("a", 9);
    EXPECT_EQ(a->getTaskPriority(), 9);
    ASSERT_FALSE(a->getParent().IsNull());
    EXPECT_EQ(a->getParent().Get(), &list);
    auto* b = new CProbe("b", &log);
    AddTask(&list, b, 3, false);
    // With false the parent is left null.
    EXPECT_TRUE(b->getParent().IsNull());
}

TEST_F(TaskListTest, LookupsStopAtTheFirstGreaterPriority) {
    Add("a", 2);
    Add("b", 7);
    // The search stops at b's priority 7, which is past 5, so nothing is found, released or
    // deleted, and nothing is destroyed.
    EXPECT_EQ(list.findTask(5), nullptr);
    EXPECT_EQ(static_cast<CProbe*>(list.findTask(7))->Name(), "b");
    EXPECT_EQ(list.releaseTask(5), nullptr);
    list.deleteTask(5);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(log.empty());
}

TEST_F(TaskListTest, DeleteTaskDestroysEveryMatchAndReleaseTaskTakesTheFirstOnly) {
    Add("x", 3);
    Add("y", 3);
    Add("z", 4);
    // releaseTask takes only x, the first child at priority 3, unlinks it without destroying it
    // and hands it back.
    ITaskBase* released = list.releaseTask(3);
    ASSERT_NE(released, nullptr);
    EXPECT_EQ(static_cast<CProbe*>(released)->Name(), "x");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"y", "z"}));
    EXPECT_TRUE(log.empty());
    delete released;

    Add("w", 3);
    list.deleteTask(3);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"z"}));
    // x.gone comes from the delete above; deleteTask then destroys y and w, every child at
    // priority 3, in list order.
    EXPECT_EQ(log, (std::vector<std::string>{"x.gone", "y.gone", "w.gone"}));
}

TEST_F(TaskListTest, RemoveAndDeleteRequestsUnlinkTheRequesterAfterItsRun) {
    struct Case {
        bool remove; // else delete
        bool destroyed;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        std::vector<std::string> localLog;
        CTaskList local;
        auto* a = new CProbe("a", &localLog);
        auto* b = new CProbe("b", &localLog);
        a->onMove = [&](CTaskContext& ctx) {
            if (c.remove) {
                ctx.container->requestRemove();
            } else {
                ctx.container->requestDelete();
            }
        };
        AddTask(&local, a, 0, true);
        AddTask(&local, b, 1, true);
        CTaskContext ctx;
        ctx.passFlag = true;
        local.Run(ctx);
        // The requester finishes its update before it is unlinked. With requestDelete it is
        // destroyed right after, before b moves.
        std::vector<std::string> expected{"a.move", "a.after"};
        if (c.destroyed) expected.push_back("a.gone");
        expected.insert(expected.end(), {"b.move", "b.after"});
        EXPECT_EQ(localLog, expected) << "remove " << c.remove;
        EXPECT_EQ(local.getChildren().size(), 1u);
        // The request goes to the running list, which unlinks the child that made it and then
        // clears its own flags.
        EXPECT_FALSE(local.IsDeleteRequest());
        EXPECT_FALSE(local.IsRemoveRequest());
        // A removed child is only unlinked, so the test frees it.
        if (!c.destroyed) delete a;
    }
}

TEST_F(TaskListTest, InvalidContainerDoesNotMoveButStillDraws) {
    Add("a", 0);
    list.valid(false);
    // An invalid list moves none of its children but still draws them, and an invisible list draws
    // none.
    Move();
    EXPECT_TRUE(log.empty());
    Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"a.draw"}));
    log.clear();
    list.valid(true);
    list.visible(false);
    Draw();
    EXPECT_TRUE(log.empty());
}

TEST_F(TaskListTest, DrawPassNeverMovesEvenAValidTask) {
    CProbe* a = Add("a", 0);
    // a is still valid, but the draw pass does not move it.
    a->visible(false);
    Draw();
    EXPECT_TRUE(log.empty());
    a->valid(false);
    Move();
    EXPECT_TRUE(log.empty());
}

TEST_F(TaskListTest, ContainerBeingRunIsRestoredAfterNestedLists) {
    auto* inner = new CLoggingList(&log);
    AddTask(&list, inner, 0, true);
    std::vector<ITaskList*> seen;
    auto* leaf = new CProbe("leaf", &log);
    leaf->onMove = [&](CTaskContext& ctx) { seen.push_back(ctx.container); };
    AddTask(inner, leaf, 0, true);
    auto* after = new CProbe("after", &log);
    after->onMove = [&](CTaskContext& ctx) { seen.push_back(ctx.container); };
    AddTask(&list, after, 1, true);

    CTaskList outerMarker;
    // Each child sees the list that runs it, and the container set before the run is restored
    // afterwards.
    context.container = &outerMarker;
    Move();
    EXPECT_EQ(seen, (std::vector<ITaskList*>{inner, &list}));
    EXPECT_EQ(context.container, &outerMarker);
}

TEST_F(TaskListTest, ChildInsertedBehindTheRunningOneRunsInTheSamePass) {
    CProbe* a = Add("a", 0);
    // late gets priority 5, behind b, so it is reached and moved in the same pass.
    a->onMove = [&](CTaskContext&) { AddTask(&list, new CProbe("late", &log), 5, true); };
    Add("b", 1);
    Move();
    EXPECT_EQ(log, (std::vector<std::string>{"a.move", "a.after", "b.move", "b.after",
                                             "late.move", "late.after"}));
}

TEST_F(TaskListTest, SelfRemovalFromInsideTheRunWaitsUntilTheRunHasReturned) {
    struct Case {
        const char* what;
        std::function<void(CTaskList&)> act;
        bool destroyed;
    };
    const Case cases[] = {
        {"deleteTask", [](CTaskList& l) { l.deleteTask(0); }, true},
        {"clear(true)", [](CTaskList& l) { l.clear(true); }, true},
        {"clear(false)", [](CTaskList& l) { l.clear(false); }, false},
        {"releaseTask", [](CTaskList& l) { EXPECT_NE(l.releaseTask(0), nullptr); }, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> localLog;
        CTaskList local;
        auto* self = new CProbe("self", &localLog);
        // Each action takes the running probe out of its list while the probe's update is still in
        // progress.
        self->onMove = [&](CTaskContext&) { c.act(local); };
        AddTask(&local, self, 0, true);
        CTaskContext ctx;
        ctx.passFlag = true;
        local.Run(ctx);
        std::vector<std::string> expected{"self.move", "self.after"};
        if (c.destroyed) expected.push_back("self.gone");
        // The probe finishes its update, including the .after entry, before anything destroys it.
        EXPECT_EQ(localLog, expected) << c.what;
        EXPECT_TRUE(local.getChildren().empty()) << c.what;
        if (!c.destroyed) delete self;
    }
}

TEST_F(TaskListTest, RemovingASiblingThatHasNotRunYetSkipsIt) {
    CProbe* a = Add("a", 0);
    Add("b", 1);
    Add("c", 2);
    // b has not run yet, so it is destroyed at once and skipped, while a still finishes.
    a->onMove = [&](CTaskContext&) { list.deleteTask(1); };
    Move();
    EXPECT_EQ(log, (std::vector<std::string>{"a.move", "b.gone", "a.after", "c.move", "c.after"}));
}

TEST_F(TaskListTest, GrandchildDeletingItsRunningContainerIsDeferred) {
    auto* inner = new CLoggingList(&log);
    AddTask(&list, inner, 4, true);
    auto* leaf = new CProbe("leaf", &log);
    // The leaf deletes inner, its own container, at priority 4. inner is destroyed only after its
    // run returns and takes the leaf with it; next still moves.
    leaf->onMove = [&](CTaskContext&) { list.deleteTask(4); };
    AddTask(inner, leaf, 0, true);
    Add("next", 5);
    Move();
    EXPECT_EQ(log, (std::vector<std::string>{"list.move", "leaf.move", "leaf.after", "leaf.gone",
                                             "next.move", "next.after"}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"next"}));
}

TEST_F(TaskListTest, SelfDeletionInTheDrawPassIsDeferredToo) {
    CProbe* a = Add("a", 0);
    a->onDraw = [&](CTaskContext&) { list.deleteTask(0); };
    Add("b", 1);
    Draw();
    // Deletion during a draw also waits until a's draw returns.
    EXPECT_EQ(log, (std::vector<std::string>{"a.draw", "a.gone", "b.draw"}));
}

TEST_F(TaskListTest, ResetReachesEveryChildInOrder) {
    struct CResetProbe : ITaskBase {
        explicit CResetProbe(std::vector<int>* order) : m_order(order) {}
        void OnReset(CTaskContext&) override { m_order->push_back(getTaskPriority()); }
        std::vector<int>* m_order;
    };
    std::vector<int> order;
    AddTask(&list, new CResetProbe(&order), 3, true);
    AddTask(&list, new CResetProbe(&order), 1, true);
    // OnReset is called in list order, so priority 1 comes before priority 3.
    list.resetTasks(context);
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST_F(TaskListTest, DestroyingTheListDestroysEveryChild) {
    {
        CTaskList local;
        AddTask(&local, new CProbe("a", &log), 0, true);
        AddTask(&local, new CProbe("b", &log), 1, true);
    }
    // Children are destroyed in list order.
    EXPECT_EQ(log, (std::vector<std::string>{"a.gone", "b.gone"}));
}

} // namespace
