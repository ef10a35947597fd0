/*
 * Serves the engine's multimedia-style joystick calls from SDL's joystick subsystem. One
 * SDL-backed object, guarded by one mutex, starts the subsystem on first use and keeps an opened
 * handle per device index, reopening a handle whose device was unplugged. GetPos is built on
 * GetPosEx. JoystickApi hands out an installed replacement when one is set, otherwise the SDL
 * object.
 */
#include "platform/Joystick.h"

#include "platform/SdlSupport.h"

#include <SDL.h>

#include <atomic>
#include <map>
#include <mutex>

namespace Platform {
namespace {

class CSdlJoystickApi : public IJoystickApi {
public:
    UINT GetNumDevs() override {
        std::lock_guard guard(lock_);
        if (!Init()) return 0;
        int n = SDL_NumJoysticks();
        return n > 0 ? static_cast<UINT>(n) : 0;
    }

    UINT GetDevCaps(UINT id, JOYCAPSA* caps) override {
        std::lock_guard guard(lock_);
        SDL_Joystick* joy = Open(id);
        if (!joy || !caps) return JOYERR_PARMS;
        int buttons = SDL_JoystickNumButtons(joy);
        *caps = JOYCAPSA{0, 65535, 0, 65535, static_cast<UINT>(buttons > 32 ? 32 : buttons)};
        return JOYERR_NOERROR;
    }

    UINT GetPos(UINT id, JOYINFO* info) override {
        JOYINFOEX ex{};
        UINT r = GetPosEx(id, &ex);
        if (r == JOYERR_NOERROR && info)
            *info = JOYINFO{ex.dwXpos, ex.dwYpos, ex.dwZpos, ex.dwButtons & 0xF};
        return r;
    }

    UINT GetPosEx(UINT id, JOYINFOEX* info) override {
        std::lock_guard guard(lock_);
        SDL_Joystick* joy = Open(id);
        if (!joy || !info) return JOYERR_PARMS;
        SDL_JoystickUpdate();
        if (!SDL_JoystickGetAttached(joy)) return JOYERR_UNPLUGGED;
        auto axis = [&](int i) -> DWORD {
            if (i >= SDL_JoystickNumAxes(joy)) return 32767;
            // Shifts SDL's -32768..32767 onto 0..65535: -32768 gives 0 and 0 gives 32768. An axis
            // the device lacks reads 32767, the centre.
            return static_cast<DWORD>(SDL_JoystickGetAxis(joy, i) + 32768);
        };
        info->dwXpos = axis(0);
        info->dwYpos = axis(1);
        info->dwZpos = axis(2);
        info->dwRpos = axis(3);
        info->dwButtons = 0;
        int buttons = SDL_JoystickNumButtons(joy);
        for (int b = 0; b < buttons && b < 32; ++b)
            if (SDL_JoystickGetButton(joy, b)) info->dwButtons |= 1u << b;
        return JOYERR_NOERROR;
    }

private:
    bool Init() {
        if (initialised_) return true;
        PrepareSdl();
        // A failed start is not remembered, so the next call tries again.
        initialised_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        return initialised_;
    }

    SDL_Joystick* Open(UINT id) {
        // An index at or past the current device count yields null, which callers report as
        // JOYERR_PARMS.
        if (!Init() || id >= static_cast<UINT>(SDL_NumJoysticks())) return nullptr;
        auto it = open_.find(id);
        if (it != open_.end()) {
            if (SDL_JoystickGetAttached(it->second)) return it->second;
            SDL_JoystickClose(it->second); // unplugged: drop the stale handle before reopening
            open_.erase(it);
        }
        SDL_Joystick* joy = SDL_JoystickOpen(static_cast<int>(id));
        if (joy) open_[id] = joy;
        return joy;
    }

    std::mutex lock_;
    bool initialised_ = false;
    std::map<UINT, SDL_Joystick*> open_;
};

CSdlJoystickApi g_sdlApi;
std::atomic<IJoystickApi*> g_api{nullptr};

} // namespace

IJoystickApi& JoystickApi() {
    IJoystickApi* api = g_api.load();
    return api ? *api : g_sdlApi;
}

void SetJoystickApi(IJoystickApi* api) {
    g_api.store(api);
}

} // namespace Platform
