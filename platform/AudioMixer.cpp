#include "platform/AudioMixer.h"

#include "platform/EndRequest.h"
#include "platform/FatalSignal.h"
#include "platform/MemoryShortage.h"
#include "platform/SdlSupport.h"

#include <SDL.h>

#include <algorithm>
#include <new>

#include <dlfcn.h>

namespace Platform {

namespace {

std::atomic<bool> g_pullMode{false};

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The ALSA library writes its own lines (no card, no default device) to standard error, beside
// the game's one line: its error handler is replaced by a silent one. SDL's ALSA back end loads
// the library itself; this handle keeps it loaded, so SDL gets the same library, handler and all.
void QuietAlsa() {
    static const bool quiet = [] {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        auto set = reinterpret_cast<int (*)(Handler)>(dlsym(library, "snd_lib_error_set_handler"));
        return set && set(&IgnoreAlsaError) == 0;
    }();
    (void)quiet;
}

bool StartAudio() {
    PrepareSdl();
    QuietAlsa();
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// A device SDL could not open because memory, or the room for its thread, ran out ends the
// run for want of memory (the game says so in its one line) instead of playing on silent.
void CheckOutOfMemory(const std::string& error) {
    if (error != "Out of memory" && error != "Couldn't create audio thread") return;
    NoteShortage();
    throw std::bad_alloc();
}

std::string SdlError() {
    const char* text = SDL_GetError();
    return text && *text ? text : "no reason given";
}

} // namespace

CAudioMixer::~CAudioMixer() {
    CloseDevice();
}

bool CAudioMixer::OpenDevice() {
    if (m_device) return true;
    if (!StartAudio()) {
        m_error = SdlError();
        CheckOutOfMemory(m_error);
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = 1024;
    want.callback = &CAudioMixer::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!m_device) {
        m_error = SdlError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        CheckOutOfMemory(m_error);
        return false;
    }
    m_error.clear();
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void CAudioMixer::CloseDevice() {
    if (!m_device) return;
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<CAudioRing> CAudioMixer::CreateRing(const SPcmFormat& format,
                                                    std::uint32_t bytes,
                                                    const SRingCaps& caps) {
    auto ring = std::make_shared<CAudioRing>(format, bytes, caps);
    std::lock_guard<std::mutex> g(m_lock);
    m_rings.push_back(ring);
    return ring;
}

void CAudioMixer::RemoveRing(const std::shared_ptr<CAudioRing>& ring) {
    std::lock_guard<std::mutex> g(m_lock);
    m_rings.erase(std::remove(m_rings.begin(), m_rings.end(), ring), m_rings.end());
}

int CAudioMixer::GetRingCount() {
    std::lock_guard<std::mutex> g(m_lock);
    return int(m_rings.size());
}

void CAudioMixer::Render(std::int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> g(m_lock);
    m_scratch.assign(std::size_t(frames) * kChannels, 0.0f);
    const bool unfocused = !m_focused;
    for (const auto& ring : m_rings) ring->MixInto(m_scratch.data(), frames, kRate, unfocused);
    for (std::size_t i = 0; i < m_scratch.size(); ++i) {
        const float v = std::clamp(m_scratch[i], -32768.0f, 32767.0f);
        out[i] = std::int16_t(v < 0 ? v - 0.5f : v + 0.5f);
    }
}

void CAudioMixer::Callback(void* self, std::uint8_t* stream, int len) {
    // The device's thread is SDL's: it gets its fault stack as it first calls here.
    GiveThreadFaultStack();
    static_cast<CAudioMixer*>(self)->Render(reinterpret_cast<std::int16_t*>(stream),
                                           len / int(sizeof(std::int16_t) * kChannels));
}

void CAudioMixer::SetPullMode(bool pull) {
    g_pullMode = pull;
}

bool CAudioMixer::IsPullMode() {
    return g_pullMode;
}

bool CAudioMixer::IsDeviceAvailable(std::string* reason) {
    static std::string error;
    static const bool available = [] {
        CAudioMixer probe;
        const bool opened = probe.OpenDevice();
        error = probe.GetDeviceError();
        return opened;
    }();
    if (reason) *reason = error;
    return available;
}

} // namespace Platform
