/*
 * Tests CThreadLocal, a value slot kept separately for each thread, together with the registry and
 * exit hooks that track its holders, plus CComThreadInit's per-thread counter. A holder starts
 * with no cell for the current thread: Get creates one holding zero, GetPtr only reads, and Set,
 * Erase and Clear change it. Each holder sits in the thread-local list while it lives. Running the
 * application's exit hooks detaches every live holder and takes it off that list.
 */
#include "engine/base/ThreadLocal.h"

#include "engine/base/AppHookList.h"
#include "engine/base/CallbackList.h"
#include "engine/base/ComThreadInit.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace Tamberlo;

namespace {

TEST(ThreadLocalTest, GetMakesACellHoldingZero) {
    CThreadLocal tl;
    EXPECT_TRUE(tl.IsEmpty());
    EXPECT_EQ(tl.GetPtr<int>(), nullptr);
    EXPECT_TRUE(tl.IsEmpty()); // reading as a pointer makes no cell
    EXPECT_EQ(*tl.Get(), 0);
    EXPECT_FALSE(tl.IsEmpty());
    tl.Set(42);
    EXPECT_EQ(*tl.Get(), 42);
    tl.Erase();
    EXPECT_TRUE(tl.IsEmpty());
    tl.Erase(); // no entry: nothing
}

TEST(ThreadLocalTest, ThreadsReadBackTheirOwnValues) {
    CThreadLocal tl;
    tl.Set(1);
    CThreadLocal::Value seenA = -1, seenB = -1;
    // A new thread sees no cell even though the main thread already set 1.
    bool emptyAtStart = false;
    std::thread a([&] {
        emptyAtStart = tl.IsEmpty();
        tl.Set(100);
        std::this_thread::yield();
        seenA = *tl.Get();
    });
    std::thread b([&] {
        tl.Set(200);
        std::this_thread::yield();
        seenB = *tl.Get();
    });
    a.join();
    b.join();
    EXPECT_TRUE(emptyAtStart);
    EXPECT_EQ(seenA, 100);
    EXPECT_EQ(seenB, 200);
    // The other threads' Sets never touched this thread's cell, which still holds 1; Clear then
    // empties the holder.
    EXPECT_EQ(*tl.Get(), 1);
    tl.Clear();
    EXPECT_TRUE(tl.IsEmpty());
}

TEST(ThreadLocalTest, PointersRoundTrip) {
    CThreadLocal tl;
    int value = 0;
    tl.SetPtr(&value);
    EXPECT_EQ(tl.GetPtr<int>(), &value);
}

TEST(ThreadLocalTest, HolderRegistersUntilDestroyed) {
    CCallbackList* list = EnsureThreadLocalList();
    ASSERT_NE(list, nullptr);
    // seen keeps only the address, for asking the list after the holder is destroyed; it is never
    // dereferenced.
    IThreadLocal* seen;
    {
        CThreadLocal tl;
        seen = &tl;
        EXPECT_TRUE(list->Contains(&tl));
    }
    EXPECT_FALSE(list->Contains(seen));
}

TEST(ThreadLocalTest, ExitHooksDetachEveryHolder) {
    CCallbackList* list = EnsureThreadLocalList();
    auto tl = std::make_unique<CThreadLocal>();
    tl->Set(7);
    EXPECT_FALSE(tl->IsDetached());
    // The exit hooks detach the holder even though it still has a value set.
    CAppHookList::EnsureInstance()->RunExitHooks();
    EXPECT_TRUE(tl->IsDetached());
    EXPECT_FALSE(list->Contains(tl.get()));
    tl.reset(); // a detached holder leaves the registry alone
    auto later = std::make_unique<CThreadLocal>();
    EXPECT_TRUE(list->Contains(later.get()));
    CAppHookList::EnsureInstance()->RunExitHooks(); // running again touches only live holders
    EXPECT_TRUE(later->IsDetached());
}

TEST(ComThreadInitTest, CountsPerThreadAndAnswersSuccess) {
    std::thread t([] {
        // Release on a thread that never called Init answers 1; after two Inits each matching
        // Release answers 0, and the count belongs to that thread, so the main thread still reads
        // 0.
        EXPECT_EQ(CComThreadInit::Release(), 1); // never counted
        EXPECT_EQ(CComThreadInit::Init(), 0);
        EXPECT_EQ(CComThreadInit::Init(), 0);
        EXPECT_EQ(CComThreadInit::GetCount(), 2);
        EXPECT_EQ(CComThreadInit::Release(), 0);
        EXPECT_EQ(CComThreadInit::Release(), 0);
        EXPECT_EQ(CComThreadInit::GetCount(), 0);
    });
    t.join();
    EXPECT_EQ(CComThreadInit::GetCount(), 0);
}

} // namespace
