/*
 * Plays a MIDI file by creating and driving a CWaveStreamSound over the given wave output, with
 * the CDirectMusic holder supplying the ready check and the master volume. Every transport call
 * answers -2 or does nothing until Load has built that inner stream. Stop and Pause share one
 * count with Replay: the first stop of a playing sound saves its position in m_seekPosition, later
 * stops only count up, and Replay plays from the saved position when the count returns to 0.
 */
#include "engine/sound/MIDIOutputDM.h"

#include "engine/base/DebugLog.h"
#include "engine/sound/DirectMusic.h"
#include "engine/sound/SoundFailureLog.h"
#include "engine/sound/WaveStreamSound.h"

namespace Tamberlo {

CMIDIOutputDM::CMIDIOutputDM(CDirectMusic* holder, IWaveOutput* output)
    : m_holder(holder), m_output(output) {
    if (m_holder) m_holder->Register(this);
}

CMIDIOutputDM::~CMIDIOutputDM() {
    Release();
    if (m_holder) m_holder->Unregister(this);
    m_file.Close();
}

int CMIDIOutputDM::Load(const std::string& fileName) {
    Release();
    if (m_file.ReadWithSearchPath(fileName) != 0) {
        CDebugLog::Trace("CMIDIOutputDM::Openで読み込むファイルが無い %s", fileName.c_str());
        CSoundFailureLog::Report(fileName, "ファイルが読めない");
        return 1;
    }
    // Code 2 leaves m_file read but m_inner empty, so Play then answers -2.
    if (!m_holder || m_holder->GetStatus() != CDirectMusic::STATUS_READY || !m_output) return 2;
    auto inner = std::make_unique<CWaveStreamSound>(m_output);
    if (inner->Load(fileName) != 0 || inner->GetLength() < 0) return 2;
    m_inner = std::move(inner);
    m_inner->SetVolume(m_holder->GetMasterVolume());
    m_seekPosition = 0;
    return 0;
}

int CMIDIOutputDM::Release() {
    m_file.Close();
    Stop();
    m_inner.reset();
    m_pauseCount = 0;
    m_seekPosition = 0;
    return 0;
}

int CMIDIOutputDM::Play() {
    if (!IsLoaded()) return -2;
    m_pauseCount = 0;
    // Stops a running play first; the position this saves is overwritten just below.
    Stop();
    m_inner->SetLoopPlay(m_loop);
    m_seekPosition = 0;
    m_inner->SetCurrentPos(0);
    return m_inner->Play() == 0 ? 0 : 1;
}

int CMIDIOutputDM::Stop() {
    if (m_pauseCount > 0) {
        ++m_pauseCount;
        return 0;
    }
    if (!IsPlay()) return 0;
    m_pauseCount = 1;
    const int at = m_inner->GetCurrentPos();
    m_inner->Stop();
    // A negative position from the stream is stored as 0.
    m_seekPosition = at > 0 ? at : 0;
    return 0;
}

int CMIDIOutputDM::Replay() {
    if (!IsLoaded()) return -2;
    if (m_pauseCount == 0) return 0;
    if (--m_pauseCount > 0) return 0;
    if (IsPlay()) return 0;
    m_inner->SetLoopPlay(m_loop);
    // A saved position the stream refuses falls back to the start.
    if (m_inner->SetCurrentPos(m_seekPosition) != 0) m_inner->SetCurrentPos(0);
    if (m_inner->Play() != 0) {
        // A failed start stays paused with a count of 1, so a later Replay tries again.
        m_pauseCount = 1;
        return 1;
    }
    m_pauseCount = 0;
    return 0;
}

bool CMIDIOutputDM::IsPlay() {
    return IsLoaded() && m_inner->IsPlay();
}

int CMIDIOutputDM::SetLoopPlay(bool loop) {
    m_loop = loop;
    return 0;
}

int CMIDIOutputDM::SetCurrentPos(int ms) {
    if (!IsLoaded()) return -1;
    const int length = GetLength();
    if (length <= 0) return -2;
    Pause();
    // Clamped into the length: with a length of 5000, 7000 becomes 4999 and -3 becomes 0. On a
    // playing sound, Pause saved its own position and Replay resumes from this one instead; on a
    // sound paused more than once, the new position waits for the last Replay.
    m_seekPosition = ms < 0 ? 0 : ms >= length ? length - 1 : ms;
    Replay();
    return 0;
}

int CMIDIOutputDM::GetCurrentPos() {
    if (!IsPlay()) return -2;
    return m_inner->GetCurrentPos();
}

int CMIDIOutputDM::GetLength() {
    if (!IsLoaded()) return -2;
    return m_inner->GetLength();
}

int CMIDIOutputDM::SetVolume(int volume) {
    if (!m_holder || m_holder->GetStatus() != CDirectMusic::STATUS_READY) return -1;
    m_holder->SetMasterVolume(volume);
    return 0;
}

int CMIDIOutputDM::GetVolume() {
    if (!m_holder || m_holder->GetStatus() != CDirectMusic::STATUS_READY) return -10000;
    return m_holder->GetMasterVolume();
}

void CMIDIOutputDM::ApplyVolume(int volume) {
    if (IsLoaded()) m_inner->SetVolume(volume);
}

} // namespace Tamberlo
