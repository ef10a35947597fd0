#include "engine/base/File.h"
#include "support/BuildPaths.h"
#include "engine/base/Scramble.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

using Tamberlo::CFile;
using Tamberlo::CScramble;
namespace fs = std::filesystem;

namespace {

class DpackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.IsValid());
        CFile::SetLaunchDir(m_root);
        Put("src/a.txt", "alpha\r\n");
        std::string numbers;
        for (int i = 0; i < 500; ++i) numbers += std::to_string(i % 50) + "\r\n";
        m_numbers = numbers;
        Put("src/Sub/numbers.txt", numbers);
        Put("src/empty.bin", "");
    }
    void TearDown() override { CScramble::SetKey(CScramble::DEFAULT_KEY); }
    void Put(const std::string& rel, const std::string& bytes) { m_dir.Write(rel, bytes); }
    std::string Get(const std::string& rel) { return m_dir.Read(rel); }
    // Runs dpack in the test folder; the exit code, with everything it printed in output.
    int Dpack(const std::string& args, std::string* output = nullptr) {
        const std::string cmd =
            "cd '" + m_root + "' && '" + TestSupport::BinaryDir() + "/dpack' " + args + " 2>&1";
        std::FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return -1;
        std::string out;
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int status = ::pclose(p);
        if (output) *output = out;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Member(const std::string& name) {
        CFile f;
        if (f.Read(name) != 0) return "<not read>";
        return std::string(reinterpret_cast<char*>(f.GetMemory()), f.GetSize());
    }

    CTempDir m_dir;
    const std::string m_root = m_dir.Path("");
    std::string m_numbers;
};

TEST_F(DpackTest, CreatedArchivesReadBackThroughTheFileLayer) {
    for (const char* kind : {"pack", "ex", "dx"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(Dpack(std::string("create --kind ") + kind + " data1.dat src"), 0);
        EXPECT_EQ(Member("data1/a.txt"), "alpha\r\n");
        EXPECT_EQ(Member("data1/sub/NUMBERS.txt"), m_numbers);
        EXPECT_EQ(Member("data1/empty.bin"), "");
        std::string listing;
        ASSERT_EQ(Dpack("list data1.dat", &listing), 0);
        // Only the kinds with a stored size compress, and only where it shrinks.
        EXPECT_EQ(listing.find("numbers.txt  (lzss)") != std::string::npos,
                  std::string(kind) != "pack")
            << listing;
        EXPECT_EQ(listing.find("a.txt  (lzss)"), std::string::npos) << listing;
    }
}

TEST_F(DpackTest, ScrambledMembersUseTheKey) {
    CScramble::SetKey(0xA5);
    ASSERT_EQ(Dpack("create --kind ex --scramble --key 0xA5 data1.dat src"), 0);
    EXPECT_EQ(Member("data1/sub/numbers.txt"), m_numbers);
    CFile f;
    ASSERT_EQ(f.Read("data1/a.txt"), 0);
    EXPECT_TRUE(f.IsDescrambled());

    ASSERT_EQ(Dpack("scramble --key 165 src/a.txt loose.txt"), 0);
    EXPECT_EQ(Get("loose.txt").substr(0, 4), "DPK1");
    EXPECT_EQ(Member("loose.txt"), "alpha\r\n");
    std::string out;
    EXPECT_NE(Dpack("scramble loose.txt twice.txt", &out), 0);
    EXPECT_NE(out.find("already scrambled"), std::string::npos);
}

TEST_F(DpackTest, ExtractGivesBackTheTree) {
    ASSERT_EQ(Dpack("create --scramble data1.dat src"), 0);
    ASSERT_EQ(Dpack("extract data1.dat"), 0);
    // Members come out as stored: still scrambled, and packed again they read the same.
    EXPECT_EQ(Get("data1/a.txt").substr(0, 4), "DPK1");
    ASSERT_EQ(Dpack("create data2.dat data1"), 0);
    EXPECT_EQ(Member("data2/Sub/numbers.txt"), m_numbers);

    ASSERT_EQ(Dpack("create --no-compress plain.dat src"), 0);
    ASSERT_EQ(Dpack("extract plain.dat out"), 0);
    EXPECT_EQ(Get("out/Sub/numbers.txt"), m_numbers);
    EXPECT_EQ(Get("out/empty.bin"), "");
}

TEST_F(DpackTest, AnArchiveInsideItsFolderDoesNotPackItself) {
    ASSERT_EQ(Dpack("create --kind ex src/pack.dat src"), 0);
    ASSERT_EQ(Dpack("create --kind ex src/pack.dat src"), 0);
    std::string listing;
    ASSERT_EQ(Dpack("list src/pack.dat", &listing), 0);
    EXPECT_EQ(listing.find("pack.dat"), std::string::npos) << listing;
    EXPECT_NE(listing.find("numbers.txt"), std::string::npos) << listing;
}

TEST_F(DpackTest, ErrorsAreClearAndExitNonZero) {
    // A member name that would climb out of the folder, written by hand.
    std::string evil = std::string("dornpack\x01\0\0\0", 12) + "..\\evil.txt";
    evil.resize(12 + 32, '\0');
    evil += std::string("\x34\0\0\0\x01\0\0\0", 8) + "!";
    Put("evil.dat", evil);
    Put("cut.dat", std::string("dornpkEx\x05\0\0\0", 12));
    Put("long/" + std::string(40, 'n') + ".txt", "x");
    // A compressed member claiming 2 GiB from 4 stored bytes.
    std::string huge = std::string("dornpkEx\x01\0\0\0", 12) + "big.bin";
    huge.resize(12 + 32, '\0');
    huge += std::string("\x38\0\0\0\0\0\0\x80\x04\0\0\0", 12) + "abcd";
    Put("huge.dat", huge);
    struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"", "no command"},
        {"frobnicate x", "bad command line"},
        {"create --kind zip x.dat src", "unknown kind zip"},
        {"create x.dat missing", "missing is not a folder"},
        {"create --kind ex x.dat long", "name too long"},
        {"create --key 300 x.dat src", "bad key 300"},
        {"list missing.dat", "cannot open missing.dat"},
        {"list src/a.txt", "not an archive"},
        {"list cut.dat", "runs past the end"},
        {"extract evil.dat out", "leaves the folder"},
        {"list huge.dat", "member big.bin claims 2147483648 bytes from 4 stored"},
        {"extract huge.dat out", "member big.bin claims 2147483648 bytes from 4 stored"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_NE(Dpack(c.args, &out), 0) << c.args;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
    }
    EXPECT_FALSE(fs::exists(m_root + "evil.txt"));
    EXPECT_FALSE(fs::exists(m_root + "x.dat"));
}

TEST_F(DpackTest, ExtractRefusesMembersThatDifferOnlyInCase) {
    // Two members that would be one file once extracted, written by hand.
    std::string clash = std::string("dornpack\x02\0\0\0", 12);
    for (const char* name : {"Data\\Readme.txt", "data\\README.TXT"}) {
        std::string entry = name;
        entry.resize(32, '\0');
        const char offset = clash.size() == 12 ? char(12 + 2 * 40) : char(12 + 2 * 40 + 1);
        entry += std::string(1, offset) + std::string("\0\0\0\x01\0\0\0", 7);
        clash += entry;
    }
    clash += "12";
    Put("clash.dat", clash);
    std::string out;
    EXPECT_NE(Dpack("extract clash.dat out", &out), 0) << out;
    EXPECT_NE(out.find("Data\\Readme.txt and data\\README.TXT differ only in case"),
              std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(m_root + "out")) << "something was extracted";
    // Listing still shows both.
    ASSERT_EQ(Dpack("list clash.dat", &out), 0) << out;
    EXPECT_NE(out.find("Readme.txt"), std::string::npos) << out;
    EXPECT_NE(out.find("README.TXT"), std::string::npos) << out;
}

// A member is found by every name its loose file is found by. Names packed from a Linux tree
// are stored in UTF-8 and the game asks in Shift-JIS: when no stored name matches, the UTF-8
// spelling is tried (exactly first, then without regard to case), after a Shift-JIS spelling
// stored; trailing blanks and dots of each part are ignored as on the system the data was
// made on.
TEST_F(DpackTest, MembersAreFoundByTheNamesTheirLooseFilesAreFoundBy) {
    // ローラー.png, Pics/Big表A.png, ｱ.txt (a one-byte kana), 表.txt in both spellings, and
    // ボス.png beside ボス.PNG.
    Put("src/\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\xA9\xE3\x83\xBC.png", "roller");
    Put("src/Pics/Big\xE8\xA1\xA8"
        "A.png",
        "big");
    Put("src/\xEF\xBD\xB1.txt", "kana");
    Put("src/\x95\x5C.txt", "sjis");
    Put("src/\xE8\xA1\xA8.txt", "utf8");
    Put("src/\xE3\x83\x9C\xE3\x82\xB9.PNG", "upper");
    Put("src/\xE3\x83\x9C\xE3\x82\xB9.png", "exact");
    Put("src/x.txt", "plain");
    Put("src/x.txt ", "blank");
    struct {
        const char* asked;
        std::string read; // "<not read>" when not found
    } cases[] = {
        {"data1/\x83\x8D\x81\x5B\x83\x89\x81\x5B.png", "roller"},
        {"data1/pics/BIG\x95\x5C"
         "a.PNG",
         "big"},
        {"data1/\xB1.TXT", "kana"},
        {"data1/\x95\x5C.txt", "sjis"},
        {"data1/\x83\x7B\x83\x58.png", "exact"},
        {"data1/\x83\x7B\x83\x58.Png", "upper"},      // the first of the two in name order
        {"data1/\x85\x40\x83\x8D.png", "<not read>"}, // 0x8540 is no character
        {"data1/\x83\x8D.png", "<not read>"},
        {"data1/a.txt ", "alpha\r\n"}, // as a list line may name it
        {"data1/Sub. /numbers.txt..", m_numbers},
        {"data1/pics /big\x95\x5C"
         "a.png.",
         "big"},
        {"data1/a.tx", "<not read>"},
        {"data1/x.txt ", "blank"}, // a name stored as asked wins over an earlier one trimmed
        {"data1/X.txt. ", "plain"},
    };
    // The loose tree gives the same answers.
    for (const auto& c : cases)
        EXPECT_EQ(Member("src/" + std::string(c.asked).substr(6)), c.read) << c.asked;
    for (const char* kind : {"pack", "ex", "dx"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(Dpack(std::string("create --kind ") + kind + " data1.dat src"), 0);
        for (const auto& c : cases) EXPECT_EQ(Member(c.asked), c.read) << c.asked;
    }
}

// The packed tree as the build makes it (PackData.cmake running dpack) reads a picture saved
// by ImageMagick under a UTF-8 name by the Shift-JIS name a plane file gives, as the loose
// tree does.
TEST_F(DpackTest, APackedTreeReadsUtf8NamedFilesAsTheLooseTreeDoes) {
    const std::string picture =
        "loose/data1/image/\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\xA9\xE3\x83\xBC.png";
    fs::create_directories(m_root + "loose/data1/image");
    if (TestSupport::HasProgram("convert")) {
        int code = -1;
        TestSupport::RunCommand({"convert", "-size", "8x4", "gradient:red-blue", "-define",
                                 "png:exclude-chunks=date,time", m_root + picture},
                                {}, &code);
        ASSERT_EQ(code, 0);
    } else {
        Put(picture, "\x89PNG\r\n\x1A\n stand-in");
    }
    Put("loose/data1/plane/\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\xA9\xE3\x83\xBC.xml", "<?xml?>");
    int code = -1;
    const std::string out = TestSupport::RunCommand(
        {"cmake", "-DSOURCE=" + m_root + "loose", "-DOUTPUT=" + m_root + "packed",
         "-DDPACK=" + TestSupport::BinaryDir() + "/dpack", "-P",
         TestSupport::SourceDir() + "/cmake/PackData.cmake"},
        {}, &code);
    ASSERT_EQ(code, 0) << out;
    ASSERT_TRUE(fs::exists(m_root + "packed/data1/image.dat"));
    ASSERT_FALSE(fs::exists(m_root + "packed/data1/image"));
    const std::string bytes = Get(picture);
    ASSERT_FALSE(bytes.empty());
    const std::string roller = "\x83\x8D\x81\x5B\x83\x89\x81\x5B"; // ローラー in Shift-JIS
    for (const char* tree : {"loose/", "packed/"}) {
        SCOPED_TRACE(tree);
        CFile::SetLaunchDir(m_root + tree);
        EXPECT_EQ(Member("data1\\image\\" + roller + ".png"), bytes);
        EXPECT_EQ(Member("data1\\plane\\" + roller + ".xml"), "<?xml?>");
    }
}

} // namespace
