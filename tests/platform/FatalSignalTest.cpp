// The fault handler in a process of its own (forked): every other end of the process waits for
// the one it makes, it waits for no write that no thread makes, and a thread that ran out of
// its stack still gets it.
#include "platform/FatalSignal.h"

#include "platform/EndRequest.h"
#include "platform/KeptFile.h"
#include "platform/SignalAction.h"
#include "platform/ThreadHandle.h"
#include "platform/WriteInProgress.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Starts a process that runs body with its standard error in the file err; its pid.
template <class Body> pid_t Fork(const std::string& err, Body body) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) _exit(9);
    body();
    _exit(8);
}

// The signal that ended the process (0 when it exited; -1 when it had not ended in two
// minutes, and was killed).
int EndingSignal(pid_t pid) {
    int code = 0;
    if (!TestSupport::WaitProcess(pid, 120000, &code)) {
        TestSupport::KillProcess(pid);
        return -1;
    }
    return code > 128 ? code - 128 : 0;
}

constexpr char kAbortNotSaved[] =
    "ArcBolt crashed (SIGABRT): the game ends without writing the save file\n";

// Runs body(save path) as Fork does, from a process started afresh (a child forked from the test
// program has the handlers the tests before it set: the socket file's takes SIGABRT), and ends
// that process with 0 when body's process ended with signal, said said and left save (nothing:
// ""); it says what it saw.
template <class Body>
[[noreturn]] void CheckEndFromAFreshProcess(Body body, int signal, const std::string& said,
                                            const std::string& save) {
    int status = 1;
    {
        CTempDir dir;
        const std::string path = dir.Path("save");
        const int ended = dir.IsValid() ? EndingSignal(Fork(dir.Path("err"), [&] { body(path); }))
                                        : -2;
        const std::string err = TestSupport::ReadFileText(dir.Path("err"));
        const std::string file = TestSupport::ReadFileText(path);
        std::fprintf(stderr, "signal %d\nsaid: %s\nsave: %s\n", ended, err.c_str(), file.c_str());
        if (ended == signal && err == said && file == save) status = 0;
    }
    std::_Exit(status);
}

// A fault on the first thread while another thread's write goes on: the handler waits for
// the write; that thread's end after it (EndProcess: a quit's, a signal's, a lost display's)
// waits for the handler's, and the process ends with the fault's signal and its line.
TEST(FatalSignal, AnEndWhileTheHandlerRunsWaitsForTheFaultsEnd) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        int request; // the end asked for before
        int status;  // given to EndProcess
    } cases[] = {
        {"a quit", 0, 0},
        {"SIGTERM", SIGTERM, 0},
        {"a lost display", Platform::kEndDisplayLost, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = [&c](const std::string&) {
            Platform::HandleFatalSignals();
            Platform::RequestEnd(c.request);
            const pthread_t first = pthread_self();
            std::thread([first, &c] {
                {
                    Platform::CWriteInProgress write;
                    pthread_kill(first, SIGABRT);
                    // The handler has begun: it waits for this write. A handler that never
                    // claims the end gets a minute (then the process exits).
                    for (int ms = 0; !Platform::IsProcessEndClaimedElsewhere(); ++ms) {
                        if (ms == 60000) _exit(6);
                        write.Progress();
                        usleep(1000);
                    }
                }
                Platform::EndProcess(c.status);
            }).detach();
            for (;;) pause();
        };
        EXPECT_EXIT(CheckEndFromAFreshProcess(body, SIGABRT, kAbortNotSaved, ""),
                    testing::ExitedWithCode(0), "");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

// Short writes on a thread of their own, one every millisecond, for ever: the writes' last
// progress is never older than that.
void StartShortWrites() {
    std::thread([] {
        for (;;) {
            { Platform::CWriteInProgress write; }
            usleep(1000);
        }
    }).detach();
}

void RaiseAbort() {
    raise(SIGABRT);
}

// A write that no thread goes on with is not waited for: the faulting thread's own (cut by
// the fault), or the end's write once its thread, done with it, faults. Beside them another
// thread's short writes come and go without end: a handler that waited for a write of no
// thread would wait for ever.
TEST(FatalSignal, TheHandlerWaitsForNoWriteThatNoThreadMakes) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        bool endsWrite; // the end's write's thread faults after it; else the first thread
        const char* said;
        const char* save;
    } cases[] = {
        {"the faulting thread's own write", false, kAbortNotSaved, ""},
        {"the end's write, ended on its thread", true,
         "ArcBolt crashed (SIGABRT): the game ends after writing the save file\n", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = [&c](const std::string& path) {
            Platform::HandleFatalSignals();
            StartShortWrites();
            if (c.endsWrite) {
                Platform::KeepFile(path, "new", 3);
                if (!Platform::StartKeptFileWrite(&RaiseAbort)) _exit(7);
                for (;;) pause();
            }
            Platform::CWriteInProgress write;
            RaiseAbort();
        };
        EXPECT_EXIT(CheckEndFromAFreshProcess(body, SIGABRT, c.said, c.save),
                    testing::ExitedWithCode(0), "");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

// Takes a kilobyte of the stack for each call, far more often than any stack holds.
[[gnu::noinline]] int Recurse(volatile char* above, unsigned long left) {
    if (left == 0) return 0;
    volatile char here[1024];
    here[0] = above[0];
    return Recurse(here, left - 1) + here[1];
}

unsigned RecurseOnThread(void*) {
    volatile char start[1] = {0};
    return static_cast<unsigned>(Recurse(start, ~0UL));
}

// A stack overflow of the first thread, or of a thread the program made: the handler runs on
// the thread's own signal stack, writes the kept file and ends the process with SIGSEGV.
TEST(FatalSignal, AStackOverflowIsHandledOnItsOwnStack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer takes SIGSEGV itself (a stack overflow is its own report)";
#endif
    const bool onFirst[] = {true, false};
    constexpr std::size_t kCount = std::size(onFirst);
    CTempDir dirs[kCount];
    pid_t pids[kCount];
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_TRUE(dirs[i].IsValid());
        const std::string path = dirs[i].Path("save");
        const bool first = onFirst[i];
        pids[i] = Fork(dirs[i].Path("err"), [&path, first] {
            Platform::HandleFatalSignals();
            Platform::KeepFile(path, "new", 3);
            if (first) RecurseOnThread(nullptr);
            if (!Platform::CThreadHandle::Begin(&RecurseOnThread, nullptr)) _exit(7);
            for (;;) pause();
        });
        ASSERT_GT(pids[i], 0);
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(onFirst[i] ? "the first thread" : "a thread of the program");
        EXPECT_EQ(EndingSignal(pids[i]), SIGSEGV);
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("err")),
                  "ArcBolt crashed (SIGSEGV): the game ends after writing the save file\n");
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("save")), "new");
    }
}

} // namespace
