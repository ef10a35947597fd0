// The streaming sound with its real refill thread, while another thread renders the mix at
// about the pace of a sound card: what is heard is still the stream, byte for byte.
#include "engine/sound/WaveStreamSound.h"

#include "engine/base/ObjectCreater.h"
#include "engine/sound/WaveStreamFactory.h"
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

// A disk the test holds: while held, every read and seek of a CHeldStream waits until the test
// lets it go (two minutes at most, so that a failing test still ends).
struct SHeldDisk {
    std::mutex lock;
    bool held = false;
    int waiting = 0; // reads and seeks waiting now

    void Pass() {
        {
            std::lock_guard<std::mutex> l(lock);
            if (!held) return;
            ++waiting;
        }
        TestSupport::WaitUntil(
            [&] {
                std::lock_guard<std::mutex> l(lock);
                return !held;
            },
            120000, 1);
        std::lock_guard<std::mutex> l(lock);
        --waiting;
    }
    void Hold(bool on) {
        std::lock_guard<std::mutex> l(lock);
        held = on;
    }
    int Waiting() {
        std::lock_guard<std::mutex> l(lock);
        return waiting;
    }
};

SHeldDisk g_disk;

// A WAVE file read through the held disk.
class CHeldStream : public IWaveStream {
public:
    int Open(const char* name) override { return m_wave.Open(name); }
    int Close() override { return m_wave.Close(); }
    int GetLength() override { return m_wave.GetLength(); }
    int SetCurrentPos(int ms) override {
        g_disk.Pass();
        return m_wave.SetCurrentPos(ms);
    }
    int GetCurrentPos() override { return m_wave.GetCurrentPos(); }
    DWORD Read(void* buffer, DWORD bytes) override {
        g_disk.Pass();
        return m_wave.Read(buffer, bytes);
    }
    const WAVEFORMATEX* GetFormat() override { return m_wave.GetFormat(); }

private:
    CWaveStream m_wave;
};

class CHeldStreamCreator : public IClassCreator {
public:
    void* Create() override { return static_cast<IWaveStream*>(new CHeldStream); }
};

// Whether the call returns while the disk is held (waited for a minute); a call that does not
// is let through by letting the disk go.
template <class F> bool ReturnsWhileHeld(F call) {
    std::atomic<bool> done{false};
    std::thread caller([&] {
        call();
        done = true;
    });
    const bool returned =
        TestSupport::WaitUntil([&] { return done.load(); }, 60000) && g_disk.Waiting() == 1;
    g_disk.Hold(false);
    caller.join();
    return returned;
}

// A streaming sound on held-disk files ("*.held").
class WaveStreamSoundHeldReadThread : public ::testing::Test {
protected:
    WaveStreamSoundHeldReadThread() {
        static std::once_flag registered;
        std::call_once(registered, [] {
            CObjectCreater::GetInstance().RegisterClass("CHeldStream", new CHeldStreamCreator);
        });
        out.output.GetOption()->GetStreamFactory()->GetClassMap()->Set("held", "CHeldStream");
    }
    // A test that failed with the disk held lets it go before the sound joins its thread.
    ~WaveStreamSoundHeldReadThread() override { g_disk.Hold(false); }
    // Plays the sound from its start and half a second of it: the refill thread reads the
    // next piece, and is held there.
    void PlayUntilTheRefillReadIsHeld() {
        ASSERT_EQ(sound.Play(), 0);
        g_disk.Hold(true);
        out.Render(22050);
        ASSERT_TRUE(TestSupport::WaitUntil([] { return g_disk.Waiting() == 1; }, 60000));
    }

    CLaunchDir dir;
    CPullOutput out;
    CWaveStreamSound sound{&out.output};
};

} // namespace

// The application thread's calls on a playing sound never wait for the refill thread's read of
// the file (a slow disk): they return while the read is held. A stop drops what that read
// brings, and the next play starts from the beginning. (Stop does not join the refill thread:
// the frame must not wait for the disk; the README lists this departure.)
TEST_F(WaveStreamSoundHeldReadThread, FrameCallsReturnWhileTheRefillReadIsHeld) {
    const std::string pcm = SoundTest::Noise(176400 * 4);
    ASSERT_EQ(sound.Load(dir.Loose("t.held", WaveFile::Wave(44100, 16, 2, pcm))), 0);
    struct Call {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"IsPlay", [&] { EXPECT_TRUE(sound.IsPlay()); }},
        {"GetCurrentPos", [&] { EXPECT_GE(sound.GetCurrentPos(), 500); }},
        {"SetVolume", [&] { EXPECT_EQ(sound.SetVolume(-600), 0); }},
        {"GetVolume", [&] { EXPECT_EQ(sound.GetVolume(), -600); }},
        {"Pause and Replay",
         [&] {
             EXPECT_EQ(sound.Pause(), 0);
             EXPECT_EQ(sound.Replay(), 0);
         }},
        {"GetLength", [&] { EXPECT_EQ(sound.GetLength(), 4000); }},
        {"Stop",
         [&] {
             EXPECT_EQ(sound.Stop(), 0);
             EXPECT_FALSE(sound.IsPlay());
             EXPECT_EQ(sound.GetCurrentPos(), 0);
         }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(PlayUntilTheRefillReadIsHeld());
        ASSERT_TRUE(ReturnsWhileHeld(c.call));
    }
    // The read let go after the stop is dropped: the next play starts from the beginning.
    EXPECT_TRUE(TestSupport::WaitUntil([] { return g_disk.Waiting() == 0; }, 60000));
    sound.SetVolume(0);
    ASSERT_EQ(sound.Play(), 0);
    const std::string played = out.Render(44100);
    EXPECT_TRUE(played == pcm.substr(0, played.size()));
}

// A sound stopped, released and loaded with another file while its refill read is held: none of
// it waits for the read, which ends on the stream it began (kept until then) and is dropped.
TEST_F(WaveStreamSoundHeldReadThread, StopReleaseAndLoadWhileTheRefillReadIsHeld) {
    const std::string first = SoundTest::Noise(176400 * 4, 1);
    const std::string second = SoundTest::Noise(176400 * 4, 2);
    ASSERT_EQ(sound.Load(dir.Loose("a.held", WaveFile::Wave(44100, 16, 2, first))), 0);
    const std::string other = dir.Loose("b.wav", WaveFile::Wave(44100, 16, 2, second));
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheRefillReadIsHeld());
    auto stopReleaseLoad = [&] {
        EXPECT_EQ(sound.Stop(), 0);
        EXPECT_EQ(sound.Release(), 0);
        EXPECT_EQ(sound.Load(other), 0);
        EXPECT_EQ(sound.GetLength(), 4000);
    };
    ASSERT_TRUE(ReturnsWhileHeld(stopReleaseLoad));
    ASSERT_EQ(sound.Play(), 0);
    const std::string played = out.Render(44100);
    EXPECT_TRUE(played == second.substr(0, played.size()));
}

TEST(WaveStreamSoundThread, RefillThreadPlaysTheStreamToItsEnd) {
    CLaunchDir dir;
    CPullOutput out;
    CWaveStreamSound sound(&out.output);
    const std::string pcm = SoundTest::Noise(176400 * 7 / 2); // 3.5 s: one refill or more
    ASSERT_EQ(sound.Load(dir.Loose("t.wav", WaveFile::Wave(44100, 16, 2, pcm))), 0);
    ASSERT_EQ(sound.Play(), 0);
    CRenderThread render(out);
    // The application thread keeps asking while the refill works.
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] {
            sound.GetCurrentPos();
            sound.SetVolume(0);
            return !sound.IsPlay();
        },
        60000));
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
