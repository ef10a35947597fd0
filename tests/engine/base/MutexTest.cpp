#include "engine/base/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Tamberlo;

namespace {

std::string UniqueName(const char* tag) {
    return std::string("C:\\test?") + tag + "?" + std::to_string(::getpid());
}

// Removes the lock file of a name when the test ends.
struct SLockFileRemover {
    std::string name;
    ~SLockFileRemover() { ::unlink(CMutex::LockFilePath(name).c_str()); }
};

TEST(MutexTest, SecondOpenOfTheSameNameReportsItExists) {
    std::string name = UniqueName("same");
    SLockFileRemover remover{name};
    CMutex first, second;
    EXPECT_EQ(first.Open(name), 0);
    EXPECT_EQ(second.Open(name), 1);
    first.Close();
    EXPECT_EQ(second.Open(name), 0);
}

TEST(MutexTest, DifferentNamesAreIndependent) {
    SLockFileRemover removeA{UniqueName("a")}, removeB{UniqueName("b")};
    CMutex a, b;
    EXPECT_EQ(a.Open(UniqueName("a")), 0);
    EXPECT_EQ(b.Open(UniqueName("b")), 0);
    EXPECT_NE(CMutex::LockFilePath("x/y"), CMutex::LockFilePath("x?y"));
}

TEST(MutexTest, EmptyNameIsAnUnnamedMutex) {
    CMutex a, b;
    EXPECT_EQ(a.Open(""), 0);
    EXPECT_EQ(b.Open(""), 0);
    a.Wait(); // owned already: returns at once
}

TEST(MutexTest, NameTakenByADirectoryAnswersTwo) {
    std::string name = UniqueName("dir");
    SLockFileRemover remover{name};
    std::string path = CMutex::LockFilePath(name);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    CMutex m;
    EXPECT_EQ(m.Open(name), 2);
    EXPECT_FALSE(m.IsOpen());
    ::rmdir(path.c_str());
}

TEST(MutexTest, WaitBlocksUntilTheOwnerCloses) {
    std::string name = UniqueName("wait");
    SLockFileRemover remover{name};
    CMutex owner, waiter;
    ASSERT_EQ(owner.Open(name), 0);
    ASSERT_EQ(waiter.Open(name), 1);
    std::atomic<bool> acquired{false};
    std::thread t([&] {
        waiter.Wait();
        acquired = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(acquired.load());
    owner.Close();
    t.join();
    EXPECT_TRUE(acquired.load());
}

TEST(MutexTest, AnotherProcessSeesTheMutexHeld) {
    std::string name = UniqueName("proc");
    SLockFileRemover remover{name};
    CMutex owner;
    ASSERT_EQ(owner.Open(name), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CMutex other;
        ::_exit(other.Open(name));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
