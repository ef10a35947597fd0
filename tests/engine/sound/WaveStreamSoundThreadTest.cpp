// The streaming sound with its real refill thread, while another thread renders the mix at
// about the pace of a sound card: what is heard is still the stream, byte for byte.
#include "engine/sound/WaveStreamSound.h"

#include "support/Xvfb.h"
#include "tests/engine/sound/SoundTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Tamberlo;
using SoundTest::CLaunchDir;
using SoundTest::CPullOutput;

namespace {

// Renders 10 ms of the mix every 10 ms on its own thread until stopped.
class CRenderThread {
public:
    explicit CRenderThread(CPullOutput& out)
        : m_thread([this, &out] {
              while (!m_stop) {
                  std::string piece = out.Render(441);
                  {
                      std::lock_guard<std::mutex> g(m_lock);
                      m_played += piece;
                  }
                  TestSupport::SleepMs(10);
              }
          }) {}
    ~CRenderThread() { Stop(); }
    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    std::string Played() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_played;
    }

private:
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::string m_played;
    std::thread m_thread;
};

} // namespace

TEST(WaveStreamSoundThread, RefillThreadPlaysTheStreamToItsEnd) {
    CLaunchDir dir;
    CPullOutput out;
    CWaveStreamSound sound(&out.output);
    const std::string pcm = SoundTest::Noise(176400 * 7 / 2); // 3.5 s: one refill or more
    ASSERT_EQ(sound.Load(dir.Loose("t.wav", WaveFile::Wave(44100, 16, 2, pcm))), 0);
    ASSERT_EQ(sound.Play(), 0);
    CRenderThread render(out);
    // The application thread keeps asking while the refill works.
    EXPECT_TRUE(TestSupport::WaitUntil([&] {
        sound.GetCurrentPos();
        sound.SetVolume(0);
        return !sound.IsPlay();
    }, 60000));
    render.Stop();
    const std::string played = render.Played();
    ASSERT_GE(played.size(), pcm.size());
    EXPECT_TRUE(played.compare(0, pcm.size(), pcm) == 0);
    EXPECT_EQ(played.find_first_not_of('\0', pcm.size()), std::string::npos);
    EXPECT_EQ(sound.GetCurrentPos(), 0);
}

TEST(WaveStreamSoundThread, ControlsFromTheApplicationThreadWhileRefilling) {
    CLaunchDir dir;
    CPullOutput out;
    const std::string pcm = SoundTest::Noise(176400);
    const std::string file = dir.Loose("t.wav", WaveFile::Wave(44100, 16, 2, pcm));
    auto sound = std::make_unique<CWaveStreamSound>(&out.output);
    ASSERT_EQ(sound->Load(file), 0);
    sound->SetLoopPlay(true);
    ASSERT_EQ(sound->Play(), 0);
    CRenderThread render(out);
    auto heard = [&](std::size_t more) {
        const std::size_t from = render.Played().size();
        return TestSupport::WaitUntil([&] { return render.Played().size() >= from + more; }, 60000);
    };
    ASSERT_TRUE(heard(176400 * 2)); // two laps
    EXPECT_TRUE(sound->IsPlay());
    EXPECT_EQ(sound->Pause(), 0);
    EXPECT_FALSE(sound->IsPlay());
    EXPECT_EQ(sound->Replay(), 0);
    EXPECT_TRUE(sound->IsPlay());
    EXPECT_EQ(sound->SetCurrentPos(500), 0);
    EXPECT_TRUE(sound->IsPlay());
    ASSERT_TRUE(heard(176400));
    EXPECT_EQ(sound->Play(), 0);
    EXPECT_EQ(sound->Stop(), 0);
    EXPECT_FALSE(sound->IsPlay());
    EXPECT_EQ(sound->Play(), 0);
    ASSERT_TRUE(heard(17640));
    // A paused sound released keeps its thread, which must cope with no ring.
    EXPECT_EQ(sound->Pause(), 0);
    EXPECT_EQ(sound->Release(), 0);
    EXPECT_EQ(sound->Load(file), 0);
    EXPECT_EQ(sound->Play(), 0);
    ASSERT_TRUE(heard(17640));
    sound.reset(); // joins the refill thread while it runs
    render.Stop();
}
