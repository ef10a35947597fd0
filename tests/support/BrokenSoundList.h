// The demo tree's four sound lists ("BGM", "BGM_ID", "SE", "SE_ID") as its config index names
// them, and the ways a game maker's tree loses one: gone, misnamed in the index, a folder in
// its place, or a file that refuses reading.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

enum class EListFault { kMissing, kWrongName, kFolder, kUnreadable };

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
        return "a folder, not a file";
    case EListFault::kUnreadable:
        return std::strerror(EACCES);
    }
    return "";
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
        const std::string config = root + "/data1/config.xml";
        std::ifstream in(config, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        const std::string given = "\"" + std::string(list.file) + "\"";
        const std::size_t at = text.find(given);
        if (at == std::string::npos) return {};
        std::string wrong = list.file;
        wrong.replace(wrong.rfind(".txt"), 4, ".text");
        text.replace(at, given.size(), "\"" + wrong + "\"");
        std::ofstream(config, std::ios::binary) << text;
        return wrong;
    }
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
