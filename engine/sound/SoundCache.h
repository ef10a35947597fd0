// The sound-effect cache: sounds by id, started on the frame step after a request, and one
// id started at most once every few frame steps.
#pragma once

#include "engine/base/ResourceCache.h"
#include "engine/base/StepCounter.h"
#include "engine/sound/SoundFactory.h"

#include <set>

namespace Tamberlo {

// A sound cache entry's object.
class SSoundEntry : public IResourceObject {
public:
    std::string fileName;
    DTL::CRefPtr<ISound> sound; // empty until made
    int startCounter = 0;       // frame steps until the next request is accepted
    int id = 0;
    CStepCounter step;
};

class CSoundCache : public CResourceCache {
public:
    static constexpr int kStartDelay = 5;

    CSoundCache() = default;
    ~CSoundCache() override;

    void SetSoundFactory(const DTL::CRefPtr<ISoundFactory>& factory) { m_factory = factory; }
    DTL::CRefPtr<ISoundFactory> GetSoundFactory() const { return m_factory; }
    // While suspended, OnFrame and the play requests do nothing.
    void SetSuspended(bool suspended) { m_suspended = suspended; }
    bool IsSuspended() const { return m_suspended; }
    // The next OnFrame stops every playing sound (and starts none).
    void RequestStopAll() { m_stopAll = true; }
    bool IsStopAllRequested() const { return m_stopAll; }
    int GetStartDelay() const { return m_startDelay; }
    void SetStartDelay(int frames) { m_startDelay = frames; }

    // The id's sound, made when needed; a fresh CNullSound for an unknown id.
    DTL::CRefPtr<ISound> Get(int id);

    // Schedule the id's sound for the next OnFrame (once, or looping); the IfStopped forms
    // only when it is not playing. Unknown ids are ignored.
    void Play(int id);
    void PlayIfStopped(int id);
    void PlayLoop(int id);
    void PlayLoopIfStopped(int id);
    // Only for ids that were loaded; IsPlay answers false for the others.
    void Stop(int id);
    bool IsPlay(int id);
    // Once a frame, after the present: starts the scheduled sounds and counts down. Its cost
    // follows the scheduled ids, not the idle entries; a stop-all frame walks every entry.
    void OnFrame();

    // The sound entry of an id, or null.
    SSoundEntry* FindSoundEntry(int id);
    // Forgets the ids whose file gave no sound (missing, or of no format a stream opens): each
    // is read again at its next request.
    void ForgetUnusable();

protected:
    int CreateObject(ResourceEntryPtr& entry) override;
    void PrepareEntry(ResourceEntryPtr& entry, int id) override;

private:
    void Request(int id, bool loop, bool ifStopped);

    // The ids whose start counter runs: OnFrame walks only these.
    std::set<int> m_counting;

    DTL::CRefPtr<ISoundFactory> m_factory;
    bool m_suspended = false;
    int m_startDelay = kStartDelay;
    bool m_stopAll = false;
};

} // namespace Tamberlo
