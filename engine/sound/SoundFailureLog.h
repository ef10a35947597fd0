// Names the sound files the game could not use, or plays only in part, in the failure log:
// each file once for the life of the process, with the reason when it is known.
#pragma once

#include <string>

namespace Tamberlo {

class CSoundFailureLog {
public:
    // Reports "サウンドファイル name: reason" to the failure log unless the full name was
    // reported before; true when it reported.
    static bool Report(const std::string& fileName, const std::string& reason);
};

} // namespace Tamberlo
