#include "game/game/SoundControl.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ArcBolt::Game::CheckListPairing;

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
