// Ends asked for from outside the game: SIGHUP, SIGINT and SIGTERM, and the loss of the
// display. Each only records the request; the game's loop sees it and ends as after a quit.
#pragma once

#include "platform/WriteInProgress.h"

namespace Platform {

// The reason recorded for the display's loss (signals are recorded by their number).
inline constexpr int kEndDisplayLost = -1;
// The reason recorded where memory ran out outside the game's own handling of it (a thread
// that could not start, the display's connection lost for want of memory).
inline constexpr int kEndOutOfMemory = -2;
// How long the orderly end may take before the process is ended at once, in ms: counted from
// the request, and again from the end of a write (WriteInProgress.h) that ran past it.
inline constexpr int kEndGraceMs = 5000;
// A write in progress holds the end as long as it goes on; one that has made no progress for
// this long (ms) no longer does.
inline constexpr int kWriteStallMs = 60000;
// How often (ms) the backstop looks at a write that holds the end.
inline constexpr int kEndPollMs = 100;
// The status of an end whose file (the save) did not get what it was to hold
// (IsKeptContentMissingFromFile): in place of 0 and of a signal's default action.
inline constexpr int kFileNotWrittenStatus = 3;

// Once per process, before other threads start: SIGHUP, SIGINT and SIGTERM (where nothing else
// handles them) become end requests, and a thread starts that answers them: it closes a
// message box that is up (its loop would not return otherwise) and, when the program has not
// ended in time (BackstopWaitMs), writes the file content it keeps (KeptFile.h) as long as
// that write goes on (or waits for the program's own write of it, and gives the end its time
// again after it), says so in one line (a shortage's end: the shortage's line, as the file went,
// MemoryShortage.h), removes the files surely its own (the temporary files
// of writes still running, its socket file) and ends it as the request would (the signal's
// default action, or status 1); not when the end got to its last step (EndProcess) first.
// SIGPIPE, where nothing else handles it, is ignored. std::bad_alloc when the thread cannot
// be started (nothing is changed then).
void WatchEndRequests();
// Whether WatchEndRequests started its thread in this process.
bool IsWatchingEndRequests();
// In a process forked from the program: the signals get their default action back (the
// request would reach the parent's pipe, not this process). Async-signal-safe.
void DropEndRequestHandlers();
// Records an end request (the first one counts). A signal counts from the moment it was sent:
// one still waiting for its handler (the thread the kernel picked for it has not run yet) is
// recorded here before the display's loss or a shortage, and by GetEndRequest.
// Async-signal-safe.
void RequestEnd(int reason);
// 0 while no end was asked for; else the signal's number, kEndDisplayLost or kEndOutOfMemory.
// Async-signal-safe.
int GetEndRequest();
// How much longer (ms, 0 or less: none) the backstop waits at nowMs for an end requested at
// requestMs, given what the writes are doing. Monotonic times.
long BackstopWaitMs(long nowMs, long requestMs, const SWriteActivity& writes);
// The program's end, once its save is written: what is left would only free memory and tear
// libraries down, so none of it runs. Kept file content newer than the program's last write of
// it is written (KeptFile.h), the writes still going on are waited for (one that makes
// no progress for kWriteStallMs is let go, its temporary file removed), the socket file is
// removed, standard output and error are flushed, and the process ends as the end request asks
// (a signal's default action), else with status. From there the end is its own: a backstop
// that has not begun to end the process no longer does (sanitizer builds check for leaks
// first, which may take longer than kEndGraceMs). An end a fatal signal's handler claimed
// (FatalSignal.h) is that handler's: this, and the backstop, wait for it.
[[noreturn]] void EndProcess(int status);

} // namespace Platform
