// The signals that end the process for a fault (SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL): a
// library that aborts where memory ran out, or crashes. The session's save is kept in memory
// (KeptFile.h), so such an end still writes it.
#pragma once

#include <cstddef>

namespace Platform {

// The lines the handler writes, after its write of the kept file.
inline constexpr char kFaultSavedLine[] = ": the game ends after writing the save file";
inline constexpr char kFaultNotSavedLine[] = ": the game ends without writing the save file";

// The handler's own stack on each thread that has one (GiveThreadFaultStack), in bytes; a
// guard page lies below it.
inline constexpr std::size_t kFaultStackBytes = std::size_t(64) << 10;

// Once, before other threads start: each of those signals that has its default action gets a
// handler, run on the thread's own signal stack where it has one (the first thread gets it
// here), that claims the process's end (SignalAction.h: every other end then waits for this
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

// Gives the calling thread a stack of its own for the handler, so that a thread that ran out of
// its stack still gets it; let go as the thread ends. Called where each thread of the program
// starts (ThreadHandle.h, the end-request watcher) and by the sound device's thread as it first
// calls the program. Nothing when the handlers are not installed, when the thread has an
// alternate stack already (a sanitizer's), or when the room cannot be had (a stack overflow of
// that thread then ends as by default).
void GiveThreadFaultStack();

} // namespace Platform
