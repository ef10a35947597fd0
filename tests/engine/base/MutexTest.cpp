#include "engine/base/Mutex.h"

#include "engine/base/AppStartup.h"
#include "platform/EndRequest.h"
#include "platform/InstanceChannel.h"
#include "support/LogCapture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Tamberlo;

namespace {

std::string UniqueName(const char* tag) {
    return std::string("C:\\test?") + tag + "?" + std::to_string(::getpid());
}

// Removes the lock file of a name when the test ends.
// The abstract address a copy without a private run-time folder listens on for the lock name;
// answers its length.
socklen_t InstanceAddress(const std::string& name, sockaddr_un& addr) {
    addr.sun_family = AF_UNIX;
    const int n = std::snprintf(addr.sun_path + 1, sizeof addr.sun_path - 1,
                                "arcbolt-instance-%u-%016llx", static_cast<unsigned>(::getuid()),
                                static_cast<unsigned long long>(Platform::HashLockName(name)));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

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
    std::atomic<pid_t> tid{0};
    std::thread t([&] {
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        waiter.Wait();
        acquired = true;
    });
    // The waiter is seen blocked in the lock call before the owner lets go.
    std::string blocked = std::to_string(SYS_flock) + " ";
    EXPECT_TRUE(TestSupport::WaitUntil([&] {
        return tid.load() != 0 && TestSupport::ReadFileText("/proc/self/task/" +
                                                            std::to_string(tid.load()) + "/syscall")
                                          .rfind(blocked, 0) == 0;
    }));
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

TEST(MutexTest, LockFileLivesInThePrivateRunTimeFolderWhenThereIsOne) {
    CTempDir runtime;
    ASSERT_TRUE(runtime.IsValid());
    std::string name = UniqueName("runtime");
    {
        ASSERT_EQ(::chmod(runtime.Root().c_str(), 0700), 0);
        TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", runtime.Root().c_str());
        std::string path = CMutex::LockFilePath(name);
        EXPECT_EQ(path.rfind(runtime.Root() + "/", 0), 0u) << path;
        CMutex m;
        EXPECT_EQ(m.Open(name), 0);
        EXPECT_FALSE(m.IsUnguarded());
        struct stat st;
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
    }
    {
        // A folder others may enter is not private: the shared temporary folder is used.
        ASSERT_EQ(::chmod(runtime.Root().c_str(), 0755), 0);
        TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", runtime.Root().c_str());
        SLockFileRemover remover{name};
        EXPECT_NE(CMutex::LockFilePath(name).rfind(runtime.Root() + "/", 0), 0u);
    }
}

// Puts something at the lock file's path and answers an open descriptor to close later, -1, or
// -2 when it could not.
using FPlant = std::function<int(const std::string& path)>;

// With what `plant` puts in place of the lock file, the program runs, said once.
void ExpectUnguardedWith(const FPlant& plant) {
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    std::string name = UniqueName("planted");
    std::string path = CMutex::LockFilePath(name);
    int held = plant(path);
    ASSERT_NE(held, -2) << path;
    auto sink = DTL::CRefPtr<TestSupport::CRecordingSink>(new TestSupport::CRecordingSink);
    DTL::CRefPtr<ILogSink> previous = CDebugLog::GetInstance().GetSink();
    CDebugLog::GetInstance().SetSink(sink);
    CMutex m;
    bool first = m.IsFirstInstance(name);
    CDebugLog::GetInstance().SetSink(previous);
    Platform::StopListeningForActivation();
    EXPECT_TRUE(first) << "the program would end at once on every start";
    std::vector<std::string> messages = sink->Messages();
    if (held >= 0) ::close(held);
    ::rmdir(path.c_str());
    ::unlink(path.c_str());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("single-instance guard"), std::string::npos) << messages[0];
}

TEST(MutexTest, SomethingElseInPlaceOfTheLockFileLetsTheProgramRunUnguarded) {
    CTempDir scratch;
    ASSERT_TRUE(scratch.IsValid());
    const std::pair<const char*, FPlant> cases[] = {
        {"directory",
         [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 ? -1 : -2; }},
        {"symbolic link",
         [&](const std::string& path) {
             std::string target = scratch.Write("target", "");
             return ::symlink(target.c_str(), path.c_str()) == 0 ? -1 : -2;
         }},
    };
    for (const auto& [what, plant] : cases) {
        SCOPED_TRACE(what);
        ExpectUnguardedWith(plant);
    }
}

TEST(MutexTest, AnotherUsersHeldFileInPlaceOfTheLockFileLetsTheProgramRunUnguarded) {
    if (::getuid() != 0) GTEST_SKIP() << "only root can make another user's file";
    ExpectUnguardedWith([](const std::string& path) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd < 0 || ::fchown(fd, 65534, 65534) != 0 || ::fchmod(fd, 0666) != 0 ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return -2;
        return fd;
    });
}

TEST(MutexTest, AnotherUsersListenerInPlaceOfTheOwnersLetsTheProgramRun) {
    if (::getuid() != 0) GTEST_SKIP() << "only root can act as another user";
    // The abstract address: there any local user may take the channel's name first.
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    std::string name = UniqueName("stranger");
    SLockFileRemover remover{name};
    CMutex owner;
    ASSERT_EQ(owner.Open(name), 0) << "the first copy holds the lock but could not listen";
    sockaddr_un addr{};
    const socklen_t len = InstanceAddress(name, addr);
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other user listens under the name and never accepts.
        ::close(ready[0]);
        ::close(done[1]);
        if (::setuid(65534) != 0) ::_exit(2);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(fd, 8) != 0)
            ::_exit(3);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
        if (::read(done[0], &byte, 1) < 0) ::_exit(5);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    auto sink = DTL::CRefPtr<TestSupport::CRecordingSink>(new TestSupport::CRecordingSink);
    DTL::CRefPtr<ILogSink> previous = CDebugLog::GetInstance().GetSink();
    CDebugLog::GetInstance().SetSink(sink);
    CMutex second;
    bool first = second.IsFirstInstance(name);
    CDebugLog::GetInstance().SetSink(previous);
    ASSERT_EQ(::write(done[1], &byte, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(done[1]);
    EXPECT_TRUE(first) << "a stranger's listener decides that the program does not run";
    std::vector<std::string> messages = sink->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("another user"), std::string::npos) << messages[0];
}

// The copy holding the lock takes no "activate" (nobody listens, or a listener never accepts
// and its queue is full) within the wait: the second copy ends, says why in one line, and its
// exit status is a failure's.
TEST(MutexTest, ASecondCopyThatReachesNobodySaysSoOnceAndFails) {
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", nullptr); // the abstract address
    for (const bool listener : {false, true}) {
        std::string name = UniqueName(listener ? "full-queue" : "silent");
        SLockFileRemover remover{name};
        CMutex owner;
        ASSERT_EQ(owner.Open(name), 0);
        std::vector<int> fds;
        if (listener) {
            sockaddr_un addr{};
            const socklen_t len = InstanceAddress(name, addr);
            // listen(fd, 0) takes one connection; then connects fail with EAGAIN.
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            fds.push_back(fd);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
            ASSERT_EQ(::listen(fd, 0), 0);
            for (int i = 0; i < 64; ++i) {
                int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ASSERT_GE(c, 0);
                fds.push_back(c);
                if (::connect(c, reinterpret_cast<sockaddr*>(&addr), len) != 0) break;
            }
        }
        CAppStartup::SetExitStatus(0);
        TestSupport::CLogCapture log;
        CMutex second;
        EXPECT_FALSE(second.IsFirstInstance(name, 300));
        for (int fd : fds) ::close(fd);
        EXPECT_EQ(CAppStartup::GetExitStatus(), 1) << listener;
        CAppStartup::SetExitStatus(0);
        const auto failures = log.Failures();
        ASSERT_EQ(failures.size(), 1u) << listener;
        // The player's line, the lock file's path last.
        EXPECT_EQ(failures[0].find("ArcBolt is already running but did not answer"), 0u)
            << failures[0];
        const std::string path = CMutex::LockFilePath(name);
        const std::size_t at = failures[0].find(path);
        ASSERT_NE(at, std::string::npos) << failures[0];
        const std::string after = failures[0].substr(at + path.size());
        EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](unsigned char c) {
            return std::isalnum(c);
        })) << failures[0];
    }
}

// Connections of this user to the running copy's channel that send nothing, held (as many as
// it keeps waiting and more) or coming and going all the while: a second copy is answered, and
// ends as shown, quietly.
TEST(MutexTest, ConnectionsThatSendNothingKeepNoSecondCopyOut) {
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", nullptr); // the abstract address
    for (const bool comeAndGo : {false, true}) {
        SCOPED_TRACE(comeAndGo ? "they come and go" : "they are held");
        const std::string name = UniqueName("idle");
        SLockFileRemover remover{name};
        CMutex first;
        ASSERT_TRUE(first.IsFirstInstance(name));
        sockaddr_un addr{};
        const socklen_t len = InstanceAddress(name, addr);
        auto connectIdle = [&] {
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
                ::close(fd);
                fd = -1;
            }
            return fd;
        };
        std::vector<int> held;
        for (int i = 0; i < 16; ++i)
            if (const int fd = connectIdle(); fd >= 0) held.push_back(fd);
        EXPECT_GE(held.size(), 8u);
        // New ones all the time, the oldest of them let go.
        std::atomic<bool> stop{false};
        std::thread churn;
        if (comeAndGo)
            churn = std::thread([&] {
                std::vector<int> open;
                while (!stop.load()) {
                    if (const int fd = connectIdle(); fd >= 0) open.push_back(fd);
                    if (open.size() > 32) {
                        ::close(open.front());
                        open.erase(open.begin());
                    }
                }
                for (int fd : open) ::close(fd);
            });
        Platform::PollActivation();
        CAppStartup::SetExitStatus(0);
        TestSupport::CLogCapture log;
        CMutex second;
        EXPECT_FALSE(second.IsFirstInstance(name));
        stop.store(true);
        if (churn.joinable()) churn.join();
        for (int fd : held) ::close(fd);
        EXPECT_TRUE(Platform::PollActivation());
        EXPECT_EQ(CAppStartup::GetExitStatus(), 0);
        const auto failures = log.Failures();
        EXPECT_TRUE(failures.empty()) << failures[0];
        CAppStartup::SetExitStatus(0);
    }
}

// A copy in a child process that takes the lock, is ending from then on (it takes no
// activation) and ends endsAfterMs later: its id once it holds the lock, or -1.
pid_t StartEndingCopy(const std::string& name, int endsAfterMs) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        CMutex owner;
        if (!owner.IsFirstInstance(name)) ::_exit(2);
        Platform::StopTakingActivation();
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        ::poll(nullptr, 0, endsAfterMs);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool holds = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (child > 0 && !holds) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return holds ? child : -1;
}

void EndCopy(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The copy holding the lock is ending (it runs in a child process and takes no activation):
// a second copy is not told it was shown. It waits, and is the first once the ending copy has
// let go of the lock; when the ending copy outlasts the wait, it says so in one line and fails.
TEST(MutexTest, ASecondCopyWaitsForAnEndingCopy) {
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    const struct {
        const char* name;
        int endsAfterMs; // the ending copy ends this long after it stopped taking activation
        int waitMs;      // the second copy's wait
        bool first;
    } cases[] = {
        {"it ends in time", 1000, 120000, true},
        {"it outlasts the wait", 120000, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = UniqueName("ending");
        SLockFileRemover remover{name};
        const pid_t child = StartEndingCopy(name, c.endsAfterMs);
        ASSERT_GT(child, 0);
        CAppStartup::SetExitStatus(0);
        TestSupport::CLogCapture log;
        CMutex second;
        const bool first = second.IsFirstInstance(name, c.waitMs);
        EXPECT_EQ(first, c.first);
        if (first) Platform::StopListeningForActivation();
        EndCopy(child);
        const auto failures = log.Failures();
        if (c.first) {
            EXPECT_TRUE(failures.empty()) << failures[0];
            EXPECT_EQ(CAppStartup::GetExitStatus(), 0);
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_NE(failures[0].find("Another copy of ArcBolt is still ending"),
                      std::string::npos)
                << failures[0];
            EXPECT_EQ(CAppStartup::GetExitStatus(), 1);
        }
        CAppStartup::SetExitStatus(0);
    }
}

// An end asked of a copy that waits for an ending one (a signal, the display's loss) ends the
// wait: no line, and the status is left to that end. The waiting copy runs in a child process
// (an end, once asked, stays), whose alarm ends it if it waits on.
TEST(MutexTest, AnEndAskedOfAWaitingCopyEndsItsWait) {
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    std::string name = UniqueName("asked");
    SLockFileRemover remover{name};
    const pid_t owner = StartEndingCopy(name, 600000);
    ASSERT_GT(owner, 0);
    pid_t waiter = ::fork();
    ASSERT_GE(waiter, 0);
    if (waiter == 0) {
        ::alarm(60);
        TestSupport::CLogCapture log;
        Platform::RequestEnd(SIGTERM);
        CMutex second;
        if (second.IsFirstInstance(name, 600000)) ::_exit(2);
        if (!log.Failures().empty()) ::_exit(3);
        ::_exit(CAppStartup::GetExitStatus() == 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(waiter, &status, 0), waiter);
    EndCopy(owner);
    EXPECT_TRUE(WIFEXITED(status)) << "it went on waiting: signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The first copy's socket file goes when its guard ends, so none stays once every copy has.
TEST(MutexTest, TheFirstCopysSocketFileGoesWithItsGuard) {
    CTempDir runtime;
    ASSERT_TRUE(runtime.IsValid());
    ASSERT_EQ(::chmod(runtime.Root().c_str(), 0700), 0);
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", runtime.Root().c_str());
    std::string name = UniqueName("socket-file");
    SLockFileRemover remover{name};
    auto sockets = [&runtime] {
        int count = 0;
        for (const auto& e : std::filesystem::directory_iterator(runtime.Root()))
            if (e.is_socket()) ++count;
        return count;
    };
    {
        CMutex first;
        ASSERT_TRUE(first.IsFirstInstance(name));
        EXPECT_EQ(sockets(), 1);
    }
    EXPECT_EQ(sockets(), 0) << "the socket file stayed after the copy ended";
}

} // namespace
