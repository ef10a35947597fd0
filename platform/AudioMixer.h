// The software mixer behind the sound device: rings of PCM data mixed into 44100-Hz 16-bit
// stereo. It either drives an SDL audio device, whose thread pulls the mix, or runs in pull
// mode without a device, where the caller asks for each block with Render.
#pragma once

#include "platform/AudioRing.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

class CAudioMixer {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    CAudioMixer() = default;
    ~CAudioMixer();
    CAudioMixer(const CAudioMixer&) = delete;
    CAudioMixer& operator=(const CAudioMixer&) = delete;

    // Opens the SDL audio device, which then renders on its own thread: true when open;
    // when memory, or the room for that thread, ran out, the run is asked to end for want of
    // memory (kEndOutOfMemory) and std::bad_alloc is raised.
    bool OpenDevice();
    void CloseDevice();
    bool IsDeviceOpen() const { return m_device != 0; }
    // SDL's reason why the last OpenDevice failed; empty after one that opened.
    const std::string& GetDeviceError() const { return m_error; }

    // A new ring in the mix (silent until played).
    std::shared_ptr<CAudioRing> CreateRing(const SPcmFormat& format, std::uint32_t bytes,
                                           const SRingCaps& caps);
    void RemoveRing(const std::shared_ptr<CAudioRing>& ring);
    int GetRingCount();

    // While the game's window lacks the focus, rings without global focus are silent.
    void SetFocus(bool focused) { m_focused = focused; }
    bool HasFocus() const { return m_focused; }

    // Mixes frames of interleaved stereo into out, advancing every playing ring.
    void Render(std::int16_t* out, int frames);

    // Pull mode: devices are not opened; Render is called by whoever needs the sound.
    static void SetPullMode(bool pull);
    static bool IsPullMode();
    // Whether an SDL audio device can be opened (tried once, then remembered); *reason gets
    // SDL's reason when it cannot.
    static bool IsDeviceAvailable(std::string* reason = nullptr);

private:
    static void Callback(void* self, std::uint8_t* stream, int len);

    std::mutex m_lock; // the ring list and the scratch block
    std::vector<std::shared_ptr<CAudioRing>> m_rings;
    std::vector<float> m_scratch;
    std::atomic<bool> m_focused{true};
    std::uint32_t m_device = 0;
    std::string m_error;
};

} // namespace Platform
