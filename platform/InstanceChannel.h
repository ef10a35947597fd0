// The channel between two copies of the program: the running copy listens on a local
// socket named after its single-instance lock; a later copy connects and says "activate".
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// A 64-bit hash of a single-instance lock name: the lock file and the socket are named by it.
std::uint64_t HashLockName(const std::string& lockName);

// Starts listening under the name (the running copy). False when the socket cannot be made.
// A socket file is removed when listening stops, when the process ends through exit(), and
// on SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGABRT (where nobody else handles them; the
// process then ends as the signal would have) - only while it is still the file this
// process bound, and never by a child forked from it.
bool ListenForActivation(const std::string& lockName);
void StopListeningForActivation();
// Removes the socket file when it is still the one this process bound, and never in a child
// forked from it; nothing else. Async-signal-safe (for an end that skips the program's own).
void RemoveOwnSocketFile();
// What SendActivation found under the name.
enum class EActivation {
    kSent,      // a listener of this user took "activate"
    kNoAnswer,  // nobody took a connection within the time (none listens, or its queue is full)
    kOtherUser, // another user's process listens there: nothing was sent
};
// Sends "activate" to the copy that listens under the name, trying for up to timeoutMs;
// never waits longer, whatever the other end does.
EActivation SendActivation(const std::string& lockName, int timeoutMs);
// Non-blocking: true when a copy asked for activation since the last poll.
bool PollActivation();

} // namespace Platform
