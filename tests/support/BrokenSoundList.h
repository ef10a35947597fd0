// The demo tree's four sound lists ("BGM", "BGM_ID", "SE", "SE_ID") as its config index names
// them, and the ways a game maker's tree loses one: gone, misnamed in the index, a folder in
// its place, a file that refuses reading (also named in another case), or saved as UTF-16
// (iconv's output, as a Windows editor saves "Unicode"), its own lines or Japanese names.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace TestSupport {

struct SSoundList {
    const char* id;
    const char* file; // as the demo's config index names it
    const char* what; // what no longer plays without it
};

inline const SSoundList kSoundLists[] = {
    {"BGM", "data1/sound/bgm.txt", "music"},
    {"BGM_ID", "data1/sound/bgm_id.txt", "music"},
    {"SE", "data1/sound/se.txt", "effect"},
    {"SE_ID", "data1/sound/se_id.txt", "effect"},
};

enum class EListFault {
    kMissing,
    kWrongName,
    kFolder,
    kUnreadable,
    kWrongCaseFolder,     // the index names it in capitals; a folder in its place
    kWrongCaseUnreadable, // the index names it in capitals; it refuses reading
    kUtf16,               // UTF-16 with a byte-order mark, little-endian (iconv's "UTF-16")
    kUtf16Le,             // without a mark
    kUtf16Be,             // without a mark
    kUtf16BeMarked,       // with a mark
    // Japanese names in place of its lines (no NUL byte but those of the line ends), without a
    // mark:
    kJapaneseUtf16Le,   // CR LF
    kJapaneseUtf16Be,   // CR LF
    kJapaneseUtf16LeLf, // LF
};

inline const EListFault kUtf16Faults[] = {EListFault::kUtf16,
                                          EListFault::kUtf16Le,
                                          EListFault::kUtf16Be,
                                          EListFault::kUtf16BeMarked,
                                          EListFault::kJapaneseUtf16Le,
                                          EListFault::kJapaneseUtf16Be,
                                          EListFault::kJapaneseUtf16LeLf};

// Names of effects and music as a Japanese game maker writes them (Shift-JIS, as this file is
// compiled), among them characters whose UTF-16 holds a NUL byte (一 U+4E00, 最 U+6700) or a
// 0x0A byte (上 U+4E0A).
inline const char* const kJapaneseNames[] = {"ジャンプの効果音",     "一面のステージの曲",
                                             "上昇するリフトの音",   "ボスを倒した時の音",
                                             "メニューで決定した音", "最後の敵が現れる曲"};

inline const char* ListFaultName(EListFault fault) {
    switch (fault) {
    case EListFault::kMissing:
        return "missing";
    case EListFault::kWrongName:
        return "wrong name";
    case EListFault::kFolder:
        return "a folder";
    case EListFault::kUnreadable:
        return "unreadable";
    case EListFault::kWrongCaseFolder:
        return "a folder, named in capitals";
    case EListFault::kWrongCaseUnreadable:
        return "unreadable, named in capitals";
    case EListFault::kUtf16:
        return "UTF-16 with a mark";
    case EListFault::kUtf16Le:
        return "UTF-16LE";
    case EListFault::kUtf16Be:
        return "UTF-16BE";
    case EListFault::kUtf16BeMarked:
        return "UTF-16BE with a mark";
    case EListFault::kJapaneseUtf16Le:
        return "Japanese names, UTF-16LE";
    case EListFault::kJapaneseUtf16Be:
        return "Japanese names, UTF-16BE";
    case EListFault::kJapaneseUtf16LeLf:
        return "Japanese names, UTF-16LE with LF";
    }
    return "";
}

// The reason the game gives for the fault.
inline std::string ListFaultReason(EListFault fault) {
    switch (fault) {
    case EListFault::kMissing:
    case EListFault::kWrongName:
        return "not found";
    case EListFault::kFolder:
    case EListFault::kWrongCaseFolder:
        return "a folder, not a file";
    case EListFault::kUnreadable:
    case EListFault::kWrongCaseUnreadable:
        return std::strerror(EACCES);
    case EListFault::kUtf16:
    case EListFault::kUtf16Le:
    case EListFault::kUtf16Be:
    case EListFault::kUtf16BeMarked:
    case EListFault::kJapaneseUtf16Le:
    case EListFault::kJapaneseUtf16Be:
    case EListFault::kJapaneseUtf16LeLf:
        return "the file reads as UTF-16: save it as Shift-JIS";
    }
    return "";
}

// Names the list in the index as given (the whole text of the index read and written).
inline bool RenameInIndex(const std::string& root, const std::string& file,
                          const std::string& given) {
    const std::string config = root + "/data1/config.xml";
    std::ifstream in(config, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    const std::string quoted = "\"" + file + "\"";
    const std::size_t at = text.find(quoted);
    if (at == std::string::npos) return false;
    text.replace(at, quoted.size(), "\"" + given + "\"");
    std::ofstream(config, std::ios::binary) << text;
    return true;
}

// The list's leaf name in capitals ("data1/sound/SE.TXT").
inline std::string InCapitals(const std::string& file) {
    std::string named = file;
    for (std::size_t i = named.rfind('/') + 1; i < named.size(); ++i)
        if (named[i] >= 'a' && named[i] <= 'z') named[i] = static_cast<char>(named[i] - 'a' + 'A');
    return named;
}

// Saves the text file at path in the encoding iconv names, with a byte-order mark when marked
// (iconv's "UTF-16" writes one itself); false when iconv failed.
inline bool SaveAs(const std::string& path, const char* encoding, bool marked) {
    const std::string source = path + ".utf8";
    {
        std::ifstream in(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        std::ofstream(source, std::ios::binary) << (marked ? "\xEF\xBB\xBF" : "") << text;
    }
    const std::string command =
        std::string("iconv -f UTF-8 -t ") + encoding + " '" + source + "' > '" + path + "'";
    const bool saved = std::system(command.c_str()) == 0;
    std::remove(source.c_str());
    return saved;
}

// Writes as many of kJapaneseNames as the text file at path has lines in its place, in the
// encoding iconv names, without a mark; false when iconv failed.
inline bool SaveJapaneseNamesAs(const std::string& path, const char* encoding, bool crlf) {
    std::size_t lines = 0;
    {
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);) ++lines;
    }
    const std::string source = path + ".sjis";
    {
        std::ofstream out(source, std::ios::binary);
        for (std::size_t i = 0; i < lines; ++i)
            out << kJapaneseNames[i % std::size(kJapaneseNames)] << (crlf ? "\r\n" : "\n");
    }
    const std::string command =
        std::string("iconv -f CP932 -t ") + encoding + " '" + source + "' > '" + path + "'";
    const bool saved = std::system(command.c_str()) == 0;
    std::remove(source.c_str());
    return saved;
}

// The line naming the list file named (as the index gives it) for the fault.
inline std::string UnreadableListLine(const SSoundList& list, const std::string& named,
                                      EListFault fault) {
    return named + " (config id \"" + list.id + "\"): cannot be read (" + ListFaultReason(fault) +
           "), so no " + list.what + " plays";
}

// Breaks the list in the demo tree at root; answers the file the index then names, or empty
// with why when the fault cannot be made here.
inline std::string BreakSoundList(const std::string& root, const SSoundList& list, EListFault fault,
                                  std::string& why) {
    namespace fs = std::filesystem;
    const std::string path = root + "/" + list.file;
    std::error_code error;
    switch (fault) {
    case EListFault::kMissing:
        fs::remove(path, error);
        return error ? std::string() : list.file;
    case EListFault::kWrongName: {
        std::string wrong = list.file;
        wrong.replace(wrong.rfind(".txt"), 4, ".text");
        return RenameInIndex(root, list.file, wrong) ? wrong : std::string();
    }
    case EListFault::kWrongCaseFolder:
    case EListFault::kWrongCaseUnreadable: {
        const bool folder = fault == EListFault::kWrongCaseFolder;
        const std::string broken =
            BreakSoundList(root, list, folder ? EListFault::kFolder : EListFault::kUnreadable, why);
        const std::string named = InCapitals(list.file);
        return !broken.empty() && RenameInIndex(root, list.file, named) ? named : std::string();
    }
    case EListFault::kUtf16:
        return SaveAs(path, "UTF-16", false) ? list.file : std::string();
    case EListFault::kUtf16Le:
        return SaveAs(path, "UTF-16LE", false) ? list.file : std::string();
    case EListFault::kUtf16Be:
        return SaveAs(path, "UTF-16BE", false) ? list.file : std::string();
    case EListFault::kUtf16BeMarked:
        return SaveAs(path, "UTF-16BE", true) ? list.file : std::string();
    case EListFault::kJapaneseUtf16Le:
        return SaveJapaneseNamesAs(path, "UTF-16LE", true) ? list.file : std::string();
    case EListFault::kJapaneseUtf16Be:
        return SaveJapaneseNamesAs(path, "UTF-16BE", true) ? list.file : std::string();
    case EListFault::kJapaneseUtf16LeLf:
        return SaveJapaneseNamesAs(path, "UTF-16LE", false) ? list.file : std::string();
    case EListFault::kFolder:
        fs::remove(path, error);
        fs::create_directory(path, error);
        std::ofstream(path + "/a.wav", std::ios::binary);
        return error ? std::string() : list.file;
    case EListFault::kUnreadable:
        if (geteuid() != 0) {
            fs::permissions(path, fs::perms::none, error);
        } else {
            // Root reads past a file's mode bits; a write-only control file of the kernel's
            // refuses even root. The list is a link to it.
            fs::remove(path, error);
            fs::create_symlink("/proc/sys/vm/drop_caches", path, error);
        }
        if (const int fd = ::open(path.c_str(), O_RDONLY); fd >= 0 || errno != EACCES) {
            if (fd >= 0) ::close(fd);
            why = "no file refuses reading here (run as root, and /proc/sys/vm/drop_caches "
                  "does not refuse it either)";
            return {};
        }
        return list.file;
    }
    return {};
}

} // namespace TestSupport
