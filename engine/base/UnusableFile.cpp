#include "engine/base/UnusableFile.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace Tamberlo {

namespace {

// Most keys a kind keeps, and what a key keeps of a longer one: its start, its length and a
// hash of the whole. The kinds are the program's own, so the store is bounded.
constexpr std::size_t kMostKeysOfAKind = 4096;
constexpr std::size_t kMostKeyBytes = 256;

// What was said, by kind. A full kind keeps what it has and takes no more: a key new to it
// is refused (the first refusal answered apart, to be told once), so that nothing said is
// said again and messages made without end (a script's names in a loop) cannot grow it.
class CSaidStore {
public:
    enum EAnswer { kKnown, kNew, kFirstRefused, kRefused };

    EAnswer Remember(const std::string& kind, const std::string& key) {
        std::string kept = key.substr(0, kMostKeyBytes);
        if (key.size() > kMostKeyBytes) {
            kept += '\0' + std::to_string(key.size()) + '\0' +
                    std::to_string(std::hash<std::string>{}(key));
        }
        SKind& held = m_kinds[kind];
        if (held.keys.count(kept) != 0) return kKnown;
        if (held.keys.size() < kMostKeysOfAKind) {
            held.keys.insert(std::move(kept));
            return kNew;
        }
        if (held.refused) return kRefused;
        held.refused = true;
        return kFirstRefused;
    }

private:
    struct SKind {
        std::set<std::string> keys;
        bool refused = false;
    };
    std::map<std::string, SKind> m_kinds;
};

} // namespace

bool ReportOnce(const std::string& kind, const std::string& key, const std::string& text) {
    static std::mutex lock;
    static CSaidStore reported;
    CSaidStore::EAnswer answer;
    {
        std::lock_guard<std::mutex> guard(lock);
        answer = reported.Remember(kind, key);
    }
    if (answer == CSaidStore::kNew) {
        CDebugLog::Print("%s", text.c_str());
        return true;
    }
    if (answer == CSaidStore::kFirstRefused) {
        CDebugLog::Print("%s", ("failure messages of the kind \"" + kind +
                                "\": " + std::to_string(kMostKeysOfAKind) +
                                " different ones were shown; new ones are not shown from here on")
                                   .c_str());
    }
    return false;
}

std::string MatchedFileName(const std::string& file) {
    const std::string full = CFile::MakeFullName(file);
    std::string matched;
    if (Platform::ResolveFile(full, matched)) return matched;
    matched = full;
    Platform::LowerAscii(matched);
    return matched;
}

bool ReportOnceForFile(const std::string& kind, const std::string& file, const std::string& reason,
                       const std::string& text) {
    // The keys keep the parts apart: a file name holds no NUL. A full name met before with
    // this reason was answered already: no look on disk for it again.
    {
        static std::mutex lock;
        static CSaidStore seen;
        std::lock_guard<std::mutex> guard(lock);
        if (seen.Remember(kind, CFile::MakeFullName(file) + '\0' + reason) == CSaidStore::kKnown)
            return false;
    }
    return ReportOnce(kind, MatchedFileName(file) + '\0' + reason, text);
}

bool ReportUnusableFile(const std::string& file, const std::string& reason) {
    return ReportOnceForFile("file", file, reason,
                             "\"" + Platform::AsIs(file) + "\" could not be used: " +
                                 (reason.empty() ? std::string("cannot be used") : reason));
}

} // namespace Tamberlo
