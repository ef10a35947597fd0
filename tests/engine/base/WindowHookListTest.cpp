/*
 * Tests CWindowHookList dispatch. Hooks run in the order they were added. Each one sees the
 * message until a hook returns non-zero, and that answer is returned. An unanswered message goes
 * to the previous procedure for windows, to the default procedure when none is given, and yields 0
 * for dialogs. CHook writes its letter into a shared trace and can run an action mid-dispatch, so
 * tests can change the list while it is being walked.
 */
#include "engine/base/WindowHookList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using Tamberlo::CWindowHookList;
using Tamberlo::IWindowHook;

namespace {

class CHook : public IWindowHook {
public:
    CHook(std::string* trace, char name, LRESULT answer)
        : m_trace(trace), m_name(name), m_answer(answer) {}
    // The name is recorded before the action runs, so a hook that removes itself still shows in
    // the trace. A zero answer lets dispatch go on to the next hook.
    LRESULT OnMessage(HWND, UINT, WPARAM, LPARAM) override {
        m_trace->push_back(m_name);
        if (action) action();
        return m_answer;
    }
    std::function<void()> action;

private:
    std::string* m_trace;
    char m_name;
    LRESULT m_answer;
};

// Offsetting by 1000 keeps this result apart from any hook's answer: message 0x123 (291) gives
// 1291.
LRESULT Previous(HWND, UINT message, WPARAM, LPARAM) {
    return 1000 + message;
}

TEST(WindowHookList, HooksRunInOrderUntilOneAnswers) {
    std::string trace;
    CHook a(&trace, 'a', 0), b(&trace, 'b', 7), c(&trace, 'c', 9);
    CWindowHookList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    // a answers 0, so b runs; b answers 7, so c never runs and the trace is "ab".
    EXPECT_EQ(list.DispatchWindow(nullptr, WM_CLOSE, 0, 0, &Previous), 7);
    EXPECT_EQ(trace, "ab");
}

TEST(WindowHookList, UnansweredGoesToThePreviousProcedureOrNowhereForDialogs) {
    std::string trace;
    CHook a(&trace, 'a', 0);
    CWindowHookList list;
    list.Add(&a);
    EXPECT_EQ(list.DispatchWindow(nullptr, 0x123, 0, 0, &Previous), 1000 + 0x123);
    EXPECT_EQ(list.DispatchWindow(nullptr, 0x123, 0, 0, nullptr), 0) << "default procedure";
    EXPECT_EQ(list.DispatchDialog(nullptr, 0x123, 0, 0, &Previous), 0);
    EXPECT_EQ(trace, "aaa");
}

TEST(WindowHookList, RemoveDropsEveryOccurrenceAndClearEmpties) {
    std::string trace;
    CHook a(&trace, 'a', 0), b(&trace, 'b', 0);
    CWindowHookList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    // a was added twice, and both entries go, leaving one.
    list.Remove(&a);
    EXPECT_EQ(list.GetCount(), 1);
    list.DispatchWindow(nullptr, 0x400, 0, 0, &Previous);
    EXPECT_EQ(trace, "b");
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(WindowHookList, AHookMayChangeTheChainWhileItRuns) {
    std::string trace;
    CWindowHookList list;
    CHook a(&trace, 'a', 0), b(&trace, 'b', 0), late(&trace, 'l', 0);
    a.action = [&] {
        list.Remove(&b);
        list.Add(&late);
    };
    list.Add(&a);
    list.Add(&b);
    list.DispatchWindow(nullptr, 0x400, 0, 0, &Previous);
    // b is removed before its turn and never runs; late is appended after a and runs in the same
    // dispatch.
    EXPECT_EQ(trace, "al") << "a removed b before it ran and added a hook after itself";
}

} // namespace

// Removing a hook that already ran, or the running hook itself, must not shift the walk past a
// hook still to run; only removed hooks that have not run yet are skipped.
TEST(WindowHookList, RemovingDuringADispatchSkipsOnlyTheRemovedHooks) {
    struct Case {
        int remover, removed; // indices into a, b, c, d
        const char* expected;
    } cases[] = {
        {1, 1, "abcd"}, // b removes itself: c still sees the message
        {0, 0, "abcd"}, // so does the first hook
        {2, 0, "abcd"}, // c removes a, which ran already: d still runs
        {1, 2, "abd"},  // b removes c before its turn
    };
    for (const Case& c : cases) {
        std::string trace;
        CWindowHookList list;
        CHook hooks[] = {{&trace, 'a', 0}, {&trace, 'b', 0}, {&trace, 'c', 0}, {&trace, 'd', 0}};
        for (CHook& h : hooks) list.Add(&h);
        hooks[c.remover].action = [&list, &hooks, c] { list.Remove(&hooks[c.removed]); };
        list.DispatchWindow(nullptr, 0x400, 0, 0, &Previous);
        EXPECT_EQ(trace, c.expected) << c.remover << " removes " << c.removed;
        EXPECT_EQ(list.GetCount(), 3);
    }
}
