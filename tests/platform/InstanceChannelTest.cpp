#include "platform/InstanceChannel.h"

#include "platform/EndRequest.h"

#include "support/BuildPaths.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string UniqueName(const char* tag) {
    return std::string("?test?") + tag + "?" + std::to_string(getpid());
}

socklen_t AbstractAddress(const std::string& name, sockaddr_un* addr);

TEST(InstanceChannel, ActivationReachesTheListenerOnce) {
    std::string name = UniqueName("once");
    ASSERT_TRUE(Platform::ListenForActivation(name));
    EXPECT_FALSE(Platform::PollActivation());
    EXPECT_EQ(Platform::SendActivation(name, 60000), Platform::EActivation::kSent);
    bool seen = false;
    for (int i = 0; i < 50 && !seen; ++i) seen = Platform::PollActivation();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(Platform::PollActivation());
    Platform::StopListeningForActivation();
}

TEST(InstanceChannel, NoListenerMeansNoActivation) {
    std::string name = UniqueName("nobody");
    EXPECT_EQ(Platform::SendActivation(name, 50), Platform::EActivation::kNoAnswer);
    ASSERT_TRUE(Platform::ListenForActivation(name + "-other"));
    EXPECT_EQ(Platform::SendActivation(name, 50), Platform::EActivation::kNoAnswer)
        << "another name's listener does not answer";
    Platform::StopListeningForActivation();
    EXPECT_FALSE(Platform::PollActivation());
}

// An ending copy takes no activation, by every way it learns it is ending: its run ended, an
// end was asked for, or an ending signal waits to be handled (the thread that handles it has
// not run yet). The sender is told so at once: the connection is closed unanswered. Each way in
// a child process of its own (an end, once begun, stays).
TEST(InstanceChannel, AnEndingCopyTakesNoActivation) {
    const struct {
        const char* way;
        void (*end)();
    } ways[] = {
        {"its run ended", [] { Platform::StopTakingActivation(); }},
        {"an end was asked for", [] { Platform::RequestEnd(Platform::kEndDisplayLost); }},
        {"SIGTERM waits to be handled", [] { kill(getpid(), SIGTERM); }},
    };
    for (const auto& w : ways) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(120);
            // Held back in every thread (the taker starts with this mask): it stays pending.
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &term, nullptr);
            const std::string name = UniqueName("ending");
            if (!Platform::ListenForActivation(name)) _exit(2);
            // Running: taken and answered.
            if (Platform::SendActivation(name, 60000) != Platform::EActivation::kSent) _exit(3);
            if (!Platform::PollActivation()) _exit(4);
            w.end();
            const Platform::EActivation answer = Platform::SendActivation(name, 60000);
            if (Platform::PollActivation()) _exit(5);
            _exit(answer == Platform::EActivation::kEnding ? 0 : 10 + static_cast<int>(answer));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << w.way;
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << w.way << " (10 + " << static_cast<int>(Platform::EActivation::kSent)
            << ": it was taken)";
    }
}

// A listener that takes the connection but never answers (the running copy stands still) is
// given up after the time, and not taken for shown.
TEST(InstanceChannel, AListenerThatNeverAnswersIsGivenUpAfterTheLimit) {
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    std::string name = UniqueName("mute");
    sockaddr_un addr;
    socklen_t len = AbstractAddress(name, &addr);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(listen(fd, 8), 0);
    EXPECT_EQ(Platform::SendActivation(name, 200), Platform::EActivation::kNoAnswer);
    close(fd);
}

// The names of the entries of a folder.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(InstanceChannel, SocketLivesInThePrivateRunTimeFolderWhenThereIsOne) {
    CTempDir runtime;
    ASSERT_TRUE(runtime.IsValid());
    ASSERT_EQ(chmod(runtime.Root().c_str(), 0700), 0);
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", runtime.Root().c_str());
    std::string name = UniqueName("runtime");
    ASSERT_TRUE(Platform::ListenForActivation(name));
    EXPECT_EQ(Entries(runtime.Root()).size(), 1u) << "no socket file in the private folder";
    EXPECT_EQ(Platform::SendActivation(name, 60000), Platform::EActivation::kSent);
    bool seen = false;
    for (int i = 0; i < 50 && !seen; ++i) seen = Platform::PollActivation();
    EXPECT_TRUE(seen);
    Platform::StopListeningForActivation();
    EXPECT_TRUE(Entries(runtime.Root()).empty()) << "the socket file stayed";
}

// The socket file goes on every way out a program can clean up after: exit() and the signals
// that end it by default. Each way runs in a child process that listens, then ends that way.
TEST(InstanceChannel, TheSocketFileGoesWhenTheProgramEnds) {
    const struct {
        const char* way;
        int signal; // 0: the child calls exit
    } ways[] = {{"exit", 0},        {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT},
                {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}, {"SIGABRT", SIGABRT}};
    for (const auto& w : ways) {
        CTempDir runtime;
        ASSERT_TRUE(runtime.IsValid());
        ASSERT_EQ(chmod(runtime.Root().c_str(), 0700), 0);
        TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", runtime.Root().c_str());
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            close(go[1]);
            alarm(120); // a child nobody ends ends itself
            if (!Platform::ListenForActivation(UniqueName("ending"))) _exit(2);
            char byte = 1;
            if (write(ready[1], &byte, 1) != 1) _exit(3);
            // Waits here for the signal, or for the word to exit.
            if (read(go[0], &byte, 1) != 1) _exit(4);
            std::exit(0);
        }
        close(ready[1]);
        close(go[0]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << w.way;
        close(ready[0]);
        EXPECT_EQ(Entries(runtime.Root()).size(), 1u) << w.way;
        if (w.signal != 0)
            kill(child, w.signal);
        else
            EXPECT_EQ(write(go[1], &byte, 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (w.signal != 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == w.signal)
                << w.way << ": the program no longer ends as the signal would have";
        } else {
            // The status is the leak checker's in a sanitizer build; the end is what counts.
            EXPECT_TRUE(WIFEXITED(status)) << w.way;
        }
        close(go[1]);
        EXPECT_TRUE(Entries(runtime.Root()).empty()) << w.way << ": the socket file stayed";
    }
}

// Only this process's own file goes: not one a later copy bound in its place, and not the
// listener's file when a child forked from the listener ends.
TEST(InstanceChannel, AnotherCopysSocketFileStays) {
    CTempDir runtime;
    ASSERT_TRUE(runtime.IsValid());
    ASSERT_EQ(chmod(runtime.Root().c_str(), 0700), 0);
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", runtime.Root().c_str());
    std::string name = UniqueName("replaced");
    ASSERT_TRUE(Platform::ListenForActivation(name));
    ASSERT_EQ(Entries(runtime.Root()).size(), 1u);
    const std::string file = runtime.Root() + "/" + Entries(runtime.Root())[0];

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(Entries(runtime.Root()).size(), 1u) << "a forked child removed the listener's file";

    // A later copy puts its own socket where ours was.
    ASSERT_EQ(unlink(file.c_str()), 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(file.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, file.c_str(), file.size() + 1);
    int other = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    Platform::StopListeningForActivation();
    EXPECT_EQ(Entries(runtime.Root()).size(), 1u) << "another copy's socket file was removed";
    close(other);
}

// The abstract address the program of this user listens on for a lock name.
socklen_t AbstractAddress(const std::string& name, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    int n = snprintf(addr->sun_path + 1, sizeof addr->sun_path - 1, "arcbolt-instance-%u-%016llx",
                     static_cast<unsigned>(getuid()),
                     static_cast<unsigned long long>(Platform::HashLockName(name)));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// Listens on addr without ever accepting, its queue full: listen(fd, 0) takes one connection,
// then connects are refused with EAGAIN. Answers the listener and the connections that fill
// it (to close), or an empty list when it could not be made.
std::vector<int> ListenWithAFullQueue(const sockaddr_un& addr, socklen_t len) {
    std::vector<int> fds;
    auto fail = [&fds] {
        for (int fd : fds) close(fd);
        return std::vector<int>{};
    };
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return fds;
    fds.push_back(fd);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0 || listen(fd, 0) != 0)
        return fail();
    for (int i = 0; i < 64; ++i) {
        int c = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (c < 0) return fail();
        fds.push_back(c);
        if (connect(c, reinterpret_cast<const sockaddr*>(&addr), len) != 0)
            return errno == EAGAIN ? fds : fail();
    }
    return fail(); // never full
}

void CloseAll(const std::vector<int>& fds) {
    for (int fd : fds) close(fd);
}

TEST(InstanceChannel, AListenerThatNeverAcceptsIsGivenUpAfterTheLimit) {
    // The abstract address: there any local user may hold the name.
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    std::string name = UniqueName("full-queue");
    sockaddr_un addr;
    socklen_t len = AbstractAddress(name, &addr);
    std::vector<int> fds = ListenWithAFullQueue(addr, len);
    ASSERT_FALSE(fds.empty()) << "the listener's queue could not be filled";
    // Returning at all is the point: a blocking connect waits here for ever.
    EXPECT_EQ(Platform::SendActivation(name, 200), Platform::EActivation::kNoAnswer);
    CloseAll(fds);
}

// Opens up to n connections to the listener of a name, each sending `sends` (nothing when
// empty) and never reading: the ones that got through (a connect the full queue refuses is
// dropped).
std::vector<int> ConnectAndSend(const std::string& name, int n, const std::string& sends) {
    sockaddr_un addr;
    const socklen_t len = AbstractAddress(name, &addr);
    std::vector<int> fds;
    for (int i = 0; i < n; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
            close(fd);
            continue;
        }
        if (!sends.empty()) {
            EXPECT_EQ(send(fd, sends.data(), sends.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(sends.size()));
        }
        fds.push_back(fd);
    }
    return fds;
}

// Connections of this user that send nothing, or not the whole message, or do not read the
// answer, stay open around a later start: it is answered all the same, at once, as many of
// them as there are (the listener takes a few at a time while they wait).
TEST(InstanceChannel, ConnectionsThatSendNothingKeepNoLaterStartOut) {
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    const struct {
        const char* way;
        int connections;
        const char* sends;
    } ways[] = {
        {"as many as wait at a time, sending nothing", 8, ""},
        {"many at once, sending nothing", 64, ""},
        {"sending part of the message", 8, "act"},
        {"sending the message, never reading", 8, "activate"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        const std::string name = UniqueName("idle");
        ASSERT_TRUE(Platform::ListenForActivation(name));
        const std::vector<int> fds = ConnectAndSend(name, w.connections, w.sends);
        EXPECT_GE(fds.size(), 8u);
        EXPECT_EQ(Platform::SendActivation(name, 60000), Platform::EActivation::kSent);
        CloseAll(fds);
        Platform::StopListeningForActivation();
    }
}

// A connection that sends nothing is closed a short while after the listener took it, more of
// them than wait at a time included: none holds a place for good.
TEST(InstanceChannel, AConnectionThatSendsNothingIsClosed) {
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    const std::string name = UniqueName("closed");
    ASSERT_TRUE(Platform::ListenForActivation(name));
    const std::vector<int> fds = ConnectAndSend(name, 9, "");
    ASSERT_EQ(fds.size(), 9u);
    // A minute from their connects for all of them.
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (std::size_t i = 0; i < fds.size(); ++i) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long left =
            60000 - (now.tv_sec - start.tv_sec) * 1000 - (now.tv_nsec - start.tv_nsec) / 1000000;
        pollfd p{fds[i], POLLIN, 0};
        char byte;
        EXPECT_TRUE(poll(&p, 1, static_cast<int>(std::max(left, 0L))) == 1 &&
                    recv(fds[i], &byte, 1, MSG_DONTWAIT) == 0)
            << "connection " << i << " is still open after a minute";
    }
    CloseAll(fds);
    Platform::StopListeningForActivation();
}

// Nanoseconds on the clock the listener's times are taken from.
long long MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A listener under a name (the abstract address) in a child process of its own, so that a test
// can hold it still. Ends with the object.
class CChildListener {
public:
    explicit CChildListener(const std::string& name) {
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            alarm(120); // a child nobody ends ends itself
            if (!Platform::ListenForActivation(name)) _exit(2);
            char byte = 1;
            if (write(ready[1], &byte, 1) != 1) _exit(3);
            for (;;) pause();
        }
        close(ready[1]);
        char byte = 0;
        m_ready = m_pid > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~CChildListener() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    CChildListener(const CChildListener&) = delete;
    CChildListener& operator=(const CChildListener&) = delete;

    bool Ready() const { return m_ready; }
    // Holds the child still (it takes no connection), until Release.
    bool Hold() {
        int status = 0;
        return m_ready && kill(m_pid, SIGSTOP) == 0 &&
               waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }
    void Release() {
        if (m_ready) kill(m_pid, SIGCONT);
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// A start whose message is there when the listener takes its connection is answered then,
// taking no place among the connections that wait for theirs: the eight that send nothing,
// taken just before it (a full table), are all left open, each until its time is up.
TEST(InstanceChannel, AStartIsAnsweredWithoutTakingTheirPlaceFromThoseThatWait) {
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    // A trial tells only while the waiting ones' time (a second from when they were taken)
    // cannot be up yet: one that got that far (a very busy machine) is made again.
    for (int trial = 0; trial < 20; ++trial) {
        const std::string name = UniqueName("start-beside-idle");
        CChildListener listener(name);
        ASSERT_TRUE(listener.Ready());
        // Held still while all nine are queued, the start's message sent: it then takes them in
        // the order they came.
        ASSERT_TRUE(listener.Hold());
        const std::vector<int> idle = ConnectAndSend(name, 8, "");
        const std::vector<int> start = ConnectAndSend(name, 1, "activate");
        const long long released = MonotonicNs();
        listener.Release();
        ASSERT_EQ(idle.size(), 8u);
        ASSERT_EQ(start.size(), 1u);
        pollfd p{start[0], POLLIN, 0};
        char answer[3] = {};
        EXPECT_TRUE(poll(&p, 1, 60000) == 1 && recv(start[0], answer, 2, 0) == 2 &&
                    std::string(answer) == "ok")
            << "the start was not answered";
        std::size_t closed = 0;
        for (int fd : idle) {
            pollfd q{fd, POLLIN, 0};
            closed += poll(&q, 1, 0) == 1 ? 1 : 0;
        }
        const bool tells = MonotonicNs() - released <= 999000000;
        CloseAll(idle);
        CloseAll(start);
        if (closed == 0 || tells) {
            EXPECT_EQ(closed, 0u) << "a connection that waits was closed for the start";
            return;
        }
    }
    GTEST_SKIP() << "no trial looked at the waiting connections within their second";
}

// A listener whose connections never run dry (acceptflood: every accept succeeds at once) still
// stops when asked: its thread looks at the stop between turns of accepting. The program is
// killed, and the test fails, when its stop has not finished within two minutes.
TEST(InstanceChannel, AFloodOfConnectionsLetsTheListenerStop) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const pid_t pid = TestSupport::StartProcess(
        {TestSupport::BinaryDir() + "/tests/acceptflood", UniqueName("flood")},
        {"XDG_RUNTIME_DIR=" + dir.Root()}, dir.Path("log"));
    ASSERT_GT(pid, 0);
    int code = -1;
    const bool ended = TestSupport::WaitProcess(pid, 120000, &code);
    if (!ended) TestSupport::KillProcess(pid);
    ASSERT_TRUE(ended) << "the listener never stopped";
    EXPECT_EQ(code, 0) << TestSupport::ReadFileText(dir.Path("log"));
}

// Tests that play another local user (a child process that drops to "nobody").
class CForeignUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (getuid() != 0) GTEST_SKIP() << "only root can act as another user";
    }
    // The abstract address both ends use when there is no private folder.
    TestSupport::CScopedEnv m_env{"XDG_RUNTIME_DIR", nullptr};
};

TEST_F(CForeignUser, ActivationFromAnotherUserIsIgnored) {
    std::string name = UniqueName("foreign-sender");
    ASSERT_TRUE(Platform::ListenForActivation(name));
    // The other user connects to the listener directly (its own SendActivation would not).
    sockaddr_un addr;
    socklen_t len = AbstractAddress(name, &addr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);
        if (setuid(65534) != 0) _exit(2);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) _exit(3);
        // The listener may close a stranger's connection before its message is sent.
        if (send(fd, "activate", 8, MSG_NOSIGNAL) != 8 && errno != EPIPE && errno != ECONNRESET)
            _exit(4);
        // The connection ends unanswered once the listener has looked at it; an answer means
        // the stranger's activation was taken.
        char answer[8];
        _exit(recv(fd, answer, sizeof answer, 0) > 0 ? 5 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The listener has looked at the stranger's connection before its process ended.
    EXPECT_FALSE(Platform::PollActivation()) << "another user activated the program";
    EXPECT_EQ(Platform::SendActivation(name, 60000), Platform::EActivation::kSent);
    bool seen = false;
    for (int i = 0; i < 50 && !seen; ++i) seen = Platform::PollActivation();
    EXPECT_TRUE(seen) << "the user's own activation still works";
    Platform::StopListeningForActivation();
}

TEST_F(CForeignUser, ActivationIsNotSentToAnotherUsersListener) {
    std::string name = UniqueName("foreign-listener");
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    sockaddr_un addr;
    socklen_t len = AbstractAddress(name, &addr); // this user's, taken by the other one
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other user takes the name first, then reports whether anything reached it.
        close(ready[0]);
        close(done[1]);
        if (setuid(65534) != 0) _exit(2);
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 8) != 0)
            _exit(3);
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(4);
        if (read(done[0], &byte, 1) < 0) _exit(5);
        int peer = accept(fd, nullptr, nullptr);
        if (peer < 0) _exit(0);
        char buf[16] = {};
        pollfd p{peer, POLLIN, 0};
        poll(&p, 1, 1000);
        _exit(recv(peer, buf, sizeof buf, MSG_DONTWAIT) > 0 ? 1 : 0);
    }
    close(ready[1]);
    close(done[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(Platform::SendActivation(name, 200), Platform::EActivation::kOtherUser);
    ASSERT_EQ(write(done[1], &byte, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(done[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the message reached another user's listener";
}

TEST_F(CForeignUser, AnotherUsersListenerThatNeverAcceptsIsGivenUpAfterTheLimit) {
    std::string name = UniqueName("foreign-full");
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    sockaddr_un addr;
    socklen_t len = AbstractAddress(name, &addr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(done[1]);
        if (setuid(65534) != 0) _exit(2);
        std::vector<int> fds = ListenWithAFullQueue(addr, len);
        char byte = fds.empty() ? 0 : 1;
        if (write(ready[1], &byte, 1) != 1) _exit(4);
        if (read(done[0], &byte, 1) < 0) _exit(5);
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 1) << "the other user's queue could not be filled";
    // Returning at all is the point: a blocking connect waits here for ever.
    EXPECT_EQ(Platform::SendActivation(name, 200), Platform::EActivation::kNoAnswer);
    ASSERT_EQ(write(done[1], &byte, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(done[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
