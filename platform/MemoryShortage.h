// Memory running out, for the whole process: room set aside at the start for the end that a
// shortage makes, and the mark that the program is ending for one.
#pragma once

#include <cstddef>

namespace Platform {

// The room set aside: enough for the rest of a frame, the save's write and the line.
inline constexpr std::size_t kEndRoomBytes = std::size_t(8) << 20;

// Once, first thing in the program, before any thread: sets aside kEndRoomBytes of address space
// (writable and never touched: it takes no RAM, but costs kEndRoomBytes of `ulimit -v` and, under
// strict overcommit, as much of the commit limit; both come back at the first refusal), and
// makes each refusal of operator new (std::nothrow's too) a shortage: NoteShortage, after which
// the refused request is made again, once, with the room. A later refusal goes to the handler
// that was set before, else raises std::bad_alloc. False when the room could not be had (the
// refusals are shortages all the same).
bool SetAsideEndRoom();
// Memory ran out: the room set aside is let go for what the end needs, the process is marked as
// ending for a shortage, and the end is requested (kEndOutOfMemory; an end asked for before
// stands). Async-signal-safe.
void NoteShortage();
// NoteShortage was called in this process.
bool IsEndingForShortage();

// The program's line for a shortage's end, for the save written and for not (texts that stay),
// set before the end can come. Said once for the end: by the program, or by the backstop of an
// end that did not finish in time (EndRequest.h), in place of its own line.
void SetShortageLines(const char* written, const char* notWritten);
// The program says its line between these two calls. BeginShortageLine answers false when the
// backstop says the line instead: the program then says nothing and makes no EndShortageLine.
bool BeginShortageLine();
void EndShortageLine();
// The backstop's: says the line for written unless the program said it, or says it now (waited
// for, up to kWriteStallMs). False when no lines were set. Allocates nothing.
bool SayShortageLineInPlace(bool written);

} // namespace Platform
