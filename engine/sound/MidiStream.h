// A standard MIDI file as a wave stream: the sequence played on a General MIDI synthesizer,
// delivered as 44100-Hz 16-bit stereo PCM. Lengths and positions come from the tempo map.
#pragma once

#include "engine/sound/MidiSequence.h"
#include "engine/sound/WaveStream.h"
#include "platform/MidiSynth.h"

#include <memory>
#include <string>

namespace Tamberlo {

class CMidiStream : public IWaveStream {
public:
    CMidiStream();
    ~CMidiStream() override;

    // 0 open; 1 the file cannot be read; 2 not a readable MIDI file; 3 no synthesizer (the
    // sink is told why).
    int Open(const char* fileName) override;
    int Close() override;
    int GetLength() override;
    // 0; 1 nothing open or a negative time; 2 at or past the end.
    int SetCurrentPos(int ms) override;
    int GetCurrentPos() override;
    DWORD Read(void* buffer, DWORD bytes) override;
    const WAVEFORMATEX* GetFormat() override { return m_open ? &m_format : nullptr; }
    const char* GetFailure() override { return m_failure.c_str(); }

    // Reads a sequence from memory (as Open does after reading the file): 0 or 2.
    int OpenMemory(const void* data, std::size_t size);
    const CMidiSequence& GetSequence() const { return m_sequence; }
    // The frame the next Read starts at.
    std::uint64_t GetFramePosition() const { return m_frame; }

private:
    std::uint64_t FrameOfTick(std::uint64_t tick) const;
    // Puts the synthesizer in the state of the sequence at the frame: programs and
    // controllers up to it are sent again, notes are not.
    void SeekFrame(std::uint64_t frame);

    CMidiSequence m_sequence;
    std::unique_ptr<Platform::CMidiSynth> m_synth;
    WAVEFORMATEX m_format{};
    bool m_open = false;
    std::uint64_t m_frame = 0;    // next frame to render
    std::uint64_t m_endFrame = 0; // frames of the whole sequence
    std::size_t m_nextEvent = 0;  // first event not yet sent
    std::string m_failure;
};

} // namespace Tamberlo
