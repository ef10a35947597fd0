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
// Nothing is kept: the backstop writes no file.
void DropKeptFile();
// The program's write of the file: keeps data as above, then writes it (WriteWholeFile, whose
// result and error it answers). Once the backstop's write has begun this waits for it, and the
// process ends with it.
int WriteKeptFile(const std::string& path, const void* data, std::size_t size,
                  int* error = nullptr);
// The backstop's write, once: takes the one write, and when the kept content is newer than the
// program's last write, starts a thread that writes it and then calls done. The program's
// write that holds the one write (from the moment it takes it) is a write in progress: this
// waits for it while it makes progress (kWriteStallMs, EndRequest.h). False when no write
// started (nothing newer kept, the program's write stalled, another end's write, no thread to
// be had). The program never writes the file after this.
bool StartKeptFileWrite(void (*done)());
// The same write for an end that cannot wait for the backstop (EndProcess): on the calling
// thread (which must not hold the one write), done before it returns. False when none was
// made.
bool WriteKeptFileNow();

} // namespace Platform
