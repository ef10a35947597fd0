#include "engine/base/File.h"
#include "engine/base/AppHookList.h"
#include "engine/base/FileFinder.h"
#include "engine/base/Scramble.h"
#include "engine/base/StringMap.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "platform/DebugOutput.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Tamberlo::CFile;
using Tamberlo::CFileFinder;
using Tamberlo::CScramble;
namespace fs = std::filesystem;

namespace {

std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

std::string Padded(const std::string& name, std::size_t width) {
    std::string s = name.substr(0, width);
    s.resize(width, '\0');
    return s;
}

// One directory entry with its fields written out as given.
struct Entry {
    std::string name;
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t stored;
};

// magic + count + entries (+ data appended by the caller).
std::string Directory(const std::string& magic, const std::vector<Entry>& entries,
                      std::int32_t count) {
    const std::size_t width = magic == "dornpkDx" ? 256 : 32;
    std::string s = magic + Le32(static_cast<std::uint32_t>(count));
    for (const auto& e : entries) {
        s += Padded(e.name, width) + Le32(e.offset) + Le32(e.size);
        if (magic != "dornpack") s += Le32(e.stored);
    }
    return s;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.IsValid());
        fs::create_directories(m_launch);
        CFile::SetLaunchDir(m_launch);
        CScramble::SetKey(0x3C);
    }
    void TearDown() override { CScramble::SetKey(CScramble::DEFAULT_KEY); }
    void Put(const std::string& rel, const std::string& bytes) {
        m_dir.Write("game/" + rel, bytes);
    }
    std::string ReadText(const std::string& name, int expected = 0) {
        CFile f;
        EXPECT_EQ(f.Read(name), expected) << name;
        if (!f.GetMemory()) return "<none>";
        return std::string(reinterpret_cast<char*>(f.GetMemory()), f.GetSize());
    }

    CTempDir m_dir;
    const std::string m_root = m_dir.Root();
    const std::string m_launch = m_dir.Path("game/");
};

// ---- lines, strings, bytes

// Lines end at CR LF and also at a lone LF, as Linux editors write them (a departure: a lone
// LF used to stay inside the line, which left LF-ended lists unread). A lone CR stays.
TEST_F(FileTest, ReadLineEndsAtCrLfAndAtLf) {
    Put("t.txt", "one\r\ntwo\nthree\rstill three\r\n\r\n\n\x83\x5c\x83\x8c\nlast\r");
    CFile f;
    ASSERT_EQ(f.Read("t.txt"), 0);
    std::string line;
    const char* expected[] = {"one",   "two", "three\rstill three", "", "", "\x83\x5c\x83\x8c",
                              "last\r"};
    for (const char* e : expected) {
        ASSERT_EQ(f.ReadLine(line), 0);
        EXPECT_EQ(line, e);
    }
    EXPECT_EQ(f.ReadLine(line), 1);
    f.Close();
    EXPECT_EQ(f.ReadLine(line), 3);
}

TEST_F(FileTest, ReadLineIntoABufferSplitsLongLines) {
    Put("t.txt", std::string(255, 'x') + "\r\nab\ncd\r\n" + std::string(300, 'y'));
    CFile f;
    ASSERT_EQ(f.Read("t.txt"), 0);
    char buf[256];
    ASSERT_EQ(f.ReadLine(buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf), std::string(255, 'x'));
    ASSERT_EQ(f.ReadLine(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), "");
    ASSERT_EQ(f.ReadLine(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), "ab");
    ASSERT_EQ(f.ReadLine(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), "cd");
    ASSERT_EQ(f.ReadLine(buf, sizeof buf), 2);
    ASSERT_EQ(f.ReadLine(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), std::string(45, 'y'));
    EXPECT_EQ(f.ReadLine(buf, sizeof buf), 1);
}

// A text file saved with a UTF-8 byte-order mark (as Windows editors write it) reads its first
// line without the mark, by either line reader, scrambled or not; only the start of the data
// has one.
TEST_F(FileTest, ALineReadPassesAByteOrderMarkAtTheStart) {
    const std::string bom = "\xEF\xBB\xBF";
    std::string scrambled = bom + "OK\r\nCANCEL";
    CScramble::Encode(reinterpret_cast<BYTE*>(scrambled.data()), scrambled.size(), 0x3C);
    Put("bom.txt", bom + "OK\r\n" + bom + "CANCEL\n");
    Put("scrambled.txt", "DPK1" + scrambled);
    Put("only.txt", bom);
    Put("short.txt", "\xEF\xBB");
    const struct {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"bom.txt", {"OK", bom + "CANCEL"}},
        {"scrambled.txt", {"OK", "CANCEL"}},
        {"only.txt", {}},
        {"short.txt", {"\xEF\xBB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile f;
        ASSERT_EQ(f.Read(c.name), 0);
        std::vector<std::string> lines;
        for (std::string line; f.ReadLine(line) == 0;) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        f.Rewind();
        lines.clear();
        char buffer[16];
        while (f.ReadLine(buffer, sizeof buffer) == 0) lines.push_back(buffer);
        EXPECT_EQ(lines, c.lines);
    }
    // The bytes themselves stay as the file has them.
    EXPECT_EQ(ReadText("bom.txt").substr(0, 5), bom + "OK");
    // A key-value file by the same lines.
    Put("settings.txt", bom + "#volume 3\r\n#speed 2\r\n");
    Tamberlo::CStringMap settings;
    ASSERT_EQ(settings.Load("settings.txt"), 0);
    EXPECT_EQ(settings.GetIntOr("volume", -1), 3);
    EXPECT_EQ(settings.GetMap().size(), 2u);
}

TEST_F(FileTest, ReadQuotedStringSpansLines) {
    Put("q.txt", "\"first\"\r\n\"two\r\nlines\"\r\n\"\r\n\"\r\n\"END\"\r\n\"after\"\r\n");
    CFile f;
    ASSERT_EQ(f.Read("q.txt"), 0);
    char out[256];
    ASSERT_EQ(f.ReadQuotedString(out, sizeof out), 0);
    EXPECT_STREQ(out, "first");
    ASSERT_EQ(f.ReadQuotedString(out, sizeof out), 0);
    EXPECT_STREQ(out, "two\nlines");
    ASSERT_EQ(f.ReadQuotedString(out, sizeof out), 0); // a lone quote opens a text
    EXPECT_STREQ(out, "\n");
    EXPECT_EQ(f.ReadQuotedString(out, sizeof out), 1); // "END"

    // A text without its closing quote, and a text longer than the buffer.
    Put("open.txt", "\"never closed\r\nat all");
    ASSERT_EQ(f.Read("open.txt"), 0);
    EXPECT_EQ(f.ReadQuotedString(out, sizeof out), 1);
    Put("long.txt", "\"0123456789\"");
    ASSERT_EQ(f.Read("long.txt"), 0);
    char small[5];
    ASSERT_EQ(f.ReadQuotedString(small, sizeof small), 0);
    EXPECT_STREQ(small, "0123");
}

TEST_F(FileTest, ReadBytesStaysInsideTheData) {
    Put("b.bin", "abcdef");
    CFile f;
    char buf[8] = {};
    EXPECT_EQ(f.ReadBytes(buf, 1), 2);
    ASSERT_EQ(f.Read("b.bin"), 0);
    ASSERT_EQ(f.ReadBytes(buf, 4), 0);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(f.ReadBytes(buf, 3), 1); // only two remain: nothing copied
    ASSERT_EQ(f.ReadBytes(buf, 2), 0);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(f.ReadBytes(buf, 1), 1);
    EXPECT_EQ(f.Rewind(), f.GetMemory());
    ASSERT_EQ(f.ReadBytes(buf, 6), 0);
}

TEST_F(FileTest, BlockEndsWithAZero) {
    Put("z.txt", "abc");
    CFile f;
    ASSERT_EQ(f.Read("z.txt"), 0);
    EXPECT_EQ(f.GetSize(), 3u);
    EXPECT_EQ(f.GetMemory()[3], 0);
    Put("empty.txt", "");
    ASSERT_EQ(f.Read("empty.txt"), 0);
    EXPECT_EQ(f.GetSize(), 0u);
    ASSERT_NE(f.GetMemory(), nullptr);
    std::string line;
    EXPECT_EQ(f.ReadLine(line), 1);
}

TEST_F(FileTest, ReadResultCodes) {
    CFile f;
    EXPECT_EQ(f.Read(""), -1);
    EXPECT_EQ(f.Read("missing.txt"), 1);
    fs::create_directories(m_launch + "folder");
    EXPECT_EQ(f.Read("folder"), 1); // a folder is not a file
    // A memory name is an ordinary (missing) file name.
    EXPECT_EQ(f.Read("!7fff0000,10"), 1);
    EXPECT_EQ(f.GetMemory(), nullptr);
}

TEST_F(FileTest, MemoryBlocksAreBorrowed) {
    static const char data[] = "0123456789abcdef-not-in-the-file";
    CFile f;
    ASSERT_EQ(f.ReadFromMemory(data, 0x10), 0);
    EXPECT_EQ(f.GetMemory(), reinterpret_cast<const BYTE*>(data));
    EXPECT_EQ(f.GetSize(), 16u);
    std::string line;
    ASSERT_EQ(f.ReadLine(line), 0);
    EXPECT_EQ(line, "0123456789abcdef");
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.GetMemory(), nullptr);
    EXPECT_EQ(data[0], '0'); // still there
}

TEST_F(FileTest, NamesAreFoundWithoutRegardToCase) {
    Put("Data1/Title/BG.png", "pixels");
    EXPECT_EQ(ReadText("data1/title/bg.PNG"), "pixels");
    EXPECT_EQ(ReadText("DATA1\\TITLE\\bg.png. "), "pixels");
}

// ---- paths

TEST(FilePath, MakeFullName) {
    CFile::SetLaunchDir("/a/b");
    struct {
        const char* name;
        const char* full;
    } cases[] = {
        {"../x.txt", "/a/x.txt"},
        {"..\\x.txt", "/a/x.txt"},
        {"./sub/y.png", "/a/b/sub/y.png"},
        {".\\sub\\y.png", "/a/b/sub/y.png"},
        {"/z", "/z"},
        {"\\z\\w", "/z/w"},
        {"./", "/a/b/"},
        {"../../../x", "/x"},
        {"data1/\x95\x5C\\x", "/a/b/data1/\x95\x5C/x"}, // the trail byte 0x5C stays
        {"\x95\x5C.txt", "/a/b/\x95\x5C.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(CFile::MakeFullName(c.name), c.full) << c.name;
}

// Messages show the launch folder as it stands on disk (UTF-8 here) and the rest of a name as
// the game spelt it (Shift-JIS): converting the folder again would garble it.
TEST(FilePath, ShownNameKeepsTheFolderAsItIs) {
    const std::string game = "/home/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"; // ゲーム
    CFile::SetLaunchDir(game);
    struct {
        std::string name;
        std::string shown; // UTF-8
    } cases[] = {
        {"\x8C\xF8\x89\xCA.wav", game + "/\xE5\x8A\xB9\xE6\x9E\x9C.wav"}, // 効果
        {"se\\\x95\x5C.wav", game + "/se/\xE8\xA1\xA8.wav"},              // 表, trail byte 0x5C
        {"../x.png", "/home/x.png"},
        {game + "/abs.png", game + "/abs.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertCp932ToUtf8("\x8E\xB8\x94\x73 " + CFile::ShownName(c.name)),
                  "\xE5\xA4\xB1\xE6\x95\x97 " + c.shown)
            << c.name;
}

TEST(FilePath, GetParentDir) {
    struct {
        const char* in;
        const char* out;
        int result;
    } cases[] = {
        {"", "", 1},
        {"/", "/", 1},
        {"/game/data1/", "/game/", 0},
        {"/game/data1/bg.png", "/game/data1/", 0},
        {"name", "name/", 0},
        {"//server", "//server/", 0},
        {"//", "//", 1},
        {"/d/\x95\x5Cx", "/d/", 0}, // 0x5C is a trail byte, not a separator
        {"/d/\x95\x5C/", "/d/", 0},
        {"/d/e\x95", "/", 0}, // ends inside a double-byte character
        // A '/' is never a trail byte: UTF-8 folder names of the system's own paths.
        {"/a/\xE3\x81\x82/b/", "/a/\xE3\x81\x82/", 0},
        {"/a/\xE3\x81\x82/b.txt", "/a/\xE3\x81\x82/", 0},
    };
    for (const auto& c : cases) {
        std::string p = c.in;
        EXPECT_EQ(CFile::GetParentDir(p), c.result) << c.in;
        EXPECT_EQ(p, c.out) << c.in;
    }
}

TEST(FilePath, FileNamesSuffixesAndCase) {
    EXPECT_EQ(CFile::GetPureFileName("a/b\\c.txt"), "c.txt");
    EXPECT_EQ(CFile::GetPureFileName("dir\\\x95\x5C.txt"), "\x95\x5C.txt");
    EXPECT_EQ(CFile::GetPureFileName(""), "");
    EXPECT_EQ(CFile::GetPureFileName("/\xE3\x81\x82/x.png"), "x.png");
    EXPECT_EQ(CFile::GetSuffix("a.b\\c"), "");
    EXPECT_EQ(CFile::GetSuffix("dir.x\\file.WAV"), "WAV");
    EXPECT_EQ(CFile::GetSuffix("x.tar.gz"), "gz");
    std::string s = "ABC\x82\x41Z\x95\x5C";
    CFile::ToLower(s);
    EXPECT_EQ(s, "abc\x82\x41z\x95\x5C");
}

TEST(FilePath, LaunchDirFromAQuotedCommandLine) {
    CFile::SetLaunchDir("\"/opt/game/arcbolt.exe\"");
    EXPECT_EQ(CFile::GetLaunchDir(), "/opt/game/");
    CFile::SetLaunchDir("/opt/game/");
    EXPECT_EQ(CFile::GetLaunchDir(), "/opt/game/");
}

TEST(FilePath, StartHookRecordsTheCurrentDirectory) {
    const std::string saved = fs::current_path().string();
    char pattern[] = "/tmp/arcbolt-launch-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    CFile::SetLaunchDir("/elsewhere/");
    ASSERT_EQ(::chdir(pattern), 0);
    Tamberlo::CAppHookList::EnsureInstance()->RunStartHooks();
    ASSERT_EQ(::chdir(saved.c_str()), 0);
    fs::remove(pattern);
    EXPECT_EQ(CFile::GetLaunchDir(), std::string(pattern) + "/");
    EXPECT_EQ(CFile::MakeFullName("x"), std::string(pattern) + "/x");
}

// ---- archives

TEST_F(FileTest, DornpackLiteralArchive) {
    // "dornpack", one entry "a.txt" at offset 52 with 5 bytes, then the data.
    const std::string archive = std::string("dornpack\x01\x00\x00\x00", 12) + "A.Txt" +
                                std::string(27, '\0') + std::string("\x34\0\0\0\x05\0\0\0", 8) +
                                "hello";
    Put("data1.dat", archive);
    EXPECT_EQ(ReadText("data1/a.txt"), "hello");
    CFile f;
    ASSERT_EQ(f.Read("data1/a.txt"), 0);
    EXPECT_TRUE(f.IsMember());
}

TEST_F(FileTest, DornpkExMembersStoredAndCompressed) {
    // Entry 1 stored (stored size == size), entry 2 LZSS: 01 61 EE F2 gives "aaaaaa".
    const std::uint32_t data = 12 + 2 * 44;
    std::string a =
        Directory("dornpkEx", {{"plain.txt", data, 3, 3}, {"sub\\packed.txt", data + 3, 6, 4}}, 2);
    a += "xyz";
    a += std::string("\x01\x61\xEE\xF2", 4);
    Put("data1.dat", a);
    EXPECT_EQ(ReadText("data1/plain.txt"), "xyz");
    EXPECT_EQ(ReadText("data1/sub/packed.txt"), "aaaaaa");
}

TEST_F(FileTest, DornpkDxLongNames) {
    const std::string longName = "folder\\" + std::string(200, 'n') + ".txt";
    const std::uint32_t data = 12 + 268;
    std::string a = Directory("dornpkDx", {{longName, data, 4, 4}}, 1) + "long";
    Put("data1.dat", a);
    EXPECT_EQ(ReadText("data1/folder/" + std::string(200, 'N') + ".TXT"), "long");
}

TEST_F(FileTest, SearchClimbsFolderByFolder) {
    // title.dat lacks bg.png; data1.dat has title\bg.png.
    std::string inner = Directory("dornpack", {{"other.png", 52, 1, 1}}, 1) + "o";
    std::string outer = Directory("dornpack", {{"title\\bg.png", 52, 5, 5}}, 1) + "outer";
    Put("data1/title.dat", inner);
    Put("data1.dat", outer);
    EXPECT_EQ(ReadText("data1/title/bg.png"), "outer");
    EXPECT_EQ(ReadText("data1/title/other.png"), "o");

    // The nearer archive wins when both have the member.
    Put("data1/title.dat", Directory("dornpack", {{"bg.png", 52, 5, 5}}, 1) + "inner");
    EXPECT_EQ(ReadText("data1/title/bg.png"), "inner");

    // A loose file wins over every member.
    Put("data1/title/bg.png", "loose");
    EXPECT_EQ(ReadText("data1/title/bg.png"), "loose");
}

TEST_F(FileTest, UnknownMagicAndEmptyArchivesAreSkipped) {
    Put("data1.dat", Directory("dornpack", {{"title\\bg.png", 52, 5, 5}}, 1) + "found");
    // A text file named like an archive, nearer than the real one.
    Put("data1/title.dat", "just some text, not an archive");
    EXPECT_EQ(ReadText("data1/title/bg.png"), "found");
    // An archive with no entries.
    Put("data1/title.dat", Directory("dornpkEx", {}, 0));
    EXPECT_EQ(ReadText("data1/title/bg.png"), "found");
    // A negative count.
    Put("data1/title.dat", Directory("dornpkEx", {}, -3));
    EXPECT_EQ(ReadText("data1/title/bg.png"), "found");

    // A known archive without the member, then an unknown magic, then the holder.
    Put("data1/title/sub.dat", Directory("dornpack", {{"x", 52, 1, 1}}, 1) + "x");
    Put("data1/title.dat", "dornpakX garbage");
    Put("data1.dat", Directory("dornpkEx", {{"title\\sub\\m.png", 56, 4, 4}}, 1) + "deep");
    EXPECT_EQ(ReadText("data1/title/sub/m.png"), "deep");
    EXPECT_EQ(ReadText("data1/title/sub/x"), "x");
    Put("data1.dat", "not an archive either");
    EXPECT_EQ(ReadText("data1/title/sub/m.png", 1), "<none>");
}

TEST_F(FileTest, ArchivesOutsideTheLaunchDirAreNotSearched) {
    // An archive next to the game folder, and one in the folder above it.
    const std::string planted = Directory("dornpack", {{"data1\\x.txt", 52, 3, 3}}, 1) + "bad";
    std::ofstream(m_root + "/game.dat", std::ios::binary) << planted;
    EXPECT_EQ(ReadText("data1/x.txt", 1), "<none>");
    // Names that climb out or are absolute elsewhere get no archive search either.
    std::ofstream(m_root + "/other.dat", std::ios::binary)
        << Directory("dornpack", {{"x.txt", 52, 3, 3}}, 1) + "bad";
    EXPECT_EQ(ReadText("../other/x.txt", 1), "<none>");
    EXPECT_EQ(ReadText(m_root + "/other/x.txt", 1), "<none>");
    EXPECT_EQ(ReadText("data1/../../other/x.txt", 1), "<none>");
    // An absolute name inside the launch dir is searched as usual.
    Put("data1.dat", Directory("dornpack", {{"y.txt", 52, 2, 2}}, 1) + "ok");
    EXPECT_EQ(ReadText(m_launch + "data1/y.txt"), "ok");
}

TEST_F(FileTest, CorruptArchivesAnswerCodesAndNameTheDamagedMember) {
    const std::uint32_t data = 12 + 44;
    struct Case {
        const char* what;
        std::string archive;
        int expected;
        bool reported; // a damaged member "m": named with its archive
    } cases[] = {
        {"offset past the end", Directory("dornpkEx", {{"m", 1000, 3, 3}}, 1) + "abc", 1, true},
        {"stored size past the end", Directory("dornpkEx", {{"m", data, 3, 3}}, 1) + "ab", 1, true},
        {"offset+size wraps", Directory("dornpkEx", {{"m", 0xFFFFFFF0u, 0x20, 0x20}}, 1), 1, true},
        {"huge size, small stream", Directory("dornpkEx", {{"m", data, 0xFFFFFFF0u, 2}}, 1) + "ab",
         4, true},
        {"size + 1 would wrap", Directory("dornpkEx", {{"m", data, 0xFFFFFFFFu, 0}}, 1), 3, true},
        {"truncated stream", Directory("dornpkEx", {{"m", data, 40, 5}}, 1) + "\xFF" + "abcd", 4,
         true},
        {"empty member with stored bytes", Directory("dornpkEx", {{"m", data, 0, 5}}, 1) + "abcde",
         0, false},
    };
    for (const auto& c : cases) {
        Put("data1.dat", c.archive);
        TestSupport::CLogCapture log;
        CFile f;
        EXPECT_EQ(f.Read("data1/m"), c.expected) << c.what;
        EXPECT_EQ(f.GetMemory() == nullptr, c.expected != 0) << c.what;
        EXPECT_EQ(f.GetSize(), 0u) << c.what;
        const auto failures = log.Failures();
        if (!c.reported) {
            EXPECT_TRUE(failures.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(failures.size(), 1u) << c.what;
        EXPECT_NE(failures[0].find(m_launch + "data1.dat"), std::string::npos) << failures[0];
        EXPECT_NE(failures[0].find("member \"m\""), std::string::npos) << failures[0];
    }
}

// An archive the search cannot use is named once, with what is wrong with it; the search
// goes on above it.
TEST_F(FileTest, DamagedArchivesAreNamedOnceWithTheReason) {
    const std::uint32_t data = 12 + 44;
    struct Case {
        const char* what;
        std::string archive; // "<self link>": a link to itself
        const char* reason;
    } cases[] = {
        {"empty", "", "shorter than its 12-byte header (0 bytes)"},
        {"header only", "dornpkEx", "shorter than its 12-byte header (8 bytes)"},
        {"self-linked", "<self link>", "a link that leads nowhere"},
        {"count beyond the file", Directory("dornpkEx", {{"q", data, 1, 1}}, 0x7FFFFFFF) + "q",
         "claims 2147483647 entries, of which 1 fit"},
        {"negative count", Directory("dornpkEx", {{"q", data, 1, 1}}, -2) + "q",
         "claims -2 entries, of which 1 fit"},
        {"directory cut short", std::string("dornpkEx\x02\0\0\0", 12) + "m",
         "claims 2 entries, of which 0 fit"},
        {"member inside the directory", Directory("dornpkEx", {{"m", 4, 3, 3}}, 1) + "abc",
         "member \"m\" lies in the directory (offset 4, directory ends at 56)"},
    };
    // The search goes on to the archive above, which has the member.
    Put("data1.dat", Directory("dornpack", {{"sub\\m", 52, 2, 2}}, 1) + "up");
    const std::string archive = m_launch + "data1/sub.dat";
    for (const auto& c : cases) {
        fs::remove(archive);
        if (c.archive == "<self link>") {
            fs::create_directories(m_launch + "data1");
            ASSERT_EQ(::symlink(archive.c_str(), archive.c_str()), 0);
        } else {
            Put("data1/sub.dat", c.archive);
        }
        TestSupport::CLogCapture log;
        EXPECT_EQ(ReadText("data1/sub/m"), "up") << c.what;
        EXPECT_EQ(ReadText("data1/sub/m"), "up") << c.what;
        const auto failures = log.Failures();
        ASSERT_EQ(failures.size(), 1u) << c.what;
        EXPECT_NE(ConvertCp932ToUtf8(failures[0]).find("\"" + archive + "\""), std::string::npos)
            << failures[0];
        EXPECT_NE(failures[0].find(c.reason), std::string::npos) << failures[0];
    }
    // A file of another kind named like an archive is not ours to judge.
    fs::remove(archive);
    Put("data1/sub.dat", "just some text");
    TestSupport::CLogCapture log;
    EXPECT_EQ(ReadText("data1/sub/m"), "up");
    EXPECT_TRUE(log.Failures().empty());
}

// A file found neither loose nor in an archive: each archive searched for it is named once,
// with what it holds; one that holds it below a further folder (packed from the folder above
// its own) says so, unless a real subfolder of that name explains its members (a folder that
// holds a subfolder of its own name, packed as its archive). Nothing is said when another
// archive holds it, and what read before reads as before.
TEST_F(FileTest, AnArchiveSearchedInVainIsNamedOnceWithWhatItHolds) {
    auto pack = [](const std::vector<std::pair<std::string, std::string>>& members) {
        std::vector<Entry> entries;
        std::string data;
        auto offset = static_cast<std::uint32_t>(12 + 268 * members.size());
        for (const auto& [name, bytes] : members) {
            const auto size = static_cast<std::uint32_t>(bytes.size());
            entries.push_back({name, offset, size, size});
            offset += size;
            data += bytes;
        }
        return Directory("dornpkDx", entries, static_cast<std::int32_t>(members.size())) + data;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
            archives; // name below the case's folder, members
        std::vector<std::string> missing, found; // below the case's folder
        std::string line; // after the archive's quoted name; empty: no line
        std::vector<std::string> loose = {}; // files on disk, below the case's folder
    } cases[] = {
        {"the whole tree packed as a folder's archive",
         {{"data1/image.dat",
           {{"config.xml", "c"}, {"Image\\Logo.png", "L"}, {"image\\title.png", "t"}}}},
         {"data1/image/logo.png", "data1/image/title.png", "data1/image/none.png"},
         {},
         " (3 members, the first \"config.xml\"): searched for \"logo.png\", which it does not "
         "hold; its members are named under its own folder (as \"Image\\Logo.png\"), so it was "
         "packed from the folder above"},
        {"the launch folder packed as the top folder's archive",
         {{"data1.dat", {{"data1\\image\\logo.png", "L"}}}},
         {"data1/image/logo.png"},
         {},
         " (1 member, the first \"data1\\image\\logo.png\"): searched for \"image\\logo.png\", "
         "which it does not hold; its members are named under its own folder (as "
         "\"data1\\image\\logo.png\"), so it was packed from the folder above"},
        {"a member missing",
         {{"data1/image.dat", {{"bg.png", "b"}, {"images\\logo.png", "L"}}}},
         {"data1/image/logo.png", "data1/image/title.png"},
         {"data1/image/bg.png", "data1/image/images/logo.png"},
         " (2 members, the first \"bg.png\"): searched for \"logo.png\", which it does not "
         "hold; later files missing from its folder are not named here"},
        {"no members", {{"data1/image.dat", {}}}, {"data1/image/logo.png"}, {},
         " (no members): searched for \"logo.png\", which it does not hold;"},
        {"a folder holding a subfolder of its own name, packed as its archive",
         {{"data1/image.dat", {{"image\\x.png", "x"}, {"a.png", "a"}}}},
         {"data1/image/y.png"},
         {"data1/image/a.png", "data1/image/image/x.png"},
         " (2 members, the first \"image\\x.png\"): searched for \"y.png\", which it does not "
         "hold; later files missing from its folder are not named here"},
        {"the same with its subfolder on disk",
         {{"data1/image.dat", {{"image\\x.png", "x"}}}},
         {"data1/image/x.png"},
         {"data1/image/image/x.png"},
         " (1 member, the first \"image\\x.png\"): searched for \"x.png\", which it does not "
         "hold; later files missing from its folder are not named here",
         {"data1/image/image/x.png"}},
        {"the archive above holds it",
         {{"data1/image.dat", {{"bg.png", "b"}}}, {"data1.dat", {{"image\\logo.png", "L"}}}},
         {},
         {"data1/image/logo.png", "data1/image/bg.png"},
         ""},
    };
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = "case" + std::to_string(folder++) + "/";
        for (const auto& [name, members] : c.archives) Put(base + name, pack(members));
        for (const auto& name : c.loose) Put(base + name, "on disk");
        TestSupport::CLogCapture log;
        for (int round = 0; round < 2; ++round) {
            for (const auto& name : c.missing) EXPECT_EQ(ReadText(base + name, 1), "<none>");
            for (const auto& name : c.found) EXPECT_NE(ReadText(base + name), "<none>");
        }
        const auto failures = log.Failures();
        std::string said;
        for (const auto& f : failures) said += ConvertCp932ToUtf8(f) + "\n";
        if (c.line.empty()) {
            EXPECT_TRUE(failures.empty()) << said;
            continue;
        }
        if (failures.size() != 1u) {
            ADD_FAILURE() << failures.size() << " lines:\n" << said;
            continue;
        }
        const std::string archive = m_launch + base + c.archives.front().first;
        const std::string line = ConvertCp932ToUtf8(failures[0]);
        EXPECT_EQ(line.rfind("CFileArchive::Lookup \"" + archive + "\"" + c.line, 0), 0u) << line;
    }
}

TEST_F(FileTest, NamesBeyondThePathLimitAreRefusedWithAMessage) {
    std::string name;
    while (name.size() < (1u << 20)) name += "x/";
    name += "f.png";
    TestSupport::CLogCapture log;
    CFile f;
    EXPECT_EQ(f.Read(name), 1);
    EXPECT_EQ(f.GetMemory(), nullptr);
    const auto failures = log.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("CFile::Read"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("x/x/x/x/"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("4096"), std::string::npos) << failures[0];
}

// The message shows what was measured: the full name (launch folder first) and its length,
// not the short name asked for.
TEST_F(FileTest, ThePathLimitMessageShowsTheFullName) {
    std::string deep = m_launch;
    while (deep.size() < 4100) deep += "longfolder/";
    CFile::SetLaunchDir(deep);
    const std::string full = CFile::MakeFullName("f.png");
    ASSERT_GT(full.size(), CFile::kMaxPathBytes);
    TestSupport::CLogCapture log;
    CFile f;
    EXPECT_EQ(f.Read("f.png"), 1);
    CFile::SetLaunchDir(m_launch);
    const auto failures = log.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(ConvertCp932ToUtf8(failures[0]).find("\"" + full.substr(0, 100)), std::string::npos)
        << failures[0];
    EXPECT_NE(failures[0].find("(" + std::to_string(full.size()) + " bytes)"), std::string::npos)
        << failures[0];
}

TEST_F(FileTest, FullWidthNamesAreReadWithinTheirField) {
    // A 32-byte name has no terminator; the offset field right after it must not be read
    // as part of the name.
    const std::string name(32, 'k');
    Put("data1.dat", Directory("dornpack", {{name, 52, 2, 2}}, 1) + "ok");
    EXPECT_EQ(ReadText("data1/" + name), "ok");
    EXPECT_EQ(ReadText("data1/" + name + std::string("\x34", 1), 1), "<none>");
}

// ---- scrambling

TEST_F(FileTest, ScrambledLooseFileAndMember) {
    // "Hi" with key 0x3C: halves exchanged, then XOR: 0x48 -> 0xB8, 0x69 -> 0xAA.
    const std::string scrambled = std::string("DPK1\xB8\xAA", 6);
    Put("s.txt", scrambled);
    EXPECT_EQ(ReadText("s.txt"), "Hi");
    CFile f;
    ASSERT_EQ(f.Read("s.txt"), 0);
    EXPECT_TRUE(f.IsDescrambled());
    std::string line;
    ASSERT_EQ(f.ReadLine(line), 0);
    EXPECT_EQ(line, "Hi");

    Put("data1.dat", Directory("dornpack", {{"s.txt", 52, 6, 6}}, 1) + scrambled);
    EXPECT_EQ(ReadText("data1/s.txt"), "Hi");

    // Too short to carry the magic, or a magic only: read as they are / as empty.
    Put("short.txt", "DPK");
    EXPECT_EQ(ReadText("short.txt"), "DPK");
    Put("magic.txt", "DPK1");
    EXPECT_EQ(ReadText("magic.txt"), "");
}

TEST_F(FileTest, ScrambleThenReadGivesTheDataBack) {
    std::string data;
    for (int i = 0; i < 256; ++i) data += static_cast<char>(i);
    Put("all.bin", data);
    CFile f;
    ASSERT_EQ(f.Read("all.bin"), 0);
    ASSERT_EQ(f.Scramble(), 0);
    EXPECT_EQ(f.Scramble(), 1); // already scrambled
    ASSERT_EQ(f.GetSize(), 260u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.GetMemory()), 4), "DPK1");
    EXPECT_EQ(f.GetMemory()[4 + 0x48], 0xB8);
    ASSERT_EQ(f.WriteSelf("out.bin"), 0);
    EXPECT_EQ(ReadText("out.bin"), data);

    ASSERT_EQ(f.Read("out.bin"), 0);
    EXPECT_EQ(f.Scramble(), 1); // descrambled data is not scrambled twice
}

TEST_F(FileTest, ScrambleAfterReadingToTheEnd) {
    // Reading every line leaves the position past the block; the magic test must not look
    // beyond it.
    Put("t.txt", "ab\r\ncd");
    CFile f;
    ASSERT_EQ(f.Read("t.txt"), 0);
    std::string line;
    while (f.ReadLine(line) == 0) {
    }
    ASSERT_EQ(f.Scramble(), 0);
    ASSERT_EQ(f.GetSize(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.GetMemory()), 4), "DPK1");
    ASSERT_EQ(f.WriteSelf("t2.txt"), 0);
    EXPECT_EQ(ReadText("t2.txt"), "ab\r\ncd");
}

// ---- writing

TEST_F(FileTest, WriteReplacesWholeFiles) {
    CFile f;
    ASSERT_EQ(f.Write("w.bin", "first version", 13), 0);
    EXPECT_EQ(ReadText("w.bin"), "first version");
    ::chmod((m_launch + "w.bin").c_str(), 0640);
    ASSERT_EQ(f.Write("W.BIN", "second", 6), 0); // the existing file, any case
    EXPECT_EQ(ReadText("w.bin"), "second");
    struct stat st;
    ASSERT_EQ(::stat((m_launch + "w.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing else is left in the folder.
    int files = 0;
    for (const auto& e : fs::directory_iterator(m_launch)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);

    EXPECT_EQ(f.Write("no/such/folder/x.bin", "x", 1), 1);
    fs::create_directories(m_launch + "dir");
    EXPECT_EQ(f.Write("dir", "x", 1), 1);

    const std::vector<BYTE> v{1, 2, 0, 3};
    ASSERT_EQ(f.WriteVector("v.bin", v), 0);
    std::vector<BYTE> back;
    ASSERT_EQ(f.ReadToVector("v.bin", back), 0);
    EXPECT_EQ(back, v);
    EXPECT_EQ(f.ReadToVector("none.bin", back), 1);
    EXPECT_EQ(back, v);
}

TEST_F(FileTest, TextStreamsWriteCrLf) {
    CFile f;
    ASSERT_EQ(f.Open("out.txt", "w"), 0);
    EXPECT_EQ(f.Print("a=1\nb=100%s\n"), 0);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.Print("x"), -1);
    EXPECT_EQ(ReadText("out.txt"), "a=1\r\nb=100%s\r\n");

    ASSERT_EQ(f.WriteLines(m_launch + "lines.txt", {"50% off\n", "no newline", "\n"}), 0);
    EXPECT_EQ(ReadText("lines.txt"), "50% off\r\nno newline\r\n");
    EXPECT_EQ(f.WriteLines(m_launch + "missing/lines.txt", {"x"}), 1);
    EXPECT_EQ(f.Open("missing.txt", "r"), 1);
}

// A write cut short (here: the file-size limit, as a full disk would) keeps the old file whole.
TEST_F(FileTest, AWholeFileWriteCutShortLeavesTheOldFile) {
    const std::string old = "#volume 3\r\n#speed 2\r\n";
    const std::string big(64 * 1024, 'x');
    struct SCase {
        const char* name;
        std::function<int(const std::string& path)> write;
    };
    const SCase cases[] = {
        {"CFile::WriteLines",
         [&](const std::string& path) {
             return CFile().WriteLines(path, {big, "\n"});
         }},
        {"CStringMap::Save",
         [&](const std::string& path) {
             Tamberlo::CStringMap settings;
             settings.Set("volume", big);
             return settings.Save(path);
         }},
        {"CFile::Write",
         [&](const std::string& path) {
             return CFile().Write(path, big.data(), static_cast<DWORD>(big.size()));
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Put("settings.txt", old);
        const std::string path = m_launch + "settings.txt";
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::_exit(c.write(path));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0) << "the cut-short write answered success";
        EXPECT_EQ(ReadText("settings.txt"), old);
        // No temporary file stays behind.
        int entries = 0;
        for (const auto& e : fs::directory_iterator(m_launch)) entries += e.is_regular_file();
        EXPECT_EQ(entries, 1);
    }
}

TEST_F(FileTest, DeleteAndExistence) {
    Put("d.txt", "x");
    EXPECT_TRUE(CFileFinder::IsExist(m_launch + "D.TXT"));
    CFile f;
    EXPECT_EQ(f.Delete(""), -1);
    EXPECT_EQ(f.Delete("d.txt"), 0);
    EXPECT_EQ(f.Delete("d.txt"), 1);
    EXPECT_FALSE(CFileFinder::IsExist(m_launch + "d.txt"));
    EXPECT_FALSE(CFileFinder::IsExist(m_launch));
}

TEST_F(FileTest, MakeDiskFileCopiesMembersAndDescrambledFiles) {
    Put("data1.dat", Directory("dornpack", {{"m.mid", 52, 4, 4}}, 1) + "MThd");
    CFile f;
    EXPECT_EQ(f.MakeDiskFile(false), 1);
    ASSERT_EQ(f.Read("data1/m.mid"), 0);
    ASSERT_EQ(f.MakeDiskFile(false), 0);
    const std::string temp = f.GetName();
    EXPECT_EQ(f.GetMemory(), nullptr);
    EXPECT_EQ(CFile::GetPureFileName(temp).substr(0, 3), "DRN");
    struct stat st;
    ASSERT_EQ(::stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(temp, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MThd");
    f.Close();
    EXPECT_NE(::stat(temp.c_str(), &st), 0); // removed on close

    // A scrambled loose file gets a plain copy too; a plain one keeps its own name.
    Put("s.mid", std::string("DPK1\xB8\xAA", 6));
    ASSERT_EQ(f.Read("s.mid"), 0);
    ASSERT_EQ(f.MakeDiskFile(false), 0);
    EXPECT_NE(f.GetName(), "s.mid");
    std::ifstream in2(f.GetName(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in2), {}), "Hi");
    Put("p.mid", "plain");
    ASSERT_EQ(f.Read("p.mid"), 0);
    ASSERT_EQ(f.MakeDiskFile(false), 0);
    EXPECT_EQ(f.GetName(), "p.mid");
    EXPECT_EQ(f.GetMemory(), nullptr);
}

} // namespace
