/*
 * Exercises a scripted keyboard that stores which scan codes are down in numbered frames and hands
 * out one frame's 256-byte state per ReadFrame call. Scripts are parsed from text lines, each a
 * frame or frame range followed by keys, with '#' starting a comment; one bad line refuses the
 * whole text. Keys can also be queued from the current frame with PressNext. The keyboard can be
 * installed as what the engine's key input reads, and a script can be named through the
 * ARCBOLT_INPUT_SCRIPT variable.
 */
#include "platform/ScriptedKeyboard.h"
#include "engine/base/KeyInput.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

using Platform::CScriptedKeyboard;

namespace {

// The scan codes down in each of the next n frames.
std::vector<std::vector<int>> Read(CScriptedKeyboard& keyboard, int n) {
    std::vector<std::vector<int>> frames;
    for (int f = 0; f < n; ++f) {
        BYTE state[256];
        keyboard.ReadFrame(state);
        std::vector<int> down;
        for (int code = 0; code < 256; ++code) {
            // Every byte must be exactly 0x80 or 0; codes are gathered in ascending order, which
            // the expected lists follow.
            if (state[code] == 0x80)
                down.push_back(code);
            else
                EXPECT_EQ(state[code], 0) << code;
        }
        frames.push_back(down);
    }
    return frames;
}

TEST(ScriptedKeyboard, ScriptLinesPressKeysInTheirFrames) {
    CScriptedKeyboard keyboard;
    ASSERT_TRUE(
        keyboard.Parse("# a comment\r\n\n1 ESC   # quit\n2-3 F4 44#two keys\r\n  # x\n3 UP\n"));
    // The first read is frame 0, so ESC shows on the second read; 44 is decimal for 0x2C, held in
    // frames 2 and 3 together with F4, and frame 3 adds UP.
    const std::vector<std::vector<int>> want = {{}, {0x01}, {0x2C, 0x3E}, {0x2C, 0x3E, 0xC8}, {}};
    EXPECT_EQ(Read(keyboard, 5), want);
    EXPECT_EQ(keyboard.GetFramesRead(), 5);
}

// A script saved with a UTF-8 byte-order mark (as Windows editors write it) reads as without
// one; the mark anywhere else is a bad line.
TEST(ScriptedKeyboard, AByteOrderMarkAtTheStartIsPassedOver) {
    CScriptedKeyboard keyboard;
    ASSERT_TRUE(keyboard.Parse("\xEF\xBB\xBF"
                               "1 ESC\r\n"));
    const std::vector<std::vector<int>> want = {{}, {0x01}, {}};
    EXPECT_EQ(Read(keyboard, 3), want);
    int bad = 0;
    EXPECT_FALSE(keyboard.Parse("1 ESC\n\xEF\xBB\xBF"
                                "2 ESC\n",
                                &bad));
    EXPECT_EQ(bad, 2);
}

TEST(ScriptedKeyboard, BadLinesAreRefusedWholeWithTheirNumber) {
    const std::pair<const char*, int> cases[] = {
        {"1 ESC\nx ESC\n", 2},
        {"1 NOPE", 1},
        {"5-2 Z", 1},
        {"1", 1},
        {"1 256", 1},
        {"1 0", 1},
        {"-1 Z", 1},
        {"1- Z", 1},
        {"1\tZ\n1234567890 Z", 2},
        {"1 # Z", 1},
        {"1 Z\n#1 Z\n1#Z", 3},
    };
    for (auto [text, line] : cases) {
        CScriptedKeyboard keyboard;
        int bad = 0;
        EXPECT_FALSE(keyboard.Parse(text, &bad)) << text;
        EXPECT_EQ(bad, line) << text;
        // A refused text adds no key at all, not even from the good lines before the bad one.
        EXPECT_EQ(Read(keyboard, 3), std::vector<std::vector<int>>(3)) << "nothing added";
    }
}

TEST(ScriptedKeyboard, PressNextHoldsForTheNextFrames) {
    CScriptedKeyboard keyboard;
    Read(keyboard, 2);
    // Two frames were already read, so the counts run from the third: 0x2D for two frames and 0x2E
    // for all three, while a count of 0 and code 300 add nothing.
    keyboard.PressNext(0x2D, 2);
    keyboard.PressNext(0x2E, INT_MAX);
    keyboard.PressNext(0x2C, 0);
    keyboard.PressNext(300);
    const std::vector<std::vector<int>> want = {{0x2D, 0x2E}, {0x2D, 0x2E}, {0x2E}};
    EXPECT_EQ(Read(keyboard, 3), want);
}

TEST(ScriptedKeyboard, InstalledItIsWhatTheKeyboardDeviceReads) {
    CScriptedKeyboard keyboard;
    keyboard.Install();
    {
        Tamberlo::CKeyInput input(false);
        keyboard.Press(1, 1, 0x01);
        // Each Update reads one frame: frame 0 has no key, frame 1 starts the press (a push) and
        // frame 2 ends it (a pull).
        input.Update();
        EXPECT_FALSE(input.IsPress(0x01));
        input.Update();
        EXPECT_TRUE(input.IsPush(0x01));
        input.Update();
        EXPECT_TRUE(input.IsPull(0x01));
    }
    CScriptedKeyboard::Uninstall();
}

// A script the program cannot use ends the run: what is not a readable file, and a script
// without a key, which would run the game for ever with none.
TEST(ScriptedKeyboard, AScriptThatCannotDriveTheGameIsRefusedWithTheReason) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    dir.Write("folder/inside", "1 ESC\n");
    dir.Write("empty.txt", "");
    dir.Write("comments.txt", "# nothing yet\n\n   \n");
    dir.Write("good.txt", "1 ESC\n");
    const struct {
        std::string path;
        const char* said; // empty: installed
    } cases[] = {
        {dir.Path("folder"), " cannot be read"},
        {dir.Path("missing.txt"), " cannot be read"},
        {"/dev/null", " cannot be read"},
        {dir.Path("empty.txt"), " holds no keys"},
        {dir.Path("comments.txt"), " holds no keys"},
        {dir.Path("good.txt"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(::setenv("ARCBOLT_INPUT_SCRIPT", c.path.c_str(), 1), 0);
        std::string error;
        const auto keyboard = CScriptedKeyboard::InstallFromEnvironment(&error);
        // Uninstalled after every case, so a case that did install leaves nothing installed for
        // the next one.
        CScriptedKeyboard::Uninstall();
        if (*c.said) {
            EXPECT_EQ(keyboard, nullptr);
            EXPECT_NE(error.find(c.path), std::string::npos) << error;
            EXPECT_TRUE(error.ends_with(c.said)) << error;
        } else {
            EXPECT_NE(keyboard, nullptr);
            EXPECT_EQ(error, "");
        }
    }
    ::unsetenv("ARCBOLT_INPUT_SCRIPT");
}

} // namespace
