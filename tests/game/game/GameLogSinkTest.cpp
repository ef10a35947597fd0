/*
 * Checks CGameLogSink, which writes CDebugLog output to stderr as UTF-8, one line per message. The
 * fixture keeps the log's current sink and puts it back after each test, because Install replaces
 * it globally. The tests cover the 2047-byte cut, trace output gated by an environment variable
 * while Print always shows, and a death test showing that once a memory shortage is noted only the
 * out-of-memory message gets through.
 */
#include "game/game/GameLogSink.h"

#include "game/game/GameFrame.h"
#include "platform/MemoryShortage.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using ArcBolt::Game::CGameLogSink;
using Tamberlo::CDebugLog;

namespace {

class GameLogSinkTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = CDebugLog::GetInstance().GetSink(); }
    void TearDown() override { CDebugLog::GetInstance().SetSink(m_previous); }
    Tamberlo::DTL::CRefPtr<Tamberlo::ILogSink> m_previous;
};

TEST_F(GameLogSinkTest, InstalledSinkWritesMessagesToStderrAsUtf8) {
    CGameLogSink::Install();
    testing::internal::CaptureStderr();
    CDebugLog::Print("CAppManager::Addするのに空きが無い");
    CDebugLog::Print("%d%%", 50);
    std::string err = testing::internal::GetCapturedStderr();
    // The expected bytes are the message in UTF-8; each call adds a newline, and %% prints a
    // single %.
    EXPECT_EQ(err, "CAppManager::Add\xE3\x81\x99\xE3\x82\x8B\xE3\x81\xAE\xE3\x81\xAB\xE7\xA9\xBA"
                   "\xE3\x81\x8D\xE3\x81\x8C\xE7\x84\xA1\xE3\x81\x84\n50%\n");
}

TEST_F(GameLogSinkTest, SinkCutsLongTextAt2047Bytes) {
    CGameLogSink sink;
    testing::internal::CaptureStderr();
    sink.Printf("%s%s", std::string(2000, 'a').c_str(), std::string(100, 'b').c_str());
    std::string err = testing::internal::GetCapturedStderr();
    // 2000 'a' plus the first 47 'b' make 2047 bytes; the rest is dropped, and the newline is
    // still written.
    EXPECT_EQ(err, std::string(2000, 'a') + std::string(47, 'b') + "\n");
}

// The debug log reaches the terminal only when the variable asks for it; failure messages
// always do.
TEST_F(GameLogSinkTest, DebugLogReachesStderrOnlyWhenAskedForAndFailuresAlways) {
    // Unset, empty and "0" leave trace output off; the other values turn it on.
    const struct {
        const char* value; // null: unset
        bool shown;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        TestSupport::CScopedEnv env(CGameLogSink::kDebugLogVariable, c.value);
        CGameLogSink::Install();
        testing::internal::CaptureStderr();
        CDebugLog::Trace("SPI_INFO %s %d %d %d", "png", 256, 64, 24);
        CDebugLog::Trace("CWaveStaticSound::GetVolumeに失敗");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.shown ? "SPI_INFO png 256 64 24\nCWaveStaticSound::GetVolume\xE3\x81\xAB"
                                 "\xE5\xA4\xB1\xE6\x95\x97\n"
                               : "");
        testing::internal::CaptureStderr();
        // Print output shows whatever the variable holds.
        CDebugLog::Print("CSaveFile::Write %s failed", "x.sav");
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "CSaveFile::Write x.sav failed\n");
    }
}

// Once the game ends for a shortage, what it made fail on the way (a surface, a picture) is
// not told: the out-of-memory line alone. In a process of its own: the mark stays.
void PrintAroundAShortage() {
    CGameLogSink::Install();
    CDebugLog::Print("before");
    // From here on, lines other than the out-of-memory message are dropped.
    Platform::NoteShortage();
    CDebugLog::Print("CFastPlane::InnerCreateSurfaceのCreateSurfaceに失敗");
    CDebugLog::Print("IPlane::LoadPicture \"title.png\" cannot be used: not enough memory");
    CDebugLog::Print("%s", ArcBolt::Game::CGameFrame::kOutOfMemoryNoSaveMessage);
    std::fprintf(stderr, "end\n");
    // _Exit ends the child with code 0 without running exit handlers; EXPECT_EXIT then matches its
    // whole stderr against the anchored pattern.
    std::_Exit(0);
}

TEST(GameLogSinkDeathTest, WhileTheGameEndsForAShortageOnlyItsLineIsWritten) {
    EXPECT_EXIT(PrintAroundAShortage(), testing::ExitedWithCode(0),
                std::string("^before\n") + ArcBolt::Game::CGameFrame::kOutOfMemoryNoSaveMessage +
                    "\nend\n$");
}

} // namespace
