#include "platform/KeptFile.h"

#include "platform/EndRequest.h"
#include "platform/FileSystem.h"
#include "platform/ThreadId.h"
#include "platform/WriteInProgress.h"

#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace Platform {
namespace {

// Who holds the one write: nobody, the end, or the program (the id of the thread that writes).
constexpr long kNoWriter = 0;
constexpr long kBackstopWrites = -1;
std::atomic<long> g_writer{kNoWriter};

// Held only while the fields below are swapped or read, never across a write.
std::mutex g_lock;
std::string g_path;
std::vector<unsigned char> g_content;
bool g_kept = false;
// DropKeptFile was called.
std::atomic<bool> g_refused{false};
// Of the kept content, and of what the program's last write put in the file (changed under
// the lock; atomic so that the end reads them without it).
std::atomic<unsigned long> g_generation{0};
std::atomic<unsigned long> g_written{0};

// What the end's write writes, taken out of the store (nothing is allocated for it), and that
// write as a write in progress: from the moment the content is taken until its result is
// recorded, so that an end waits for it even before its thread runs. It is handed over to
// the thread that makes it, which takes it on and ends it.
std::string g_endPath;
std::vector<unsigned char> g_endContent;
unsigned long g_endGeneration = 0;
std::optional<CWriteInProgress> g_endRunning;
void (*g_endDone)() = nullptr;
// The end's write put the kept content in the file.
std::atomic<bool> g_endWritten{false};
// The thread that makes the end's write (0 before it).
std::atomic<long> g_endWriter{0};
constexpr std::size_t kEndWriteStack = std::size_t(512) << 10;

unsigned long Keep(const std::string& path, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Made before the lock is taken, and the old ones freed after it is let go.
    std::string newPath = path;
    std::vector<unsigned char> content(bytes, bytes + size);
    std::lock_guard guard(g_lock);
    g_path.swap(newPath);
    g_content.swap(content);
    g_kept = true;
    return ++g_generation;
}

void* WriteAtEnd(void*) {
    g_endWriter.store(ThisThreadId());
    g_endRunning->TakeOn();
    // Without allocating, nor taking the lock: the end may come for want of memory, or in a
    // signal's handler. The one write is held, so no program's write changes g_written meanwhile.
    const bool written = WriteWholeFileAsNamed(g_endPath.c_str(), g_endContent.data(),
                                               g_endContent.size(), *g_endRunning) == 0;
    if (written && g_endGeneration > g_written.load()) g_written.store(g_endGeneration);
    g_endWritten.store(written);
    // Only now may an end that waits for the write look at what it wrote.
    g_endRunning.reset();
    g_endDone();
    return nullptr;
}

// Takes the one write for the end; never given back: the process ends after the end's write.
// The program's write that holds it is a write in progress even before it registered as one
// (WriteInProgress.h): it is waited for while it makes progress, counted from here at the
// earliest. False when another end's write holds it, or the program's stalled.
bool TakeWriteForEnd() {
    const long sinceMs = MonotonicMs();
    for (;;) {
        long holder = kNoWriter;
        if (g_writer.compare_exchange_strong(holder, kBackstopWrites)) return true;
        if (holder == kBackstopWrites ||
            MonotonicMs() - std::max(sinceMs, GetWriteActivity().lastProgressMs) >= kWriteStallMs)
            return false;
        poll(nullptr, 0, kEndPollMs);
    }
}

// Takes the one write for the end, and the kept content when it is newer than the program's
// last write (nothing is allocated). In a signal's handler the one write is tried once, and
// taken from the calling thread's own write (which the fault cut), and the lock only tried:
// the thread that holds it may be the one that stopped.
bool TakeKeptContent(bool inHandler = false) {
    if (inHandler) {
        long holder = kNoWriter;
        if (!g_writer.compare_exchange_strong(holder, kBackstopWrites) &&
            (holder != ThisThreadId() ||
             !g_writer.compare_exchange_strong(holder, kBackstopWrites)))
            return false;
    } else if (!TakeWriteForEnd()) {
        return false;
    }
    std::unique_lock guard(g_lock, std::defer_lock);
    if (!inHandler) {
        guard.lock();
    } else {
        // Held only for a swap elsewhere: a few tries, a millisecond apart.
        for (int tries = 0; !guard.try_lock(); ++tries) {
            if (tries == 100) return false;
            const timespec ms{0, 1000000};
            nanosleep(&ms, nullptr);
        }
    }
    if (!g_kept || g_generation <= g_written) return false;
    g_endRunning.emplace(CWriteInProgress::kToBeTakenOn);
    g_endPath.swap(g_path);
    g_endContent.swap(g_content);
    g_endGeneration = g_generation;
    g_kept = false;
    return true;
}

// The end's write on the calling thread, when it takes the one write: true once the end's
// write (this one, or one before it) put the kept content in the file.
bool WriteKeptFileHere(bool inHandler) {
    if (TakeKeptContent(inHandler)) {
        g_endDone = [] {};
        WriteAtEnd(nullptr);
    }
    return g_endWritten.load();
}

} // namespace

void KeepFile(const std::string& path, const void* data, std::size_t size) {
    Keep(path, data, size);
}

void DropKeptFile() {
    std::vector<unsigned char> content;
    std::lock_guard guard(g_lock);
    g_kept = false;
    g_refused = true;
    g_content.swap(content);
}

int WriteKeptFile(const std::string& path, const void* data, std::size_t size, int* error) {
    const unsigned long generation = Keep(path, data, size);
    const long self = ThisThreadId();
    for (long none = kNoWriter; !g_writer.compare_exchange_strong(none, self); none = kNoWriter) {
        // The backstop writes the file and then ends the process.
        poll(nullptr, 0, kEndPollMs);
    }
    // The write counts as in progress until the one write is let go with its result recorded:
    // an end that sees no write running finds the file as this write left it.
    CWriteInProgress running;
    struct SRelease {
        ~SRelease() { g_writer.store(kNoWriter); }
    } release;
    const int r = WriteWholeFile(path, data, size, running, error);
    if (r == 0) {
        std::lock_guard guard(g_lock);
        if (generation > g_written) g_written = generation;
    }
    return r;
}

bool StartKeptFileWrite(void (*done)()) {
    if (!TakeKeptContent()) return false;
    g_endDone = done;
    pthread_attr_t attr;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_setstacksize(&attr, kEndWriteStack);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        started = pthread_create(&thread, &attr, &WriteAtEnd, nullptr) == 0;
        pthread_attr_destroy(&attr);
    }
    // No thread to be had (a thread limit, no room for its stack): the content is out of the
    // store, so it is written here.
    if (!started) WriteAtEnd(nullptr);
    return true;
}

bool WriteKeptFileNow() {
    return WriteKeptFileHere(false);
}

bool WriteKeptFileInHandler() {
    const long self = ThisThreadId();
    const long sinceMs = MonotonicMs();
    // Until the file holds the newest content kept, or nothing more can be done for it.
    while (!g_refused.load() && g_generation.load() > g_written.load()) {
        if (TakeKeptContent(true)) {
            g_endDone = [] {};
            WriteAtEnd(nullptr);
            break;
        }
        const long holder = g_writer.load();
        if (holder == kBackstopWrites && !g_endWritten.load() && g_endWriter.load() == self &&
            g_endRunning) {
            // The end's write this thread was making, cut by the fault: made again.
            g_endDone = [] {};
            WriteAtEnd(nullptr);
            break;
        }
        // Another thread's write is waited for while it makes progress.
        if ((holder == kBackstopWrites && g_endWritten.load()) ||
            MonotonicMs() - std::max(sinceMs, GetWriteActivity().lastProgressMs) >= kEndGraceMs)
            break;
        const timespec step{0, kEndPollMs * 1000000L};
        nanosleep(&step, nullptr);
    }
    return IsKeptContentInFile();
}

bool IsKeptContentMissingFromFile() {
    // No lock: an end may come from any thread at any moment.
    return g_refused.load() || g_generation.load() > g_written.load();
}

bool IsKeptContentInFile() {
    if (g_endWritten.load()) return true;
    const unsigned long written = g_written.load();
    return !g_refused.load() && written > 0 && g_generation.load() <= written;
}

} // namespace Platform
