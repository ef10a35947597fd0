/*
 * Tests that CDelegate binds a Target member function and passes the argument through. An empty or
 * void-returning call yields 0. Copies share one reference-counted record, and Assign from an
 * empty or out-of-range holder leaves the delegate empty.
 */
#include "engine/base/Delegate.h"

#include <gtest/gtest.h>

using namespace Tamberlo::DTL;

namespace {

struct Target {
    int last = 0;
    int Twice(int v) {
        last = v;
        return v * 2;
    }
    void Store(int v) { last = v; }
};

TEST(DelegateTest, EmptyDelegateCallsNothingAndYieldsZero) {
    CDelegate d;
    EXPECT_TRUE(d.IsEmpty());
    // With nothing bound, Invoke calls nothing and returns 0 for any argument.
    EXPECT_EQ(d.Invoke(7), 0);
}

TEST(DelegateTest, BoundMemberIsCalledWithTheArgument) {
    Target t;
    CDelegate d(&t, &Target::Twice);
    EXPECT_EQ(d(21), 42);
    EXPECT_EQ(t.last, 21);
    CDelegate v(&t, &Target::Store);
    // Store returns void, so the call reaches the target but the delegate yields 0.
    EXPECT_EQ(v(5), 0);
    EXPECT_EQ(t.last, 5);
}

TEST(DelegateTest, CopiesShareTheRecord) {
    Target t;
    CDelegate d(&t, &Target::Twice);
    CDelegate copy = d;
    EXPECT_EQ(d.GetHolder().GetRefCount(), 2);
    // Resetting d drops one of the two owners; copy keeps the binding, so 3 gives 6 with a count
    // of 1.
    d = CDelegate();
    EXPECT_EQ(copy(3), 6);
    EXPECT_EQ(copy.GetHolder().GetRefCount(), 1);
}

TEST(DelegateTest, AssignFromAnInvalidHolderDropsTheOldRecord) {
    Target t;
    CDelegate d(&t, &Target::Twice);
    CRefPtr<CDelegateRecord> keep = d.GetHolder();
    d.Assign(CRefPtr<CDelegateRecord>());
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(keep.GetRefCount(), 1);

    CDelegate e(&t, &Target::Twice);
    CRefPtr<CDelegateRecord> outOfRange = e.GetHolder();
    // SetIndex(1) moves the holder past its record, so Assign treats it as invalid.
    outOfRange.SetIndex(1);
    CDelegate f(&t, &Target::Twice);
    f.Assign(outOfRange);
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_EQ(f.Invoke(1), 0);
}

} // namespace
