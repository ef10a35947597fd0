// The signals that end the process for a fault (SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL): a
// library that aborts where memory ran out, or crashes. The session's save is kept in memory
// (KeptFile.h), so such an end still writes it.
#pragma once

namespace Platform {

// The lines the handler writes, after its write of the kept file.
inline constexpr char kFaultSavedLine[] = ": the game ends after writing the save file";
inline constexpr char kFaultNotSavedLine[] = ": the game ends without writing the save file";

// Once, before other threads start: each of those signals that has its default action gets a
// handler that claims the process's end (SignalAction.h: every other end then waits for this
// one), and, allocating nothing, waits for another thread's write of a file still making
// progress (for kEndGraceMs since its last step; a write of the faulting thread cannot go on
// and is not waited for), writes the kept file content when it is newer than what the file
// holds (WriteKeptFileInHandler: the faulting thread's own write of it is made again),
// removes the temporary files of the writes it cut and the socket file, writes one line,
// "ArcBolt crashed (SIGSEGV)" and one of the two endings above, and ends the process with the
// signal's default action. A fault within the handler, or the same signal again in it, ends
// the process at once with the default action; another thread's fault meanwhile, or one that
// comes as another end ends the process, waits for that end; in a process forked from the
// program the signal's default action comes at once. (Sanitizer builds handle SIGSEGV, SIGBUS
// and SIGFPE themselves: those stay theirs.)
void HandleFatalSignals();

} // namespace Platform
