// A named, process-wide exclusive lock: an exclusive flock on a lock file named after the
// mutex name. The single-instance guard stands on it.
#pragma once

#include "engine/base/AppStartup.h"

#include <string>

namespace Tamberlo {

class CMutex {
public:
    CMutex() = default;
    virtual ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // Closes what is open, then opens the named mutex and tries to own it: 0 owned (also when
    // the lock file cannot be made or is not a regular file of the current user: IsUnguarded),
    // 1 another holder has it, 2 the name is taken by something that is not a file. An empty
    // name is an unnamed mutex of this object only.
    virtual int Open(const std::string& name);
    // Blocks until this object owns the mutex.
    virtual void Wait();
    // Releases and closes; a copy that listens for activation stops first, removing its
    // socket file while it still holds the lock.
    virtual void Close();

    // The single-instance guard: opens the named mutex (an empty name: the executable's
    // path as a mutex name). Owning it makes this the first instance, which then listens for
    // activation requests; otherwise the instance that owns it is asked to show its window
    // (false once it answered). An owner that is ending takes no request: this copy waits for
    // it to let go of the lock and is then the first. When the owner neither answers nor lets
    // go within waitMs, or an end is asked of this copy meanwhile, the answer is false: the
    // first case is reported to the failure-message sink and makes the exit status 1.
    // When the lock file cannot be trusted or made, or another user's process listens where
    // the owner should, the program runs without the guard (true, reported to the
    // failure-message sink).
    bool IsFirstInstance(const std::string& name, int waitMs = CAppStartup::kOtherCopyWaitMs);

    bool IsOpen() const { return m_open; }
    // True when the last Open let the caller run without a lock file behind it.
    bool IsUnguarded() const { return m_unguarded; }
    // The lock file used for a name (empty for an empty name).
    static std::string LockFilePath(const std::string& name);

private:
    bool m_open = false;
    int m_fd = -1;
    bool m_unguarded = false;
    // IsFirstInstance made this copy listen: Close stops it before letting the lock go.
    bool m_listening = false;
};

} // namespace Tamberlo
