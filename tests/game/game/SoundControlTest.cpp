#include "game/game/SoundControl.h"

#include "engine/sound/SoundCache.h"
#include "framework/definition/ConfigTable.h"
#include "game/game/BgmList.h"
#include "support/BrokenSoundList.h"
#include "support/DemoTreeCopy.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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

// What each list fills.
int SCounts::*const kFilled[][2] = {{&SCounts::music, nullptr},
                                    {&SCounts::musicNames, &SCounts::sharedMusicNames},
                                    {&SCounts::effects, nullptr},
                                    {&SCounts::effectNames, nullptr}};

// Each of the four lists the config index names, broken so: named once (the music names are
// read twice) with its id and the reason; the other lists read as before.
void ExpectNamedOnce(TestSupport::EListFault fault) {
    SCounts intact;
    {
        TestSupport::CDemoTreeCopy tree;
        ASSERT_TRUE(tree.IsValid());
        std::vector<std::string> said;
        intact = LoadTheLists(said);
        EXPECT_TRUE(said.empty()) << said.front();
        ASSERT_GT(intact.music * intact.musicNames * intact.effects * intact.effectNames, 0);
    }
    for (std::size_t i = 0; i < std::size(TestSupport::kSoundLists); ++i) {
        const TestSupport::SSoundList& list = TestSupport::kSoundLists[i];
        SCOPED_TRACE(std::string(list.id) + ", " + TestSupport::ListFaultName(fault));
        TestSupport::CDemoTreeCopy tree;
        ASSERT_TRUE(tree.IsValid());
        std::string why;
        const std::string root = fs::path(tree.Path("data1")).parent_path().string();
        const std::string named = TestSupport::BreakSoundList(root, list, fault, why);
        if (named.empty()) {
            ASSERT_FALSE(why.empty());
            GTEST_SKIP() << why;
        }
        std::vector<std::string> said;
        const SCounts counts = LoadTheLists(said);
        EXPECT_EQ(said,
                  std::vector<std::string>{TestSupport::UnreadableListLine(list, named, fault)});
        SCounts expected = intact;
        for (int SCounts::*filled : kFilled[i])
            if (filled) expected.*filled = 0;
        EXPECT_EQ(counts, expected);
    }
}

TEST(StartUpLists, AMissingListIsNamedOnceWithItsConfigId) {
    ExpectNamedOnce(TestSupport::EListFault::kMissing);
}

TEST(StartUpLists, AListTheConfigMisnamesIsNamedOnceWithItsConfigId) {
    ExpectNamedOnce(TestSupport::EListFault::kWrongName);
}

TEST(StartUpLists, AFolderInTheListsPlaceIsNamedAsAFolder) {
    ExpectNamedOnce(TestSupport::EListFault::kFolder);
}

TEST(StartUpLists, AListThatRefusesReadingIsNamedWithTheSystemsReason) {
    ExpectNamedOnce(TestSupport::EListFault::kUnreadable);
}

// The file layer matches names regardless of case: a list the index names in capitals is
// described as what stands under its name, as for the right case.
TEST(StartUpLists, AListNamedInAnotherCaseThatRefusesReadingIsNamedWithTheSystemsReason) {
    ExpectNamedOnce(TestSupport::EListFault::kWrongCaseUnreadable);
}

TEST(StartUpLists, AFolderNamedInAnotherCaseIsNamedAsAFolder) {
    ExpectNamedOnce(TestSupport::EListFault::kWrongCaseFolder);
}

// A list saved as UTF-16 (either byte order, with a mark or without) is named once in one line
// with the hint definition files and scripts get, and read as no list: nothing else is said of
// it (no pairing line with its name cut at a NUL byte).
TEST(StartUpLists, AListSavedAsUtf16IsNamedOnceWithTheHint) {
    for (const TestSupport::EListFault fault : TestSupport::kUtf16Faults) ExpectNamedOnce(fault);
}

// Lists in UTF-8 (the demo's are ASCII) with a byte-order mark or without, with CR LF or LF
// line ends, read as the demo's own and say nothing.
TEST(StartUpLists, ListsInUtf8ReadAsBefore) {
    SCounts intact;
    {
        TestSupport::CDemoTreeCopy tree;
        ASSERT_TRUE(tree.IsValid());
        std::vector<std::string> said;
        intact = LoadTheLists(said);
    }
    for (const bool marked : {false, true}) {
        for (const bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(marked ? "with a mark" : "without a mark") +
                         (crlf ? ", CR LF" : ", LF"));
            TestSupport::CDemoTreeCopy tree;
            ASSERT_TRUE(tree.IsValid());
            for (const TestSupport::SSoundList& list : TestSupport::kSoundLists) {
                const std::string path = tree.Path(list.file);
                std::string text = marked ? "\xEF\xBB\xBF" : "";
                for (const char c : ReadText(path)) {
                    if (c == '\r') continue;
                    if (c == '\n' && crlf) text += '\r';
                    text += c;
                }
                WriteText(path, text);
            }
            std::vector<std::string> said;
            EXPECT_EQ(LoadTheLists(said), intact);
            EXPECT_TRUE(said.empty()) << said.front();
        }
    }
}

// A list line holding an absolute name (a path copied from a file manager) is named once at
// start-up with the list, its line and the name as written, in the effect list and the music
// list alike; the entry stays as read.
TEST(StartUpLists, AnAbsoluteNameInAListIsNamedWithItsListAndLine) {
    for (const char* file : {"data1/sound/se.txt", "data1/sound/bgm.txt"}) {
        for (const char* name : {"C:\\Users\\me\\Desktop\\roll.wav", "/home/me/roll.wav"}) {
            SCOPED_TRACE(std::string(file) + ", " + name);
            TestSupport::CDemoTreeCopy tree;
            ASSERT_TRUE(tree.IsValid());
            std::string text = ReadText(tree.Path(file));
            const std::size_t second = text.find('\n') + 1;
            text.replace(second, text.find('\r', second) - second, name);
            WriteText(tree.Path(file), text);
            std::vector<std::string> said;
            LoadTheLists(said);
            EXPECT_EQ(said, std::vector<std::string>{
                                std::string(file) + ":2: \"" + name +
                                "\" is an absolute name, where a list names its files from the "
                                "game's folder (\"data1\\sound\\a.wav\")"});
        }
    }
}

// A name that holds a NUL byte (or another control byte) is shown with it written "\x00": the
// pairing line is not cut there.
TEST(StartUpLists, ANameHoldingANulByteIsShownWhole) {
    TestSupport::CDemoTreeCopy tree;
    ASSERT_TRUE(tree.IsValid());
    WriteText(tree.Path("data1/sound/se_id.txt"),
              ReadText(tree.Path("data1/sound/se_id.txt")) + std::string("RO\0LL\tX\r\n", 9));
    std::vector<std::string> said;
    LoadTheLists(said);
    EXPECT_EQ(said, std::vector<std::string>{
                        "data1/sound/se_id.txt:6: \"RO\\x00LL\\x09X\" names no file: "
                        "data1/sound/se.txt lists 5 for its 6 names (the two pair by line)"});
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
    for (const TestSupport::SSoundList& list : TestSupport::kSoundLists) {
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
