// The status of an end whose kept file (the save) did not get what it was to hold: every end
// (a quit, a signal's, the backstop's) says so with kFileNotWrittenStatus; an end that wrote it
// keeps its own status.
#include "platform/KeptFile.h"

#include "platform/EndRequest.h"
#include "platform/FileSystem.h"
#include "platform/WriteInProgress.h"
#include "support/FaultCases.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLost = Platform::kFileNotWrittenStatus;

// The temporary files of writes (WriteWholeFile) in the folder dir.
int TempFilesIn(const std::string& dir) {
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        left +=
            entry.path().filename().string().find(Platform::kWriteTempMark) != std::string::npos;
    return left;
}

TEST(KeptFileEnd, AnEndWithoutTheFileWrittenIsNoSuccess) {
    enum EWrite { kNone, kWrite, kKeep };
    const struct {
        const char* name;
        EWrite how;       // the program's write, or only a kept change
        bool folder;      // the file's folder is there (else every write fails)
        bool folderLater; // made after the failed write, before the end
        bool refuse;      // DropKeptFile: the file may not be written
        int request;      // the end request (0: a quit)
        int status;       // passed to the end (EndProcess); -1: the backstop ends it
        int exitCode;     // -1: ended by the request's signal
        bool written;     // the file holds the content at the end
    } cases[] = {
        {"a quit that wrote", kWrite, true, false, false, 0, 0, 0, true},
        {"a quit whose write failed", kWrite, false, false, false, 0, 0, kLost, false},
        {"SIGTERM whose write failed", kWrite, false, false, false, SIGTERM, 0, kLost, false},
        {"SIGTERM that wrote", kWrite, true, false, false, SIGTERM, 0, -1, true},
        {"a failed write made by the end", kWrite, false, true, false, 0, 0, 0, true},
        {"a failure with its own status", kWrite, false, false, false, 0, 1, 1, false},
        {"a file that may not be written", kNone, true, false, true, 0, 0, kLost, false},
        {"nothing to write", kNone, true, false, false, SIGTERM, 0, -1, false},
        {"the backstop's failed write", kKeep, false, false, false, SIGTERM, -1, kLost, false},
        {"the backstop's write", kKeep, true, false, false, SIGTERM, -1, -1, true},
    };
    constexpr std::size_t kCount = std::size(cases);
    CTempDir dirs[kCount];
    pid_t pids[kCount];
    for (std::size_t i = 0; i < kCount; ++i) {
        const auto& c = cases[i];
        ASSERT_TRUE(dirs[i].IsValid());
        if (c.folder) {
            ASSERT_EQ(::mkdir(dirs[i].Path("saves").c_str(), 0755), 0);
        }
        const std::string path = dirs[i].Path("saves/save");
        pids[i] = fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] != 0) continue;
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(null, STDERR_FILENO) < 0) _exit(9);
        if (c.status < 0) Platform::WatchEndRequests();
        if (c.how == kWrite &&
            (Platform::WriteKeptFile(path, "new", 3) == 0) != c.folder)
            _exit(8);
        if (c.how == kKeep) Platform::KeepFile(path, "new", 3);
        if (c.folderLater && ::mkdir(dirs[i].Path("saves").c_str(), 0755) != 0) _exit(7);
        if (c.refuse) Platform::DropKeptFile();
        Platform::RequestEnd(c.request);
        if (c.status >= 0) Platform::EndProcess(c.status);
        for (;;) pause();
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        int status = 0;
        ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
        if (c.exitCode < 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.request) << status;
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        }
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("saves/save")), c.written ? "new" : "");
    }
}

// The threads of a running process.
int Threads(pid_t pid) {
    std::error_code ec;
    int n = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end;
         !ec && it != end; it.increment(ec))
        ++n;
    return n;
}

// The backstop's write of the kept file, once begun, gets the kept content into the file however
// its thread starts: late (a busy machine), with the program's own end coming before it runs
// (its X server gone: the end waits for the write); or not at all (a thread limit: the write is
// made on the backstop's own thread). Either way the program ends as SIGTERM asks. Each under
// its own X server, at once.
TEST(KeptFileEnd, TheBackstopsWriteIsMadeHoweverItsThreadStarts) {
    if (!TestSupport::HasProgram("Xvfb")) GTEST_SKIP() << "Xvfb missing";
    const struct {
        const char* name;
        bool late;       // every thread starts late; the X server ends once the write's is made
        bool noThreads;  // no thread starts once the program is ready
    } cases[] = {
        {"its thread starts late, the end comes first", true, false},
        {"no thread to be had", false, true},
    };
    constexpr std::size_t kCount = std::size(cases);
    // Longer than the backstop's own time to see the server's end and end the program.
    constexpr int kLateMs = 3000;
    CTempDir dirs[kCount];
    std::unique_ptr<TestSupport::CXvfb> servers[kCount];
    pid_t pids[kCount] = {};
    for (std::size_t i = 0; i < kCount; ++i) {
        const auto& c = cases[i];
        ASSERT_TRUE(dirs[i].IsValid());
        servers[i] = std::make_unique<TestSupport::CXvfb>();
        ASSERT_TRUE(servers[i]->IsRunning());
        dirs[i].Write("save", "old");
        std::vector<std::string> env = servers[i]->Environment();
        env.push_back("XDG_RUNTIME_DIR=" + dirs[i].Root());
        TestSupport::Preload(env, "threadstart",
                             c.late ? "ARCBOLT_TEST_THREAD_START_MS=" + std::to_string(kLateMs)
                                    : "ARCBOLT_TEST_NO_THREADS=" + dirs[i].Path("nothreads"));
        pids[i] = TestSupport::StartProcess({TestSupport::BinaryDir() + "/tests/xlost",
                                             "kept" + std::to_string(i), dirs[i].Path("save")},
                                            env, dirs[i].Path("log"));
        ASSERT_GT(pids[i], 0);
    }
    int threads[kCount] = {};
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string log = dirs[i].Path("log");
        ASSERT_TRUE(TestSupport::WaitUntil(
            [&] { return TestSupport::ReadFileText(log) == "ready\n"; }, 120000, 20))
            << TestSupport::ReadFileText(log);
        if (cases[i].noThreads) dirs[i].Write("nothreads", "");
        threads[i] = Threads(pids[i]);
        ASSERT_EQ(kill(pids[i], SIGTERM), 0);
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        if (!cases[i].late) continue;
        SCOPED_TRACE(cases[i].name);
        // The backstop started the write's thread (after its grace), which has not run yet.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return Threads(pids[i]) > threads[i]; }, 120000,
                                           20));
        servers[i]->Stop();
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        int code = -1;
        ASSERT_TRUE(TestSupport::WaitProcess(pids[i], 120000, &code));
        EXPECT_EQ(code, 128 + SIGTERM);
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("save")), "kept\n");
        // The backstop's line when it ended the program (not when the program's end did).
        const std::string said = TestSupport::ReadFileText(dirs[i].Path("log"));
        const std::string backstop =
            "ready\nArcBolt was ended at once: its end did not finish in time\n";
        EXPECT_TRUE(said == backstop || (cases[i].late && said == "ready\n")) << said;
        EXPECT_EQ(TempFilesIn(dirs[i].Root()), 0) << "a temporary file is left";
    }
}

// Of the end's write: its thread's count of its writes running once it is done, as it calls
// done (noted then).
std::atomic<int> g_writerCount{0};
std::atomic<bool> g_writerNoted{false};

void NoteWriterCount() {
    g_writerCount.store(Platform::RunningWritesOfThisThread());
    g_writerNoted.store(true);
}

// Keeps data as the content of path and makes the end's write of it on a thread of its own,
// then waits (a minute at most) for its done. In a child process: ends it with status 7 when
// no write starts.
void MakeEndsWrite(const std::string& path, const std::string& data) {
    Platform::KeepFile(path, data.data(), data.size());
    if (!Platform::StartKeptFileWrite(&NoteWriterCount)) _exit(7);
    for (int ms = 0; !g_writerNoted.load() && ms < 60000; ++ms) usleep(1000);
}

// The exit code of a child process that runs body and then ends with 0 (-1: it did not end
// within two minutes).
int ExitCodeOfChild(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        body();
        _exit(0);
    }
    int code = -1;
    return TestSupport::WaitProcess(pid, 120000, &code) ? code : -1;
}

// Once the end's write on a thread of its own is done, neither that thread nor the one that
// started it counts a write of its own running (else a later fault's handler on either would
// take another thread's write for its own, and not wait for it).
TEST(KeptFileEnd, TheEndsWriteIsCountedOnTheThreadThatMakesIt) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string path = dir.Path("save");
    EXPECT_EQ(ExitCodeOfChild([&] {
                  MakeEndsWrite(path, "new");
                  dir.Write("counts", "the writer's " + std::to_string(g_writerCount.load()) +
                                          ", the starter's " +
                                          std::to_string(Platform::RunningWritesOfThisThread()));
              }),
              0);
    EXPECT_EQ(TestSupport::ReadFileText(dir.Path("counts")), "the writer's 0, the starter's 0");
    EXPECT_EQ(TestSupport::ReadFileText(path), "new");
}

// The count of its writes running on the thread that makes the end's write, as a signal's
// handler there sees it in the middle of the write (-1: not seen).
std::atomic<int> g_countInWrite{-1};

void NoteCountInWrite(int) {
    g_countInWrite.store(Platform::RunningWritesOfThisThread());
}

// While the end's write on a thread of its own is made, it is that thread's own write: a fault's
// handler there does not wait for it (it goes on only once the handler returns). A file size
// limit makes the write meet SIGXFSZ, sent to the thread that writes; the handler looks.
TEST(KeptFileEnd, TheEndsWriteIsItsThreadsOwnWhileItIsMade) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    EXPECT_EQ(ExitCodeOfChild([&] {
                  if (signal(SIGXFSZ, NoteCountInWrite) == SIG_ERR) _exit(6);
                  rlimit before{};
                  if (getrlimit(RLIMIT_FSIZE, &before) != 0) _exit(8);
                  rlimit small = before;
                  small.rlim_cur = 4096;
                  if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(9);
                  MakeEndsWrite(dir.Path("save"), std::string(std::size_t(64) << 10, 'x'));
                  if (setrlimit(RLIMIT_FSIZE, &before) != 0) _exit(10);
                  dir.Write("counts", "the writer's " + std::to_string(g_countInWrite.load()) +
                                          " in its write, " +
                                          std::to_string(g_writerCount.load()) + " once done");
              }),
              0);
    EXPECT_EQ(TestSupport::ReadFileText(dir.Path("counts")),
              "the writer's 1 in its write, 0 once done");
    EXPECT_EQ(TempFilesIn(dir.Root()), 0) << "a temporary file is left";
}

// A fault in the end's write, as it syncs its temporary file: the handler makes the write
// again (its thread cannot go on with it), removes the temporary file the fault cut, and
// ends the process with the signal once the file holds the kept content.
TEST(KeptFileEnd, AFaultInTheEndsWriteIsMadeGoodWithoutItsCutFile) {
    const auto cases = TestSupport::WriteFaults(false);
    std::vector<CTempDir> dirs(cases.size());
    std::vector<pid_t> pids(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(dirs[i].IsValid());
        std::vector<std::string> env = {std::string("ARCBOLT_TEST_FAULT=") + cases[i].fault};
        TestSupport::Preload(env, "faultat", "ARCBOLT_TEST_FAULT_AT=save");
        pids[i] = TestSupport::StartProcess(
            {TestSupport::BinaryDir() + "/tests/keptend", dirs[i].Path("arcbolt.sav")}, env,
            dirs[i].Path("log"));
        ASSERT_GT(pids[i], 0);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].fault);
        int code = -1;
        ASSERT_TRUE(TestSupport::WaitProcess(pids[i], 120000, &code));
        EXPECT_EQ(code, 128 + cases[i].signal);
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("log")),
                  std::string("ArcBolt crashed (") + cases[i].name +
                      "): the game ends after writing the save file\n");
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("arcbolt.sav")), "kept\n");
        EXPECT_EQ(TempFilesIn(dirs[i].Root()), 0) << "a temporary file is left";
    }
}

} // namespace
