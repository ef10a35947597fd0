// Writes the program must not be cut in (a save file being replaced). While one runs, the
// backstop of an end request (EndRequest.h) waits for it; when the backstop ends the program
// anyway, the temporary files of the writes still running are removed.
#pragma once

#include "platform/Time.h"

#include <sys/types.h>

namespace Platform {

// How many writes may run at once and be waited for; a write beyond them is not.
inline constexpr int kMaxWritesInProgress = 8;

// Each write is the calling thread's own (RunningWritesOfThisThread), and ends on that thread;
// one handed over to a thread that makes it is no thread's own until that thread takes it on.
class CWriteInProgress {
public:
    enum EHandOver { kToBeTakenOn };

    // A write that has begun, with no temporary file yet (its names are being made, its file
    // created): an end waits for it from here. The write starts making progress.
    CWriteInProgress();
    // The same for a write another thread is to make (TakeOn).
    explicit CWriteInProgress(EHandOver);
    // A write into the temporary file tempPath, open as fd, as below.
    CWriteInProgress(const char* tempPath, int fd);
    // The write has ended: its temporary file is renamed or removed.
    ~CWriteInProgress();
    CWriteInProgress(const CWriteInProgress&) = delete;
    CWriteInProgress& operator=(const CWriteInProgress&) = delete;

    // The calling thread makes the write handed over, and ends it; nothing for a write that is
    // already a thread's own. Async-signal-safe.
    void TakeOn();
    // The write made its temporary file tempPath, open as fd (the file is known by its device
    // and inode, so that only that file is ever removed); a step of the write. A write made
    // again (a fault cut it) replaces its file: the one before is removed while it is still
    // that file.
    void SetFile(const char* tempPath, int fd);
    // A step of the write is done.
    void Progress();

private:
    int m_slot = -1;
    bool m_own = false;
};

// What the writes are doing: the number running, the time (MonotonicMs) of their last
// progress, and of the last end of one (0 before any).
struct SWriteActivity {
    int running = 0;
    long lastProgressMs = 0;
    long lastEndMs = 0;
};
SWriteActivity GetWriteActivity();
// How many of the writes running are the calling thread's (a fault's handler does not wait
// for those: they go on only once it returns). Async-signal-safe.
int RunningWritesOfThisThread();

// Removes the temporary files of the writes still running, each only while it is the file the
// write made. Makes no allocation.
void RemoveUnfinishedWriteFiles();

} // namespace Platform
