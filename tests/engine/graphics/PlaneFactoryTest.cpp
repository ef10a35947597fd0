/*
 * Tests that planes come from a per-thread factory set up by creating that thread's screen.
 * Constructing a CPlane asks the current thread's factory, so it throws CRuntimeException when the
 * thread has no screen or its screen was destroyed. Planes made on one thread belong to that
 * thread's screen only. The thread-local holder behind this is tested directly: Store and Set
 * replace the target, Clear drops it, and Erase removes the thread's entry.
 */
#include "engine/graphics/PlaneFactory.h"

#include "engine/base/Exception.h"
#include "engine/graphics/FastDraw.h"
#include "engine/graphics/FastPlane.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace Tamberlo;

namespace {

TEST(PlaneFactoryThread, ThreadWithoutAFactoryCannotMakePlanes) {
    bool hadEntry = true, empty = false, entryAfter = false;
    std::string message;
    // The worker never creates a screen, so its factory lookup finds nothing.
    std::thread worker([&] {
        hadEntry = GetPlaneFactoryHolder().HasEntry();
        empty = GetPlaneFactory().IsNull();
        entryAfter = GetPlaneFactoryHolder().HasEntry();
        // The exception comes from the constructor, and its message is compared byte for byte
        // below.
        try {
            CPlane plane;
        } catch (const DTL::CRuntimeException& e) {
            message = e.GetMessage();
        }
        // The worker erases the empty entry that the lookup created.
        GetPlaneFactoryHolder().Erase();
    });
    worker.join();
    EXPECT_FALSE(hadEntry);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(entryAfter) << "an empty entry is made on first use";
    EXPECT_EQ(message, "CPlane::CreateInstanceでfactoryがNULL");
}

TEST(PlaneFactoryThread, EachThreadHasItsOwnScreen) {
    DTL::CRefPtr<CFastDraw> mine = CreateFastDrawForThread();
    CFastDraw* theirs = nullptr;
    bool theirPlaneOnTheirScreen = false;
    std::thread worker([&] {
        DTL::CRefPtr<CFastDraw> screen = CreateFastDrawForThread();
        theirs = screen.Get();
        CPlane plane;
        auto* fast = dynamic_cast<CFastPlane*>(plane.Get());
        theirPlaneOnTheirScreen = fast && fast->GetOwner() == theirs;
        // The plane is released before the screen that owns it.
        plane.Release();
        screen.Release();
    });
    worker.join();
    EXPECT_TRUE(theirPlaneOnTheirScreen);
    EXPECT_NE(theirs, mine.Get());
    CPlane plane;
    auto* fast = dynamic_cast<CFastPlane*>(plane.Get());
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->GetOwner(), mine.Get());
}

TEST(PlaneFactory, PlanesFromTheFactoryBelongToTheScreen) {
    DTL::CRefPtr<CFastDraw> screen = CreateFastDrawForThread();
    CPlane a, b;
    ASSERT_NE(a.Get(), b.Get());
    auto* fa = dynamic_cast<CFastPlane*>(a.Get());
    auto* fb = dynamic_cast<CFastPlane*>(b.Get());
    ASSERT_NE(fa, nullptr);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fa->GetOwner(), screen.Get());
    EXPECT_EQ(fb->GetOwner(), screen.Get());
    // Copies share the plane.
    CPlane c = a;
    EXPECT_EQ(c.Get(), a.Get());
    // Copying shares one plane and raises its count to 2.
    EXPECT_EQ(a.GetRefCount(), 2);
    // NewInstance makes the new plane on the same screen.
    DTL::CRefPtr<IPlane> fresh = a->NewInstance();
    EXPECT_EQ(dynamic_cast<CFastPlane*>(fresh.Get())->GetOwner(), screen.Get());
}

TEST(PlaneFactory, DestroyedScreenTakesItsFactoryWithIt) {
    DTL::CRefPtr<CFastDraw> screen = CreateFastDrawForThread();
    EXPECT_EQ(CFastDraw::GetCurrent(), screen.Get());
    // The last reference goes, so the screen is destroyed, the thread's current screen is cleared
    // and its factory goes with it.
    screen.Release();
    EXPECT_EQ(CFastDraw::GetCurrent(), nullptr);
    EXPECT_TRUE(GetPlaneFactory().IsNull());
    EXPECT_THROW(CPlane(), DTL::CRuntimeException);
}

// Counts live instances through the shared int, so tests can see when the holder's references are
// dropped.
struct SCounted {
    explicit SCounted(int* alive) : alive(alive) { ++*alive; }
    ~SCounted() { --*alive; }
    int* alive;
};

TEST(ThreadLocalRefPtr, StoreReplacesAndEraseDrops) {
    CThreadLocalRefPtr<SCounted> holder;
    int alive = 0;
    DTL::CRefPtr<SCounted> first(new SCounted(&alive));
    holder.Store(first);
    EXPECT_EQ(first.GetRefCount(), 2);
    holder.Store(DTL::CRefPtr<SCounted>(new SCounted(&alive)));
    // Store released the holder's reference to the old target, leaving the test's own reference.
    EXPECT_EQ(first.GetRefCount(), 1) << "the first target lost the holder's reference";
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(holder.Get()->alive, &alive);
    first.Release();
    EXPECT_EQ(alive, 1);
    // Another thread sees its own, empty entry.
    bool otherEmpty = false;
    std::thread([&] {
        // This thread has no entry, so Erase does nothing and Get is null.
        holder.Erase(); // no entry: nothing happens
        otherEmpty = holder.Get().IsNull();
    }).join();
    EXPECT_TRUE(otherEmpty);
    holder.Erase();
    // Erase dropped the last reference and removed the entry.
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(holder.HasEntry());
    DTL::CRefPtr<SCounted> set = holder.Set(DTL::CRefPtr<SCounted>(new SCounted(&alive)));
    // Set returns the stored target, so the holder and set both reference it.
    EXPECT_EQ(set.GetRefCount(), 2);
    holder.Clear();
    // Clear dropped the holder's reference.
    EXPECT_EQ(set.GetRefCount(), 1);
}

} // namespace
