#include "engine/base/Mutex.h"

#include "engine/base/AppStartup.h"
#include "platform/FileSystem.h"
#include "platform/InstanceChannel.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tamberlo {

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
    // The user id keeps one user's lock from standing in another's way in a shared folder.
    return Platform::GetTempDir() + "arcbolt-mutex-" + std::to_string(getuid()) + "-" + readable +
           "-" + hex + ".lock";
}

int CMutex::Open(const std::string& name) {
    Close();
    m_open = true;
    if (name.empty()) return 0;
    std::string path = LockFilePath(name);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_open = false;
        return 2;
    }
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return 0; // fails open: the caller runs as the owner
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
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
    m_open = false;
}

bool CMutex::IsFirstInstance(const std::string& name) {
    std::string mutexName = name.empty() ? CAppStartup::GetModuleMutexName() : name;
    if (Open(mutexName) == 0) {
        Platform::ListenForActivation(mutexName);
        return true;
    }
    CAppStartup::ActivateOtherInstance(mutexName);
    return false;
}

} // namespace Tamberlo
