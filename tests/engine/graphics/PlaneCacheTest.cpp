/*
 * Tests the cache that maps ids to pictures named in a list file. The list is read by LoadListFile
 * against the folder given to SetDirectory, and Get loads an id's file on demand, giving a
 * CNullPlane when the id is unknown or the file cannot be used. Each test first makes the thread's
 * screen with CreateFastDrawForThread and ChangeDisplay, keeps the cache in an inner scope so it
 * is gone before the screen, and releases the screen last. The failure log is captured and
 * converted from CP932 before it is compared, so each damaged file can be shown to be named
 * exactly once.
 */
#include "engine/graphics/PlaneCache.h"
#include "support/BuildPaths.h"

#include "engine/graphics/FastDraw.h"
#include "engine/graphics/FastPlane.h"
#include "engine/graphics/NullPlane.h"
#include "platform/DebugOutput.h"
#include "support/LogCapture.h"
#include "support/PictureTools.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Tamberlo;

namespace {

TEST(PlaneCache, UnknownIdGivesANullPlaneAndKnownIdsAreKeyedGreen) {
    DTL::CRefPtr<CFastDraw> screen = CreateFastDrawForThread();
    screen->ChangeDisplay(false, 32, 24, 32);
    CTempDir dir;
    CFastPlane picture;
    ASSERT_EQ(picture.CreateMemorySurface(3, 3, SURFACE_XRGB8888), 0);
    ASSERT_EQ(picture.SaveBitmap(dir.Path("p.bmp")), 0);
    {
        CPlaneCache cache;
        // The list names a missing file, yet LoadListFile still returns 0; the missing file shows
        // up only when its id is asked for.
        std::string list = dir.Write("planes.txt", "p.bmp, 1\r\nmissing.bmp, 2\r\n");
        cache.SetDirectory(dir.Root() + "/");
        ASSERT_EQ(cache.LoadListFile(list, true), 0);

        CPlane unknown = cache.Get(9);
        // An id absent from the list gets a CNullPlane whose surface type is SURFACE_ERROR.
        ASSERT_NE(dynamic_cast<CNullPlane*>(unknown.Get()), nullptr);
        EXPECT_EQ(unknown->GetSurfaceType(), SURFACE_ERROR);

        CPlane known = cache.Get(1);
        auto* fast = dynamic_cast<CFastPlane*>(known.Get());
        ASSERT_NE(fast, nullptr);
        // The loaded plane belongs to this thread's screen.
        EXPECT_EQ(fast->GetOwner(), screen.Get());
        EXPECT_EQ(known->GetSurfaceType(), SURFACE_XRGB8888);
        EXPECT_EQ(known->GetColorKey(), 0x00FF00u);
        EXPECT_FALSE(known->IsColorKeyPos());
        // Every Get sets the key again.
        known->SetColorKey(0x123456);
        // The same id returns the same plane object, and that Get restores the green key over
        // 0x123456.
        EXPECT_EQ(cache.Get(1).Get(), known.Get());
        EXPECT_EQ(known->GetColorKey(), 0x00FF00u);

        CPlane failed = cache.Get(2);
        EXPECT_NE(dynamic_cast<CNullPlane*>(failed.Get()), nullptr);
        EXPECT_EQ(cache.GetLoadedCount(), 3);
    }
    screen.Release();
}

// Damaged pictures of every format, each asked for under two ids and twice per id: the
// failure log names each file once, with its reason, and the file is not decoded again.
TEST(PlaneCache, EachDamagedPictureIsNamedOnceWithItsReason) {
    DTL::CRefPtr<CFastDraw> screen = CreateFastDrawForThread();
    screen->ChangeDisplay(false, 32, 24, 32);
    CTempDir dir;
    auto fixture = [](const char* name) {
        return TestSupport::ReadFileText((TestSupport::SourceDir() + "/tests/fixtures/images/") +
                                         name);
    };
    // half keeps the first half of the bytes and cut drops the last 12, damaging the data after
    // the headers. The fixed-length prefixes damage the headers themselves.
    auto half = [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); };
    auto cut = [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 12); };
    const std::string bmp = fixture("pattern24.bmp"), rle = fixture("pattern8rle.bmp");
    const std::string jpeg = fixture("blocks.jpg"), gif = fixture("pattern.gif");
    const std::string png = fixture("pattern.png"), dga = fixture("blocks.dga");
    ASSERT_FALSE(bmp.empty() || rle.empty() || jpeg.empty() || gif.empty() || png.empty() ||
                 dga.empty());
    std::string badMagic = dga;
    // Overwriting byte 2 breaks the dga header's identifying bytes.
    badMagic[2] = 'X';
    struct Case {
        const char* name;
        std::string bytes; // not written when empty
        const char* reason;
    } cases[] = {
        {"headers.bmp", bmp.substr(0, 40), "damaged bitmap headers or data"},
        {"rows.bmp", half(bmp), "damaged bitmap headers or data"},
        {"stream.bmp", rle.substr(0, rle.size() - 6), "damaged bitmap headers or data"},
        {"headers.jpg", jpeg.substr(0, 30), "damaged jpeg headers"},
        {"rows.jpg", cut(jpeg), "damaged jpeg data"},
        {"headers.gif", gif.substr(0, 8), "damaged gif headers"},
        {"rows.gif", cut(gif), "damaged gif data"},
        {"headers.png", png.substr(0, 20), "damaged png headers"},
        {"rows.png", half(png), "damaged png data"},
        {"magic.dga", badMagic, "damaged dga header"},
        {"rows.dga", half(dga), "dga pixel data too short for its size"},
        {"text.bmp", "just some words", "not a picture format this program reads"},
        {"missing.bmp", "", "the file cannot be read"},
    };
    std::string list;
    int id = 0;
    // Each file is listed under two ids, and the two rounds below make four requests per file, 52
    // Gets over 13 files.
    for (const Case& c : cases) {
        // An empty byte string stands for a file never written, giving the unreadable-file reason.
        if (!c.bytes.empty()) dir.Write(c.name, c.bytes);
        list += std::string(c.name) + ", " + std::to_string(id++) + "\r\n";
        list += std::string(c.name) + ", " + std::to_string(id++) + "\r\n";
    }
    TestSupport::CLogCapture log;
    {
        CPlaneCache cache;
        cache.SetDirectory(dir.Root() + "/");
        ASSERT_EQ(cache.LoadListFile(dir.Write("planes.txt", list), true), 0);
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < id; ++i)
                EXPECT_NE(dynamic_cast<CNullPlane*>(cache.Get(i).Get()), nullptr) << i;
    }
    const std::vector<std::string> failures = log.Failures();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected =
            "IPlane::LoadPicture \"" + dir.Path(c.name) + "\" cannot be used: " + c.reason;
        int named = 0;
        for (const std::string& f : failures)
            if (ConvertCp932ToUtf8(f).find("\"" + dir.Path(c.name) + "\"") != std::string::npos) {
                ++named;
                EXPECT_EQ(ConvertCp932ToUtf8(f), expected);
            }
        EXPECT_EQ(named, 1);
    }
    // One line per case and none besides, so no file is reported twice under another wording.
    EXPECT_EQ(failures.size(), std::size(cases));
    screen.Release();
}

// A PNG with an ancillary chunk over 8 MiB (a 9 MiB text chunk in the fixture's picture)
// loads without it; the failure log says so once for the file, whatever the ids asking for it,
// and shows its folder (a UTF-8 "ゲーム") as it stands on disk.
TEST(PlaneCache, APictureWithALongChunkLoadsAndTheSkipIsSaidOnce) {
    DTL::CRefPtr<CFastDraw> screen = CreateFastDrawForThread();
    screen->ChangeDisplay(false, 32, 24, 32);
    CTempDir dir;
    // The escaped bytes are the folder name in UTF-8, and the log must show them unchanged.
    const std::string folder = dir.Root() + "/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::string png =
        TestSupport::ReadFileText(TestSupport::SourceDir() + "/tests/fixtures/images/pattern.png");
    ASSERT_GT(png.size(), 33u);
    // Offset 33 is just past the PNG signature and IHDR chunk (8 + 25 bytes), so the 9 << 20 byte
    // tEXt chunk comes before the image data.
    png.insert(33, TestSupport::PngChunk("tEXtComment" + std::string(1, '\0') +
                                         std::string(std::size_t(9) << 20, 'x')));
    {
        std::ofstream out(folder + "/long.png", std::ios::binary);
        out << png;
    }
    TestSupport::CLogCapture log;
    {
        CPlaneCache cache;
        cache.SetDirectory(folder + "/");
        ASSERT_EQ(
            cache.LoadListFile(dir.Write("planes.txt", "long.png, 1\r\nlong.png, 2\r\n"), true), 0);
        for (int round = 0; round < 2; ++round)
            for (int id = 1; id <= 2; ++id)
                EXPECT_EQ(dynamic_cast<CNullPlane*>(cache.Get(id).Get()), nullptr) << id;
    }
    const std::vector<std::string> failures = log.Failures();
    ASSERT_EQ(failures.size(), 1u);
    // The skip is reported without "cannot be used", as the picture still loads.
    EXPECT_EQ(ConvertCp932ToUtf8(failures[0]), "IPlane::LoadPicture \"" + folder +
                                                   "/long.png\": an ancillary png chunk over 8 "
                                                   "MiB was skipped");
    screen.Release();
}

TEST(PlaneCache, AFileThatFailedIsNotReadAgainUntilTheCacheIsCleared) {
    DTL::CRefPtr<CFastDraw> screen = CreateFastDrawForThread();
    screen->ChangeDisplay(false, 32, 24, 32);
    CTempDir dir;
    // Unreadable content, so the first Get fails.
    dir.Write("p.bmp", "damaged");
    {
        CPlaneCache cache;
        cache.SetDirectory(dir.Root() + "/");
        ASSERT_EQ(cache.LoadListFile(dir.Write("planes.txt", "p.bmp, 1\r\np.bmp, 2\r\n"), true), 0);
        EXPECT_NE(dynamic_cast<CNullPlane*>(cache.Get(1).Get()), nullptr);
        // Mended now: the second id still gets the first answer, as the file is not read.
        CFastPlane picture;
        ASSERT_EQ(picture.CreateMemorySurface(3, 3, SURFACE_XRGB8888), 0);
        ASSERT_EQ(picture.SaveBitmap(dir.Path("p.bmp")), 0);
        // Id 2 has the same file name as id 1, so it reuses the recorded failure and the repaired
        // file is not read.
        EXPECT_NE(dynamic_cast<CNullPlane*>(cache.Get(2).Get()), nullptr);
        // Cleared, the cache reads the file again.
        cache.ReleaseAll();
        // The list is loaded again after ReleaseAll, and only then does the repaired file decode.
        ASSERT_EQ(cache.LoadListFile(dir.Path("planes.txt"), true), 0);
        EXPECT_NE(dynamic_cast<CFastPlane*>(cache.Get(2).Get()), nullptr);
    }
    screen.Release();
}

// A damaged picture ImageMagick wrote, named by several ids in the caches of two scenes and
// spelt in another case by a third: the failure log names it once in the run.
TEST(PlaneCache, ADamagedPictureIsNamedOncePerRunWhateverTheCacheOrSpelling) {
    // The test is skipped rather than failed when ImageMagick is absent.
    if (!TestSupport::HasProgram("convert")) GTEST_SKIP() << "ImageMagick's convert is missing";
    DTL::CRefPtr<CFastDraw> screen = CreateFastDrawForThread();
    screen->ChangeDisplay(false, 32, 24, 32);
    CTempDir dir;
    // Excluding the date and time chunks keeps the written file free of timestamps.
    ASSERT_TRUE(TestSupport::RunShell(
        "convert -size 40x30 gradient:red-blue -define png:exclude-chunks=date,time " +
        dir.Path("w.png")));
    const std::string whole = dir.Read("w.png");
    ASSERT_GT(whole.size(), 100u);
    dir.Write("logo.png", whole.substr(0, whole.size() / 2));
    const std::string list =
        dir.Write("planes.txt", "logo.png, 1\r\nlogo.png, 2\r\nLOGO.PNG, 3\r\nLogo.Png, 4\r\n");
    TestSupport::CLogCapture log;
    // Two scenes with two caches each make 16 requests in all, yet only one failure line is
    // allowed.
    for (int scene = 0; scene < 2; ++scene) {
        CPlaneCache first, second;
        for (CPlaneCache* cache : {&first, &second}) {
            cache->SetDirectory(dir.Root() + "/");
            ASSERT_EQ(cache->LoadListFile(list, true), 0);
            for (int id = 1; id <= 4; ++id)
                EXPECT_NE(dynamic_cast<CNullPlane*>(cache->Get(id).Get()), nullptr) << id;
        }
    }
    const std::vector<std::string> failures = log.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(ConvertCp932ToUtf8(failures[0]), "IPlane::LoadPicture \"" + dir.Path("logo.png") +
                                                   "\" cannot be used: damaged png data");
    screen.Release();
}

// A picture ImageMagick saved as ボス.png (a UTF-8 name) is found by its Shift-JIS name in a
// list saved with LF line ends.
TEST(PlaneCache, APictureNamedInUtf8IsFoundByItsShiftJisName) {
    if (!TestSupport::HasProgram("convert")) GTEST_SKIP() << "ImageMagick's convert is missing";
    DTL::CRefPtr<CFastDraw> screen = CreateFastDrawForThread();
    screen->ChangeDisplay(false, 32, 24, 32);
    CTempDir dir;
    ASSERT_TRUE(TestSupport::RunShell(
        "convert -size 40x30 gradient:red-blue -define png:exclude-chunks=date,time '" +
        dir.Path("\xE3\x83\x9C\xE3\x82\xB9.png") + "'"));
    // The name bytes are in Shift-JIS and the line ends in LF alone, and the cache must match them
    // to the UTF-8 file.
    const std::string list = dir.Write("planes.txt", "\x83\x7B\x83\x58.png, 1\n");
    TestSupport::CLogCapture log;
    {
        CPlaneCache cache;
        cache.SetDirectory(dir.Root() + "/");
        ASSERT_EQ(cache.LoadListFile(list, true), 0);
        CPlane boss = cache.Get(1);
        ASSERT_EQ(dynamic_cast<CNullPlane*>(boss.Get()), nullptr);
        LONG width = 0, height = 0;
        ASSERT_EQ(boss->GetSize(width, height), 0);
        // 40 by 30 is the size passed to convert.
        EXPECT_EQ(width, 40);
        EXPECT_EQ(height, 30);
    }
    EXPECT_TRUE(log.Failures().empty());
    screen.Release();
}

} // namespace
