// The software mixer in pull mode: conversions of every ring format to 44100-Hz 16-bit
// stereo, the volume law, play once and loop, pan, frequency and focus.
#include "platform/AudioMixer.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using Platform::CAudioMixer;
using Platform::CAudioRing;
using Platform::SPcmFormat;
using Platform::SRingCaps;

namespace {

// Makes a ring holding bytes.
std::shared_ptr<CAudioRing> RingOf(CAudioMixer& mixer, const SPcmFormat& format,
                                   const std::vector<std::uint8_t>& bytes,
                                   const SRingCaps& caps = {}) {
    auto ring = mixer.CreateRing(format, std::uint32_t(bytes.size()), caps);
    void* p1 = nullptr;
    std::uint32_t s1 = 0;
    EXPECT_TRUE(ring->Lock(0, std::uint32_t(bytes.size()), &p1, &s1, nullptr, nullptr));
    std::memcpy(p1, bytes.data(), s1);
    ring->Unlock();
    return ring;
}

std::vector<std::uint8_t> Pcm16(const std::vector<int>& samples) {
    std::vector<std::uint8_t> b;
    for (int v : samples) {
        b.push_back(std::uint8_t(v & 255));
        b.push_back(std::uint8_t((v >> 8) & 255));
    }
    return b;
}

std::vector<std::int16_t> Render(CAudioMixer& mixer, int frames) {
    std::vector<std::int16_t> out(std::size_t(frames) * 2, 12345);
    mixer.Render(out.data(), frames);
    return out;
}

const SPcmFormat kStereo16{44100, 16, 2};
const SPcmFormat kMono16{44100, 16, 1};

} // namespace

TEST(AudioMixer, VolumeFollowsTheDecibelLaw) {
    struct Case {
        int volume;
        int expected; // 16000 × 10^(volume / 2000), rounded
    } cases[] = {{0, 16000}, {-600, 8019}, {-2000, 1600}, {-6000, 16}, {-10000, 0}};
    for (const Case& c : cases) {
        CAudioMixer mixer;
        auto ring = RingOf(mixer, kMono16, Pcm16({16000, -16000}));
        ASSERT_TRUE(ring->SetVolume(c.volume));
        ring->Play(true);
        const auto out = Render(mixer, 2);
        EXPECT_EQ(out[0], c.expected) << c.volume;
        EXPECT_EQ(out[1], c.expected) << c.volume;
        EXPECT_EQ(out[2], -c.expected) << c.volume;
    }
    CAudioMixer mixer;
    auto ring = RingOf(mixer, kMono16, Pcm16({1}));
    EXPECT_FALSE(ring->SetVolume(1));
    EXPECT_FALSE(ring->SetVolume(-10001));
    EXPECT_EQ(ring->GetVolume(), 0);
}

TEST(AudioMixer, LoopWrapsAndOncePlaysToTheEndThenStops) {
    CAudioMixer mixer;
    auto ring = RingOf(mixer, kStereo16, Pcm16({1, -1, 2, -2, 3, -3}));
    ring->Play(true);
    auto out = Render(mixer, 7);
    const std::vector<std::int16_t> looped = {1, -1, 2, -2, 3, -3, 1, -1, 2, -2, 3, -3, 1, -1};
    EXPECT_EQ(out, looped);
    std::uint32_t play = 0, write = 0;
    ring->GetCursors(play, write);
    EXPECT_EQ(play, 4u); // one frame past the start, in bytes
    EXPECT_TRUE(ring->IsPlaying());

    ring->SetPlayCursor(4);
    ring->Play(false);
    out = Render(mixer, 4);
    EXPECT_EQ(out, (std::vector<std::int16_t>{2, -2, 3, -3, 0, 0, 0, 0}));
    EXPECT_FALSE(ring->IsPlaying());
    ring->GetCursors(play, write);
    EXPECT_EQ(play, 0u);
}

TEST(AudioMixer, EightBitAndMonoBecomeSixteenBitStereo) {
    CAudioMixer mixer;
    auto mono8 = RingOf(mixer, {44100, 8, 1}, {0x80, 0xFF, 0x00, 0x81});
    mono8->Play(false);
    EXPECT_EQ(Render(mixer, 4),
              (std::vector<std::int16_t>{0, 0, 32512, 32512, -32768, -32768, 256, 256}));

    CAudioMixer mixer2;
    auto stereo8 = RingOf(mixer2, {44100, 8, 2}, {0x00, 0xC0, 0x90, 0x70});
    stereo8->Play(false);
    EXPECT_EQ(Render(mixer2, 2), (std::vector<std::int16_t>{-32768, 16384, 4096, -4096}));

    // A new 8-bit ring is silence (0x80), not full negative swing.
    CAudioMixer mixer3;
    auto fresh = mixer3.CreateRing({44100, 8, 1}, 16, {});
    fresh->Play(true);
    EXPECT_EQ(Render(mixer3, 3), (std::vector<std::int16_t>(6, 0)));
}

TEST(AudioMixer, OtherRatesAreResampledLinearly) {
    CAudioMixer mixer;
    auto ring = RingOf(mixer, {22050, 16, 1}, Pcm16({0, 1000, 3000, 7000}));
    ring->Play(false);
    EXPECT_EQ(Render(mixer, 8),
              (std::vector<std::int16_t>{0, 0, 500, 500, 1000, 1000, 2000, 2000, 3000, 3000, 5000,
                                         5000, 7000, 7000, 7000, 7000}));
    EXPECT_FALSE(ring->IsPlaying());

    // 88200 Hz takes every second frame.
    CAudioMixer fast;
    auto ring2 = RingOf(fast, {88200, 16, 1}, Pcm16({10, 20, 30, 40, 50, 60}));
    ring2->Play(false);
    EXPECT_EQ(Render(fast, 4), (std::vector<std::int16_t>{10, 10, 30, 30, 50, 50, 0, 0}));
}

TEST(AudioMixer, PanAndFrequencyOnlyWhereTheRingWasMadeWithThem) {
    CAudioMixer mixer;
    auto plain = RingOf(mixer, kMono16, Pcm16({8000, 8000}));
    EXPECT_FALSE(plain->SetPan(-10000));
    EXPECT_FALSE(plain->SetFrequency(22050));
    EXPECT_EQ(plain->GetFrequency(), 44100);

    SRingCaps caps;
    caps.pan = caps.frequency = true;
    CAudioMixer mixer2;
    auto panned = RingOf(mixer2, kMono16, Pcm16({8000, 8000}), caps);
    ASSERT_TRUE(panned->SetPan(10000)); // right only
    panned->Play(true);
    EXPECT_EQ(Render(mixer2, 1), (std::vector<std::int16_t>{0, 8000}));
    ASSERT_TRUE(panned->SetPan(-2000)); // right 20 dB down
    EXPECT_EQ(Render(mixer2, 1), (std::vector<std::int16_t>{8000, 800}));
    EXPECT_FALSE(panned->SetPan(10001));

    CAudioMixer mixer3;
    auto slowed = RingOf(mixer3, kMono16, Pcm16({0, 100, 200, 300}), caps);
    ASSERT_TRUE(slowed->SetFrequency(22050));
    EXPECT_EQ(slowed->GetFrequency(), 22050);
    slowed->Play(false);
    EXPECT_EQ(Render(mixer3, 3), (std::vector<std::int16_t>{0, 0, 50, 50, 100, 100}));
    ASSERT_TRUE(slowed->SetFrequency(0)); // back to the format's rate
    EXPECT_EQ(slowed->GetFrequency(), 44100);
}

TEST(AudioMixer, UnfocusedWindowMutesRingsWithoutGlobalFocus) {
    CAudioMixer mixer;
    SRingCaps global;
    global.globalFocus = true;
    auto local = RingOf(mixer, kMono16, Pcm16({1000, 1000, 1000, 1000}));
    auto everywhere = RingOf(mixer, kMono16, Pcm16({20, 20, 20, 20}), global);
    local->Play(true);
    everywhere->Play(true);
    EXPECT_EQ(Render(mixer, 1), (std::vector<std::int16_t>{1020, 1020}));
    mixer.SetFocus(false);
    EXPECT_EQ(Render(mixer, 1), (std::vector<std::int16_t>{20, 20}));
    std::uint32_t play = 0, write = 0;
    local->GetCursors(play, write);
    EXPECT_EQ(play, 4u); // a muted ring still moves on
    mixer.SetFocus(true);
    EXPECT_EQ(Render(mixer, 1), (std::vector<std::int16_t>{1020, 1020}));
}

TEST(AudioMixer, SumsAreClampedAndRemovedRingsFallSilent) {
    CAudioMixer mixer;
    auto a = RingOf(mixer, kMono16, Pcm16({30000, -30000}));
    auto b = RingOf(mixer, kMono16, Pcm16({30000, -30000}));
    a->Play(false);
    b->Play(false);
    EXPECT_EQ(Render(mixer, 2), (std::vector<std::int16_t>{32767, 32767, -32768, -32768}));
    EXPECT_EQ(mixer.GetRingCount(), 2);
    mixer.RemoveRing(a);
    mixer.RemoveRing(b);
    EXPECT_EQ(mixer.GetRingCount(), 0);
    a->Play(true);
    EXPECT_EQ(Render(mixer, 1), (std::vector<std::int16_t>{0, 0}));
}

TEST(AudioMixer, LockGivesTwoSpansAcrossTheEnd) {
    CAudioMixer mixer;
    auto ring = mixer.CreateRing(kStereo16, 40, {});
    void *p1 = nullptr, *p2 = nullptr;
    std::uint32_t s1 = 0, s2 = 0;
    ASSERT_TRUE(ring->Lock(32, 16, &p1, &s1, &p2, &s2));
    EXPECT_EQ(s1, 8u);
    EXPECT_EQ(s2, 8u);
    ASSERT_NE(p2, nullptr);
    for (int i = 0; i < 8; ++i) {
        static_cast<std::uint8_t*>(p1)[i] = std::uint8_t(1 + i);
        static_cast<std::uint8_t*>(p2)[i] = std::uint8_t(9 + i);
    }
    ring->Unlock();
    // The spans read what the ring holds: the second is its start.
    ASSERT_TRUE(ring->Lock(0, 40, &p1, &s1, &p2, &s2));
    EXPECT_EQ(s1, 40u);
    EXPECT_EQ(s2, 0u);
    EXPECT_EQ(p2, nullptr);
    const auto* all = static_cast<const std::uint8_t*>(p1);
    EXPECT_EQ(std::vector<std::uint8_t>(all, all + 8),
              (std::vector<std::uint8_t>{9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(std::vector<std::uint8_t>(all + 32, all + 40),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(all[8], 0);
    ring->Unlock();
    EXPECT_FALSE(ring->Lock(40, 1, &p1, &s1, &p2, &s2));
    EXPECT_FALSE(ring->Lock(0, 41, &p1, &s1, &p2, &s2));
    EXPECT_FALSE(ring->Lock(0, 0, &p1, &s1, &p2, &s2));
    EXPECT_FALSE(ring->SetPlayCursor(40));
}

// The mixer plays what a writer publishes at Unlock, never bytes still being written: a
// refill that reaches a span the cursor has run into gives old audio or new, not a mix.
TEST(AudioMixer, LockedSpansReachTheMixerAtUnlock) {
    CAudioMixer mixer;
    auto ring = RingOf(mixer, kMono16, Pcm16({100, 100, 100, 100}));
    ring->Play(true);
    void *p1 = nullptr, *p2 = nullptr;
    std::uint32_t s1 = 0, s2 = 0;
    ASSERT_TRUE(ring->Lock(2, 8, &p1, &s1, &p2, &s2));
    const auto fresh = Pcm16({7, 7, 7, 7});
    std::memcpy(p1, fresh.data(), s1);
    std::memcpy(p2, fresh.data() + s1, s2);
    EXPECT_FALSE(ring->Lock(0, 2, &p1, &s1, &p2, &s2)) << "one lock at a time";
    EXPECT_EQ(Render(mixer, 4),
              (std::vector<std::int16_t>{100, 100, 100, 100, 100, 100, 100, 100}));
    ring->Unlock();
    EXPECT_EQ(Render(mixer, 4), (std::vector<std::int16_t>{7, 7, 7, 7, 7, 7, 7, 7}));
}

// A writer filling the ring again and again beside the mixer: every sample mixed is one the
// writer wrote whole (the thread sanitizer's build checks the same by its own means).
TEST(AudioMixerThread, AMixerBesideAWriterHearsWholeSamples) {
    CAudioMixer mixer;
    auto ring = RingOf(mixer, kMono16, std::vector<std::uint8_t>(4096, 0x11));
    ring->Play(true);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            void *p1 = nullptr, *p2 = nullptr;
            std::uint32_t s1 = 0, s2 = 0;
            if (!ring->Lock(std::uint32_t(i % 64) * 64, 4096, &p1, &s1, &p2, &s2)) continue;
            // Byte by byte, as a decoder's output lands: a sample read between its two
            // bytes would be heard torn.
            const std::uint8_t value = i % 2 ? 0x22 : 0x11;
            for (std::uint32_t k = 0; k < s1; ++k)
                static_cast<volatile std::uint8_t*>(p1)[k] = value;
            for (std::uint32_t k = 0; k < s2; ++k)
                static_cast<volatile std::uint8_t*>(p2)[k] = value;
            ring->Unlock();
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        for (std::int16_t v : Render(mixer, 512))
            if (v != 0x1111 && v != 0x2222) ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

// The SDL device (the dummy driver where no sound card is) pulls the mix on its own thread.
TEST(AudioMixerThread, DeviceThreadMovesThePlayCursor) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    CAudioMixer mixer;
    ASSERT_TRUE(mixer.OpenDevice());
    auto ring = RingOf(mixer, kStereo16, std::vector<std::uint8_t>(44100 * 4, 0));
    ring->Play(true);
    EXPECT_TRUE(TestSupport::WaitUntil([&] {
        std::uint32_t play = 0, write = 0;
        ring->GetCursors(play, write);
        return play > 0;
    }));
    mixer.CloseDevice();
    EXPECT_FALSE(mixer.IsDeviceOpen());
}

// Opens the device through SDL's ALSA back end in this (child) process, with ALSA reading only
// the given configuration, and says whether it opened: all the process writes.
void OpenThroughAlsa(const std::string& config) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    CAudioMixer mixer;
    const bool opened = mixer.OpenDevice();
    mixer.CloseDevice();
    std::fprintf(stderr, "opened %d\n", opened ? 1 : 0);
    std::_Exit(0);
}

// A machine without a sound device: the ALSA library finds no default device in an empty
// configuration and would write its own lines beside the game's one; none reach the terminal.
TEST(AudioMixerDeathTest, TheAlsaLibrarysLinesStayOffTheTerminal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CTempDir dir;
    const std::string config = dir.Write("asound.conf", "");
    EXPECT_EXIT(OpenThroughAlsa(config), testing::ExitedWithCode(0), "^opened 0\n$");
}
