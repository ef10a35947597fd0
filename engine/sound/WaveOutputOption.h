// The flags every wave buffer is made with and the stream factory that opens wave files,
// shared by the sound factory and the wave output.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/sound/WaveStreamFactory.h"

namespace Tamberlo {

class CWaveOutputOption {
public:
    CWaveOutputOption() : m_streamFactory(new CWaveStreamFactory) {}
    virtual ~CWaveOutputOption() = default;

    // Buffers keep sounding while the game's window has no focus.
    virtual void SetGlobalFocus(bool on) { m_globalFocus = on; }
    virtual bool IsGlobalFocus() const { return m_globalFocus; }
    virtual void SetPanControl(bool on) { m_panControl = on; }
    virtual bool IsPanControl() const { return m_panControl; }
    virtual void SetFrequencyControl(bool on) { m_frequencyControl = on; }
    virtual bool IsFrequencyControl() const { return m_frequencyControl; }
    virtual void SetStreamFactory(const DTL::CRefPtr<CWaveStreamFactory>& factory) {
        m_streamFactory = factory;
    }
    virtual DTL::CRefPtr<CWaveStreamFactory> GetStreamFactory() const { return m_streamFactory; }

private:
    bool m_globalFocus = false;
    bool m_panControl = false;
    bool m_frequencyControl = false;
    DTL::CRefPtr<CWaveStreamFactory> m_streamFactory;
};

} // namespace Tamberlo
