#include "engine/base/UnusableFile.h"

#include "engine/base/DebugLog.h"

#include <mutex>
#include <set>
#include <utility>

namespace Tamberlo {

bool ReportUnusableFile(const std::string& file, const std::string& reason) {
    static std::mutex lock;
    static std::set<std::pair<std::string, std::string>> reported;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!reported.emplace(file, reason).second) return false;
    }
    CDebugLog::Print("\"%s\" could not be used: %s", file.c_str(),
                     reason.empty() ? "cannot be used" : reason.c_str());
    return true;
}

} // namespace Tamberlo
