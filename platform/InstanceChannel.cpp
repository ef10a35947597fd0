#include "platform/InstanceChannel.h"

#include "platform/FileSystem.h"
#include "platform/SignalAction.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <time.h>
#include <vector>

namespace Platform {
namespace {

constexpr char kMessage[] = "activate";
constexpr std::size_t kMaxPending = 8;

std::mutex g_lock;
int g_listener = -1;
std::string g_listenName;
std::string g_socketFile;   // the listener's socket file; empty for an abstract address
std::vector<int> g_pending; // accepted connections whose message has not arrived yet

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
    const int savedErrno = errno;
    RemoveOwnSocketFile();
    // Then end as the signal would have.
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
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
    for (int fd : g_pending) close(fd);
    g_pending.clear();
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
            bool sent = send(fd, kMessage, sizeof kMessage - 1, MSG_NOSIGNAL | MSG_DONTWAIT) ==
                        static_cast<ssize_t>(sizeof kMessage - 1);
            close(fd);
            return sent ? EActivation::kSent : EActivation::kNoAnswer;
        }
        close(fd);
        // The running copy may hold the lock but not listen yet, or its queue may be full:
        // try again shortly.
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
    std::lock_guard guard(g_lock);
    if (g_listener < 0) return false;
    for (;;) {
        int fd = accept4(g_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        if (g_pending.size() >= kMaxPending || !PeerIsThisUser(fd)) {
            close(fd);
            continue;
        }
        g_pending.push_back(fd);
    }
    bool activate = false;
    for (auto it = g_pending.begin(); it != g_pending.end();) {
        char buf[sizeof kMessage] = {};
        ssize_t n = recv(*it, buf, sizeof buf - 1, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            ++it;
            continue;
        }
        if (n == static_cast<ssize_t>(sizeof kMessage - 1) && std::memcmp(buf, kMessage, n) == 0)
            activate = true;
        close(*it);
        it = g_pending.erase(it);
    }
    return activate;
}

} // namespace Platform
