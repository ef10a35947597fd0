// Signal dispositions the program takes over only where nobody else set one, and the one way
// the process is ended with a signal's default action.
#pragma once

#include <signal.h>

#include <span>

namespace Platform {

// Gives sig the handler (or SIG_IGN) when it has its default action: true when it did. flags
// go with SA_RESTART (SA_ONSTACK for a handler that must run on the thread's own signal stack).
bool SetIfDefault(int sig, void (*handler)(int), int flags = 0);

// The end of the process is the calling thread's: claimed now, or by it before. False when
// another thread of this process claimed it (it ends the process: the caller waits for that).
// Every end of the program claims it first (the program's end at its last call, a fatal
// signal's handler). Async-signal-safe.
bool ClaimProcessEnd();
// Another thread of this process claimed the end: the caller's end comes from there.
// Async-signal-safe.
bool IsProcessEndClaimedElsewhere();

// Of sigs, those sent to the process or to the calling thread that wait to be handled (the
// thread the kernel picked to run the handler has not run yet). Nothing is taken: each is
// handled as it would have been. Async-signal-safe.
sigset_t GetPendingSignals(std::span<const int> sigs);

// Ends the process with sig's default action (the handler put back, sig let through, raised
// on the calling thread), once the end is the calling thread's (ClaimProcessEnd; else it
// waits for the end another thread makes). Async-signal-safe.
[[noreturn]] void EndWithDefaultAction(int sig);

} // namespace Platform
