// The music player: one track at a time, opened by id or name, played, paused, resumed,
// stopped, and faded in and out over a number of frames.
#pragma once

#include "engine/base/LerpCounter.h"
#include "engine/base/RefPtr.h"
#include "engine/sound/Sound.h"

#include <string>

namespace ArcBolt::Game {

class CBgmList;

class CBgmPlayer {
public:
    enum { STATE_STOP = 0, STATE_PLAY = 1, STATE_PAUSE = 2, STATE_FADE_OUT = 4, STATE_FADE_IN = 5 };

    // The list is not owned.
    explicit CBgmPlayer(CBgmList* list);
    virtual ~CBgmPlayer() = default;

    // Stops what plays, then takes the track's sound (looping, at the master volume); the
    // state stays 0 until Play or a fade.
    void Open(int track);
    void OpenByName(const std::string& name);
    void Play();
    void Replay();
    void Pause();
    void Stop();
    void FadeIn(int frames);
    void FadeOut(int frames);
    // Sets the volume on the sound at once unless stopped, and keeps it as the master volume.
    void SetVolume(int volume);
    // Once a frame: one step of a running fade.
    void OnFrame();

    int GetState() const { return m_state; }
    int GetTrack() const { return m_track; }
    Tamberlo::DTL::CRefPtr<Tamberlo::ISound> GetSound() const { return m_sound; }
    const Tamberlo::CLerpCounter& GetFader() const { return m_fader; }

private:
    // With no track ever opened, operations change only the state.
    bool HasSound() const { return !m_sound.IsNull(); }

    int m_state = STATE_STOP;
    int m_track = -1;
    Tamberlo::DTL::CRefPtr<Tamberlo::ISound> m_sound;
    Tamberlo::CLerpCounter m_fader;
    CBgmList* m_list;
};

} // namespace ArcBolt::Game
