// Names the sound files the game could not use, or plays only in part, in the failure log:
// each file once for the life of the process, with the reason when it is known. Every line
// about a file goes through here, so that what follows from a failure already named (a Play
// of a sound that holds nothing) says nothing more.
#pragma once

#include <string>

namespace Tamberlo {

class CSoundFailureLog {
public:
    // Reports "サウンドファイル "name": reason" (Name) to the failure log unless the file
    // was named before; true when it reported.
    static bool Report(const std::string& fileName, const std::string& reason);
    // Reports text, a line of its own about the file, unless the file was named before; the
    // file counts as named after. A line about no file (empty: a sound that holds none) is
    // said once for its text. True when it reported.
    static bool ReportLine(const std::string& fileName, const std::string& text);
    // The file as these lines name it: "サウンドファイル" and its full name (CFile::ShownName)
    // quoted as a list's names are (CListFile::Quote: a NUL or tab in it written "\xNN", so
    // that none cuts or hides the line), or "ファイルなし" for no file.
    static std::string Name(const std::string& fileName);
};

} // namespace Tamberlo
