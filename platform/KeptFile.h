// The latest content of the file the program writes as it ends (the save), kept in memory so
// that the backstop of an end request (EndRequest.h) can write it when the program's own write
// never comes (its thread stuck in a library, on an X server that stopped answering). One
// write of the file runs at a time, the program's or the backstop's, and the backstop's never
// replaces a newer one: it writes only content newer than the program's last write.
#pragma once

#include <cstddef>
#include <string>

namespace Platform {

// Keeps data as what the file at path is to hold from now on (a copy; nothing is written).
void KeepFile(const std::string& path, const void* data, std::size_t size);
// Nothing is kept and the file may not be written (the program will not write it either):
// the backstop writes no file, and the end counts the file as not written.
void DropKeptFile();
// The program's write of the file: keeps data as above, then writes it (WriteWholeFile, whose
// result and error it answers). Once the backstop's write has begun this waits for it, and the
// process ends with it.
int WriteKeptFile(const std::string& path, const void* data, std::size_t size,
                  int* error = nullptr);
// The backstop's write, once: takes the one write, and when the kept content is newer than the
// program's last write, starts a thread that writes it and then calls done (with no thread to
// be had, writes it on the calling thread, allocating nothing, and calls done before it
// returns). The program's write that holds the one write (from the moment it takes it) is a
// write in progress: this waits for it while it makes progress (kWriteStallMs, EndRequest.h).
// False when no write started (nothing newer kept, the program's write stalled, another end's
// write). The program never writes the file after this.
// Every write of the file is a write in progress (WriteInProgress.h) until its result is
// recorded (IsKeptContentMissingFromFile): the end's from the moment its content leaves the
// store, handed over to the thread that makes it.
bool StartKeptFileWrite(void (*done)());
// The same write for an end that cannot wait for the backstop (EndProcess, an end for want of
// memory): on the calling thread (which must not hold the one write), done before it returns,
// allocating nothing. True when the end's write (this one, or the backstop's or an end's
// before it) has written the file.
bool WriteKeptFileNow();
// The same from a fatal signal's handler (async-signal-safe): another thread's write that holds
// the one write is waited for while it makes progress (kEndGraceMs since its last step); the
// calling thread's own write, which the fault cut, is made again here. The kept content's lock
// is only tried (for 100 ms), so a thread stopped while it held it costs the write, not a
// deadlock. True when the file holds the newest content kept (whichever write put it there).
bool WriteKeptFileInHandler();
// Whether content was kept that the file misses: kept content no write put in the file (every
// write failed, or none ended), or DropKeptFile called. False when nothing was kept.
// Async-signal-safe.
bool IsKeptContentMissingFromFile();
// Whether the file holds the latest content kept, put there in this process (by the program's
// write or the end's). False when nothing was kept. Async-signal-safe.
bool IsKeptContentInFile();

} // namespace Platform
