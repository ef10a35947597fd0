/*
 * Tests a reference-counted holder that pairs a target pointer and an index with a counter object
 * shared by every copy. The last holder to let go runs the counter's deleter, unless the holder
 * does not own the target. Checked access throws CNullPointerException on an empty holder and
 * CIndexOutOfBoundsException when the index lies outside the element count. The tests cover
 * arrays, supplied deleters, conversion to a base holder, move, self-assignment and copying from
 * several threads. Destructors add to g_destroyed, which the fixture clears before each test.
 */
#include "engine/base/RefPtr.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace Tamberlo::DTL;

namespace {

// ~Tracked and ~Base each add 1 and ~Derived adds 10, so 11 means a Derived was destroyed whole.
int g_destroyed = 0;

struct Tracked {
    int value = 0;
    ~Tracked() { ++g_destroyed; }
};

struct Base {
    virtual ~Base() { ++g_destroyed; }
    int base = 1;
};

struct Derived : Base {
    ~Derived() override { g_destroyed += 10; }
    int extra[5] = {};
};

// A counter whose DestroyTarget only counts its calls, so a test can see when the last holder lets
// go without deleting a stack object.
class CountingDeleter : public CRefCount {
public:
    explicit CountingDeleter(int* calls) : m_calls(calls) {}
    void DestroyTarget() override { ++*m_calls; }

private:
    int* m_calls;
};

class RefPtrTest : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = 0; }
};

// Neither copying nor assigning an empty holder creates a counter.
TEST_F(RefPtrTest, EmptyHolderIsAllZeroAndCopiesWithoutCounter) {
    CRefPtr<Tracked> a;
    CRefPtr<Tracked> b(a);
    CRefPtr<Tracked> c;
    c = a;
    for (const auto* h : {&a, &b, &c}) {
        EXPECT_EQ(h->GetPointer(), nullptr);
        EXPECT_EQ(h->GetIndex(), 0);
        EXPECT_EQ(h->GetCounter(), nullptr);
    }
    EXPECT_THROW(a.Get(), CNullPointerException);
    EXPECT_THROW(a.At(0), CNullPointerException);
    EXPECT_EQ(CRefPtr<Tracked>(nullptr).GetCounter(), nullptr);
}

TEST_F(RefPtrTest, SharedTargetIsDestroyedWithTheLastHolder) {
    auto* raw = new Tracked;
    CRefPtr<Tracked> first(raw);
    CRefPtr<Tracked> second(first);
    EXPECT_EQ(first.GetRefCount(), 2);
    EXPECT_EQ(first.GetCounter(), second.GetCounter());
    // Release empties only this holder; the target lives on while the other holder still counts.
    first.Release();
    EXPECT_EQ(first.GetPointer(), nullptr);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(second.GetRefCount(), 1);
    EXPECT_EQ(second.Get(), raw);
    second.Release();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(RefPtrTest, NonOwningHolderNeverDestroysTheTarget) {
    Tracked local;
    {
        // With false the holder does not own the target: the copy shares the counter, and when
        // both holders go the stack object is left alone.
        CRefPtr<Tracked> a(&local, false);
        CRefPtr<Tracked> b(a);
        EXPECT_EQ(b->value, 0);
        EXPECT_FALSE(a.GetCounter()->IsOwner());
    }
    EXPECT_EQ(g_destroyed, 0);
}

TEST_F(RefPtrTest, CheckedAccessComparesTheIndexUnsigned) {
    CRefPtr<Tracked> h;
    h.Reset(new Tracked[3], true, 3, true);
    struct Case {
        int index;
        bool throws;
    };
    // -1 throws because the index is compared unsigned: as unsigned it is far above the count of
    // 3.
    const Case cases[] = {{0, false}, {2, false}, {3, true}, {4, true}, {-1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        h.SetIndex(c.index);
        if (c.throws) {
            EXPECT_THROW(h.Get(), CIndexOutOfBoundsException);
            EXPECT_THROW(h.At(0), CIndexOutOfBoundsException);
        } else {
            EXPECT_EQ(h.Get(), h.GetPointer() + c.index);
        }
    }
    // Only the holder's own index is checked: an offset past the end is not.
    h.SetIndex(2);
    // From index 2, an offset of 5 reaches element 7 of a 3-element array without a throw.
    EXPECT_EQ(h.At(5), h.GetPointer() + 7);
    h.SetIndex(0);
    h.Release();
    EXPECT_EQ(g_destroyed, 3); // the element-array deleter runs every destructor
}

TEST_F(RefPtrTest, CopyKeepsTheIndex) {
    CRefPtr<Tracked> h;
    h.Reset(new Tracked[2], true, 2, true);
    h.SetIndex(1);
    CRefPtr<Tracked> copy(h);
    EXPECT_EQ(copy.GetIndex(), 1);
    EXPECT_EQ(copy.Get(), h.GetPointer() + 1);
}

TEST_F(RefPtrTest, ResetWithCountZeroKeepsAnUncountedPointer) {
    Tracked local;
    CRefPtr<Tracked> h;
    // A count of 0 makes no counter: Get throws the index exception rather than the null one,
    // while Element(0) answers the pointer unchecked.
    h.Reset(&local, false, 0);
    EXPECT_EQ(h.GetPointer(), &local);
    EXPECT_EQ(h.GetCounter(), nullptr);
    EXPECT_THROW(h.Get(), CIndexOutOfBoundsException);
    EXPECT_EQ(h.Element(0), &local);
    // Release without a counter leaves the pointer as it is.
    h.Release();
    EXPECT_EQ(h.GetPointer(), &local);
}

TEST_F(RefPtrTest, DeleterWithoutOwnershipThrowsSyntaxException) {
    Tracked local;
    int calls = 0;
    CRefPtr<Tracked> h;
    try {
        // A deleter with owner false throws, yet the holder already keeps the pointer, has no
        // counter, and the deleter is never called.
        h.Reset(&local, false, 1, false, new CountingDeleter(&calls));
        FAIL() << "no throw";
    } catch (const CSyntaxException& e) {
        EXPECT_EQ(e.GetMessage(), "所有権が無いのに解体オブジェクトが指定されている");
    }
    EXPECT_EQ(h.GetPointer(), &local);
    EXPECT_EQ(h.GetCounter(), nullptr);
    EXPECT_EQ(calls, 0);
}

TEST_F(RefPtrTest, SuppliedDeleterDestroysTheTarget) {
    Tracked local;
    int calls = 0;
    {
        CRefPtr<Tracked> h;
        // The supplied deleter takes the place of delete: it runs once when both holders are gone
        // and Tracked's destructor never runs.
        h.Reset(&local, true, 1, false, new CountingDeleter(&calls));
        CRefPtr<Tracked> copy(h);
        EXPECT_EQ(h.GetCounter()->GetElementSize(), static_cast<int>(sizeof(Tracked)));
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g_destroyed, 0);
}

TEST_F(RefPtrTest, AllocArrayGivesCountedBytes) {
    for (int n : {0, -5}) {
        CRefPtr<std::uint8_t> h;
        // A size of 0 or -5 after a 4-byte array leaves the holder empty, with the earlier array
        // dropped.
        h.AllocArray(4);
        h.AllocArray(n);
        EXPECT_EQ(h.GetPointer(), nullptr);
        EXPECT_EQ(h.GetCounter(), nullptr);
    }
    CRefPtr<std::uint8_t> h;
    h.AllocArray(8);
    // Eight one-byte elements: index 7 is the last valid one and index 8 throws.
    EXPECT_EQ(h.GetElementCount(), 8u);
    EXPECT_EQ(h.GetCounter()->GetElementSize(), 1);
    h.SetIndex(7);
    EXPECT_EQ(h.Get(), h.GetPointer() + 7);
    h.SetIndex(8);
    EXPECT_THROW(h.Get(), CIndexOutOfBoundsException);
}

TEST_F(RefPtrTest, AdoptArrayTakesTheBufferOnlyForAPositiveSize) {
    CRefPtr<std::uint8_t> h;
    auto* buffer = new std::uint8_t[16];
    // A size of 0 adopts nothing; only the 16-byte call hands the buffer to the holder, which then
    // deletes it.
    h.AdoptArray(buffer, 0);
    EXPECT_EQ(h.GetPointer(), nullptr);
    h.AdoptArray(buffer, 16);
    EXPECT_EQ(h.GetPointer(), buffer);
    EXPECT_EQ(h.GetElementCount(), 16u);
}

TEST_F(RefPtrTest, SelfAssignmentChangesNothing) {
    CRefPtr<Tracked> h(new Tracked);
    CRefPtr<Tracked>& alias = h;
    h = alias;
    h.Assign(alias);
    EXPECT_EQ(h.GetRefCount(), 1);
    EXPECT_EQ(g_destroyed, 0);
}

TEST_F(RefPtrTest, AssignReleasesTheOldTarget) {
    CRefPtr<Tracked> a(new Tracked);
    CRefPtr<Tracked> b(new Tracked);
    // a's old target is destroyed as a joins b's counter, which now counts both holders.
    a = b;
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(b.GetRefCount(), 2);
}

TEST_F(RefPtrTest, ConvertSharesTheCounterWithABaseHolder) {
    CRefPtr<Derived> derived(new Derived);
    CRefPtr<Base> base;
    // base gets derived's counter and the pointer converted to Base*, so either holder keeps the
    // Derived alive.
    derived.Convert(base);
    EXPECT_EQ(base.GetCounter(), derived.GetCounter());
    EXPECT_EQ(derived.GetRefCount(), 2);
    EXPECT_EQ(base.Get(), static_cast<Base*>(derived.Get()));
    derived.Release();
    EXPECT_EQ(g_destroyed, 0);
    base.Release();
    EXPECT_EQ(g_destroyed, 11); // destroyed whole, through the virtual destructor
}

TEST_F(RefPtrTest, HolderOfABaseDestroysTheDerivedObject) {
    { CRefPtr<Base> h(new Derived); }
    EXPECT_EQ(g_destroyed, 11);
}

TEST_F(RefPtrTest, MoveLeavesTheSourceEmpty) {
    CRefPtr<Tracked> a(new Tracked);
    CRefPtr<Tracked> b(std::move(a));
    EXPECT_EQ(a.GetPointer(), nullptr);
    EXPECT_EQ(a.GetCounter(), nullptr);
    EXPECT_EQ(b.GetRefCount(), 1);
}

} // namespace

#include <thread>
#include <vector>

namespace {

std::atomic<int> g_concurrentDestroyed{0};

struct Shared {
    ~Shared() { ++g_concurrentDestroyed; }
};

TEST(RefPtrConcurrencyTest, CountsStayExactAcrossThreads) {
    g_concurrentDestroyed = 0;
    CRefPtr<Shared> shared(new Shared);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread keeps its own captured copy and makes and drops two more holders 10000
        // times; any count change lost between threads would leave the count off 1 or destroy the
        // target early.
        threads.emplace_back([copy = shared]() mutable {
            for (int i = 0; i < 10000; ++i) {
                CRefPtr<Shared> local(copy);
                CRefPtr<Shared> other;
                other = local;
            }
        });
    }
    for (auto& t : threads) t.join();
    // Once the threads are joined their captured copies are gone, so only shared still counts.
    EXPECT_EQ(shared.GetRefCount(), 1);
    shared.Release();
    EXPECT_EQ(g_concurrentDestroyed.load(), 1);
}

} // namespace
