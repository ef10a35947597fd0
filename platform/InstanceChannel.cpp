#include "platform/InstanceChannel.h"

#include "platform/EndRequest.h"
#include "platform/FileSystem.h"
#include "platform/SignalAction.h"
#include "platform/Time.h"

#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <time.h>

namespace Platform {
namespace {

constexpr char kMessage[] = "activate";
constexpr char kAnswer[] = "ok";
// Connections waiting for their message at most; how long (ms) each may take to send it (a
// copy sends it as soon as it is connected); connections accepted in one turn at most.
constexpr std::size_t kMaxPending = 8;
constexpr long kMessageMs = 1000;
constexpr int kAcceptsPerTurn = 64;

std::mutex g_lock; // the listener's state below, as ListenFor/StopListening change it
int g_listener = -1;
std::string g_listenName;
std::string g_socketFile; // the listener's socket file; empty for an abstract address
// The thread that takes the requests, its wake-up pipe (a byte: stop) and the process that
// started it (a child forked from the listener has no such thread).
pthread_t g_taker;
bool g_hasTaker = false;
// What the taker polls, set before it starts; posted once it runs (its start is over: a fork
// from then on finds no lock of the thread's start taken in the child).
struct STakerFds {
    int listener, stop;
    sem_t running;
} g_takerFds;
int g_stopPipe[2] = {-1, -1};
pid_t g_takerPid = 0;
// The taker's stack: it only polls and copies a few bytes (the default would set aside 8 MB
// of address space, which a capped process may not have).
constexpr std::size_t kTakerStack = 256 * 1024;
// A request taken since the last poll; the end has begun (no request is taken any more).
std::atomic<bool> g_activated{false};
std::atomic<bool> g_ending{false};

// The socket file as the signal handlers see it: its path, the file it was when bound (a
// later copy may have put its own in its place), and the process that made it (a child
// forked from this one must not remove it). Armed only while set.
char g_signalPath[sizeof(sockaddr_un::sun_path)];
dev_t g_fileDev = 0;
ino_t g_fileIno = 0;
pid_t g_filePid = 0;
volatile sig_atomic_t g_fileArmed = 0;

// The signals that end the program by default and let it run a handler first.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT};

void OnEndingSignal(int sig) {
    RemoveOwnSocketFile();
    // Then end as the signal would have.
    EndWithDefaultAction(sig);
}

// Handles the ending signals nobody else handles (or ignores), once.
void HandleEndingSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : kEndingSignals) SetIfDefault(sig, OnEndingSignal);
    });
}

// The socket's address from the user id and a hash of the lock name: a socket file in the
// user's private run-time folder when there is one, else an abstract address (no file, but
// open to every local user: both ends check the other's user id).
socklen_t MakeAddress(const std::string& lockName, sockaddr_un* addr) {
    const std::uint64_t h = HashLockName(lockName);
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    char name[64];
    std::snprintf(name, sizeof name, "arcbolt-instance-%u-%016llx", static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(h));
    std::string file = GetRuntimeDir();
    if (!file.empty()) {
        file += name;
        if (file.size() < sizeof addr->sun_path) {
            std::memcpy(addr->sun_path, file.c_str(), file.size() + 1);
            return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + file.size() + 1);
        }
    }
    std::size_t n = std::strlen(name);
    std::memcpy(addr->sun_path + 1, name, n);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// True when the process at the other end of a connected socket runs as the current user.
bool PeerIsThisUser(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred &&
           cred.uid == getuid();
}

// True when the program is ending: its end began, an end was asked for, or an ending signal
// waits to be handled (the thread that will handle it may not have run yet on a busy machine).
bool IsEnding() {
    if (g_ending.load() || GetEndRequest() != 0) return true;
    const sigset_t pending = GetPendingSignals(kEndingSignals);
    return !sigisemptyset(&pending);
}

// A complete "activate" from a copy of this user: taken and answered, or, when the program is
// ending, refused (the caller closes the connection unanswered).
void Take(int fd) {
    if (IsEnding()) return;
    g_activated.store(true);
    // The answer fits the empty send buffer of a new connection; a sender gone takes nothing.
    const ssize_t sent = send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)sent;
}

// Reads a connection's message: false while none has come (the connection waits on), true once
// it is over (the message taken, or something else came or the sender went: to close). A copy
// sends its whole message at once.
bool ReadMessage(int fd) {
    char buf[sizeof kMessage] = {};
    const ssize_t n = recv(fd, buf, sizeof buf - 1, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    if (n == static_cast<ssize_t>(sizeof kMessage - 1) && std::memcmp(buf, kMessage, n) == 0)
        Take(fd);
    return true;
}

// A connection waiting for its message, and when it is given up.
struct SPending {
    int fd;
    long deadlineMs;
};

// The taker thread: accepts the connections of this user and takes each message as it
// arrives, until a byte comes on stopFd. A connection whose message is there when it is
// accepted is answered at once; the others wait in a small table, each for kMessageMs at most,
// the oldest giving way to a new one when it is full: connections that send nothing hold
// nothing for long, and keep no later copy out. It holds nothing on the heap: a child forked
// from the program has no such thread, and nothing of it may read as leaked there.
void* TakeRequests(void* arg) {
    STakerFds* own = static_cast<STakerFds*>(arg);
    const int listener = own->listener;
    const int stopFd = own->stop;
    sem_post(&own->running);
    SPending pending[kMaxPending];
    std::size_t count = 0;
    auto drop = [&](std::size_t i) {
        close(pending[i].fd);
        pending[i] = pending[--count];
    };
    pollfd fds[2 + kMaxPending];
    for (;;) {
        // Those whose time is up go; the poll waits for the next one's at most.
        const long now = MonotonicMs();
        int timeoutMs = -1;
        for (std::size_t i = count; i-- > 0;) {
            const long left = pending[i].deadlineMs - now;
            if (left <= 0)
                drop(i);
            else if (timeoutMs < 0 || left < timeoutMs)
                timeoutMs = static_cast<int>(left);
        }
        fds[0] = {stopFd, POLLIN, 0};
        fds[1] = {listener, POLLIN, 0};
        for (std::size_t i = 0; i < count; ++i) fds[2 + i] = {pending[i].fd, POLLIN, 0};
        const std::size_t polled = count;
        if (poll(fds, 2 + polled, timeoutMs) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) break;
        for (std::size_t i = polled; i-- > 0;)
            if (fds[2 + i].revents != 0 && ReadMessage(pending[i].fd)) drop(i);
        if (fds[1].revents == 0) continue;
        // A flood of connections still lets the stop be seen between turns.
        for (int turn = 0; turn < kAcceptsPerTurn; ++turn) {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) break;
            if (!PeerIsThisUser(fd) || ReadMessage(fd)) {
                close(fd);
                continue;
            }
            if (count == kMaxPending) {
                std::size_t oldest = 0;
                for (std::size_t i = 1; i < count; ++i)
                    if (pending[i].deadlineMs < pending[oldest].deadlineMs) oldest = i;
                drop(oldest);
            }
            pending[count++] = {fd, MonotonicMs() + kMessageMs};
        }
    }
    for (std::size_t i = 0; i < count; ++i) close(pending[i].fd);
    return nullptr;
}

// Stops the taker thread and closes its pipe. A child forked from the program only closes its
// copy of the pipe: the thread is not there. The caller holds g_lock.
void StopTaker() {
    if (g_hasTaker && getpid() == g_takerPid) {
        const char byte = 1;
        while (write(g_stopPipe[1], &byte, 1) < 0 && errno == EINTR) {
        }
        pthread_join(g_taker, nullptr);
    }
    g_hasTaker = false;
    for (int& fd : g_stopPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

} // namespace

void RemoveOwnSocketFile() {
    if (!g_fileArmed || getpid() != g_filePid) return;
    g_fileArmed = 0;
    struct stat st;
    if (lstat(g_signalPath, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == g_fileDev &&
        st.st_ino == g_fileIno)
        unlink(g_signalPath);
}

std::uint64_t HashLockName(const std::string& lockName) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : lockName) h = (h ^ c) * 1099511628211ull;
    return h;
}

bool ListenForActivation(const std::string& lockName) {
    std::unique_lock guard(g_lock);
    if (g_listener >= 0 && g_listenName == lockName) return true;
    guard.unlock();
    StopListeningForActivation();
    guard.lock();
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr;
    socklen_t len = MakeAddress(lockName, &addr);
    std::string file = addr.sun_path[0] ? addr.sun_path : "";
    // A socket file left by a copy that ended without cleaning up (the caller holds the lock).
    if (!file.empty()) unlink(file.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    // The thread that takes the requests, whatever the program's own threads are doing.
    if (pipe2(g_stopPipe, O_CLOEXEC) != 0) {
        close(fd);
        if (!file.empty()) unlink(file.c_str());
        return false;
    }
    g_takerFds.listener = fd;
    g_takerFds.stop = g_stopPipe[0];
    sem_init(&g_takerFds.running, 0, 0);
    pthread_attr_t attr;
    bool started = pthread_attr_init(&attr) == 0;
    if (started) {
        pthread_attr_setstacksize(&attr, kTakerStack);
        // It starts with every signal held back: the program's own threads handle them.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        started = pthread_create(&g_taker, &attr, TakeRequests, &g_takerFds) == 0;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        sem_destroy(&g_takerFds.running);
        StopTaker();
        close(fd);
        if (!file.empty()) unlink(file.c_str());
        return false;
    }
    while (sem_wait(&g_takerFds.running) != 0 && errno == EINTR) {
    }
    sem_destroy(&g_takerFds.running);
    g_hasTaker = true;
    g_takerPid = getpid();
    g_activated.store(false);
    g_listener = fd;
    g_listenName = lockName;
    g_socketFile = file;
    struct stat st;
    if (!file.empty() && lstat(file.c_str(), &st) == 0) {
        std::memcpy(g_signalPath, file.c_str(), file.size() + 1);
        g_fileDev = st.st_dev;
        g_fileIno = st.st_ino;
        g_filePid = getpid();
        g_fileArmed = 1;
        HandleEndingSignals();
    }
    return true;
}

void StopListeningForActivation() {
    std::lock_guard guard(g_lock);
    StopTaker();
    // Only the file this process bound: a later copy may have put its own in its place.
    RemoveOwnSocketFile();
    if (g_listener >= 0) close(g_listener);
    g_listener = -1;
    g_listenName.clear();
    g_socketFile.clear();
}

EActivation SendActivation(const std::string& lockName, int timeoutMs) {
    sockaddr_un addr;
    socklen_t len = MakeAddress(lockName, &addr);
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    auto left = [&] {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        return timeoutMs - elapsed;
    };
    for (;;) {
        // Non-blocking: a listener whose queue is full (one that never accepts) would hold a
        // blocking connect for ever.
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return EActivation::kNoAnswer;
        int r = connect(fd, reinterpret_cast<sockaddr*>(&addr), len);
        if (r != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            long wait = left();
            int err = 0;
            socklen_t size = sizeof err;
            if (wait > 0 && poll(&p, 1, static_cast<int>(wait)) == 1 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) == 0 && err == 0)
                r = 0;
        }
        if (r == 0) {
            // A listener of another user holds the name: nobody of ours to activate.
            if (!PeerIsThisUser(fd)) {
                close(fd);
                return EActivation::kOtherUser;
            }
            // The message fits the empty send buffer of a new connection.
            if (send(fd, kMessage, sizeof kMessage - 1, MSG_NOSIGNAL | MSG_DONTWAIT) !=
                static_cast<ssize_t>(sizeof kMessage - 1)) {
                close(fd);
                return EActivation::kNoAnswer;
            }
            // Its answer: "ok", or the connection closed by a copy that is ending.
            EActivation answer = EActivation::kNoAnswer;
            char buf[sizeof kAnswer] = {};
            std::size_t got = 0;
            for (long wait; got < sizeof kAnswer - 1 && (wait = left()) > 0;) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, static_cast<int>(wait)) < 0 && errno != EINTR) break;
                const ssize_t n = recv(fd, buf + got, sizeof kAnswer - 1 - got, MSG_DONTWAIT);
                if (n > 0) {
                    got += static_cast<std::size_t>(n);
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    answer = EActivation::kEnding;
                    break;
                }
            }
            if (got == sizeof kAnswer - 1)
                answer = std::memcmp(buf, kAnswer, got) == 0 ? EActivation::kSent
                                                             : EActivation::kNoAnswer;
            close(fd);
            return answer;
        }
        const int error = errno;
        close(fd);
        // Nobody listens (yet): the caller knows whether to try again.
        if (error != EAGAIN) return EActivation::kNoAnswer;
        // The listener's queue is full: try again shortly.
        long wait = left();
        if (wait <= 0) return EActivation::kNoAnswer;
        poll(nullptr, 0, static_cast<int>(wait < 20 ? wait : 20));
    }
}

namespace {
// A program that ends through exit() without stopping removes its socket file too.
const struct SStopAtExit {
    ~SStopAtExit() { StopListeningForActivation(); }
} stopAtExit;
} // namespace

bool PollActivation() {
    return g_activated.exchange(false);
}

void StopTakingActivation() {
    g_ending.store(true);
}

} // namespace Platform
