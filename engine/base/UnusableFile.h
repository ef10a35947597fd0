// Naming a file the game could not use: one failure message per file and reason, however
// often the file is asked for.
#pragma once

#include <string>

namespace Tamberlo {

// Reports "file: reason" to the failure-message sink the first time this file (by
// MatchedFileName) is reported with this reason; later calls with the same pair say nothing. An
// empty reason reads "cannot be used". Answers whether a message was written.
bool ReportUnusableFile(const std::string& file, const std::string& reason);

// The name file is known by in the once-only keys: the loose file it resolves to (the file
// layer matches names regardless of case), else its full name lower-cased.
std::string MatchedFileName(const std::string& file);

// Writes text to the failure-message sink the first time this file (by MatchedFileName) is
// given with this kind and reason, as ReportOnce; answers whether it wrote.
bool ReportOnceForFile(const std::string& kind, const std::string& file,
                       const std::string& reason, const std::string& text);

// Writes text to the failure-message sink the first time key is given with kind in this
// process; answers whether it wrote. A kind (one of the program's own: "sound", "script", ...)
// keeps a bounded number of keys: once it is full, a key new to it is not said, and the first
// such says once that new messages of the kind are no longer shown.
bool ReportOnce(const std::string& kind, const std::string& key, const std::string& text);

} // namespace Tamberlo
