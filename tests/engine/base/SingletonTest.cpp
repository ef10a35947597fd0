/*
 * Tests CSingleton, whose Ensure builds one shared instance on first use, even when several
 * threads race for it. Release destroys that instance, and Peek returns the current one without
 * making it. The file also checks the process-wide multi-thread flag, callbacks that wrap a plain
 * or a member function, and CAppHookList, which keeps start and exit hooks and runs them in the
 * order added.
 */
#include "engine/base/Singleton.h"

#include "engine/base/AppHookList.h"
#include "engine/base/FunctionCallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Tamberlo;

namespace {

// Constructions happen on several threads at once, hence the atomic counter.
std::atomic<int> g_made{0};

struct Probe {
    Probe() {
        ++g_made;
        // The yield widens the window in which another thread can enter Ensure while construction
        // is still under way.
        std::this_thread::yield();
    }
};

// Eight threads call Ensure together. One Probe must be built, every thread must get the same
// pointer, and Peek must return it without making another.
TEST(SingletonTest, RacingFirstUsesMakeExactlyOneObject) {
    std::vector<std::thread> threads;
    std::vector<Probe*> seen(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&seen, i] { seen[i] = CSingleton<Probe>::Ensure(); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(g_made.load(), 1);
    for (Probe* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(CSingleton<Probe>::Peek(), seen[0]);
}

struct Counted {
    Counted() { ++made; }
    ~Counted() { ++gone; }
    static inline int made = 0;
    static inline int gone = 0;
};

TEST(SingletonTest, ReleaseDestroysAndTheNextUseMakesAnew) {
    // This clears any instance left by an earlier run, so the counters below start from zero.
    CSingleton<Counted>::Release();
    Counted::made = Counted::gone = 0;
    CSingleton<Counted>::Release(); // nothing made: nothing happens
    EXPECT_EQ(Counted::gone, 0);
    Counted* first = CSingleton<Counted>::Ensure();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CSingleton<Counted>::Ensure(), first);
    CSingleton<Counted>::Release();
    EXPECT_EQ(Counted::gone, 1);
    EXPECT_EQ(CSingleton<Counted>::Peek(), nullptr);
    EXPECT_NE(CSingleton<Counted>::Ensure(), nullptr);
    EXPECT_EQ(Counted::made, 2);
}

TEST(SingletonTest, MultiThreadFlagIsReadBack) {
    // The previous value is restored at the end so other tests see the flag unchanged.
    bool before = IsMultiThreadFlag();
    SetMultiThreadFlag(true);
    EXPECT_TRUE(IsMultiThreadFlag());
    SetMultiThreadFlag(false);
    EXPECT_FALSE(IsMultiThreadFlag());
    SetMultiThreadFlag(before);
}

int g_plainCalls = 0;
void PlainHook() {
    ++g_plainCalls;
}

struct Target {
    int calls = 0;
    void Hit() { ++calls; }
};

// Binding a plain-function callback to an object throws. A member callback can be rebound: after
// bind(&b), both later invokes reach b.
TEST(FunctionCallbackTest, PlainAndMemberCallbacksInvokeAndBind) {
    g_plainCalls = 0;
    auto plain = MakeCallback(&PlainHook);
    plain->invoke();
    EXPECT_EQ(g_plainCalls, 1);
    try {
        Target t;
        plain->bind(&t);
        FAIL() << "no throw";
    } catch (const DTL::CRuntimeException& e) {
        EXPECT_EQ(e.GetMessage(), "メンバ関数へのfunction_callbackに対してbindを行なった");
    }

    Target a, b;
    auto member = MakeCallback(&a, &Target::Hit);
    member->invoke();
    member->bind(&b);
    member->invoke();
    member->invoke();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
}

// Running the hooks leaves them listed, so the second run repeats start hooks 1 and 2, and the
// counts stay 2 and 1.
TEST(AppHookListTest, HooksRunInOrderAndStayListed) {
    CAppHookList list;
    std::vector<int> order;
    struct Recorder {
        std::vector<int>* order;
        int id;
        void Run() { order->push_back(id); }
    } r1{&order, 1}, r2{&order, 2}, r3{&order, 3};
    list.AddStartHook(MakeCallback(&r1, &Recorder::Run));
    list.AddStartHook(MakeCallback(&r2, &Recorder::Run));
    list.AddExitHook(MakeCallback(&r3, &Recorder::Run));
    list.RunStartHooks();
    list.RunStartHooks();
    list.RunExitHooks();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2, 3}));
    EXPECT_EQ(list.GetStartHookCount(), 2u);
    EXPECT_EQ(list.GetExitHookCount(), 1u);
}

// A default-constructed Hook is empty, and running it throws CNullPointerException. An empty start
// list runs nothing and does not throw.
TEST(AppHookListTest, NullEntryRaisesNullPointer) {
    CAppHookList list;
    list.AddExitHook(CAppHookList::Hook());
    EXPECT_THROW(list.RunExitHooks(), DTL::CNullPointerException);
    list.RunStartHooks(); // empty list: nothing
}

} // namespace
