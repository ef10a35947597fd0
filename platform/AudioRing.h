// One sound buffer of the software mixer: a byte ring of PCM data with a play cursor, played
// once or looped, with volume (hundredths of a decibel), and pan and frequency where the ring
// was made with them. The mixer reads it on its own thread; every member takes the ring's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace Platform {

struct SPcmFormat {
    int rate = 0;     // frames per second
    int bits = 0;     // 8 (unsigned) or 16 (signed little-endian)
    int channels = 0; // 1 or 2
    int BlockAlign() const { return bits / 8 * channels; }
    bool IsValid() const {
        return (bits == 8 || bits == 16) && (channels == 1 || channels == 2) && rate >= 100 &&
               rate <= 200000;
    }
};

struct SRingCaps {
    bool pan = false;
    bool frequency = false;
    bool globalFocus = false;
};

class CAudioRing {
public:
    static constexpr int kMinVolume = -10000;
    static constexpr int kMaxPan = 10000;

    // bytes is rounded down to whole frames; the ring starts filled with silence.
    CAudioRing(const SPcmFormat& format, std::uint32_t bytes, const SRingCaps& caps);
    CAudioRing(const CAudioRing&) = delete;
    CAudioRing& operator=(const CAudioRing&) = delete;

    const SPcmFormat& GetFormat() const { return m_format; }
    std::uint32_t GetSize() const { return std::uint32_t(m_data.size()); }
    const SRingCaps& GetCaps() const { return m_caps; }

    void Play(bool loop);
    void Stop();
    bool IsPlaying();
    bool IsLooping();
    // The write cursor is where data may safely be written from: here it equals the play
    // cursor, since the mixer takes its samples as it plays them.
    void GetCursors(std::uint32_t& play, std::uint32_t& write);
    // False for an offset outside the ring; the offset is rounded down to a whole frame.
    bool SetPlayCursor(std::uint32_t offset);

    // Two spans holding a copy of bytes from offset, the second for the ring's start when the
    // first reaches the end; what is written there reaches the ring at Unlock, so the mixer
    // never reads a byte while it is written. One lock at a time: false while locked, for an
    // offset outside the ring, more bytes than it holds, or no memory for the copy.
    bool Lock(std::uint32_t offset, std::uint32_t bytes, void** part1, std::uint32_t* size1,
              void** part2, std::uint32_t* size2);
    // Publishes what was written into the locked spans to the mixer.
    void Unlock();

    // False outside -10000..0.
    bool SetVolume(int volume);
    int GetVolume();
    // False without pan control or outside -10000..10000 (positive quietens the left side).
    bool SetPan(int pan);
    int GetPan();
    // False without frequency control or outside 100..200000; 0 puts back the format's rate.
    bool SetFrequency(int hertz);
    int GetFrequency();

    // Adds frames of this ring, converted to the device's rate, onto acc (stereo floats in
    // the 16-bit range). muted: the window lost the focus.
    void MixInto(float* acc, int frames, int deviceRate, bool unfocused);

    // Gain of a volume in hundredths of a decibel (-10000 gives exactly 0).
    static float VolumeToGain(int volume);

private:
    void ReadFrame(std::uint32_t frame, float& left, float& right) const;

    std::mutex m_lock;
    SPcmFormat m_format;
    SRingCaps m_caps;
    std::vector<std::uint8_t> m_data;
    std::vector<std::uint8_t> m_staging; // the locked spans, end to end
    std::uint32_t m_lockOffset = 0;
    bool m_locked = false;
    std::uint32_t m_frames = 0;
    std::uint64_t m_position = 0; // frames in the upper 32 bits, fraction in the lower
    bool m_playing = false;
    bool m_loop = false;
    int m_volume = 0;
    int m_pan = 0;
    int m_frequency = 0; // 0: the format's rate
};

} // namespace Platform
