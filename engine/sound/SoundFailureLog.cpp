#include "engine/sound/SoundFailureLog.h"

#include "engine/base/File.h"
#include "engine/base/UnusableFile.h"

namespace Tamberlo {

bool CSoundFailureLog::Report(const std::string& fileName, const std::string& reason) {
    return ReportLine(fileName, "サウンドファイル " + CFile::ShownName(fileName) + ": " +
                                    (reason.empty() ? "使えない" : reason));
}

bool CSoundFailureLog::ReportLine(const std::string& fileName, const std::string& text) {
    const std::string full = fileName.empty() ? std::string() : CFile::MakeFullName(fileName);
    return ReportOnce(std::string("sound\0", 6) + full, text);
}

} // namespace Tamberlo
