#include "platform/FontCache.h"

#include <gtest/gtest.h>

#include "support/AddressSpace.h"
#include "support/FontConfig.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <algorithm>
#include <ctime>
#include <time.h>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

FontRequest Request(const std::string& face, int height = 16) {
    FontRequest r;
    r.faceName = face;
    r.height = height;
    return r;
}

TEST(FontCache, JapaneseFaceNamesMapOntoTheInstalledFaces) {
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"ＭＳ 明朝", "IPAMincho"},     {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"@ＭＳ 明朝", "IPAMincho"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        bool missing = true;
        auto font = CFontCache::GetInstance().CreateFont(Request(c.face), &missing);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetFamily(), c.family);
        EXPECT_FALSE(missing);
    }
}

TEST(FontCache, MissingFaceFallsBackToAJapaneseFaceAndIsToldOnce) {
    bool missing = false;
    auto font = CFontCache::GetInstance().CreateFont(Request("NoSuchFace-Qx7"), &missing);
    ASSERT_TRUE(font);
    EXPECT_TRUE(missing);
    EXPECT_NE(font->GetFamily().find("IPA"), std::string::npos) << font->GetFamily();
    // A glyph of the fallback face has ink: never no text.
    auto glyph = font->GetGlyph(U'\u6F22');
    EXPECT_GT(std::count(glyph->coverage.begin(), glyph->coverage.end(), 255), 0);

    auto again = CFontCache::GetInstance().CreateFont(Request("NoSuchFace-Qx7", 20), &missing);
    ASSERT_TRUE(again);
    EXPECT_FALSE(missing);
}

// With no face of Japanese text, the stand-in still draws the menus' letters at their size:
// a text face, not a symbol or mathematics face that happens to rank first.
TEST(FontCache, TheStandInIsTheFaceThatDrawsMostOfTheText) {
    const std::string math = std::string(TestSupport::kDejaVuFolder) + "/DejaVuMathTeXGyre.ttf";
    if (!std::filesystem::exists(math))
        GTEST_SKIP() << "the DejaVu fonts are not installed";
    TestSupport::CFontConfigOf only({TestSupport::kDejaVuFolder});
    for (const char* face : {"ＭＳ ゴシック", "NoSuchFace-Qx7", ""}) {
        SCOPED_TRACE(face);
        bool missing = false;
        auto font = CFontCache::GetInstance().CreateFont(Request(face), &missing);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetFamily(), "DejaVu Sans");
        EXPECT_EQ(missing, *face != '\0');
    }
}

long long MonotonicSecond() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

// A face put in a font folder since the configuration was loaded is found after a Clear: even
// one put there in the same wall-clock second as the last look at the folders, after it.
TEST(FontCache, AFaceInstalledSinceIsFoundAfterAClear) {
    const std::string face = std::string(TestSupport::kDejaVuFolder) + "/DejaVuSans.ttf";
    if (!std::filesystem::exists(face)) GTEST_SKIP() << "the DejaVu fonts are not installed";
    CTempDir fonts;
    ASSERT_TRUE(fonts.IsValid());
    TestSupport::CFontConfigOf own({fonts.Root()});
    CFontCache& cache = CFontCache::GetInstance();
    bool missing = false;
    EXPECT_FALSE(cache.CreateFont(Request("DejaVu Sans"), &missing));
    // The cache looks at the folders after a Clear at most once in a monotonic second, the
    // seconds of the last load or look: wait from the end of the last request for another.
    long long requested = MonotonicSecond();
    auto nextSecond = [&] {
        return TestSupport::WaitUntil([&] { return MonotonicSecond() > requested; });
    };
    // A look that ends in the wall-clock second it started in: the face goes in that second.
    std::time_t lookSecond = 0;
    for (int attempt = 0; attempt < 60 && lookSecond == 0; ++attempt) {
        ASSERT_TRUE(nextSecond());
        const std::time_t start = std::time(nullptr);
        cache.Clear();
        EXPECT_FALSE(cache.CreateFont(Request("DejaVu Sans"), &missing));
        requested = MonotonicSecond();
        if (std::time(nullptr) == start) lookSecond = start;
    }
    ASSERT_NE(lookSecond, 0);
    const std::string copy = fonts.Path("DejaVuSans.ttf");
    std::filesystem::copy_file(face, copy);
    struct stat folder{};
    ASSERT_EQ(stat(fonts.Root().c_str(), &folder), 0);
    const timespec times[2] = {{0, UTIME_OMIT}, {lookSecond, folder.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, fonts.Root().c_str(), times, 0), 0);

    ASSERT_TRUE(nextSecond());
    cache.Clear();
    auto font = cache.CreateFont(Request("DejaVu Sans"), &missing);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetFamily(), "DejaVu Sans");
    EXPECT_FALSE(missing);
}

TEST(FontCache, WithoutAnyFaceThereIsNoFontAndItIsToldOnce) {
    TestSupport::CFontConfigOf none({});
    bool missing = false;
    EXPECT_FALSE(CFontCache::GetInstance().CreateFont(Request("ＭＳ ゴシック"), &missing));
    EXPECT_TRUE(missing);
    EXPECT_FALSE(CFontCache::GetInstance().CreateFont(Request("ＭＳ ゴシック", 20), &missing));
    EXPECT_FALSE(missing);
}

TEST(FontCache, PositiveHeightIsTheCellHeightNegativeTheCharacterHeight) {
    for (int height : {8, 16, 17, 33, 64}) {
        auto font = CFontCache::GetInstance().CreateFont(Request("ＭＳ ゴシック", height));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetCellHeight(), height);
        EXPECT_GT(font->GetAscent(), font->GetDescent());
    }
    auto em = CFontCache::GetInstance().CreateFont(Request("ＭＳ ゴシック", -32));
    ASSERT_TRUE(em);
    EXPECT_GE(em->GetCellHeight(), 32);
}

TEST(FontCache, FontsAndFacesAreOpenedOnce) {
    CFontCache& cache = CFontCache::GetInstance();
    auto first = cache.CreateFont(Request("ＭＳ Ｐ明朝", 24));
    ASSERT_TRUE(first);
    const int opens = cache.GetFaceOpenCount();
    auto glyph = first->GetGlyph(U'\u3042');
    EXPECT_EQ(cache.CreateFont(Request("ＭＳ Ｐ明朝", 24)), first);
    EXPECT_EQ(first->GetGlyph(U'\u3042'), glyph);
    // Another size of the same face shares the open face.
    ASSERT_TRUE(cache.CreateFont(Request("ＭＳ Ｐ明朝", 40)));
    EXPECT_EQ(cache.GetFaceOpenCount(), opens);
}

TEST(FontCache, MonoGlyphsHaveOnlyFullOrNoCoverageAndSmoothOnesHaveGreys) {
    FontRequest mono = Request("ＭＳ 明朝", 32);
    FontRequest smooth = mono;
    smooth.antialias = true;
    auto monoGlyph = CFontCache::GetInstance().CreateFont(mono)->GetGlyph(U'\u6F22');
    auto smoothGlyph = CFontCache::GetInstance().CreateFont(smooth)->GetGlyph(U'\u6F22');
    auto partial = [](const GlyphImage& g) {
        return std::count_if(g.coverage.begin(), g.coverage.end(),
                             [](unsigned char v) { return v != 0 && v != 255; });
    };
    EXPECT_EQ(partial(*monoGlyph), 0);
    EXPECT_GT(partial(*smoothGlyph), 0);
}

TEST(FontCache, TurnedGlyphsExchangeTheirSidesAndAdvanceByTheCell) {
    auto font = CFontCache::GetInstance().CreateFont(Request("@ＭＳ ゴシック", 24));
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->IsVertical());
    auto upright = font->GetGlyph(U'\u30A2');
    auto turned = font->GetGlyph(U'\u30A2', false);
    EXPECT_EQ(turned->width, upright->height);
    EXPECT_EQ(turned->height, upright->width);
    EXPECT_EQ(turned->advance, font->GetCellHeight());
    // The upright glyph's top row becomes the turned glyph's left column, read upwards.
    for (int i = 0; i < upright->width; ++i)
        EXPECT_EQ(turned->coverage[std::size_t(upright->width - 1 - i) * turned->width],
                  upright->coverage[std::size_t(i)]);
}

TEST(FontCache, BoldAndItalicChangeTheGlyph) {
    FontRequest plain = Request("ＭＳ ゴシック", 32);
    FontRequest bold = plain;
    bold.weight = 700;
    FontRequest italic = plain;
    italic.italic = true;
    auto ink = [](const GlyphImage& g) {
        return std::count(g.coverage.begin(), g.coverage.end(), 255);
    };
    auto p = CFontCache::GetInstance().CreateFont(plain)->GetGlyph(U'I');
    auto b = CFontCache::GetInstance().CreateFont(bold)->GetGlyph(U'I');
    auto i = CFontCache::GetInstance().CreateFont(italic)->GetGlyph(U'I');
    EXPECT_GT(ink(*b), ink(*p));
    EXPECT_GT(b->advance, p->advance);
    EXPECT_GT(i->width, p->width); // the slant widens an upright stroke
}

TEST(FontCache, AdvancesWithoutRenderingMatchTheRenderedGlyphs) {
    FontRequest bold = Request("@ＭＳ Ｐ明朝", 27);
    bold.weight = 700;
    for (const FontRequest& request : {Request("ＭＳ Ｐゴシック", 19), bold}) {
        // A fresh size, so that the advances are asked before any glyph is rendered.
        auto font = CFontCache::GetInstance().CreateFont(request);
        ASSERT_TRUE(font);
        for (char32_t code : {U'i', U'W', U' ', U'\t', U'\u3042', U'\u6F22', char32_t(0xFFFD)})
            for (bool upright : {true, false}) {
                const int advance = font->GetAdvance(code, upright);
                EXPECT_EQ(advance, font->GetGlyph(code, upright)->advance)
                    << std::hex << unsigned(code) << " " << upright;
            }
    }
}

// What measuring tells of a glyph not rendered yet is what its render gives: mono and smooth,
// small and large, turned, bold and slanted (those two are rendered to be sure).
// Every upright glyph's box lies inside the reach a font gives; vertical, bold and slanted
// fonts give none.
TEST(FontCache, TheInkReachHoldsEveryGlyphBox) {
    std::u32string codes = U"\u3042\u3001\u3002\u6F22\u30FC\uFF01\uFFFD\u300C\uFF66\u2026";
    for (char32_t c = 0x20; c < 0x7F; ++c) codes += c;
    for (const char* face : {"ＭＳ ゴシック", "ＭＳ Ｐ明朝", "Arial", "Courier New"})
        for (int height : {7, 13, 24, 48, 96, 200})
            for (bool antialias : {false, true}) {
                SCOPED_TRACE(testing::Message() << face << " " << height << " " << antialias);
                FontRequest request = Request(face, height);
                request.antialias = antialias;
                CFontCache::GetInstance().Clear();
                auto font = CFontCache::GetInstance().CreateFont(request);
                ASSERT_TRUE(font);
                int left = 0, right = 0;
                ASSERT_TRUE(font->GetInkReach(left, right));
                for (char32_t code : codes) {
                    const auto glyph = font->GetGlyph(code);
                    if (glyph->width == 0 || glyph->height == 0) continue;
                    SCOPED_TRACE(unsigned(code));
                    EXPECT_LE(left, glyph->left);
                    EXPECT_GE(right, glyph->left + glyph->width);
                }
            }
    FontRequest vertical = Request("@ＭＳ ゴシック", 24), bold = Request("ＭＳ ゴシック", 24),
                italic = Request("ＭＳ ゴシック", 24);
    bold.weight = 700;
    italic.italic = true;
    for (const FontRequest& request : {vertical, bold, italic}) {
        auto font = CFontCache::GetInstance().CreateFont(request);
        ASSERT_TRUE(font);
        int left = 0, right = 0;
        EXPECT_FALSE(font->GetInkReach(left, right));
    }
}

TEST(FontCache, GlyphBoxesWithoutRenderingMatchTheRenderedGlyphs) {
    std::vector<FontRequest> requests;
    for (int height : {13, 24, 96})
        for (bool antialias : {false, true}) {
            FontRequest r = Request(height == 24 ? "@ＭＳ ゴシック" : "ＭＳ Ｐ明朝", height);
            r.antialias = antialias;
            requests.push_back(r);
        }
    FontRequest bold = Request("ＭＳ ゴシック", 31);
    bold.weight = 700;
    FontRequest italic = Request("ＭＳ Ｐゴシック", 29);
    italic.italic = true;
    italic.antialias = true;
    requests.push_back(bold);
    requests.push_back(italic);
    const std::u32string codes = U"iW.,gjy _\t\u3042\u3001\u3002\u6F22\u30FC\uFF01\uFFFD";
    for (const FontRequest& request : requests) {
        SCOPED_TRACE(request.height);
        SCOPED_TRACE(request.antialias);
        // Fresh fonts: the boxes are asked before any glyph is rendered.
        CFontCache::GetInstance().Clear();
        auto font = CFontCache::GetInstance().CreateFont(request);
        ASSERT_TRUE(font);
        for (bool upright : {true, false}) {
            std::vector<GlyphImage> boxes;
            for (char32_t code : codes) boxes.push_back(font->GetGlyphBox(code, upright));
            for (std::size_t i = 0; i < codes.size(); ++i) {
                SCOPED_TRACE(testing::Message()
                             << std::hex << unsigned(codes[i]) << " " << upright);
                const GlyphImage& box = boxes[i];
                const auto glyph = font->GetGlyph(codes[i], upright);
                EXPECT_EQ(box.advance, glyph->advance);
                EXPECT_EQ(box.width, glyph->width);
                EXPECT_EQ(box.height, glyph->height);
                if (glyph->width > 0 && glyph->height > 0) {
                    EXPECT_EQ(box.left, glyph->left);
                    EXPECT_EQ(box.top, glyph->top);
                }
                EXPECT_TRUE(box.coverage.empty());
            }
        }
    }
}

// RLIMIT_AS does not hold under the sanitizers (their shadow memory takes the address space).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Fontconfig crashes where memory runs out while it reads its configuration; a load without
// room to spare is the game's own shortage (std::bad_alloc, which ends the game in order).
TEST(FontCache, AConfigurationLoadWithoutRoomIsAShortageNotACrash) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Another configuration named: the next request loads one.
        setenv("FONTCONFIG_FILE", "/etc/fonts/fonts.conf", 1);
        CFontCache& cache = CFontCache::GetInstance();
        cache.Clear();
        // What is mapped now, and a little room: less than the load may take.
        std::size_t mapped = 0;
        FILE* status = std::fopen("/proc/self/status", "r");
        char line[256];
        while (status && std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmSize: %zu", &mapped) == 1) break;
        if (status) std::fclose(status);
        if (mapped == 0) _exit(3);
        const rlim_t cap = (mapped << 10) + (256u << 10);
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
        try {
            cache.CreateFont(Request("IPAMincho"));
        } catch (const std::bad_alloc&) {
            _exit(0);
        }
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

// Fontconfig does not check its allocations as it matches either. Once prepared, the names text
// objects use (the Japanese ones, none, vertical ones) take their faces with no fontconfig call,
// however little room is left; any other name needs room to spare, and without it is the
// game's own shortage, not a crash or a missing face.
TEST(FontCache, PreparedNamesNeedNoFontconfigCallAndOthersNeedRoom) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // 0 as it should be; 7 when something was thrown where nothing should be.
        int code = 7;
        try {
            CFontCache& cache = CFontCache::GetInstance();
            cache.Clear();
            cache.Prepare(std::size_t(64) << 20);
            // The faces opened (FreeType maps each file whole) through names of their own,
            // then little room left.
            for (const char* other : {"IPAGothic", "IPAPGothic", "IPAMincho", "IPAPMincho", "Qx7"})
                if (!cache.CreateFont(Request(other))) _exit(3);
            if (!TestSupport::CapAddressSpace(std::size_t(1) << 20)) _exit(4);
            const char* names[] = {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝",
                                   ""};
            for (const char* name : names)
                for (const std::string& face : {std::string(name), "@" + std::string(name)})
                    if (!cache.CreateFont(Request(face, 23))) _exit(5);
            try {
                cache.CreateFont(Request("NoSuchFace-Qx7"));
                code = 6;
            } catch (const std::bad_alloc&) {
                code = 0;
            }
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}
#endif

} // namespace
