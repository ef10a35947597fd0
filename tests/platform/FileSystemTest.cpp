#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include "support/OtherUser.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.IsValid()); }
    void Put(const std::string& rel, const std::string& bytes) { m_dir.Write(rel, bytes); }
    std::string Get(const std::string& rel) { return m_dir.Read(rel); }

    CTempDir m_dir;
    const std::string m_root = m_dir.Path("");
};

TEST(FileSystemText, SlashesAndCaseSkipDoubleByteCharacters) {
    EXPECT_EQ(Platform::ToSlashes("a\\b\\\x95\x5C\\c"), "a/b/\x95\x5C/c");
    EXPECT_EQ(Platform::ToSlashes("\x95"), "\x95"); // a lone lead byte at the end
    std::string s = "ABC\x82\x41\x82\x5A"
                    "Z";
    Platform::LowerAscii(s);
    EXPECT_EQ(s, "abc\x82\x41\x82\x5A"
                 "z");
}

TEST_F(FileSystemTest, ResolvesEachComponentWithoutCase) {
    Put("Data1/Title/BG.Png", "x");
    Put("Data1/\x95\x5C"
        "A.txt",
        "sjis");
    std::string out;
    struct {
        const char* asked;
        const char* found; // empty: not found
    } cases[] = {
        {"Data1/Title/BG.Png", "Data1/Title/BG.Png"},
        {"data1/title/bg.png", "Data1/Title/BG.Png"},
        {"DATA1/TITLE/BG.PNG", "Data1/Title/BG.Png"},
        {"data1/title. /bg.png ..", "Data1/Title/BG.Png"}, // trailing blanks and dots
        {"data1/./title/../title/bg.png", "Data1/./Title/../Title/BG.Png"},
        {"data1/\x95\x5C"
         "a.txt",
         "Data1/\x95\x5C"
         "A.txt"},
        {"data1/\x95\x7C"
         "a.txt",
         ""},                // trail bytes are not folded into each other
        {"data1/title", ""}, // a folder is not a file
        {"data1/title/bg.png/x", ""},
        {"data1/missing/bg.png", ""},
    };
    for (const auto& c : cases) {
        const bool found = Platform::ResolveFile(m_root + c.asked, out);
        EXPECT_EQ(found, *c.found != '\0') << c.asked;
        if (found && *c.found) {
            EXPECT_EQ(out, m_root + c.found) << c.asked;
        }
    }
    EXPECT_FALSE(Platform::ResolveFile("", out));
    EXPECT_FALSE(Platform::ResolveFile("/dev/null", out));
}

// Files and folders saved in UTF-8 by Linux tools are found under their Shift-JIS names; a
// Shift-JIS spelling on disk comes first.
TEST_F(FileSystemTest, ShiftJisNamesFindUtf8Spellings) {
    // ステージ/ボス.png, Pics/Big表A.png, ｱ.txt (a one-byte kana), 表.txt in both spellings.
    Put("\xE3\x82\xB9\xE3\x83\x86\xE3\x83\xBC\xE3\x82\xB8/\xE3\x83\x9C\xE3\x82\xB9.png", "boss");
    Put("Pics/Big\xE8\xA1\xA8"
        "A.png",
        "big");
    Put("\xEF\xBD\xB1.txt", "kana");
    Put("\x95\x5C.txt", "sjis");
    Put("\xE8\xA1\xA8.txt", "utf8");
    std::string out;
    struct {
        const char* asked;
        const char* found; // empty: not found
    } cases[] = {
        {"\x83\x58\x83\x65\x81\x5B\x83\x57/\x83\x7B\x83\x58.png",
         "\xE3\x82\xB9\xE3\x83\x86\xE3\x83\xBC\xE3\x82\xB8/\xE3\x83\x9C\xE3\x82\xB9.png"},
        {"pics/BIG\x95\x5C"
         "a.PNG",
         "Pics/Big\xE8\xA1\xA8"
         "A.png"},
        {"\xB1.TXT", "\xEF\xBD\xB1.txt"},
        {"\x95\x5C.txt", "\x95\x5C.txt"},
        {"\x83\x7B\x83\x58.png", ""}, // not in this folder
        {"\x85\x40\x83\x58.png", ""}, // 0x8540 is no character
    };
    for (const auto& c : cases) {
        const bool found = Platform::ResolveFile(m_root + c.asked, out);
        EXPECT_EQ(found, *c.found != '\0') << c.asked;
        if (found && *c.found) {
            EXPECT_EQ(out, m_root + c.found) << c.asked;
        }
    }
    // A new file beside a folder saved in UTF-8 goes into that folder.
    EXPECT_EQ(Platform::ResolveForWrite(m_root + "\x83\x58\x83\x65\x81\x5B\x83\x57/new.txt"),
              m_root + "\xE3\x82\xB9\xE3\x83\x86\xE3\x83\xBC\xE3\x82\xB8/new.txt");
}

TEST_F(FileSystemTest, WritePathsReuseExistingSpellings) {
    Put("Save/Arcbolt.sav", "old");
    EXPECT_EQ(Platform::ResolveForWrite(m_root + "save/ARCBOLT.SAV"), m_root + "Save/Arcbolt.sav");
    EXPECT_EQ(Platform::ResolveForWrite(m_root + "save/new.txt. "), m_root + "Save/new.txt");
    EXPECT_EQ(Platform::WriteWholeFile(m_root + "SAVE/arcbolt.sav", "new", 3), 0);
    EXPECT_EQ(Get("Save/Arcbolt.sav"), "new");
}

TEST_F(FileSystemTest, WholeFileWritesLeaveNoTemporaries) {
    ASSERT_EQ(Platform::WriteWholeFile(m_root + "f.bin", "abc", 3), 0);
    ASSERT_EQ(Platform::WriteWholeFile(m_root + "f.bin", "", 0), 0);
    EXPECT_EQ(Get("f.bin"), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1);
    EXPECT_EQ(Platform::WriteWholeFile(m_root + "none/f.bin", "a", 1), 1);
    fs::create_directories(m_root + "d");
    EXPECT_EQ(Platform::WriteWholeFile(m_root + "d", "a", 1), 1);
}

// An unwritable folder: the temporary file cannot be made, the old file stays, though the file
// itself could be written. The folder and the file are the writing user's own.
TEST_F(FileSystemTest, AWholeFileWriteInAnUnwritableFolderKeepsTheOldFile) {
    Put("ro/keep.txt", "kept");
    ASSERT_EQ(::chmod(m_dir.Root().c_str(), 0755), 0);
    for (const char* mine : {"ro", "ro/keep.txt"})
        ASSERT_TRUE(TestSupport::GiveToUnprivileged(m_root + mine)) << mine;
    ASSERT_EQ(::chmod((m_root + "ro").c_str(), 0555), 0);
    std::string answer;
    if (!TestSupport::RunAsUnprivileged(
            [&] {
                int error = 0;
                const int result =
                    Platform::WriteWholeFile(m_root + "ro/keep.txt", "lost", 4, &error);
                return std::to_string(result) + " " + std::to_string(error);
            },
            &answer))
        GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "1 " + std::to_string(EACCES));
    EXPECT_EQ(Get("ro/keep.txt"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root + "ro"), fs::directory_iterator()), 1);
    ::chmod((m_root + "ro").c_str(), 0755);
}

// A link keeps leading where the player put it: the file it leads to is replaced, with the
// temporary file beside that file.
TEST_F(FileSystemTest, WholeFileWritesGoThroughLinks) {
    struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // link, what it holds
        const char* target;                                       // the file that is written
        bool targetExists;
    } cases[] = {
        {"an absolute link", {{"save", "@elsewhere/real.sav"}}, "elsewhere/real.sav", true},
        {"a relative link", {{"save", "elsewhere/real.sav"}}, "elsewhere/real.sav", true},
        {"a link in another folder, relative to it",
         {{"save", "elsewhere/hop"}, {"elsewhere/hop", "../far/real.sav"}},
         "far/real.sav",
         true},
        {"a link to a file not made yet", {{"save", "elsewhere/new.sav"}}, "elsewhere/new.sav",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root);
        fs::create_directories(m_root + "elsewhere");
        fs::create_directories(m_root + "far");
        if (c.targetExists) Put(c.target, "old");
        for (const auto& [link, to] : c.links) {
            const std::string dest = to[0] == '@' ? m_root + to.substr(1) : to;
            ASSERT_EQ(::symlink(dest.c_str(), (m_root + link).c_str()), 0);
        }
        int error = -1;
        ASSERT_EQ(Platform::WriteWholeFile(m_root + "save", "new", 3, &error), 0);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(Get(c.target), "new");
        for (const auto& link : c.links) {
            struct stat st;
            ASSERT_EQ(::lstat((m_root + link.first).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.first << " is no longer a link";
        }
        // Nothing left beside the link or the file.
        for (const char* folder : {"", "elsewhere", "far"})
            for (const auto& entry : fs::directory_iterator(m_root + folder))
                EXPECT_EQ(entry.path().filename().string().find(Platform::kWriteTempMark),
                          std::string::npos)
                    << entry.path();
    }
}

TEST_F(FileSystemTest, WholeFileWriteFailuresGiveTheSystemsError) {
    Put("d/x", "");
    ASSERT_EQ(::symlink("loop", (m_root + "loop").c_str()), 0);
    struct {
        const char* path;
        int error;
    } cases[] = {
        {"none/f.bin", ENOENT},
        {"d", EISDIR},
        {"loop", ELOOP},
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(Platform::WriteWholeFile(m_root + c.path, "a", 1, &error), 1) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    struct stat st;
    ASSERT_EQ(::lstat((m_root + "loop").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(FileSystemTest, TempFilesArePrivate) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", m_root.c_str(), 1);
    std::string name;
    ASSERT_TRUE(Platform::MakeTempFile("DRN", name));
    EXPECT_EQ(name.substr(0, m_root.size() + 3), m_root + "DRN");
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_TRUE(Platform::RemoveFile(name));
    EXPECT_FALSE(Platform::RemoveFile(name));
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// Sets a file's modification time (a link's own) to seconds before now.
void Age(const std::string& path, long seconds) {
    struct timespec times[2] = {};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &times[0]), 0);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Only what a killed WriteWholeFile leaves: "<file>.arcbolt-tmp-" and six letters or digits,
// a regular file of ours, old enough that no running write can still own it. The player's
// own files next to the save stay, whatever they are called.
TEST_F(FileSystemTest, WriteLeftoversOfOurOwnPatternAreRemovedAndNothingElse) {
    const bool root = ::geteuid() == 0;
    const long old = Platform::kWriteLeftoverAgeSeconds;
    struct {
        const char* name;
        const char* kind; // "file", "link" (to keep.txt), "dir", "other user"
        long age;         // seconds since the last change
        bool removed;
    } cases[] = {
        {"arcbolt.sav.arcbolt-tmp-Ab3xYz", "file", old + 60, true},
        {"arcbolt.sav.arcbolt-tmp-000000", "file", old, true},
        {"arcbolt.sav.arcbolt-tmp-zzzzzz", "file", 3600 * 24, true},
        // A write of another running copy may be between its creation and its rename.
        {"arcbolt.sav.arcbolt-tmp-Fresh0", "file", 0, false},
        {"arcbolt.sav.arcbolt-tmp-Future", "file", -3600, false},
        // The player's own names.
        {"arcbolt.sav.backup", "file", old + 60, false},
        {"arcbolt.sav.before", "file", old + 60, false},
        {"arcbolt.sav.old123", "file", old + 60, false},
        {"arcbolt.sav.Ab3xYz", "file", old + 60, false},
        {"arcbolt.sav", "file", old + 60, false},
        {"arcbolt.sav.bak", "file", old + 60, false},
        {"arcbolt.sav.arcbolt-tmp-Abcde", "file", old + 60, false},
        {"arcbolt.sav.arcbolt-tmp-Abcdefg", "file", old + 60, false},
        {"arcbolt.sav.arcbolt-tmp-Ab-def", "file", old + 60, false},
        {"arcbolt.sav.arcbolt-tmpXAbcdef", "file", old + 60, false},
        {"arcbolt.sav.bak.arcbolt-tmp-Abcdef", "file", old + 60, false},
        {"Arcbolt.sav.arcbolt-tmp-Abcdef", "file", old + 60, false},
        {"other.sav.arcbolt-tmp-Abcdef", "file", old + 60, false},
        {"xarcbolt.sav.arcbolt-tmp-Abcdef", "file", old + 60, false},
        {"arcbolt.sav.arcbolt-tmp-LinkAb", "link", old + 60, false},
        {"arcbolt.sav.arcbolt-tmp-DirAbc", "dir", old + 60, false},
        {"arcbolt.sav.arcbolt-tmp-NotOur", "other user", old + 60, false},
    };
    Put("keep.txt", "kept");
    for (const auto& c : cases) {
        const std::string path = m_root + c.name;
        const std::string kind = c.kind;
        if (kind == "link") {
            ASSERT_EQ(::symlink((m_root + "keep.txt").c_str(), path.c_str()), 0);
        } else if (kind == "dir") {
            fs::create_directory(path);
        } else {
            Put(c.name, "x");
            // Only root can give a file away.
            if (kind == "other user" && root) {
                ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            }
        }
        Age(path, c.age);
    }
    const int expected = 3 + (root ? 0 : 1); // not root: the "other user" file is ours
    EXPECT_EQ(Platform::RemoveWriteLeftovers(m_root + "arcbolt.sav"), expected);
    for (const auto& c : cases) {
        const bool ownedByUs = std::string(c.kind) == "other user" && !root;
        struct stat st;
        EXPECT_EQ(::lstat((m_root + c.name).c_str(), &st) != 0, c.removed || ownedByUs) << c.name;
    }
    EXPECT_EQ(Get("keep.txt"), "kept");
    // A name given in another case finds the file's own folder and spelling.
    Put("Sub/Game.sav.arcbolt-tmp-Abcdef", "x");
    Age(m_root + "Sub/Game.sav.arcbolt-tmp-Abcdef", old + 60);
    Put("Sub/Game.sav", "x");
    EXPECT_EQ(Platform::RemoveWriteLeftovers(m_root + "sub/game.sav"), 1);
    EXPECT_EQ(Platform::RemoveWriteLeftovers(m_root + "none/game.sav"), 0);
}

// A leftover a second younger than the age stays. Looked at within the second its time was set
// in: a look a second later finds it old enough, so a slow run looks again.
TEST_F(FileSystemTest, AWriteLeftoverJustYoungerThanTheAgeStays) {
    const std::string name = "arcbolt.sav.arcbolt-tmp-Young0";
    for (int attempt = 0; attempt < 60; ++attempt) {
        Put(name, "x");
        timespec set{}, looked{};
        ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &set), 0);
        Age(m_root + name, Platform::kWriteLeftoverAgeSeconds - 1);
        const int removed = Platform::RemoveWriteLeftovers(m_root + "arcbolt.sav");
        ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &looked), 0);
        if (looked.tv_sec != set.tv_sec) continue;
        EXPECT_EQ(removed, 0);
        EXPECT_TRUE(fs::exists(m_root + name));
        return;
    }
    FAIL() << "no look within the second its time was set in";
}

// Writes through a link leave their temporary files beside the file it leads to.
TEST_F(FileSystemTest, WriteLeftoversOfALinkAreLookedForBesideItsFile) {
    const long old = Platform::kWriteLeftoverAgeSeconds + 60;
    Put("far/real.sav", "x");
    Put("far/real.sav.arcbolt-tmp-Abcdef", "half");
    Put("far/real.sav.arcbolt-tmp-Young0", "half");
    Age(m_root + "far/real.sav.arcbolt-tmp-Abcdef", old);
    ASSERT_EQ(::symlink("far/real.sav", (m_root + "game.sav").c_str()), 0);
    EXPECT_EQ(Platform::RemoveWriteLeftovers(m_root + "game.sav"), 1);
    EXPECT_FALSE(fs::exists(m_root + "far/real.sav.arcbolt-tmp-Abcdef"));
    EXPECT_TRUE(fs::exists(m_root + "far/real.sav.arcbolt-tmp-Young0"));
    EXPECT_EQ(Get("far/real.sav"), "x");
}

TEST_F(FileSystemTest, TextStreamsUseCrLf) {
    std::FILE* f = Platform::OpenStream(m_root + "t.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("a\nb\r\n\n", f);
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(Get("t.txt"), "a\r\nb\r\r\n\r\n");

    Put("in.txt", "x\r\ny\rz\r\n\r");
    f = Platform::OpenStream(m_root + "IN.TXT", "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    EXPECT_EQ(text, "x\ny\rz\n\r");

    f = Platform::OpenStream(m_root + "in.txt", "rb");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 9u);
    std::fclose(f);

    EXPECT_EQ(Platform::OpenStream(m_root + "missing.txt", "r"), nullptr);
    EXPECT_EQ(Platform::OpenStream(m_root, "w"), nullptr);
}

TEST_F(FileSystemTest, HandlesReadSeekAndRefuseFolders) {
    Put("h.bin", "0123456789");
    Platform::CFileHandle h;
    EXPECT_FALSE(h.OpenRead(m_root));
    ASSERT_TRUE(h.OpenRead(m_root + "H.BIN"));
    std::uint64_t size = 0;
    ASSERT_TRUE(h.GetSize(size));
    EXPECT_EQ(size, 10u);
    ASSERT_TRUE(h.Seek(7));
    char buf[4] = {};
    EXPECT_FALSE(h.ReadExact(buf, 4)); // only 3 remain
    ASSERT_TRUE(h.Seek(2));
    ASSERT_TRUE(h.ReadExact(buf, 4));
    EXPECT_EQ(std::string(buf, 4), "2345");
    EXPECT_TRUE(h.Close());
    EXPECT_FALSE(h.IsOpen());
}

} // namespace
