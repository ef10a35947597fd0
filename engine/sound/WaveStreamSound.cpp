#include "engine/sound/WaveStreamSound.h"

#include "engine/base/DebugLog.h"
#include "engine/sound/NullWaveStream.h"
#include "engine/sound/SoundFailureLog.h"
#include "engine/sound/WaveOutput.h"

#include <algorithm>
#include <cstring>

namespace Tamberlo {

namespace {

// Copies n bytes of src into the two locked parts, then silence up to their end.
void FillParts(const std::uint8_t* src, DWORD n, std::uint8_t silence, void* part1, DWORD size1,
               void* part2, DWORD size2) {
    const DWORD first = std::min(n, size1);
    if (first) std::memcpy(part1, src, first);
    std::memset(static_cast<std::uint8_t*>(part1) + first, silence, size1 - first);
    if (!part2) return;
    const DWORD second = std::min(n - first, size2);
    if (second) std::memcpy(part2, src + first, second);
    std::memset(static_cast<std::uint8_t*>(part2) + second, silence, size2 - second);
}

} // namespace

CWaveStreamSound::CWaveStreamSound(IWaveOutput* output)
    : m_buffer(new CNullSoundBuffer), m_stream(new CNullWaveStream), m_output(output) {
    m_output->AddSound(this);
}

CWaveStreamSound::~CWaveStreamSound() {
    StopAndJoin();
    Release();
    m_output->RemoveSound(this);
}

int CWaveStreamSound::Load(const std::string& fileName) {
    Release();
    {
        CScopedLock lock(m_lock);
        m_fileName.clear();
    }
    if (fileName.empty()) return 0;
    // The file is opened outside the lock.
    DTL::CRefPtr<IWaveStream> stream = m_output->GetOption()->GetStreamFactory()->Create(fileName);
    {
        CScopedLock lock(m_lock);
        m_stream = stream;
        const WAVEFORMATEX* f = stream->GetFormat();
        m_byteRate = f ? int(f->nAvgBytesPerSec) : 0;
        m_blockAlign = f ? f->nBlockAlign : 0;
        m_silence = f && f->wBitsPerSample == 8 ? 0x80 : 0x00;
        m_fileName = fileName;
        m_lengthMs = stream->GetLength();
        std::uint64_t bytes =
            m_lengthMs > 0 ? std::uint64_t(m_lengthMs) * DWORD(m_byteRate) / 1000u : 0;
        if (f && f->nBlockAlign) bytes -= bytes % f->nBlockAlign;
        m_streamLength = bytes;
        // At the start: the stream is placed there before its first read, so a load never
        // waits for the read a refill thread still has under way on the stream before.
        if (m_byteRate != 0) {
            m_playPosition = 0;
            m_rewind = true;
        }
    }
    return 0;
}

int CWaveStreamSound::Release() {
    if (IsPlay()) Stop();
    CScopedLock lock(m_lock);
    m_buffer = DTL::CRefPtr<ISoundBuffer>(new CNullSoundBuffer);
    m_fileName.clear();
    return 0;
}

int CWaveStreamSound::Play() {
    bool paused;
    {
        CScopedLock lock(m_lock);
        paused = m_pause.IsPaused();
        m_pause.Clear();
    }
    // A paused sound starts again from the beginning, as a playing one does.
    if (paused || IsPlay()) Stop();
    return StartPlayback();
}

int CWaveStreamSound::StartPlayback() {
    // A refill thread still ending (a stopped one finishing its read, or one left running by
    // the release of a paused sound) goes first.
    StopAndJoin();
    if (InitBuffer() != 0) {
        Stop();
        return 1;
    }
    int played;
    {
        CScopedLock lock(m_lock);
        m_endPhase = false;
        m_playAhead = false;
        m_refilling = true;
        played = m_buffer->Play(true);
    }
    if (played != 0) {
        CDebugLog::Print("CWaveStreamSound::InitBuffer GetBuffer()->Play()に失敗！");
        Stop();
        return 2;
    }
    if (const int started = Start(); started != 0) {
        // A thread that could not be made ended the run for want of memory, which says so.
        if (started != -1) CDebugLog::Print("CWaveStreamSound::InitBuffer CreateThread()に失敗！");
        Stop();
        return 3;
    }
    return 0;
}

int CWaveStreamSound::Pause() {
    CScopedLock lock(m_lock);
    return m_pause.Pause(*m_buffer); // the refill thread runs on and finds no progress
}

int CWaveStreamSound::Replay() {
    CScopedLock lock(m_lock);
    return m_pause.Replay(*m_buffer, true);
}

int CWaveStreamSound::Stop() {
    {
        CScopedLock lock(m_lock);
        if (m_pause.IsPaused()) return 0;
        m_refilling = false;
    }
    // The refill thread is not waited for: what it is reading now is dropped, and the next
    // start joins it.
    RequestStop();
    return StopBuffer();
}

int CWaveStreamSound::StopBuffer() {
    CScopedLock lock(m_lock);
    const int r = m_buffer->Stop();
    m_buffer->SetCurrentPosition(0);
    m_rewind = true; // the next start seeks, under the stream's lock, before its first read
    m_playPosition = 0;
    m_pause.Clear();
    m_refilling = false;
    return r;
}

bool CWaveStreamSound::IsPlay() {
    CScopedLock lock(m_lock);
    return m_buffer->GetStatus() == SOUNDBUFFER_PLAYING;
}

int CWaveStreamSound::SetLoopPlay(bool loop) {
    CScopedLock lock(m_lock);
    m_loop = loop;
    return 0;
}

bool CWaveStreamSound::IsLoopPlay() {
    CScopedLock lock(m_lock);
    return m_loop;
}

int CWaveStreamSound::SetCurrentPos(int ms) {
    {
        CScopedLock lock(m_lock);
        if (m_byteRate == 0) return 1;
        // A position the stream refuses changes nothing.
        if (ms < 0) return 1;
        if (ms > 0 && ms >= m_lengthMs) return 2;
    }
    const bool wasPlaying = IsPlay();
    Stop();
    DTL::CRefPtr<IWaveStream> stream;
    {
        CScopedLock lock(m_lock);
        stream = m_stream;
    }
    {
        CScopedLock streamLock(m_streamLock);
        const int r = stream->SetCurrentPos(ms);
        if (r != 0) return r;
        std::uint64_t bytes = std::uint64_t(DWORD(m_byteRate)) * DWORD(ms) / 1000u;
        const WAVEFORMATEX* f = stream->GetFormat();
        if (f && f->nBlockAlign) bytes -= bytes % f->nBlockAlign;
        CScopedLock lock(m_lock);
        m_rewind = false;
        m_playPosition = bytes;
    }
    return wasPlaying ? StartPlayback() : 0;
}

int CWaveStreamSound::GetCurrentPos() {
    CScopedLock lock(m_lock);
    if (m_byteRate == 0) return -1;
    return int(PositionMs(m_playPosition, DWORD(m_byteRate), m_blockAlign));
}

int CWaveStreamSound::GetLength() {
    CScopedLock lock(m_lock);
    return m_lengthMs;
}

int CWaveStreamSound::SetVolume(int volume) {
    CScopedLock lock(m_lock);
    m_volume = volume;
    return m_buffer->SetVolume(volume);
}

int CWaveStreamSound::GetVolume() {
    CScopedLock lock(m_lock);
    return m_volume;
}

std::string CWaveStreamSound::GetFileName() {
    CScopedLock lock(m_lock);
    return m_fileName;
}

int CWaveStreamSound::Restore() {
    std::string name;
    {
        CScopedLock lock(m_lock);
        if (m_fileName.empty() || m_buffer->GetStatus() != SOUNDBUFFER_LOST) return 0;
        name = m_fileName;
    }
    const bool wasPlaying = IsPlay();
    Stop();
    Load(name);
    return wasPlaying ? Play() : 0;
}

DTL::CRefPtr<ISoundBuffer> CWaveStreamSound::GetBuffer() {
    CScopedLock lock(m_lock);
    return m_buffer;
}

DWORD CWaveStreamSound::GetFillOffset() {
    CScopedLock lock(m_lock);
    return m_fillOffset;
}

void CWaveStreamSound::ReportDamage(IWaveStream& stream, const std::string& fileName) {
    const char* failure = stream.GetFailure();
    if (failure && *failure)
        CSoundFailureLog::Report(fileName, std::string("一部だけ鳴らす: ") + failure);
}

int CWaveStreamSound::InitBuffer() {
    std::string name;
    // Each failure names the file it was for.
    auto fail = [&](const char* what, int code) {
        CSoundFailureLog::ReportLine(name, std::string("CWaveStreamSound::InitBuffer ") + what +
                                               " (" + CSoundFailureLog::Name(name) + ")");
        return code;
    };
    DTL::CRefPtr<IWaveStream> stream;
    DWORD prefill = 0;
    bool rewind = false;
    {
        CScopedLock lock(m_lock);
        name = m_fileName;
        if (m_fileName.empty() || m_byteRate == 0) return fail("ファイルが読み込めてない", 1);
        const WAVEFORMATEX* f = m_stream->GetFormat();
        if (!f) return fail("GetStream()->GetFormat()==NULL", 2);
        const DWORD total = DWORD(kRingSeconds) * DWORD(m_byteRate);
        m_buffer = m_output->CreateBuffer();
        if (m_buffer->Create(*f, total, true, m_output->GetOption().Get()) != 0) {
            m_buffer = DTL::CRefPtr<ISoundBuffer>(new CNullSoundBuffer);
            return fail("サウンドバッファの作成に失敗！", 3);
        }
        m_lastWriteCursor = m_fillOffset = m_carry = m_lastPlayCursor = 0;
        m_buffer->SetCurrentPosition(0);
        m_buffer->SetVolume(m_volume);
        prefill = DWORD(std::uint64_t(DWORD(m_byteRate)) * 21u / 8u) & ~DWORD(3);
        stream = m_stream;
        rewind = m_rewind;
        m_rewind = false;
    }
    // The prefill is read outside the sound's lock.
    std::vector<std::uint8_t> data(prefill);
    DWORD n = 0;
    {
        CScopedLock streamLock(m_streamLock);
        if (rewind) stream->SetCurrentPos(0);
        n = stream->Read(data.data(), prefill);
        ReportDamage(*stream, name);
    }
    CScopedLock lock(m_lock);
    void* part = nullptr;
    DWORD size = 0;
    if (m_buffer->Lock(0, prefill, &part, &size, nullptr, nullptr) != 0)
        return fail("GetBuffer()->Lock()に失敗！", 4);
    if (n > prefill || n > size) {
        m_buffer->Unlock(part, size, nullptr, 0);
        return fail("GetStream()->Read()に失敗！", 5);
    }
    FillParts(data.data(), n, m_silence, part, size, nullptr, 0);
    if (m_buffer->Unlock(part, size, nullptr, 0) != 0)
        return fail("GetBuffer()->Unlock()に失敗！", 6);
    m_fillOffset = n;
    if (n < prefill) m_carry = prefill - n;
    return 0;
}

void CWaveStreamSound::UpdatePlayPosition(DWORD play) {
    const DWORD total = DWORD(kRingSeconds) * DWORD(m_byteRate);
    const DWORD advance =
        play >= m_lastPlayCursor ? play - m_lastPlayCursor : play + total - m_lastPlayCursor;
    m_playPosition = m_streamLength ? (m_playPosition + advance) % m_streamLength : 0;
    m_lastPlayCursor = play;
}

DWORD CWaveStreamSound::ClaimRefill(DWORD play, DWORD write) {
    const DWORD total = DWORD(kRingSeconds) * DWORD(m_byteRate);
    if (write == m_lastWriteCursor) return 0;
    DWORD claim = (write > m_lastWriteCursor ? write - m_lastWriteCursor
                                             : write + total - m_lastWriteCursor) +
                  m_carry;
    if (claim < DWORD(m_byteRate) / 2u) return 0;
    m_carry = 0;
    // Never over audio not yet played: the free span runs from the fill offset up to the play
    // cursor, less one block so that a full ring never looks empty. The cursor only moves on
    // while the claim is read, so the span stays free.
    DWORD free = (play + total - m_fillOffset) % total;
    if (free == 0) free = total;
    free = free > 4 ? free - 4 : 0;
    claim = std::min(claim, free);
    claim -= claim % 4;
    m_lastWriteCursor = write;
    return claim;
}

int CWaveStreamSound::WriteRefill(DWORD claim, DWORD n) {
    const DWORD total = DWORD(kRingSeconds) * DWORD(m_byteRate);
    if (n == 0) {
        m_carry = claim;
        return 1;
    }
    if (n > claim) {
        CDebugLog::Print("CWaveStreamSound::GetNextSoundData GetStream()->Read()に失敗！");
        return 2;
    }
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD size1 = 0, size2 = 0;
    if (m_buffer->Lock(m_fillOffset, claim, &part1, &size1, &part2, &size2) != 0) {
        CDebugLog::Print("CWaveStreamSound::GetNextSoundData GetBuffer()->Lock()に失敗！");
        return 3;
    }
    // A short read leaves silence, not old audio, behind the new data.
    FillParts(m_scratch.data(), n, m_silence, part1, size1, part2, size2);
    if (m_buffer->Unlock(part1, size1, part2, size2) != 0) {
        CDebugLog::Print("CWaveStreamSound::GetNextSoundData GetBuffer()->Unlock()に失敗！");
        return 4;
    }
    m_fillOffset = (m_fillOffset + n) % total;
    if (n < claim) m_carry += claim - n;
    return 0;
}

bool CWaveStreamSound::Silence(DWORD offset, DWORD span) {
    if (span == 0) return true;
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD size1 = 0, size2 = 0;
    if (m_buffer->Lock(offset, span, &part1, &size1, &part2, &size2) != 0) {
        CDebugLog::Print("CWaveStreamSound::ThreadProc GetBuffer()->Lock()に失敗！");
        return false;
    }
    FillParts(nullptr, 0, m_silence, part1, size1, part2, size2);
    if (m_buffer->Unlock(part1, size1, part2, size2) != 0) {
        CDebugLog::Print("CWaveStreamSound::ThreadProc GetBuffer()->Unlock()に失敗！");
        return false;
    }
    return true;
}

template <class F> bool CWaveStreamSound::UnlessStopped(F f) {
    CScopedLock streamLock(m_streamLock);
    {
        CScopedLock lock(m_lock);
        if (!m_refilling) return false;
    }
    f();
    return true;
}

int CWaveStreamSound::RefillStep() {
    DTL::CRefPtr<IWaveStream> stream;
    DTL::CRefPtr<ISoundBuffer> buffer;
    std::string name;
    DWORD claim = 0, play = 0;
    {
        CScopedLock lock(m_lock);
        DWORD write = 0;
        // No cursors (a paused sound was released, or nothing played yet): nothing to act on.
        if (m_byteRate == 0 || m_buffer->GetCurrentPosition(play, write) != 0) return REFILL_WAIT;
        if (!m_refilling) return REFILL_END;
        if (m_endPhase) return PlayOutStep(play);
        UpdatePlayPosition(play);
        claim = ClaimRefill(play, write);
        if (claim == 0) return REFILL_WAIT;
        stream = m_stream;
        buffer = m_buffer;
        name = m_fileName;
    }
    DWORD n = 0;
    const bool read = UnlessStopped([&] {
        m_scratch.resize(claim);
        n = stream->Read(m_scratch.data(), claim);
        ReportDamage(*stream, name);
    });
    if (!read) return REFILL_END;
    {
        CScopedLock lock(m_lock);
        // Stopped while it read: what was read is dropped. Nor is a ring let go meanwhile by
        // the release of a paused sound written.
        if (!m_refilling) return REFILL_END;
        if (m_buffer.Get() != buffer.Get()) return REFILL_WAIT;
        const int r = WriteRefill(claim, n);
        if (r == 0) return REFILL_AGAIN;
        if (r >= 2) {
            StopBuffer();
            return REFILL_END;
        }
        if (!m_loop) {
            // The end of the data is in the ring: silence what has been played and let the
            // rest play out (from the cursor the claim was made at, as the play-out follows).
            const DWORD total = DWORD(kRingSeconds) * DWORD(m_byteRate);
            if (m_streamLength == 0 || play == m_fillOffset) {
                StopBuffer();
                return REFILL_END;
            }
            m_playAhead = play > m_fillOffset;
            const bool silenced = m_playAhead ? Silence(m_fillOffset, play - m_fillOffset)
                                              : Silence(m_fillOffset, total - m_fillOffset);
            if (!silenced) {
                StopBuffer();
                return REFILL_END;
            }
            m_endPhase = true;
            return REFILL_AGAIN;
        }
    }
    return UnlessStopped([&] { stream->SetCurrentPos(0); }) ? REFILL_AGAIN : REFILL_END;
}

int CWaveStreamSound::PlayOutStep(DWORD play) {
    // Past the last data: the cursor reached the fill offset, or wrapped while behind it.
    if (!m_playAhead && (play >= m_fillOffset || play < m_lastPlayCursor)) {
        StopBuffer();
        return REFILL_END;
    }
    if (play == m_lastPlayCursor) return REFILL_WAIT;
    if (play < m_lastPlayCursor) m_playAhead = false;
    UpdatePlayPosition(play);
    return REFILL_AGAIN;
}

void CWaveStreamSound::ThreadProc() {
    while (ShouldContinue()) {
        const int r = RefillStep();
        if (r == REFILL_END) break;
        if (r == REFILL_WAIT) InterruptibleWait(kWaitMs);
    }
}

} // namespace Tamberlo
