#include "engine/sound/WaveStaticSound.h"

#include "engine/base/DebugLog.h"
#include "engine/base/UnusableFile.h"
#include "engine/sound/SoundFailureLog.h"
#include "engine/sound/WaveOutput.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tamberlo {

CWaveStaticSound::CWaveStaticSound(IWaveOutput* output)
    : m_buffer(new CNullSoundBuffer), m_output(output) {
    m_output->AddSound(this);
}

CWaveStaticSound::~CWaveStaticSound() {
    Release();
    m_output->RemoveSound(this);
}

int CWaveStaticSound::Load(const std::string& fileName) {
    Release();
    m_fileName.clear();
    m_requested = fileName;
    if (fileName.empty()) return 0;
    DTL::CRefPtr<IWaveStream> stream = m_output->GetOption()->GetStreamFactory()->Create(fileName);
    const WAVEFORMATEX* f = stream->GetFormat();
    if (!f) return 0;
    // The data grows with what is read, to the end of the stream or to the bound, one read's
    // piece at a time: the length the stream tells sizes nothing (a file may claim hours it
    // does not hold), and no piece is copied while it grows. The pieces go to the sound buffer
    // one at a time, each let go once written.
    const DWORD block = f->nBlockAlign ? f->nBlockAlign : 1;
    const DWORD bound = kMaxBytes - kMaxBytes % block;
    // A little under a read, so that a piece and the allocator's own words take whole pages.
    const DWORD pieceBytes = (kReadBytes - 64) - (kReadBytes - 64) % block;
    const std::uint8_t fill = f->wBitsPerSample == 8 ? 0x80 : 0;
    std::vector<std::vector<std::uint8_t>> pieces;
    DWORD n = 0;
    DWORD filled = 0; // of the last piece
    bool cut = false;
    for (;;) {
        if (n >= bound) {
            // Full: one block more tells whether the sound goes on past the bound.
            std::vector<std::uint8_t> probe(block);
            const DWORD more = stream->Read(probe.data(), block);
            cut = more > 0 && more <= block;
            break;
        }
        if (pieces.empty() || filled == pieces.back().size()) {
            pieces.emplace_back(std::min(pieceBytes, bound - n));
            filled = 0;
        }
        const DWORD want = DWORD(pieces.back().size()) - filled;
        const DWORD got = stream->Read(pieces.back().data() + filled, want);
        if (got > want) {
            if (n > 0) break; // what came before the failure plays
            CDebugLog::Print("CWaveStaticSound::Load stream->Read()に失敗！");
            return 3;
        }
        if (got == 0) break;
        n += got;
        filled += got;
    }
    std::string partly;
    if (const char* failure = stream->GetFailure(); failure && *failure) partly = failure;
    if (cut)
        partly +=
            (partly.empty() ? "" : "; ") + std::string("静的サウンドに入るのは") +
            std::to_string(kMaxBytes >> 20) + "MiB" +
            (f->nAvgBytesPerSec
                 ? "(" + std::to_string(std::uint64_t(bound) * 1000u / f->nAvgBytesPerSec) + "ms)"
                 : std::string()) +
            "まで: その先は鳴らさない";
    if (!partly.empty()) CSoundFailureLog::Report(fileName, "一部だけ鳴らす: " + partly);
    n -= n % block;
    const DWORD bytes = n ? n : block; // an empty file still gets a silent buffer
    if (n == 0) pieces.assign(1, std::vector<std::uint8_t>(block, fill));
    m_buffer = m_output->CreateBuffer();
    if (m_buffer->Create(*f, bytes, false, m_output->GetOption().Get()) != 0) {
        CDebugLog::Print("CWaveStaticSound::Load サウンドバッファの作成に失敗！");
        m_buffer = DTL::CRefPtr<ISoundBuffer>(new CNullSoundBuffer);
        return 1;
    }
    DWORD written = 0;
    for (std::vector<std::uint8_t>& piece : pieces) {
        if (written >= bytes) break;
        const DWORD want = std::min(DWORD(piece.size()), bytes - written);
        void* part = nullptr;
        DWORD size = 0;
        if (m_buffer->Lock(written, want, &part, &size, nullptr, nullptr) != 0) {
            CDebugLog::Print("CWaveStaticSound::Load GetBuffer()->Lock()に失敗！");
            return 2;
        }
        std::memcpy(part, piece.data(), size < want ? size : want);
        if (m_buffer->Unlock(part, size, nullptr, 0) != 0) {
            CDebugLog::Print("CWaveStaticSound::Load GetBuffer()->Unlock()に失敗！");
            return 4;
        }
        written += want;
        std::vector<std::uint8_t>().swap(piece);
    }
    WAVEFORMATEX own{};
    m_byteRate = m_buffer->GetFormat(own) == 0 ? int(own.nAvgBytesPerSec) : 0;
    m_fileName = fileName;
    m_length = m_byteRate ? int(std::uint64_t(n) * 1000u / DWORD(m_byteRate)) : 0;
    return 0;
}

int CWaveStaticSound::Release() {
    if (IsPlay()) Stop();
    m_buffer = DTL::CRefPtr<ISoundBuffer>(new CNullSoundBuffer);
    m_fileName.clear();
    m_requested.clear();
    m_byteRate = 0;
    m_length = 0;
    m_pause.Clear();
    return 0;
}

int CWaveStaticSound::Play() {
    m_pause.Clear();
    m_buffer->SetCurrentPosition(0);
    if (m_buffer->GetStatus() == SOUNDBUFFER_PLAYING) {
        m_buffer->Stop();
        m_buffer->SetCurrentPosition(0);
    }
    if (m_buffer->Play(m_loop) == 0) return 0;
    if (m_buffer->GetStatus() == SOUNDBUFFER_LOST) return Restore();
    // Said only when nothing was said of the file: an effect that cannot play would fail at
    // every press, and one whose file was named at its load holds nothing to play.
    CSoundFailureLog::ReportLine(m_requested,
                                 "CWaveStaticSound::Play GetBuffer()->Play()に失敗！ (" +
                                     CSoundFailureLog::Name(m_requested) + ")");
    return 1;
}

int CWaveStaticSound::Pause() {
    return m_pause.Pause(*m_buffer);
}

int CWaveStaticSound::Replay() {
    return m_pause.Replay(*m_buffer, m_loop);
}

int CWaveStaticSound::Stop() {
    if (m_buffer->GetStatus() != SOUNDBUFFER_PLAYING) return 0;
    const int r = m_buffer->Stop();
    m_buffer->SetCurrentPosition(0);
    return r;
}

bool CWaveStaticSound::IsPlay() {
    return m_buffer->GetStatus() == SOUNDBUFFER_PLAYING;
}

int CWaveStaticSound::SetLoopPlay(bool loop) {
    m_loop = loop;
    return 0;
}

int CWaveStaticSound::SetCurrentPos(int ms) {
    if (m_byteRate == 0 || ms < 0) return -1;
    std::uint64_t bytes = std::uint64_t(DWORD(m_byteRate)) * DWORD(ms) / 1000u;
    return m_buffer->SetCurrentPosition(DWORD(bytes));
}

int CWaveStaticSound::GetCurrentPos() {
    if (m_byteRate == 0) return -1;
    DWORD play = 0, write = 0;
    WAVEFORMATEX own{};
    if (m_buffer->GetCurrentPosition(play, write) != 0 || m_buffer->GetFormat(own) != 0) return -1;
    return int(PositionMs(play, DWORD(m_byteRate), own.nBlockAlign));
}

int CWaveStaticSound::SetVolume(int volume) {
    return m_buffer->SetVolume(volume);
}

int CWaveStaticSound::GetVolume() {
    LONG volume = 0;
    if (m_buffer->GetVolume(volume) != 0) {
        CDebugLog::Trace("CWaveStaticSound::GetVolumeに失敗");
        return 0;
    }
    return volume;
}

int CWaveStaticSound::Restore() {
    if (m_buffer->GetStatus() != SOUNDBUFFER_LOST) return 0;
    m_buffer->Restore();
    if (m_fileName.empty()) return 0;
    const std::string name = m_fileName;
    return Load(name);
}

} // namespace Tamberlo
