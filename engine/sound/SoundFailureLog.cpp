#include "engine/sound/SoundFailureLog.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"

#include <mutex>
#include <set>

namespace Tamberlo {

bool CSoundFailureLog::Report(const std::string& fileName, const std::string& reason) {
    static std::mutex lock;
    static std::set<std::string> reported;
    const std::string full = CFile::MakeFullName(fileName);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!reported.insert(full).second) return false;
    }
    CDebugLog::Print("サウンドファイル %s: %s", full.c_str(),
                     reason.empty() ? "使えない" : reason.c_str());
    return true;
}

} // namespace Tamberlo
