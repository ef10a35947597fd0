// The status of an end whose kept file (the save) did not get what it was to hold: every end
// (a quit, a signal's, the backstop's) says so with kFileNotWrittenStatus; an end that wrote it
// keeps its own status.
#include "platform/KeptFile.h"

#include "platform/EndRequest.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

constexpr int kLost = Platform::kFileNotWrittenStatus;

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

} // namespace
