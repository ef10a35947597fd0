#include "engine/base/Mutex.h"

#include "engine/base/AppStartup.h"
#include "engine/base/DebugLog.h"
#include "platform/DebugOutput.h"
#include "platform/EndRequest.h"
#include "platform/FileSystem.h"
#include "platform/InstanceChannel.h"
#include "platform/Time.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tamberlo {
namespace {
// How often (ms) a start waiting for another copy tries its lock and channel again.
constexpr int kRetryMs = 50;
} // namespace

CMutex::~CMutex() {
    Close();
}

std::string CMutex::LockFilePath(const std::string& name) {
    if (name.empty()) return {};
    // A readable part of the name plus a hash of the whole name keeps file names short and
    // distinct.
    std::string readable;
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '-' || c == '_';
        readable.push_back(plain ? static_cast<char>(c) : '_');
    }
    if (readable.size() > 120) readable = readable.substr(readable.size() - 120);
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx",
                  static_cast<unsigned long long>(Platform::HashLockName(name)));
    // The user's private folder when there is one; in the shared temporary folder the user id
    // keeps one user's lock from standing in another's way, and Open checks the file's owner.
    std::string dir = Platform::GetRuntimeDir();
    if (dir.empty()) dir = Platform::GetTempDir();
    return dir + "arcbolt-mutex-" + std::to_string(getuid()) + "-" + readable + "-" + hex + ".lock";
}

int CMutex::Open(const std::string& name) {
    Close();
    m_open = true;
    m_unguarded = false;
    if (name.empty()) return 0;
    std::string path = LockFilePath(name);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_open = false;
        return 2;
    }
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // Only a regular file of this user counts: another user's file could be held forever.
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0) {
        m_unguarded = true;
        return 0; // fails open: the caller runs as the owner
    }
    int r;
    do {
        r = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return 0;
    return errno == EWOULDBLOCK ? 1 : 0;
}

void CMutex::Wait() {
    if (m_fd < 0) return;
    int r;
    do {
        r = ::flock(m_fd, LOCK_EX);
    } while (r < 0 && errno == EINTR);
}

void CMutex::Close() {
    if (!m_open) return;
    // The next owner binds its own socket file once it has the lock; ours goes first.
    if (m_listening) {
        Platform::StopListeningForActivation();
        m_listening = false;
    }
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
    m_open = false;
}

bool CMutex::IsFirstInstance(const std::string& name, int waitMs) {
    std::string mutexName = name.empty() ? CAppStartup::GetModuleMutexName() : name;
    // The other copy lives on its own clock: the real one, whatever time source is installed.
    const long deadline = Platform::MonotonicMs() + waitMs;
    auto msLeft = [deadline] {
        return static_cast<int>(std::max(deadline - Platform::MonotonicMs(), 0L));
    };
    bool ending = false;
    for (;;) {
        const int r = Open(mutexName);
        if (r == 2 || m_unguarded) {
            // Something that is not this user's lock file stands in the way: run unguarded
            // rather than not at all.
            CDebugLog::Print("CMutex::IsFirstInstance: %s is not a lock file of this user; "
                             "running without the single-instance guard",
                             Platform::AsIs(LockFilePath(mutexName)).c_str());
            return true;
        }
        if (r == 0) {
            m_listening = Platform::ListenForActivation(mutexName);
            return true;
        }
        const Platform::EActivation answer =
            CAppStartup::ActivateOtherInstance(mutexName, msLeft());
        if (answer == Platform::EActivation::kSent) return false;
        if (answer == Platform::EActivation::kOtherUser) {
            // Another user took the channel's name: the copy holding the lock cannot be
            // reached, so nothing tells this one not to run.
            CDebugLog::Print("CMutex::IsFirstInstance: the instance channel of %s belongs to "
                             "another user; running as if no other copy were there",
                             Platform::AsIs(LockFilePath(mutexName)).c_str());
            return true;
        }
        // The copy holding the lock takes no "activate": it is ending (or does not listen
        // yet). Once it lets go of the lock, this copy is the first.
        ending = ending || answer == Platform::EActivation::kEnding;
        if (Platform::GetEndRequest() != 0) return false;
        const int left = msLeft();
        if (left <= 0) break;
        poll(nullptr, 0, std::min(left, kRetryMs));
    }
    // Nothing was shown: say why this copy ends, and end as a failed start.
    if (ending)
        CDebugLog::Print("Another copy of ArcBolt is still ending, so this copy ends; "
                         "start it again once that one has ended (lock file: %s)",
                         Platform::AsIs(LockFilePath(mutexName)).c_str());
    else
        CDebugLog::Print(
            "ArcBolt is already running but did not answer, so this copy ends; "
            "if no ArcBolt window shows, end that copy and start again (lock file: %s)",
            Platform::AsIs(LockFilePath(mutexName)).c_str());
    CAppStartup::SetExitStatus(1);
    return false;
}

} // namespace Tamberlo
