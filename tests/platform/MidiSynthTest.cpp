#include "platform/MidiSynth.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>

namespace {

std::set<std::string> Threads() {
    std::set<std::string> ids;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ids.insert(e->d_name);
        ::closedir(d);
    }
    return ids;
}

// Opening the synthesizer leaves no thread behind (a pool of idle threads, one per
// processor, is what fails to start under a memory cap); the opening thread is a new one,
// as the game's sound threads are.
TEST(MidiSynth, OpeningStartsNoThreads) {
    std::string why;
    if (!Platform::CMidiSynth::IsAvailable(&why)) GTEST_SKIP() << why;
    std::set<std::string> before, after;
    bool opened = false;
    std::thread opener([&] {
        before = Threads();
        Platform::CMidiSynth synth;
        opened = synth.Open(why);
        after = Threads();
    });
    opener.join();
    ASSERT_TRUE(opened) << why;
    for (const std::string& id : after) EXPECT_TRUE(before.count(id)) << "thread " << id;
}

} // namespace
