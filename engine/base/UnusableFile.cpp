#include "engine/base/UnusableFile.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"

#include <mutex>
#include <set>

namespace Tamberlo {

bool ReportOnce(const std::string& key, const std::string& text) {
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!reported.insert(key).second) return false;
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
        if (!seen.insert(kind + '\0' + CFile::MakeFullName(file) + '\0' + reason).second)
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
