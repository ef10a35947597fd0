// The channel between two copies of the program: the running copy listens on a local
// socket named after its single-instance lock; a later copy connects and says "activate".
#pragma once

#include <string>

namespace Platform {

// Starts listening under the name (the running copy). False when the socket cannot be made.
bool ListenForActivation(const std::string& lockName);
void StopListeningForActivation();
// Sends "activate" to the copy that listens under the name, trying for up to timeoutMs.
bool SendActivation(const std::string& lockName, int timeoutMs);
// Non-blocking: true when a copy asked for activation since the last poll.
bool PollActivation();

} // namespace Platform
