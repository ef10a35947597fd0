#include "game/game/SaveFile.h"
#include "engine/base/File.h"
#include "platform/DebugOutput.h"
#include "platform/EndRequest.h"
#include "platform/FileSystem.h"
#include "support/LogCapture.h"
#include "support/SaveImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <filesystem>
#include <string>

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

TEST_F(SaveFile, CorruptFieldsAreReadAndTheRankingKept) {
    SSaveFields f{.fullScreen = 9, .bpp = 24, .attack = 99, .jump = 2, .music = 150, .se = -3};
    const std::string image = SaveImage(f, Rank);
    m_dir.Write("arcbolt.sav", image);
    CSaveFile file(Path());
    CSaveData data;
    file.Load(data);
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), image) << "read, not replaced";
    EXPECT_TRUE(data.fullScreen);
    EXPECT_TRUE(data.Sanitize(10));
    EXPECT_EQ(file.Write(data), 0);
    SSaveFields fixed{.music = 100, .se = 0};
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage(fixed, Rank));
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
// lost the change and says so in its status. Each in a child process of its own (the backstop
// ends it), both at once.
TEST(SaveFileKept, TheStuckEndWritesTheKeptChangeButNeverOverABadFile) {
    const struct {
        const char* name;
        std::string file;   // before the start
        bool fullBackup;    // a full folder where the bad file would go: it cannot move
        std::string after;  // the file at the end
        int exitCode;       // -1: ended by the request's signal
    } cases[] = {
        {"a good save", SaveImage({}, Rank), false, SaveImage({.music = 30}, Rank), -1},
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
        pids[i] = fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null < 0 || ::dup2(null, STDERR_FILENO) < 0) _exit(3);
            Platform::WatchEndRequests();
            CSaveFile file(dirs[i].Path("arcbolt.sav"));
            CSaveData data;
            file.Load(data);
            data.musicLevel = 30;
            file.Keep(data);
            Platform::RequestEnd(SIGTERM);
            for (;;) pause();
        }
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        int status = 0;
        ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
        if (cases[i].exitCode < 0)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == cases[i].exitCode) << status;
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
