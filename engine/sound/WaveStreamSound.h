// A wave sound streamed from its file through a three-second ring buffer, which a refill
// thread of its own tops up with the next PCM data as it plays; at the end of the stream it
// rewinds (loop play) or lets the ring play out and stops. Every field is shared with the
// refill thread under the sound's lock, which is never held across a read of the file: the
// stream has a lock of its own, taken for each read and seek (and taken first where both are),
// which the calls that only look at or steer a playing sound never take.
#pragma once

#include "engine/base/CriticalSection.h"
#include "engine/base/Thread.h"
#include "engine/sound/PauseCount.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundBuffer.h"
#include "engine/sound/WaveStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tamberlo {

class IWaveOutput;

class CWaveStreamSound : public IWaveSound, public CThread {
public:
    // What one look of the refill thread leaves it to do.
    enum ERefillStep { REFILL_AGAIN = 0, REFILL_WAIT = 1, REFILL_END = 2 };

    explicit CWaveStreamSound(IWaveOutput* output);
    ~CWaveStreamSound() override;

    int Load(const std::string& fileName) override;
    int Release() override;
    // 0; 1 the ring could not be made or filled, 2 it would not play, 3 no refill thread.
    int Play() override;
    int Pause() override;
    int Replay() override;
    int Stop() override;
    bool IsPlay() override;
    int SetLoopPlay(bool loop) override;
    bool IsLoopPlay() override;
    int SetCurrentPos(int ms) override;
    int GetCurrentPos() override;
    int GetLength() override;
    int SetVolume(int volume) override;
    int GetVolume() override;
    int GetType() override { return SOUND_TYPE_WAVE_STREAM; }
    std::string GetFileName() override;
    int Restore() override;

    // Builds and prefills the ring: 0, or the failure code (1 to 6).
    int InitBuffer();
    // One look of the refill thread at the cursors without waiting: the claim under the lock,
    // the stream's read outside it, the ring's refill under it again (dropped when the sound
    // was stopped meanwhile).
    int RefillStep();
    // The thread's body: RefillStep, waiting 20 ms where it asks, until the end or a stop.
    void ThreadProc() override;

    static constexpr int kRingSeconds = 3;
    static constexpr int kWaitMs = 20;

    // For tests: the ring and the refill state.
    DTL::CRefPtr<ISoundBuffer> GetBuffer();
    DWORD GetFillOffset();

private:
    // Names the file in the failure log when its stream met damage it read around.
    static void ReportDamage(IWaveStream& stream, const std::string& fileName);
    // The bytes the next refill may write from the fill offset; 0 when there is nothing to do
    // yet.
    DWORD ClaimRefill(DWORD play, DWORD write);
    // Writes the n bytes read for a claim: 0 refilled, 1 end of the data, 2 Read failed,
    // 3 Lock failed, 4 Unlock failed.
    int WriteRefill(DWORD claim, DWORD n);
    // The refill thread's step once the end of the data is in the ring.
    int PlayOutStep(DWORD play);
    // Runs f under the stream's lock unless the sound was stopped: false then.
    template <class F> bool UnlessStopped(F f);
    int StopBuffer();
    void UpdatePlayPosition(DWORD play);
    // Writes silence over span bytes from offset (within the ring): false when the buffer
    // refused.
    bool Silence(DWORD offset, DWORD span);
    // Starts the ring and the thread from the stream's current position.
    int StartPlayback();

    DTL::CRefPtr<ISoundBuffer> m_buffer;
    DTL::CRefPtr<IWaveStream> m_stream;
    CCriticalSection m_lock;
    CCriticalSection m_streamLock; // each read and seek of the stream
    IWaveOutput* m_output;
    std::uint64_t m_playPosition = 0; // past 2^32 bytes in a long stream
    DWORD m_lastWriteCursor = 0;
    DWORD m_fillOffset = 0;
    DWORD m_carry = 0;
    DWORD m_lastPlayCursor = 0;
    std::string m_fileName;
    CPauseCount m_pause;
    bool m_loop = false;
    int m_byteRate = 0;
    WORD m_blockAlign = 0;
    std::uint64_t m_streamLength = 0;
    int m_volume = 0;
    int m_lengthMs = -1;        // the stream's length, told when it opened
    std::uint8_t m_silence = 0; // 0x80 for 8-bit data
    bool m_refilling = false;   // a run of the refill thread is wanted; Stop clears it
    bool m_rewind = false;      // under m_lock: the next start seeks the stream to its start
    bool m_endPhase = false;
    bool m_playAhead = false;
    std::vector<std::uint8_t> m_scratch; // the refill thread's
};

} // namespace Tamberlo
