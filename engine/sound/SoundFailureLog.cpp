#include "engine/sound/SoundFailureLog.h"

#include "engine/base/File.h"
#include "engine/base/UnusableFile.h"

namespace Tamberlo {

bool CSoundFailureLog::Report(const std::string& fileName, const std::string& reason) {
    const std::string full = CFile::MakeFullName(fileName);
    return ReportOnce(std::string("sound\0", 6) + full, "サウンドファイル " +
                                                            CFile::ShownName(fileName) + ": " +
                                                            (reason.empty() ? "使えない" : reason));
}

} // namespace Tamberlo
