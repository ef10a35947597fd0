#include "engine/sound/SoundFailureLog.h"

#include "engine/base/File.h"
#include "engine/base/ListFile.h"
#include "engine/base/UnusableFile.h"

namespace Tamberlo {

bool CSoundFailureLog::Report(const std::string& fileName, const std::string& reason) {
    return ReportLine(fileName, Name(fileName) + ": " + (reason.empty() ? "使えない" : reason));
}

std::string CSoundFailureLog::Name(const std::string& fileName) {
    if (fileName.empty()) return "ファイルなし";
    return "サウンドファイル " + CListFile::Quote(CFile::ShownName(fileName));
}

bool CSoundFailureLog::ReportLine(const std::string& fileName, const std::string& text) {
    // A line about no file is known by its text: one failure does not silence another.
    if (fileName.empty()) return ReportOnce("sound", std::string(1, '\0') + text, text);
    return ReportOnce("sound", CFile::MakeFullName(fileName), text);
}

} // namespace Tamberlo
