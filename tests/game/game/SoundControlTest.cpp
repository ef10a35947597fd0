#include "game/game/SoundControl.h"

#include "engine/sound/SoundCache.h"
#include "framework/definition/ConfigTable.h"
#include "game/game/BgmList.h"
#include "support/DemoTreeCopy.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ArcBolt::Game::CheckListPairing;
namespace fs = std::filesystem;

// A list file and its name list pair by position: when one is longer, its first entry without
// a partner is named once, with its file and line; lists of the same length say nothing.
TEST(ListPairing, TheFirstEntryWithoutAPartnerIsNamedOnce) {
    CTempDir dir;
    const std::string longLine(300, 'x');
    struct SCase {
        const char* files;
        const char* names;
        const char* expected; // "list:" or "names:" for the file, then the rest; "" for none
    } cases[] = {
        {"a.wav\r\n//b.wav\r\n\r\nc.wav\r\n", "A\r\nC\r\n\r\n", ""},
        {"a.wav\r\nb.wav\r\n//x\r\n\r\nc.wav\r\n", "A\r\nB\r\n",
         "list:5: \"c.wav\" has no name: names names 2 of its 3 files (the two pair by line)"},
        {"a.wav\r\n", "A\r\nB\r\nC\r\n",
         "names:2: \"B\" names no file: list lists 1 for its 3 names (the two pair by line)"},
        {"a.wav\r\nb.wav\r\n", "A\r\n\r\nC\r\n",
         "names:3: \"C\" names no file: list lists 2 for its 3 names (the two pair by line)"},
        // The loader reads 255 bytes at a time: a longer line is two entries.
        {"", "A\r\n",
         "list:1: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" has no name: names names "
         "1 of its 2 files (the two pair by line)"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string tag = std::to_string(i);
        const std::string list =
            dir.Write("list" + tag + ".txt", *cases[i].files ? cases[i].files : longLine + "\r\n");
        const std::string names = dir.Write("names" + tag + ".txt", cases[i].names);
        std::vector<std::string> expected;
        std::string text = cases[i].expected;
        if (!text.empty()) {
            const bool inList = text.rfind("list:", 0) == 0;
            text.replace(0, inList ? 4 : 5, inList ? list : names);
            const std::string otherName = inList ? "names names" : "list lists";
            text.replace(text.find(otherName), otherName.find(' '), inList ? names : list);
            expected.push_back(text);
        }
        TestSupport::CLogCapture log;
        CheckListPairing(list, names);
        CheckListPairing(list, names);
        EXPECT_EQ(log.Failures(), expected) << i;
    }
    TestSupport::CLogCapture log;
    CheckListPairing(dir.Path("list1.txt"), dir.Path("missing.txt"));
    CheckListPairing(dir.Path("missing.txt"), dir.Path("names1.txt"));
    EXPECT_TRUE(log.Failures().empty()) << "unreadable lists are their loaders' to name";
}

} // namespace

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A "dornpack" archive holding one member.
std::string OneMemberArchive(const std::string& name, const std::string& data) {
    std::string archive = "dornpack";
    auto u32 = [&archive](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) archive += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    u32(1);
    std::string field = name;
    field.resize(32, '\0');
    archive += field;
    u32(8 + 4 + 40);
    u32(static_cast<std::uint32_t>(data.size()));
    return archive + data;
}

struct SCounts {
    int music = 0, musicNames = 0, sharedMusicNames = 0, effects = 0, effectNames = 0;
    bool operator==(const SCounts&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const SCounts& c) {
        return out << c.music << " music, " << c.musicNames << " and " << c.sharedMusicNames
                   << " music names, " << c.effects << " effects, " << c.effectNames
                   << " effect names";
    }
};

int EntryCount(Tamberlo::CResourceCache& cache) {
    int n = 0;
    Tamberlo::ResourceEntryPtr entry;
    while (cache.FindEntry(n, entry) == 0) ++n;
    return n;
}

// The start-up's list loading in the tree the launch folder holds: what it said and read.
SCounts LoadTheLists(std::vector<std::string>& said) {
    ArcBolt::Game::GetBgmNameMap().Clear();
    ArcBolt::Game::GetSeNameMap().Clear();
    Brim::Movie::InitConfigTable();
    Brim::Movie::LoadConfig("data1/config.xml");
    ArcBolt::Game::CBgmList music;
    Tamberlo::CSoundCache effects;
    TestSupport::CLogCapture log;
    ArcBolt::Game::LoadSoundLists(music, effects);
    said = log.Failures();
    SCounts counts{EntryCount(music), music.GetNameMap().GetCount(),
                   ArcBolt::Game::GetBgmNameMap().GetCount(), EntryCount(effects),
                   ArcBolt::Game::GetSeNameMap().GetCount()};
    ArcBolt::Game::GetBgmNameMap().Clear();
    ArcBolt::Game::GetSeNameMap().Clear();
    return counts;
}

struct SList {
    const char* id;
    const char* file;     // as the demo's config index names it
    const char* what;     // what no longer plays
    int SCounts::*counts[2]; // what it fills (the second may be null)
};
const SList kLists[] = {
    {"BGM", "data1/sound/bgm.txt", "music", {&SCounts::music, nullptr}},
    {"BGM_ID", "data1/sound/bgm_id.txt", "music",
     {&SCounts::musicNames, &SCounts::sharedMusicNames}},
    {"SE", "data1/sound/se.txt", "effect", {&SCounts::effects, nullptr}},
    {"SE_ID", "data1/sound/se_id.txt", "effect", {&SCounts::effectNames, nullptr}},
};

enum class EFault { kMissing, kWrongName, kFolder, kUnreadable };

// Breaks the list in the tree as the fault says; answers the file the config then names, or
// empty (with why) when the fault cannot be made here.
std::string Break(const TestSupport::CDemoTreeCopy& tree, const SList& list, EFault fault,
                  std::string& why) {
    const std::string path = tree.Path(list.file);
    switch (fault) {
    case EFault::kMissing:
        fs::remove(path);
        return list.file;
    case EFault::kWrongName: {
        const std::string config = tree.Path("data1/config.xml");
        std::string text = ReadText(config);
        const std::string given = "\"" + std::string(list.file) + "\"";
        const std::size_t at = text.find(given);
        if (at == std::string::npos) return {};
        std::string wrong = list.file;
        wrong.replace(wrong.rfind(".txt"), 4, ".text");
        text.replace(at, given.size(), "\"" + wrong + "\"");
        WriteText(config, text);
        return wrong;
    }
    case EFault::kFolder:
        fs::remove(path);
        fs::create_directory(path);
        WriteText(path + "/a.wav", "");
        return list.file;
    case EFault::kUnreadable:
        if (geteuid() != 0) {
            fs::permissions(path, fs::perms::none);
        } else {
            // Root reads past a file's mode bits; a write-only control file of the kernel's
            // refuses even root. The list is a link to it.
            fs::remove(path);
            fs::create_symlink("/proc/sys/vm/drop_caches", path);
        }
        if (const int fd = ::open(path.c_str(), O_RDONLY); fd >= 0 || errno != EACCES) {
            if (fd >= 0) ::close(fd);
            why = "no file refuses reading here (root, without /proc/sys/vm/drop_caches)";
            return {};
        }
        return list.file;
    }
    return {};
}

const char* FaultName(EFault fault) {
    switch (fault) {
    case EFault::kMissing: return "missing";
    case EFault::kWrongName: return "wrong name";
    case EFault::kFolder: return "a folder";
    case EFault::kUnreadable: return "unreadable";
    }
    return "";
}

// Each of the four lists the config index names, broken so: named once (the music names are
// read twice) with its id and the reason; the other lists read as before.
void ExpectNamedOnce(EFault fault, const char* reason) {
    SCounts intact;
    {
        TestSupport::CDemoTreeCopy tree;
        ASSERT_TRUE(tree.IsValid());
        std::vector<std::string> said;
        intact = LoadTheLists(said);
        EXPECT_TRUE(said.empty()) << said.front();
        ASSERT_GT(intact.music * intact.musicNames * intact.effects * intact.effectNames, 0);
    }
    for (const SList& list : kLists) {
        SCOPED_TRACE(std::string(list.id) + ", " + FaultName(fault));
        TestSupport::CDemoTreeCopy tree;
        ASSERT_TRUE(tree.IsValid());
        std::string why;
        const std::string named = Break(tree, list, fault, why);
        if (named.empty()) {
            ASSERT_FALSE(why.empty());
            GTEST_SKIP() << why;
        }
        std::vector<std::string> said;
        const SCounts counts = LoadTheLists(said);
        EXPECT_EQ(said, std::vector<std::string>{named + " (config id \"" + list.id +
                                                 "\"): cannot be read (" + reason + "), so no " +
                                                 list.what + " plays"});
        SCounts expected = intact;
        for (int SCounts::*filled : list.counts)
            if (filled) expected.*filled = 0;
        EXPECT_EQ(counts, expected);
    }
}

TEST(StartUpLists, AMissingListIsNamedOnceWithItsConfigId) {
    ExpectNamedOnce(EFault::kMissing, "not found");
}

TEST(StartUpLists, AListTheConfigMisnamesIsNamedOnceWithItsConfigId) {
    ExpectNamedOnce(EFault::kWrongName, "not found");
}

TEST(StartUpLists, AFolderInTheListsPlaceIsNamedAsAFolder) {
    ExpectNamedOnce(EFault::kFolder, "a folder, not a file");
}

TEST(StartUpLists, AListThatRefusesReadingIsNamedWithTheSystemsReason) {
    ExpectNamedOnce(EFault::kUnreadable, std::strerror(EACCES));
}

// Lists that read keep reading as before and say nothing: one packed in its folder's archive
// (also beside a folder of its name), and an empty effect list keeps its pairing line.
TEST(StartUpLists, ListsThatReadSayNothingNew) {
    SCounts intact;
    {
        TestSupport::CDemoTreeCopy tree;
        ASSERT_TRUE(tree.IsValid());
        std::vector<std::string> said;
        intact = LoadTheLists(said);
    }
    for (const SList& list : kLists) {
        for (const bool folderBeside : {false, true}) {
            SCOPED_TRACE(std::string(list.id) + (folderBeside ? ", a folder beside" : ""));
            TestSupport::CDemoTreeCopy tree;
            ASSERT_TRUE(tree.IsValid());
            const std::string path = tree.Path(list.file);
            const std::string name = fs::path(path).filename().string();
            WriteText(tree.Path("data1/sound.dat"), OneMemberArchive(name, ReadText(path)));
            fs::remove(path);
            if (folderBeside) fs::create_directory(path);
            std::vector<std::string> said;
            EXPECT_EQ(LoadTheLists(said), intact);
            EXPECT_TRUE(said.empty()) << said.front();
        }
    }
    TestSupport::CDemoTreeCopy tree;
    ASSERT_TRUE(tree.IsValid());
    WriteText(tree.Path("data1/sound/se.txt"), "");
    std::vector<std::string> said;
    LoadTheLists(said);
    EXPECT_EQ(said, std::vector<std::string>{"data1/sound/se_id.txt:1: \"OK\" names no file: "
                                             "data1/sound/se.txt lists 0 for its 5 names (the "
                                             "two pair by line)"});
}

} // namespace
