/*
 * Wraps FluidSynth as a General MIDI synthesizer. Open checks the SoundFont file, builds settings
 * and a synth with reverb and chorus off and one core, loads the font, and only then sets m_synth,
 * which every other method checks before touching FluidSynth. IsAvailable opens a throwaway
 * instance once and remembers its result and reason. Send routes a channel message by its high
 * nibble, and Render writes interleaved 16-bit stereo, or silence while closed.
 */
#include "platform/MidiSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>
#include <sys/stat.h>

namespace Platform {

// The FluidSynth objects; the destructor frees whichever of them exist, even when Open stopped
// partway.
struct CMidiSynth::SParts {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
};

namespace {

void Quiet(int, const char*, void*) {}

void SilenceLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Every level goes to Quiet, so FluidSynth prints nothing, set once per process.
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, Quiet, nullptr);
    });
}

// FluidSynth built with OpenMP loads a SoundFont's samples in a parallel region, which
// starts a pool of one thread per processor that then idles for the life of the calling
// thread, and under a memory cap its failure to start ends the process. One thread is all a
// load needs: the region's size is set for the calling thread, through the run time the
// library brought along (none without OpenMP).
void OneLoadThread() {
    using SetThreads = void (*)(int);
    // RTLD_DEFAULT finds the function only when an OpenMP run time is loaded; otherwise dlsym
    // gives null and nothing is set.
    if (auto set = reinterpret_cast<SetThreads>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        set(1);
}

} // namespace

std::string CMidiSynth::FindSoundFont() {
    const char* env = std::getenv("ARCBOLT_SOUNDFONT");
    // An empty variable counts as unset.
    if (env && *env) return env;
    return "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

bool CMidiSynth::IsAvailable(std::string* why) {
    static std::once_flag once;
    static bool available = false;
    static std::string reason;
    std::call_once(once, [] {
        // The test instance is destroyed when the lambda ends; only the answer and the reason
        // stay.
        CMidiSynth test;
        available = test.Open(reason);
    });
    if (why) *why = reason;
    return available;
}

CMidiSynth::CMidiSynth() = default;

CMidiSynth::~CMidiSynth() {
    if (m_parts) {
        if (m_parts->synth) delete_fluid_synth(m_parts->synth);
        if (m_parts->settings) delete_fluid_settings(m_parts->settings);
        delete m_parts;
    }
}

bool CMidiSynth::Open(std::string& why) {
    if (m_synth) return true;
    SilenceLog();
    const std::string font = FindSoundFont();
    struct stat st {};
    // A missing path or a directory fails here, before any FluidSynth object is made.
    if (::stat(font.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "SoundFont " + font + " が無い";
        return false;
    }
    m_parts = new SParts;
    m_parts->settings = new_fluid_settings();
    if (!m_parts->settings) {
        why = "FluidSynthの設定が作れない";
        return false;
    }
    fluid_settings_setnum(m_parts->settings, "synth.sample-rate", kRate);
    // With this off FluidSynth takes no lock of its own, so one instance must not be used from two
    // threads at once.
    fluid_settings_setint(m_parts->settings, "synth.threadsafe-api", 0);
    fluid_settings_setint(m_parts->settings, "synth.reverb.active", 0);
    fluid_settings_setint(m_parts->settings, "synth.chorus.active", 0);
    fluid_settings_setint(m_parts->settings, "synth.cpu-cores", 1);
    fluid_settings_setnum(m_parts->settings, "synth.gain", 0.5);
    m_parts->synth = new_fluid_synth(m_parts->settings);
    if (!m_parts->synth) {
        why = "FluidSynthのシンセサイザが作れない";
        return false;
    }
    OneLoadThread();
    if (fluid_synth_sfload(m_parts->synth, font.c_str(), 1) == FLUID_FAILED) {
        why = "SoundFont " + font + " が読めない";
        return false;
    }
    // Set only after the font loaded, so a partly made synth reads as closed everywhere else.
    m_synth = m_parts->synth;
    return true;
}

void CMidiSynth::Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    if (!m_synth) return;
    auto* s = m_parts->synth;
    const int channel = status & 15;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(s, channel, data1);
        break;
    case 0x90:
        // A note-on with velocity 0 is a note-off in MIDI.
        if (data2)
            fluid_synth_noteon(s, channel, data1, data2);
        else
            fluid_synth_noteoff(s, channel, data1);
        break;
    case 0xA0:
        fluid_synth_key_pressure(s, channel, data1, data2);
        break;
    case 0xB0:
        fluid_synth_cc(s, channel, data1, data2);
        break;
    case 0xC0:
        fluid_synth_program_change(s, channel, data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(s, channel, data1);
        break;
    case 0xE0:
        // 14 bits, data1 low and data2 high: data1 0x00 with data2 0x40 gives 8192, the centre.
        fluid_synth_pitch_bend(s, channel, data1 | data2 << 7);
        break;
    // Data bytes (below 0x80) and system messages (0xF0 and up) are ignored.
    default:
        break;
    }
}

void CMidiSynth::Reset() {
    if (!m_synth) return;
    fluid_synth_system_reset(m_parts->synth);
}

void CMidiSynth::Render(std::int16_t* out, int frames) {
    if (frames <= 0) return;
    if (!m_synth) {
        // Two samples per frame, one for each channel.
        std::fill(out, out + 2 * frames, std::int16_t(0));
        return;
    }
    // Left goes to out from offset 0 and right from offset 1, each with stride 2, giving L R
    // pairs.
    fluid_synth_write_s16(m_parts->synth, frames, out, 0, 2, out, 1, 2);
}

} // namespace Platform
