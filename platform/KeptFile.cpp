#include "platform/KeptFile.h"

#include "platform/EndRequest.h"
#include "platform/FileSystem.h"
#include "platform/WriteInProgress.h"

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace Platform {
namespace {

enum EWriter { kNoWriter, kProgramWrites, kBackstopWrites };
std::atomic<int> g_writer{kNoWriter};

// Held only while the fields below are swapped or read, never across a write.
std::mutex g_lock;
std::string g_path;
std::vector<unsigned char> g_content;
bool g_kept = false;
// Of the kept content, and of what the program's last write put in the file.
unsigned long g_generation = 0;
unsigned long g_written = 0;

// What the backstop's thread writes, taken out of the store (nothing is allocated for it).
std::string g_endPath;
std::vector<unsigned char> g_endContent;
void (*g_endDone)() = nullptr;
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
    try {
        WriteWholeFile(g_endPath, g_endContent.data(), g_endContent.size());
    } catch (const std::bad_alloc&) {
        // No room to make the write's names: the file stays as it was.
    }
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
        int holder = kNoWriter;
        if (g_writer.compare_exchange_strong(holder, kBackstopWrites)) return true;
        if (holder != kProgramWrites ||
            MonotonicMs() - std::max(sinceMs, GetWriteActivity().lastProgressMs) >= kWriteStallMs)
            return false;
        poll(nullptr, 0, kEndPollMs);
    }
}

// Takes the one write for the end, and the kept content when it is newer than the program's
// last write (nothing is allocated).
bool TakeKeptContent() {
    if (!TakeWriteForEnd()) return false;
    std::lock_guard guard(g_lock);
    if (!g_kept || g_generation <= g_written) return false;
    g_endPath.swap(g_path);
    g_endContent.swap(g_content);
    g_kept = false;
    return true;
}

} // namespace

void KeepFile(const std::string& path, const void* data, std::size_t size) {
    Keep(path, data, size);
}

void DropKeptFile() {
    std::vector<unsigned char> content;
    std::lock_guard guard(g_lock);
    g_kept = false;
    g_content.swap(content);
}

int WriteKeptFile(const std::string& path, const void* data, std::size_t size, int* error) {
    const unsigned long generation = Keep(path, data, size);
    for (int none = kNoWriter; !g_writer.compare_exchange_strong(none, kProgramWrites);
         none = kNoWriter) {
        // The backstop writes the file and then ends the process.
        poll(nullptr, 0, kEndPollMs);
    }
    struct SRelease {
        ~SRelease() { g_writer.store(kNoWriter); }
    } release;
    const int r = WriteWholeFile(path, data, size, error);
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
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, kEndWriteStack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attr, &WriteAtEnd, nullptr) == 0;
    pthread_attr_destroy(&attr);
    return started;
}

bool WriteKeptFileNow() {
    if (!TakeKeptContent()) return false;
    g_endDone = [] {};
    WriteAtEnd(nullptr);
    return true;
}

} // namespace Platform
