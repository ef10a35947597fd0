// The channel between two copies of the program: the running copy listens on a local
// socket named after its single-instance lock; a later copy connects and says "activate", and
// the running copy answers "ok" unless it is ending.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// A 64-bit hash of a single-instance lock name: the lock file and the socket are named by it.
std::uint64_t HashLockName(const std::string& lockName);

// Starts listening under the name (the running copy). False when the socket or its thread
// cannot be made.
// A socket file is removed when listening stops, when the process ends through exit(), and
// on SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGABRT (where nobody else handles them; the
// process then ends as the signal would have) - only while it is still the file this
// process bound, and never by a child forked from it. A connection that has not sent its
// message a second after it was taken is closed.
bool ListenForActivation(const std::string& lockName);
void StopListeningForActivation();
// Removes the socket file when it is still the one this process bound, and never in a child
// forked from it; nothing else. Async-signal-safe (for an end that skips the program's own).
void RemoveOwnSocketFile();
// What SendActivation found under the name.
enum class EActivation {
    kSent,      // a listener of this user took "activate" and said so
    kNoAnswer,  // nobody listens, its queue stayed full, or it said nothing within the time
    kEnding,    // the copy listening there is ending: it closed the connection, taking nothing
    kOtherUser, // another user's process listens there: nothing was sent
};
// Sends "activate" to the copy that listens under the name and waits for its answer, for up
// to timeoutMs; never waits longer, whatever the other end does. Nobody listening is answered
// at once (kNoAnswer): the caller decides whether to try again.
EActivation SendActivation(const std::string& lockName, int timeoutMs);
// Non-blocking: true when a copy asked for activation since the last poll. A thread of the
// listener's takes and answers each request as it comes, whatever the program's own threads
// are doing.
bool PollActivation();
// The program is ending: from now on every "activate" is refused (the connection closed
// unanswered), so a copy started now waits for this one's end instead of being told it was
// shown. An end request (EndRequest.h) or an ending signal still pending refuses them too.
void StopTakingActivation();

} // namespace Platform
