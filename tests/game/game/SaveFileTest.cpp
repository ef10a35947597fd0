#include "game/game/SaveFile.h"
#include "engine/base/File.h"
#include "platform/DebugOutput.h"
#include "platform/EndRequest.h"
#include "platform/FileSystem.h"
#include "support/BuildPaths.h"
#include "support/LogCapture.h"
#include "support/SaveImage.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <filesystem>
#include <string>
#include <vector>

using ArcBolt::Game::CSaveData;
using ArcBolt::Game::CSaveFile;
using TestSupport::SaveImage;
using TestSupport::SSaveFields;

namespace {

std::int32_t Rank(int e) {
    return 500 + e;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

class SaveFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.IsValid()); }
    std::string Path() const { return m_dir.Path("arcbolt.sav"); }

    CTempDir m_dir;
};

TEST_F(SaveFile, FirstStartWritesTheDefaultsAndReadsThemBack) {
    TestSupport::CLogCapture log;
    CSaveFile file(Path());
    CSaveData data;
    file.Load(data);
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage());
    EXPECT_EQ(data.ToBytes().size(), 1229u);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_FALSE(Exists(Path() + ".bak"));
}

// A killed write's temporary file, a minute old, goes; the player's own files stay.
TEST_F(SaveFile, StartRemovesTheTemporariesOfKilledWrites) {
    const std::string leftover = "arcbolt.sav." + std::string(Platform::kWriteTempMark) + "q3Zx9A";
    m_dir.Write(leftover, "half");
    struct timespec times[2] = {};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &times[0]), 0);
    times[0].tv_sec -= Platform::kWriteLeftoverAgeSeconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, m_dir.Path(leftover).c_str(), times, 0), 0);
    const char* kept[] = {"arcbolt.sav.bak", "arcbolt.sav.backup", "arcbolt.sav.before",
                          "arcbolt.sav.old123"};
    for (const char* name : kept) m_dir.Write(name, "kept");
    CSaveFile file(Path());
    CSaveData data;
    file.Load(data);
    EXPECT_FALSE(Exists(m_dir.Path(leftover)));
    for (const char* name : kept) EXPECT_EQ(m_dir.Read(name), "kept") << name;
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage());
}

TEST_F(SaveFile, AGoodFileIsReadAndLeftAlone) {
    SSaveFields f{.fullScreen = 0, .music = 20};
    const std::string image = SaveImage(f, Rank);
    m_dir.Write("arcbolt.sav", image);
    CSaveFile file(Path());
    CSaveData data;
    file.Load(data);
    EXPECT_EQ(data.musicLevel, 20);
    EXPECT_EQ(data.ranking.GetEntry(0, 3).fields[0], 503);
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), image);
    data.fullScreen = true;
    EXPECT_EQ(file.Write(data), 0);
    f.fullScreen = 1;
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage(f, Rank)) << "the ranking is kept";
}

TEST_F(SaveFile, BadFilesAreKeptAsBackupAndTheDefaultsUsed) {
    SSaveFields wrongWord{.reserved = 7};
    const std::string full = SaveImage({}, Rank);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"1228 bytes", full.substr(0, 1228)},
        {"reserved word 7", SaveImage(wrongWord, Rank)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_dir.Write("arcbolt.sav", c.bytes);
        ::unlink((Path() + ".bak").c_str());
        TestSupport::CLogCapture log;
        CSaveFile file(Path());
        CSaveData data;
        file.Load(data);
        EXPECT_EQ(data.ToBytes(), CSaveData().ToBytes()) << "defaults";
        EXPECT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(m_dir.Read("arcbolt.sav.bak"), c.bytes) << "the bad file is kept";
        EXPECT_FALSE(Exists(Path()));
        EXPECT_EQ(file.Write(data), 0);
        EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage());
        EXPECT_EQ(m_dir.Read("arcbolt.sav.bak"), c.bytes);
    }
}

// A ranking entry's field in a save image: entry e (0..29), field f (0..9).
void PutField(std::string& image, int e, int f, std::int32_t v) {
    std::string bytes;
    TestSupport::PutInt32(bytes, v);
    image.replace(static_cast<std::size_t>(29 + (e * 10 + f) * 4), 4, bytes);
}

// A hand-edited file: what the game can write of it is read (settings put in range, ranking
// entries the game never writes dropped, each difficulty's ten in time order), the file is
// named once and kept as ".bak", and the save holds what was read at once.
TEST_F(SaveFile, HandEditedValuesAreLeftOutAndTheFileKeptAside) {
    const std::string good = SaveImage({}, Rank); // times 500..529, in order
    std::string ff = std::string("\x01\0\0\0", 4) + std::string(1225, '\xFF');
    // Entry 13 (the fourth of the second ten) bad among good ones.
    std::string oneBad = good;
    PutField(oneBad, 13, 0, -5);
    std::string oneBadAfter = good;
    for (int e = 13; e < 19; ++e) PutField(oneBadAfter, e, 0, Rank(e + 1));
    PutField(oneBadAfter, 19, 0, 359999);
    // Each of the third ten's first seven entries outside what the game writes in one field.
    std::string fields = good;
    const struct {
        int field;
        std::int32_t value;
    } outside[] = {{0, 360000}, {5, 13}, {4, 0}, {4, 31}, {6, 1969}, {6, 10000}, {8, 77}};
    for (int i = 0; i < 7; ++i) PutField(fields, 20 + i, outside[i].field, outside[i].value);
    PutField(fields, 21, 4, 29); // with month 13
    PutField(fields, 23, 5, 6);  // 31 June
    std::string fieldsAfter = good;
    for (int e = 20; e < 23; ++e) PutField(fieldsAfter, e, 0, Rank(e + 7));
    for (int e = 23; e < 30; ++e) PutField(fieldsAfter, e, 0, 359999);
    // The first ten in reverse order; nothing dropped.
    std::string reversed = good;
    std::string sorted = good;
    for (int e = 0; e < 10; ++e) PutField(reversed, e, 0, Rank(9 - e));
    // The settings alone (the full-screen byte 2 too).
    const SSaveFields wild{.fullScreen = 2, .bpp = 24, .attack = 99, .jump = 2, .music = 150,
                           .se = -3};
    const struct {
        const char* what;
        std::string bytes;
        std::string after; // the save at once
        const char* said;  // in the line
    } cases[] = {
        {"0xFF after the first word", ff, SaveImage({.music = 0, .se = 0}),
         "範囲外の設定: 直しました、除いた順位の記録: 30 件"},
        {"one bad entry among good ones", oneBad, oneBadAfter, "設定: なし、除いた順位の記録: 1 件"},
        {"fields outside what the game writes", fields, fieldsAfter, "除いた順位の記録: 7 件"},
        {"a ten out of order", reversed, sorted, "除いた順位の記録: 0 件"},
        {"settings out of range", SaveImage(wild, Rank), SaveImage({.music = 100, .se = 0}, Rank),
         "範囲外の設定: 直しました、除いた順位の記録: 0 件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        ASSERT_TRUE(dir.IsValid());
        dir.Write("arcbolt.sav", c.bytes);
        TestSupport::CLogCapture log;
        CSaveFile file(dir.Path("arcbolt.sav"));
        CSaveData data;
        file.Load(data);
        const std::vector<std::uint8_t> read = data.ToBytes();
        EXPECT_EQ(std::string(read.begin(), read.end()), c.after);
        EXPECT_EQ(dir.Read("arcbolt.sav"), c.after) << "what was read, written at once";
        EXPECT_EQ(dir.Read("arcbolt.sav.bak"), c.bytes) << "the file as it was";
        const auto messages = log.Messages();
        ASSERT_EQ(messages.size(), 1u);
        const std::string line = ConvertCp932ToUtf8(messages[0]);
        EXPECT_NE(line.find(dir.Path("arcbolt.sav")), std::string::npos) << line;
        EXPECT_NE(line.find(ConvertCp932ToUtf8(c.said)), std::string::npos) << line;
        for (int g = 0; g < 3; ++g)
            for (int i = 0; i < 10; ++i) {
                const auto& entry = data.ranking.GetEntry(g, i);
                EXPECT_TRUE(entry.IsWritable()) << g << " " << i;
                if (i > 0) {
                    EXPECT_LE(data.ranking.GetEntry(g, i - 1).fields[0], entry.fields[0]);
                }
            }
        // The next start reads it as the game wrote it.
        TestSupport::CLogCapture again;
        CSaveData next;
        CSaveFile(dir.Path("arcbolt.sav")).Load(next);
        EXPECT_TRUE(again.Messages().empty());
        EXPECT_EQ(next.ToBytes(), data.ToBytes());
    }
}

// Cut short, the same bytes are a bad file: the defaults, the file kept aside.
TEST_F(SaveFile, AHandEditedFileCutShortIsABadFile) {
    const std::string cut = std::string("\x01\0\0\0", 4) + std::string(600, '\xFF');
    m_dir.Write("arcbolt.sav", cut);
    TestSupport::CLogCapture log;
    CSaveFile file(Path());
    CSaveData data;
    file.Load(data);
    EXPECT_EQ(data.ToBytes(), CSaveData().ToBytes());
    EXPECT_EQ(m_dir.Read("arcbolt.sav.bak"), cut);
    EXPECT_FALSE(Exists(Path()));
    EXPECT_EQ(log.Messages().size(), 1u);
}

// What the game writes, entries it entered (a leap day too) and defaults, reads as it is.
TEST_F(SaveFile, EntriesTheGameEnteredReadAsTheyAre) {
    CSaveData save;
    ASSERT_EQ(save.ranking.Insert(0, 0, 29, 2, 2024), 0);
    ASSERT_EQ(save.ranking.Insert(0, 359998, 31, 12, 9999), 1);
    ASSERT_EQ(save.ranking.Insert(2, 4321, 1, 1, 1970), 0);
    const std::vector<std::uint8_t> image = save.ToBytes();
    m_dir.Write("arcbolt.sav", std::string(image.begin(), image.end()));
    TestSupport::CLogCapture log;
    CSaveFile file(Path());
    CSaveData data;
    EXPECT_EQ(file.Read(data), CSaveFile::READ_OK);
    file.Load(data);
    EXPECT_EQ(data.ToBytes(), image);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_FALSE(Exists(Path() + ".bak"));
}

// A hand-edited file that cannot be moved aside: its readable values are used and the file is
// never written over.
TEST_F(SaveFile, AHandEditedFileThatCannotBeMovedIsNeverWrittenOver) {
    std::string image = SaveImage({}, Rank);
    PutField(image, 0, 0, -1);
    m_dir.Write("arcbolt.sav", image);
    m_dir.Write("arcbolt.sav.bak/busy", "x");
    TestSupport::CLogCapture log;
    CSaveFile file(Path());
    CSaveData data;
    file.Load(data);
    EXPECT_FALSE(file.IsWritable());
    EXPECT_EQ(data.ranking.GetEntry(0, 0).fields[0], Rank(1));
    EXPECT_EQ(file.Write(data), -1);
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), image);
    EXPECT_EQ(log.Messages().size(), 3u) << "hand-edited, not moved, not written";
}

// Something that is not a readable file at the path: moved aside whole, not written over.
TEST_F(SaveFile, AnUnreadableFileIsMovedAsideNotOverwritten) {
    ASSERT_EQ(::mkdir(Path().c_str(), 0755), 0);
    m_dir.Write("arcbolt.sav/inside", "kept");
    TestSupport::CLogCapture log;
    CSaveFile file(Path());
    CSaveData probe;
    EXPECT_EQ(file.Read(probe), CSaveFile::READ_UNREADABLE);
    CSaveData data;
    file.Load(data);
    EXPECT_EQ(data.ToBytes(), CSaveData().ToBytes());
    EXPECT_EQ(m_dir.Read("arcbolt.sav.bak/inside"), "kept");
    EXPECT_EQ(file.Write(data), 0);
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage());
}

TEST_F(SaveFile, ABadFileThatCannotBeMovedIsNeverWrittenOver) {
    m_dir.Write("arcbolt.sav", "short");
    m_dir.Write("arcbolt.sav.bak/busy", "x"); // a full folder: the rename fails
    TestSupport::CLogCapture log;
    CSaveFile file(Path());
    CSaveData data;
    file.Load(data);
    EXPECT_FALSE(file.IsWritable());
    EXPECT_EQ(data.ToBytes(), CSaveData().ToBytes());
    EXPECT_EQ(file.Write(data), -1);
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), "short");
    EXPECT_EQ(log.Messages().size(), 3u) << "bad, not moved, not written";
}

// A game whose end never comes (its thread stuck) after a change: the end's backstop writes the
// image the save kept, and nothing over a bad file that could not be moved aside; that end
// lost the change and says so in its status. Each in a program of its own (the backstop ends
// it), both at once: a child forked from here would start with what this process's earlier
// tests kept or dropped.
TEST(SaveFileKept, TheStuckEndWritesTheKeptChangeButNeverOverABadFile) {
    const struct {
        const char* name;
        std::string file;   // before the start
        bool fullBackup;    // a full folder where the bad file would go: it cannot move
        std::string after;  // the file at the end
        int exitCode;       // 128 + the signal when ended by the request's signal
    } cases[] = {
        {"a good save", SaveImage({}, Rank), false, SaveImage({.music = 30}, Rank),
         128 + SIGTERM},
        {"a bad file that cannot be moved aside", "short", true, "short",
         Platform::kFileNotWrittenStatus},
    };
    constexpr std::size_t kCount = std::size(cases);
    CTempDir dirs[kCount];
    pid_t pids[kCount];
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_TRUE(dirs[i].IsValid());
        dirs[i].Write("arcbolt.sav", cases[i].file);
        if (cases[i].fullBackup) dirs[i].Write("arcbolt.sav.bak/busy", "x");
        pids[i] = TestSupport::StartProcess(
            {TestSupport::BinaryDir() + "/tests/stuckend", dirs[i].Path("arcbolt.sav")}, {},
            dirs[i].Path("log"));
        ASSERT_GT(pids[i], 0);
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        int code = -1;
        ASSERT_TRUE(TestSupport::WaitProcess(pids[i], 120000, &code));
        EXPECT_EQ(code, cases[i].exitCode) << TestSupport::ReadFileText(dirs[i].Path("log"));
        EXPECT_TRUE(dirs[i].Read("arcbolt.sav") == cases[i].after);
    }
}

TEST(SaveFileReadOnly, AFolderThatTakesNoFilesRunsOnTheDefaults) {
    // /proc takes no new files, whoever runs the test.
    TestSupport::CLogCapture log;
    CSaveFile file("/proc/arcbolt.sav");
    CSaveData data;
    data.musicLevel = 40;
    file.Load(data);
    EXPECT_EQ(data.musicLevel, 40) << "what it had";
    EXPECT_NE(file.Write(data), 0);
    // The same failure of the second write is not told again.
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_FALSE(Exists("/proc/arcbolt.sav"));
}

// A failed write says what failed in words, once for the same failure, with the path as the
// file system has it (UTF-8 here, never read as Shift-JIS).
TEST_F(SaveFile, AFailedWriteGivesTheSystemsReasonOnce) {
    // "データ 木" in UTF-8.
    const std::string folder = m_dir.Path("\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF \xE6\x9C\xA8");
    struct {
        const char* what;
        std::string path;
        int error;
    } cases[] = {
        {"a missing folder", folder + "/none/arcbolt.sav", ENOENT},
        {"a folder in the file's place", folder + "/arcbolt.sav", EISDIR},
    };
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/arcbolt.sav").c_str(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::CLogCapture log;
        CSaveFile file(c.path);
        CSaveData data;
        EXPECT_NE(file.Write(data), 0);
        EXPECT_NE(file.Write(data), 0);
        const auto messages = log.Messages();
        ASSERT_FALSE(messages.empty());
        const std::string shown = ConvertCp932ToUtf8(messages[0]);
        EXPECT_NE(shown.find(c.path + " "), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::strerror(c.error)), std::string::npos) << shown;
        EXPECT_EQ(messages.size(), 1u);
    }
}

TEST_F(SaveFile, ALinkedSaveIsWrittenWhereTheLinkLeads) {
    m_dir.Write("elsewhere/arcbolt.sav", SaveImage());
    ASSERT_EQ(::symlink("elsewhere/arcbolt.sav", Path().c_str()), 0);
    CSaveFile file(Path());
    CSaveData data;
    file.Load(data);
    data.musicLevel = 40;
    ASSERT_EQ(file.Write(data), 0);
    struct stat st;
    ASSERT_EQ(::lstat(Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    CSaveData back;
    ASSERT_EQ(CSaveFile(m_dir.Path("elsewhere/arcbolt.sav")).Read(back), CSaveFile::READ_OK);
    EXPECT_EQ(back.musicLevel, 40);
}

// A link to a save not made yet: the first start makes it where the link leads.
TEST_F(SaveFile, ALinkToNoFileYetGetsTheFirstSave) {
    ASSERT_TRUE(std::filesystem::create_directories(m_dir.Path("elsewhere")));
    ASSERT_EQ(::symlink("elsewhere/arcbolt.sav", Path().c_str()), 0);
    TestSupport::CLogCapture log;
    CSaveFile file(Path());
    CSaveData data;
    file.Load(data);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_TRUE(file.IsWritable());
    EXPECT_EQ(m_dir.Read("elsewhere/arcbolt.sav"), SaveImage());
    struct stat st;
    ASSERT_EQ(::lstat(Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(Exists(Path() + ".bak"));
}

// A save named in another case (as a FAT stick or a Windows copy names it) is the save: read,
// written and moved aside under its own name; no other file is made or written over.
TEST_F(SaveFile, ASaveNamedInAnotherCaseIsTheSave) {
    SSaveFields mine{.music = 40};
    const std::string image = SaveImage(mine, Rank);
    const struct {
        const char* what;
        std::string bytes;
        bool good;
    } cases[] = {
        {"good", image, true},
        {"damaged", image.substr(0, 100), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        ASSERT_TRUE(dir.IsValid());
        dir.Write("ARCBOLT.SAV", c.bytes);
        TestSupport::CLogCapture log;
        CSaveFile file(dir.Path("arcbolt.sav"));
        CSaveData data;
        file.Load(data);
        EXPECT_FALSE(Exists(dir.Path("arcbolt.sav")));
        EXPECT_EQ(data.musicLevel, c.good ? 40 : 80);
        if (c.good) {
            EXPECT_TRUE(log.Messages().empty());
            EXPECT_EQ(dir.Read("ARCBOLT.SAV"), image) << "read, not replaced";
        } else {
            EXPECT_EQ(log.Messages().size(), 1u);
            EXPECT_EQ(dir.Read("ARCBOLT.SAV.bak"), c.bytes) << "moved aside";
        }
        data.seLevel = 20;
        ASSERT_EQ(file.Write(data), 0);
        CSaveData back;
        ASSERT_EQ(CSaveFile(dir.Path("ARCBOLT.SAV")).Read(back), CSaveFile::READ_OK);
        EXPECT_EQ(back.musicLevel, c.good ? 40 : 80);
        EXPECT_EQ(back.seLevel, 20);
        EXPECT_FALSE(Exists(dir.Path("arcbolt.sav")));
    }
}

// A link with the exact name that leads to no file yet gets the save; a file named in
// another case beside it is not the game's to write over.
TEST_F(SaveFile, ALinkToNoFileYetWinsOverAnotherCase) {
    const std::string theirs = SaveImage({.music = 40}, Rank);
    m_dir.Write("ARCBOLT.SAV", theirs);
    ASSERT_TRUE(std::filesystem::create_directories(m_dir.Path("elsewhere")));
    ASSERT_EQ(::symlink("elsewhere/arcbolt.sav", Path().c_str()), 0);
    CSaveFile file(Path());
    CSaveData data;
    file.Load(data);
    EXPECT_EQ(data.musicLevel, 80);
    EXPECT_EQ(m_dir.Read("elsewhere/arcbolt.sav"), SaveImage());
    data.musicLevel = 10;
    ASSERT_EQ(file.Write(data), 0);
    EXPECT_EQ(m_dir.Read("ARCBOLT.SAV"), theirs);
}

// A damaged save behind a link: the file it leads to is moved aside beside itself, the link
// stays, and the next save goes where it leads.
TEST_F(SaveFile, ADamagedSaveBehindALinkIsMovedAsideWhereItLies) {
    m_dir.Write("elsewhere/arcbolt.sav", "short");
    ASSERT_EQ(::symlink("elsewhere/arcbolt.sav", Path().c_str()), 0);
    TestSupport::CLogCapture log;
    CSaveFile file(Path());
    CSaveData data;
    file.Load(data);
    EXPECT_TRUE(file.IsWritable());
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(m_dir.Read("elsewhere/arcbolt.sav.bak"), "short");
    EXPECT_FALSE(Exists(Path() + ".bak"));
    data.musicLevel = 40;
    ASSERT_EQ(file.Write(data), 0);
    struct stat st;
    ASSERT_EQ(::lstat(Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    CSaveData back;
    ASSERT_EQ(CSaveFile(m_dir.Path("elsewhere/arcbolt.sav")).Read(back), CSaveFile::READ_OK);
    EXPECT_EQ(back.musicLevel, 40);
}

TEST(SaveFileName, IsMadeFullFromTheLaunchDirectory) {
    CSaveFile file;
    EXPECT_EQ(file.GetPath(), Tamberlo::CFile::MakeFullName("arcbolt.sav"));
}

} // namespace
