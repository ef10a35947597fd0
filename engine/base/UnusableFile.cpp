#include "engine/base/UnusableFile.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"

#include <functional>
#include <mutex>
#include <set>

namespace Tamberlo {

namespace {

// Most keys a store keeps: past them a new key is not kept (its message is said every time),
// so that messages made without end (a script's names in a loop) cannot grow it without end.
constexpr std::size_t kMostKeys = 16384;
// A longer key is kept as its start, its length and a hash of the whole.
constexpr std::size_t kMostKeyBytes = 256;

// Whether key is new to the store; a new one is kept while there is room.
bool Remember(std::set<std::string>& store, const std::string& key) {
    std::string kept = key.substr(0, kMostKeyBytes);
    if (key.size() > kMostKeyBytes) {
        kept += '\0' + std::to_string(key.size()) + '\0' +
                std::to_string(std::hash<std::string>{}(key));
    }
    if (store.count(kept) != 0) return false;
    if (store.size() < kMostKeys) store.insert(std::move(kept));
    return true;
}

} // namespace

bool ReportOnce(const std::string& key, const std::string& text) {
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!Remember(reported, key)) return false;
    }
    CDebugLog::Print("%s", text.c_str());
    return true;
}

std::string MatchedFileName(const std::string& file) {
    const std::string full = CFile::MakeFullName(file);
    std::string matched;
    if (Platform::ResolveFile(full, matched)) return matched;
    matched = full;
    Platform::LowerAscii(matched);
    return matched;
}

bool ReportOnceForFile(const std::string& kind, const std::string& file,
                       const std::string& reason, const std::string& text) {
    // The keys keep the parts apart: a file name holds no NUL. A full name met before with
    // this reason was answered already: no look on disk for it again.
    {
        static std::mutex lock;
        static std::set<std::string> seen;
        std::lock_guard<std::mutex> guard(lock);
        if (!Remember(seen, kind + '\0' + CFile::MakeFullName(file) + '\0' + reason))
            return false;
    }
    return ReportOnce(kind + '\0' + MatchedFileName(file) + '\0' + reason, text);
}

bool ReportUnusableFile(const std::string& file, const std::string& reason) {
    return ReportOnceForFile("file", file, reason,
                             "\"" + Platform::AsIs(file) + "\" could not be used: " +
                                 (reason.empty() ? std::string("cannot be used") : reason));
}

} // namespace Tamberlo
