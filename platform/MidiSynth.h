// A General MIDI synthesizer (FluidSynth with a SoundFont) rendering 44100-Hz 16-bit stereo.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

class CMidiSynth {
public:
    static constexpr int kRate = 44100;

    // The SoundFont: $ARCBOLT_SOUNDFONT when set, else Debian's TimGM6mb.
    static std::string FindSoundFont();
    // Whether a synthesizer can be made with the SoundFont (tried once, then remembered);
    // why not, when it cannot.
    static bool IsAvailable(std::string* why = nullptr);

    CMidiSynth();
    ~CMidiSynth();
    CMidiSynth(const CMidiSynth&) = delete;
    CMidiSynth& operator=(const CMidiSynth&) = delete;

    // False with the reason when FluidSynth or the SoundFont could not be set up.
    bool Open(std::string& why);
    bool IsOpen() const { return m_synth != nullptr; }

    // A channel message (status 0x80 to 0xEF).
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Silences every voice and puts programs and controllers back to their defaults.
    void Reset();
    // Renders frames of interleaved stereo.
    void Render(std::int16_t* out, int frames);

private:
    struct SParts;
    SParts* m_parts = nullptr;
    void* m_synth = nullptr;
};

} // namespace Platform
