// The holder every MIDI sound of the factory shares: whether a synthesizer can play them, and
// the master volume they all play at.
#pragma once

#include <list>
#include <string>

namespace Tamberlo {

class CDirectSound;
class CMIDIOutputDM;

class CDirectMusic {
public:
    enum { STATUS_READY = 0, STATUS_NO_SYNTH = 1 };

    explicit CDirectMusic(CDirectSound* device);
    virtual ~CDirectMusic() = default;

    int GetStatus() const { return m_status; }
    // Why MIDI cannot play (empty when it can).
    const std::string& GetReason() const { return m_reason; }
    CDirectSound* GetDevice() const { return m_device; }

    // The master volume in hundredths of a decibel, applied to every registered sound.
    void SetMasterVolume(int volume);
    int GetMasterVolume() const { return m_volume; }
    void Register(CMIDIOutputDM* sound);
    void Unregister(CMIDIOutputDM* sound);

private:
    CDirectSound* m_device;
    int m_status = STATUS_READY;
    std::string m_reason;
    int m_volume = 0;
    std::list<CMIDIOutputDM*> m_sounds;
};

} // namespace Tamberlo
